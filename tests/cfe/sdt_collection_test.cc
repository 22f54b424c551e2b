/*
 * Checks a list numbered from 1 that keeps its capacity (tope), its count and the contents of its
 * slots as separate things. Adding fills the slot after the count and may grow the capacity, while
 * storing by position or emptying a middle slot leaves the count as it was. Objects are held by
 * shared reference, so a name the list gives an item is seen by other holders, and the item lives
 * until its last reference goes.
 */
#include "cfe/objects/sdt_collection.h"

#include <gtest/gtest.h>

#include "base/error.h"
#include "cfe/objects/xsdt.h"

namespace kex::cfe {
namespace {

// An item whose name can be searched for in the list's XML.
Value line(const std::string& name) {
  auto l = xsdt::create("dgi_Item_Det_Fact");
  l->set("nomitem", Value(name));
  return Value(ObjectRef(l));
}

TEST(SdtCollectionTest, GrowsByAThousandSlots) {
  sdtCollection list;
  EXPECT_EQ(list.tope(), 1000);
  // Fills the initial capacity exactly; growth must wait for the add after it.
  for (int i = 1; i <= 1000; ++i) list.add(Value(i));
  EXPECT_EQ(list.tope(), 1000);
  list.add(Value(1001));
  EXPECT_EQ(list.tope(), 2000);
  EXPECT_EQ(list.count(), 1001);
  EXPECT_EQ(list.Item(1001), Value(1001));
  // Reading is bounded by the capacity, not the count: slot 2000 lies past the 1001 in use and
  // gives false, while 2001 lies past the capacity and throws.
  EXPECT_EQ(list.Item(2000), Value(false));  // an empty slot
  EXPECT_THROW(list.Item(2001), Error);
  EXPECT_THROW(list.Item(0), Error);
  list.clear();
  EXPECT_TRUE(list.esNulo());
  EXPECT_EQ(list.tope(), 2000);  // the capacity stays
}

TEST(SdtCollectionTest, RemoveEmptiesASlotAndLowersCountOnlyForTheLast) {
  sdtCollection list;
  list.setXmlname("Item");
  for (const char* n : {"A", "B", "C"}) list.add(line(n));
  // The items after the gap do not move up: C stays in slot 3, so the count must stay 3 for it to
  // be written.
  list.remove(2);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.Item(2), Value(false));
  std::string xml = list.toString();
  EXPECT_EQ(xml.find("<Item>"), 0u) << xml;
  EXPECT_NE(xml.find("<NomItem>A</NomItem>"), std::string::npos);
  EXPECT_EQ(xml.find("<NomItem>B</NomItem>"), std::string::npos);
  EXPECT_NE(xml.find("<NomItem>C</NomItem>"), std::string::npos);
  // Slot 3 is emptied and the count drops to 2, although slot 2 is already empty: the count does
  // not skip back over gaps.
  list.remove();  // the last slot in use
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.toString().find("<NomItem>C</NomItem>"), std::string::npos);
  EXPECT_THROW(list.remove(-1), Error);
}

TEST(SdtCollectionTest, AddedObjectsTakeTheListsElementName) {
  sdtCollection list;
  list.setXmlname("Item");
  Value l = line("A");
  // The name is set on the object itself, which l still shares with the list.
  list.add(l);
  EXPECT_EQ(l.as<xsdt>()->xmlname(), "Item");

  // A name given keeps for an item that outlives its list.
  auto kept = xsdt::create("dgi_Item_Det_Fact");
  kept->set("nrolindet", Value(1));
  {
    sdtCollection other;
    // The joined text is a temporary, not a literal, so the name must still be readable from the
    // item after both this string and the list are gone.
    other.setXmlname(std::string("Lin") + "ea");
    other.add(Value(ObjectRef(kept)));
  }
  EXPECT_EQ(kept->toString().find("<Linea><NroLinDet>1</NroLinDet>"), 0u) << kept->toString();
}

// A slot keeps whatever was stored into it, of any kind and length, and
// the object stored is the same object, not a copy.
TEST(SdtCollectionTest, SlotsKeepEveryKindOfValueAsStored) {
  sdtCollection list;
  const Value object = line("A");
  const std::vector<Value> values = {Value("corto"),
                                     Value(std::string(40, 'x')),
                                     Value(2.5),
                                     Value(Date::fromCivil(2025, 7, 1)),
                                     Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 30, 55)),
                                     Value(true),
                                     Value::null(),
                                     Value::undefined(),
                                     object};
  // Values go to the odd slots, from 1 for i = 0 to 17 for i = 8, leaving the even ones between
  // them unused.
  for (std::size_t i = 0; i < values.size(); ++i)
    list.setItem(static_cast<long>(2 * i + 1), values[i]);
  EXPECT_EQ(list.count(), 0);  // setItem leaves count alone
  for (std::size_t i = 0; i < values.size(); ++i) {
    const Value got = list.Item(static_cast<long>(2 * i + 1));
    EXPECT_EQ(got.kind(), values[i].kind()) << i;
    // An undefined value is compared by kind alone.
    if (!values[i].isUndefined()) {
      EXPECT_EQ(got, values[i]) << i;
    }
    EXPECT_EQ(list.Item(static_cast<long>(2 * i + 2)), Value(false)) << i;  // the gaps are empty
  }
  // Slot 17 is 2 * 8 + 1, the object's place; comparing pointers shows it is the same instance.
  EXPECT_EQ(list.Item(17).as<xsdt>().get(), object.as<xsdt>().get());
  // A weak reference does not keep the object alive, so once the block below ends the list is its
  // only owner.
  std::weak_ptr<xsdt> held;
  {
    auto only = xsdt::create("dgi_Item_Det_Fact");
    held = only;
    list.setItem(19, Value(ObjectRef(only)));
  }
  EXPECT_FALSE(held.expired());
  list.setItem(19, Value(1));  // the list lets the object go
  EXPECT_TRUE(held.expired());
}

}  // namespace
}  // namespace kex::cfe
