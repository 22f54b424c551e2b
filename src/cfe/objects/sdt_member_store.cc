#include "cfe/objects/sdt_member_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "base/error.h"

namespace kex::cfe {

static_assert(sizeof(MemberSlot) == 24, "a slot is meant to stay small");

MemberSlot::MemberSlot(std::size_t member, const Value& value)
    : member_(static_cast<std::uint16_t>(member)) {
  if (member > std::numeric_limits<std::uint16_t>::max()) {
    throw Error(ErrorKind::kArgument, "Miembro fuera de rango: " + std::to_string(member));
  }
  construct(value);
}

MemberSlot::MemberSlot(const MemberSlot& other) : member_(other.member_) { copyFrom(other); }

MemberSlot::MemberSlot(MemberSlot&& other) noexcept : member_(other.member_) { moveFrom(other); }

MemberSlot& MemberSlot::operator=(const MemberSlot& other) {
  if (this != &other) {
    MemberSlot copy(other);  // a failed copy leaves this slot as it was
    destroy();
    member_ = copy.member_;
    moveFrom(copy);
  }
  return *this;
}

MemberSlot& MemberSlot::operator=(MemberSlot&& other) noexcept {
  if (this != &other) {
    destroy();
    member_ = other.member_;
    moveFrom(other);
  }
  return *this;
}

MemberSlot::~MemberSlot() { destroy(); }

void MemberSlot::construct(const Value& v) {
  if (v.isText()) {
    const std::string& s = v.text();
    if (s.size() <= kShortText) {
      tag_ = Tag::kShortText;
      short_length_ = static_cast<std::uint8_t>(s.size());
      std::memcpy(short_text_, s.data(), s.size());
      return;
    }
    if (s.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw Error(ErrorKind::kArgument, "Texto demasiado largo para un miembro");
    }
    tag_ = Tag::kLongText;
    long_length_ = static_cast<std::uint32_t>(s.size());
    long_text_ = new char[s.size()];
    std::memcpy(long_text_, s.data(), s.size());
  } else if (v.isNumber()) {
    tag_ = Tag::kNumber;
    number_ = v.number();
  } else if (v.isDate()) {
    tag_ = Tag::kDate;
    date_ = v.date();
  } else if (v.isDateTime()) {
    tag_ = Tag::kDateTime;
    date_time_ = v.dateTime();
  } else if (v.isLogical()) {
    tag_ = Tag::kLogical;
    logical_ = v.logical();
  } else if (v.isNull()) {
    tag_ = Tag::kNull;
  } else if (v.isObject()) {
    tag_ = Tag::kObject;
    new (&object_) ObjectRef(v.object());
  } else {
    tag_ = Tag::kUndefined;
  }
}

void MemberSlot::copyFrom(const MemberSlot& o) {
  tag_ = o.tag_;
  short_length_ = o.short_length_;
  long_length_ = o.long_length_;
  switch (o.tag_) {
    case Tag::kLongText:
      long_text_ = new char[o.long_length_];
      std::memcpy(long_text_, o.long_text_, o.long_length_);
      break;
    case Tag::kObject:
      new (&object_) ObjectRef(o.object_);
      break;
    default:
      std::memcpy(short_text_, o.short_text_, kShortText);  // every other kind lies in place
  }
}

void MemberSlot::moveFrom(MemberSlot& o) noexcept {
  tag_ = o.tag_;
  short_length_ = o.short_length_;
  long_length_ = o.long_length_;
  switch (o.tag_) {
    case Tag::kLongText:
      long_text_ = o.long_text_;
      break;
    case Tag::kObject:
      new (&object_) ObjectRef(std::move(o.object_));
      o.object_.~ObjectRef();
      break;
    default:
      std::memcpy(short_text_, o.short_text_, kShortText);
  }
  // The other slot is left holding false, which owns nothing.
  o.tag_ = Tag::kLogical;
  o.logical_ = false;
}

void MemberSlot::destroy() noexcept {
  if (tag_ == Tag::kLongText) delete[] long_text_;
  if (tag_ == Tag::kObject) object_.~ObjectRef();
  tag_ = Tag::kLogical;
  logical_ = false;
}

std::string_view MemberSlot::text() const {
  if (tag_ == Tag::kShortText) return {short_text_, short_length_};
  if (tag_ == Tag::kLongText) return {long_text_, long_length_};
  return {};
}

char MemberSlot::kind() const {
  switch (tag_) {
    case Tag::kShortText:
    case Tag::kLongText:
      return 'C';
    case Tag::kNumber:
      return 'N';
    case Tag::kDate:
      return 'D';
    case Tag::kDateTime:
      return 'T';
    case Tag::kLogical:
      return 'L';
    case Tag::kNull:
      return 'X';
    case Tag::kUndefined:
      return 'U';
    case Tag::kObject:
      return 'O';
  }
  return 'U';
}

Value MemberSlot::value() const {
  switch (tag_) {
    case Tag::kShortText:
    case Tag::kLongText:
      return Value(std::string(text()));
    case Tag::kNumber:
      return Value(number_);
    case Tag::kDate:
      return Value(date_);
    case Tag::kDateTime:
      return Value(date_time_);
    case Tag::kLogical:
      return Value(logical_);
    case Tag::kNull:
      return Value::null();
    case Tag::kUndefined:
      return Value::undefined();
    case Tag::kObject:
      return Value(object_);
  }
  return Value::undefined();
}

std::vector<MemberSlot>::iterator SdtMemberStore::lowerBound(std::size_t member) {
  return std::lower_bound(slots_.begin(), slots_.end(), member,
                          [](const MemberSlot& s, std::size_t m) { return s.member() < m; });
}

const MemberSlot* SdtMemberStore::find(std::size_t member) const {
  auto it = std::lower_bound(slots_.begin(), slots_.end(), member,
                             [](const MemberSlot& s, std::size_t m) { return s.member() < m; });
  return it != slots_.end() && it->member() == member ? &*it : nullptr;
}

void SdtMemberStore::set(std::size_t member, const Value& value) {
  auto it = lowerBound(member);
  if (it != slots_.end() && it->member() == member) {
    *it = MemberSlot(member, value);
    return;
  }
  MemberSlot slot(member, value);
  if (slots_.size() == slots_.capacity()) {
    // Objects are many and set a few members each: grow by a few slots at a
    // time rather than doubling.
    const auto at = it - slots_.begin();
    slots_.reserve(slots_.size() + std::max<std::size_t>(2, slots_.size() / 2));
    it = slots_.begin() + at;
  }
  slots_.insert(it, std::move(slot));
}

void SdtMemberStore::erase(std::size_t member) {
  auto it = lowerBound(member);
  if (it != slots_.end() && it->member() == member) slots_.erase(it);
}

}  // namespace kex::cfe
