/*
 * Checks the parsing of interval lists such as "1-5,8" and the test of a value against them. A
 * range is built from a code, a kind letter (N for numbers, C for texts) and the list; the parse
 * settles validity and the intervals, and isElement answers from those. The last test does the
 * same by procedure name, with the range handed from call to call as a Value.
 */
#include "texts/kex_range.h"

#include <gtest/gtest.h>

#include "runtime/registry.h"

namespace kex::util {
namespace {

// tope() is the number of intervals, or -1 when the text is invalid. One comma at the end is
// accepted, one at the start is not.
TEST(KexRange, ValidityOfRangeTexts) {
  // The last text is split into two literals because a hex escape takes in every hex digit after
  // it: joined, the 2 would become part of the escape.
  const struct {
    const char* text;
    bool valid;
    long tope;
  } cases[] = {
      {"1-5,8", true, 2},
      {"", true, 0},
      {"1,", true, 1},
      {"5-1", true, 1},
      {"1-", false, -1},
      {"1-5-7", false, -1},
      {",2", false, -1},
      {"-3", false, -1},
      {"1,,2", false, -1},
      {"1--2", false, -1},
      {"1-2,3-4", true, 2},
      {" 1 - 5 , 8 ", true, 2},
      {"1\x01"
       "2",
       false, -1},
  };
  for (const auto& c : cases) {
    KexRange r("P", "N", c.text);
    EXPECT_EQ(r.isValid(), c.valid) << c.text;
    EXPECT_EQ(r.tope(), c.tope) << c.text;
  }
}

TEST(KexRange, NumericMembership) {
  KexRange r("P", "N", "1-5,8");
  for (double v : {1.0, 3.0, 5.0, 8.0}) EXPECT_TRUE(r.isElement(Value(v))) << v;
  for (double v : {0.0, 5.5, 6.0, 9.0, -1.0}) EXPECT_FALSE(r.isElement(Value(v))) << v;
  EXPECT_FALSE(r.isElement(Value("3")));  // a text is never an element of an N range
  // Valid but empty: no number is both at least 5 and at most 1.
  EXPECT_FALSE(KexRange("P", "N", "5-1").isElement(Value(3)));
  EXPECT_FALSE(KexRange("P", "N", "").isElement(Value(0)));
  EXPECT_FALSE(KexRange("P", "N", "1-").isElement(Value(1)));
  EXPECT_TRUE(KexRange("P", "N", "x").isElement(Value(0)));  // no number counts 0
  // Bounds may have decimals and exponents, and both ends belong to the interval: 1e1 is 10.
  EXPECT_TRUE(KexRange("P", "N", "2.5-1e1").isElement(Value(10)));
  EXPECT_TRUE(KexRange("P", "N", "3abc").isElement(Value(3)));  // the leading number
}

TEST(KexRange, EmptyCodeAcceptsEveryValueOfItsKind) {
  // With an empty code the list does not matter: "1-" would be invalid under the code "P", yet
  // this range is valid and only the kind is checked.
  KexRange r(Value(""), Value("N"), Value("1-"));
  EXPECT_EQ(r.tope(), KexRange::kUnrestricted);
  EXPECT_TRUE(r.isValid());
  EXPECT_TRUE(r.isElement(Value(12345)));
  EXPECT_FALSE(r.isElement(Value("x")));
}

TEST(KexRange, TextBoundsKeepTheirSpaces) {
  KexRange r("P", "C", "B -D,X");
  ASSERT_EQ(r.tope(), 2);
  EXPECT_EQ(r.intervals()[0].first, Value("B "));
  EXPECT_TRUE(r.isElement(Value("C")));
  EXPECT_TRUE(r.isElement(Value("B ")));
  EXPECT_FALSE(r.isElement(Value("B")));  // "B" sorts before "B "
  EXPECT_TRUE(r.isElement(Value("X")));
  EXPECT_FALSE(r.isElement(Value("c")));  // case-sensitive
  EXPECT_FALSE(r.isElement(Value(1)));
}

TEST(KexRange, Procedures) {
  Args make({"P", "N", "1-5,8"});
  const Value r = Registry::global().call("parseRange", make);
  Args valid({r});
  EXPECT_EQ(Registry::global().call("rangeValid", valid), Value(true));
  Args in({r, 8}), out({r, 6});
  EXPECT_EQ(Registry::global().call("rangeElement", in), Value(true));
  EXPECT_EQ(Registry::global().call("rangeElement", out), Value(false));
  Args bad({"P", "N", ",2"});
  Args bad_valid({Registry::global().call("parseRange", bad)});
  EXPECT_EQ(Registry::global().call("rangeValid", bad_valid), Value(false));
}

}  // namespace
}  // namespace kex::util
