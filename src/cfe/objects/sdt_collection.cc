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

std::string plainText(const Value& v) {
  if (v.isText()) return v.text();
  if (v.isNumber()) return sdtNumberText(v.number());
  return {};
}

}  // namespace

void sdtCollection::add(const Value& item) {
  ++count_;
  while (count_ > tope_) tope_ += kGrowth;
  if (static_cast<long>(slots_.size()) < count_) slots_.resize(static_cast<std::size_t>(count_));
  slots_[static_cast<std::size_t>(count_ - 1)] = item;
  if (auto obj = item.as<xsdt>(); obj && !xmlname_->empty()) obj->shareXmlname(xmlname_);
}

void sdtCollection::clear() {
  slots_.clear();
  count_ = 0;
}

void sdtCollection::remove(long slot) {
  if (slot == 0) slot = count_;
  if (slot == 0) return;
  checkSlot(slot, tope_);
  if (slot <= static_cast<long>(slots_.size()))
    slots_[static_cast<std::size_t>(slot - 1)] = Value();
  if (slot == count_) --count_;
}

Value sdtCollection::Item(long slot) const {
  checkSlot(slot, tope_);
  if (slot > static_cast<long>(slots_.size())) return Value();
  return slots_[static_cast<std::size_t>(slot - 1)];
}

void sdtCollection::setItem(long slot, const Value& value) {
  checkSlot(slot, tope_);
  if (static_cast<long>(slots_.size()) < slot) slots_.resize(static_cast<std::size_t>(slot));
  slots_[static_cast<std::size_t>(slot - 1)] = value;
}

void sdtCollection::setCount(long count) {
  if (count < 0) throw Error(ErrorKind::kArgument, "sdtCollection: cantidad negativa");
  count_ = count;
  while (count_ > tope_) tope_ += kGrowth;
}

void sdtCollection::writeItems(XmlWriter& writer, bool plain) const {
  long n = std::min<long>(count_, static_cast<long>(slots_.size()));
  for (long i = 0; i < n; ++i) {
    const Value& v = slots_[static_cast<std::size_t>(i)];
    if (auto obj = v.as<xsdt>()) {
      obj->writeTo(writer, false);
    } else if (plain && !xmlname_->empty() && !trim(plainText(v)).empty()) {
      writer.element(*xmlname_, plainText(v));
    }
  }
}

std::size_t sdtCollection::itemsSizeBound(bool plain) const {
  std::size_t n = 0;
  long last = std::min<long>(count_, static_cast<long>(slots_.size()));
  for (long i = 0; i < last; ++i) {
    const Value& v = slots_[static_cast<std::size_t>(i)];
    const auto* obj = v.isObject() ? dynamic_cast<const xsdt*>(v.object().get()) : nullptr;
    if (obj != nullptr) {
      n += obj->xmlSizeBound(false);
    } else if (plain && !xmlname_->empty()) {
      n += xmlElementBound(*xmlname_, v.isText() ? xmlTextBound(v.text()) : kXmlNumberBound);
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
