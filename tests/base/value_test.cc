/*
 * Checks the kind letter, emptiness, equality and typed readers of the value type. A reader asked
 * for another kind than the one held gives its own empty result and converts nothing.
 */
#include "base/value.h"

#include <gtest/gtest.h>

namespace kex {
namespace {

struct Thing : Object {
  std::string_view className() const override { return "thing"; }
};

// Emptiness depends on the kind: 0, a text of blanks and a null object reference are all empty.
// Value() is of the logical kind, unlike Value::undefined().
TEST(Value, KindLettersAndEmptiness) {
  struct Case {
    Value v;
    char kind;
    bool empty;
  } cases[] = {
      {Value(), 'L', true},
      {Value(true), 'L', false},
      {Value(0), 'N', true},
      {Value(-1.5), 'N', false},
      {Value(""), 'C', true},
      {Value("   "), 'C', true},
      {Value(" x"), 'C', false},
      {Value(Date()), 'D', true},
      {Value(Date::fromCivil(2025, 7, 1)), 'D', false},
      {Value(DateTime()), 'T', true},
      {Value::null(), 'X', true},
      {Value::undefined(), 'U', true},
      {Value(ObjectRef()), 'O', true},
      {Value(ObjectRef(std::make_shared<Thing>())), 'O', false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.kind(), c.kind);
    EXPECT_EQ(c.v.empty(), c.empty) << c.kind;
  }
}

TEST(Value, ObjectsAreSharedAndCompareByIdentity) {
  auto thing = std::make_shared<Thing>();
  const Value a{ObjectRef(thing)};
  const Value b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(b.as<Thing>(), thing);
  // A second Thing with the same content is still unequal, since the object itself is what counts.
  EXPECT_NE(a, Value(ObjectRef(std::make_shared<Thing>())));
}

TEST(Value, WrongKindGivesTheKindsEmptyValue) {
  const Value t("12");
  EXPECT_EQ(t.number(), 0);
  EXPECT_TRUE(Value(5).text().empty());
  EXPECT_TRUE(Value("x").date().empty());
  EXPECT_NE(Value(1), Value("1"));
}

}  // namespace
}  // namespace kex
