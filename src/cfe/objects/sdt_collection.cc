/*
 * Keeps a list by three lengths that move apart: count_, the slots in use; tope_, the highest slot
 * a caller may address; and slots_.size(), the slots that have storage. Writing a slot grows the
 * storage through grownTo, and reading past the storage gives an empty value. For output,
 * itemsSizeBound sizes the buffer and writeItems then walks the same slots.
 */
#include "cfe/objects/sdt_collection.h"

#include "base/error.h"
#include "base/latin1.h"
#include "cfe/objects/sdt_xml.h"
#include "cfe/objects/xsdt.h"

namespace kex::cfe {

namespace {

void checkSlot(long slot, long tope) {
  if (slot < 1 || slot > tope) {
    throw Error(ErrorKind::kArgument,
                "sdtCollection: posicion fuera de rango: " + std::to_string(slot));
  }
}

// Dates, logicals and the other kinds give an empty text, so writeItems skips them.
std::string plainText(const MemberSlot& v) {
  if (v.isText()) return std::string(v.text());
  if (v.isNumber()) return sdtNumberText(v.number());
  return {};
}

// The data object in a slot, or null.
const xsdt* objectIn(const MemberSlot& v) {
  return v.isObject() ? dynamic_cast<const xsdt*>(v.object().get()) : nullptr;
}

}  // namespace

std::size_t sdtCollection::grownTo(long slot) {
  const auto at = static_cast<std::size_t>(slot - 1);
  if (slots_.size() <= at) {
    // Reserving at least double keeps a run of adds from reallocating at each one. With 2 slots
    // stored, slot 5 reserves 5 and fills three empty slots.
    slots_.reserve(std::max(at + 1, 2 * slots_.size()));
    while (slots_.size() <= at) slots_.emplace_back(0, Value());
  }
  return at;
}

void sdtCollection::add(const Value& item) {
  ++count_;
  while (count_ > tope_) tope_ += kGrowth;
  slots_[grownTo(count_)] = MemberSlot(0, item);
  if (auto obj = item.as<xsdt>(); obj && !xmlname_->empty()) obj->shareXmlname(xmlname_);
}

void sdtCollection::clear() {
  slots_.clear();
  count_ = 0;
}

void sdtCollection::remove(long slot) {
  // Without a slot on an empty list, nothing happens and nothing is thrown.
  if (slot == 0) slot = count_;
  if (slot == 0) return;
  checkSlot(slot, tope_);
  if (slot <= static_cast<long>(slots_.size()))
    slots_[static_cast<std::size_t>(slot - 1)] = MemberSlot(0, Value());
  // Drops by one only: with 3 items, removing 2 and then 3 leaves a count of 2 that still covers
  // the empty slot 2.
  if (slot == count_) --count_;
}

Value sdtCollection::Item(long slot) const {
  checkSlot(slot, tope_);
  if (slot > static_cast<long>(slots_.size())) return Value();
  return slots_[static_cast<std::size_t>(slot - 1)].value();
}

void sdtCollection::setItem(long slot, const Value& value) {
  checkSlot(slot, tope_);
  MemberSlot item(0, value);  // a value a slot cannot hold leaves the list as it was
  slots_[grownTo(slot)] = std::move(item);
}

void sdtCollection::setCount(long count) {
  if (count < 0) throw Error(ErrorKind::kArgument, "sdtCollection: cantidad negativa");
  // Stored items stay when the count is lowered, and raising it again brings them back.
  count_ = count;
  while (count_ > tope_) tope_ += kGrowth;
}

void sdtCollection::writeItems(XmlWriter& writer, bool plain) const {
  // setCount can put the count past the storage, and setItem can put the storage past the count.
  long n = std::min<long>(count_, static_cast<long>(slots_.size()));
  for (long i = 0; i < n; ++i) {
    const MemberSlot& v = slots_[static_cast<std::size_t>(i)];
    if (const xsdt* obj = objectIn(v)) {
      obj->writeTo(writer, false);
    } else if (plain && !xmlname_->empty() && !trim(plainText(v)).empty()) {
      writer.element(*xmlname_, plainText(v));
    }
  }
}

// Must follow the branches of writeItems. Blank texts are counted here though not written, which
// only makes the bound larger.
std::size_t sdtCollection::itemsSizeBound(bool plain) const {
  std::size_t n = 0;
  long last = std::min<long>(count_, static_cast<long>(slots_.size()));
  for (long i = 0; i < last; ++i) {
    const MemberSlot& v = slots_[static_cast<std::size_t>(i)];
    if (const xsdt* obj = objectIn(v)) {
      n += obj->xmlSizeBound(false);
    } else if (plain && !xmlname_->empty() && v.isText()) {
      n += xmlElementBound(*xmlname_, xmlTextBound(v.text()));
    } else if (plain && !xmlname_->empty() && v.isNumber()) {
      n += xmlElementBound(*xmlname_, xmlNumberBound(v.number(), kSdtDecimals));
    }
  }
  return n;
}

std::string sdtCollection::toString() const {
  XmlWriter writer(itemsSizeBound(false));
  writeItems(writer, false);
  return writer.take();
}

}  // namespace kex::cfe
