/*
 * Checks the growable stack and the keyed collection twice: directly through their C++ classes,
 * and by procedure name, where the value returned by the creating call is handed back as first
 * argument to the later ones. Steps within a test depend on their order, since later expectations
 * count on what earlier calls left.
 */
#include <gtest/gtest.h>

#include "base/error.h"
#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "values/array.h"
#include "values/collection.h"
#include "values/stack.h"

namespace kex::util {
namespace {

using test::callProcedure;

TEST(Stack, GrowsAndShrinksInSteps) {
  Stack s;
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(s.capacidad(), 10);
  // Room comes in steps of 10: the eleventh push takes it to 20, and the pop that leaves 10 items
  // gives the step back at once.
  for (int i = 1; i <= 11; ++i) s.push(i);
  EXPECT_EQ(s.capacidad(), 20);
  EXPECT_EQ(s.tope(), 11);
  EXPECT_EQ(s.pop(), Value(11));
  EXPECT_EQ(s.capacidad(), 10);
  for (int i = 10; i >= 1; --i) EXPECT_EQ(s.pop(), Value(i));
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(s.capacidad(), 10);
  EXPECT_THROW(s.pop(), Error);

  // 35 items round up to four steps, 40; clear() drops the extra room along with the items.
  for (int i = 0; i < 35; ++i) s.push("x");
  EXPECT_EQ(s.capacidad(), 40);
  s.clear();
  EXPECT_TRUE(s.isEmpty());
  EXPECT_EQ(s.capacidad(), 10);
}

TEST(Stack, KeepsObjectsShared) {
  Stack s;
  const Value a = xarray(1, 1);
  s.push(a);
  EXPECT_EQ(s.pop().object(), a.object());
}

TEST(Collection, FindsTheFirstPairByKey) {
  Collection c;
  // Positions start at 1, so 0 can only mean no match.
  EXPECT_EQ(c.find("a"), 0);
  c.add("alpha", 1);
  c.add("beta", 2);
  c.add("alpha", 3);  // duplicates allowed
  EXPECT_EQ(c.find("alpha"), 1);
  EXPECT_EQ(c.find("al"), 1);  // the process-wide rule: the key begins with the text
  EXPECT_EQ(c.find("beta"), 2);
  EXPECT_EQ(c.find("gamma"), 0);
  EXPECT_EQ(c.item(3), Value(3));
  EXPECT_THROW(c.item(4), Error);
  EXPECT_THROW(c.item(0), Error);
  EXPECT_THROW(c.find(5), Error);  // keys of another kind
  // 3 pairs plus 20 make 23, hence room for 30; add() takes number keys beside the text ones.
  for (int i = 0; i < 20; ++i) c.add(i, i);
  EXPECT_EQ(c.capacidad(), 30);
  c.clear();
  EXPECT_EQ(c.tope(), 0);
  EXPECT_EQ(c.capacidad(), 10);
  EXPECT_EQ(c.find("alpha"), 0);
}

TEST(Containers, Procedures) {
  const Value s = callProcedure("xstack", {});
  EXPECT_EQ(callProcedure("xIsEmpty", {s}), Value(true));
  callProcedure("xpush", {s, "v"});
  EXPECT_EQ(callProcedure("xtope", {s}), Value(1));
  EXPECT_EQ(callProcedure("xIsEmpty", {s}), Value(false));
  EXPECT_EQ(callProcedure("xpop", {s}), Value("v"));
  callProcedure("xpush", {s, 1});
  callProcedure("xstackEmpty", {s});
  EXPECT_EQ(callProcedure("xIsEmpty", {s}), Value(true));

  const Value c = callProcedure("xcollection", {});
  callProcedure("xcoladd", {c, "k", 10});
  EXPECT_EQ(callProcedure("xcolitem", {c, callProcedure("xcolfind", {c, "k"})}), Value(10));
  EXPECT_EQ(callProcedure("xtope", {c}), Value(1));
  callProcedure("xcolempty", {c});
  EXPECT_EQ(callProcedure("xcolfind", {c, "k"}), Value(0));
  // xtope accepts either container, but xpush refuses a collection.
  EXPECT_THROW(callProcedure("xpush", {c, 1}), Error);
}

}  // namespace
}  // namespace kex::util
