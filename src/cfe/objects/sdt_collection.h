// sdtCollection: the list object of the XML data objects, holding the items
// of a repeated element.
//
// Slots are numbered from 1. The list starts with 1000 slots (_tope) and
// grows by 1000 when an item is added past them; an empty slot holds
// logical false. Storage is taken only for the slots in use, so a list
// costs next to nothing until it is filled. remove() of a middle slot
// leaves an empty slot that `count` still covers and writing skips. The
// list owns the objects it holds; each data object added takes the list's
// element name (_xmlname), so that it is written under the item name. Items
// lie in the members' small slots (sdt_member_store.h): a list of lines
// holds one object reference each, and most lists hold one or a few.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/value.h"
#include "cfe/objects/sdt_block_pool.h"
#include "cfe/objects/sdt_classes.h"
#include "cfe/objects/sdt_member_store.h"

namespace kex::cfe {

class SdtReader;
class XmlWriter;
struct SdtClassDef;

class sdtCollection : public Object {
 public:
  static constexpr std::string_view kClassName = "sdtCollection";
  static constexpr long kGrowth = 1000;
  static inline const std::string kNoName;

  std::string_view className() const override { return kClassName; }

  void add(const Value& item);
  void clear();
  // Slot 0 (or none) means slot `count`; only removing the last slot in
  // use lowers `count`. A slot outside 0 to _tope is kex::Error(kArgument).
  void remove(long slot = 0);
  std::string toString() const;
  bool esNulo() const { return count_ == 0; }
  // The value in a slot (1 to _tope); kArgument outside.
  Value Item(long slot) const;
  // Stores a value into a slot (1 to _tope), as a copy does; `count` is
  // not changed.
  void setItem(long slot, const Value& value);

  long count() const { return count_; }
  void setCount(long count);
  long tope() const { return tope_; }
  const std::string& xmlname() const { return *xmlname_; }
  void setXmlname(std::string name) { xmlname_ = ownName(std::move(name)); }
  // The name as the owner's class table gives it, shared rather than copied.
  void shareXmlname(SdtName name) { xmlname_ = std::move(name); }
  // The class of the items that the owner's metadata names (null: none or
  // plain values).
  const SdtClassDef* itemClass() const { return item_class_; }
  void setItemClass(const SdtClassDef* cls) { item_class_ = cls; }

  // Writes the items' elements into an open writer: data objects by their
  // own rules, plain values (when `plain`) as elements named _xmlname.
  void writeItems(XmlWriter& writer, bool plain) const;
  // The bytes writeItems writes, or a little more (xsdt::xmlSizeBound).
  std::size_t itemsSizeBound(bool plain) const;

 private:
  friend class SdtReader;  // cuts a list back when a rejected read is undone

  // Slots 1 to slots_.size() (each slot's member number unused); the others
  // are empty.
  std::vector<MemberSlot, SdtAllocator<MemberSlot>> slots_;
  // Slot n's index in slots_, slots_ grown to hold it.
  std::size_t grownTo(long slot);
  long count_ = 0;
  long tope_ = kGrowth;
  SdtName xmlname_ = tableName(kNoName);
  const SdtClassDef* item_class_ = nullptr;
};

}  // namespace kex::cfe
