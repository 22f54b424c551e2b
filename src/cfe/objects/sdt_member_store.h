// SdtMemberStore: the members of one data object that hold something other
// than their class's initial value, each in a small tagged slot.
//
// A class declares up to a few dozen members and a document sets a handful
// of them, so an object keeps only the members that were set: a member
// without a slot holds its initial value (the empty text or 0, as its
// class declares), and a nested object or list without a slot has not been
// made yet. A slot is 24 bytes: the member's position, a tag, and a text of
// up to 16 bytes in place (a longer one in a heap block of its own length),
// a number, a date, a date-time, a logical, null, undefined, or an object
// reference.
// Slots are kept in member order, so that a lookup is a short binary search.
// Objects are many and small, so the store is one pointer: the slots lie in
// one heap block behind their count and room, and the block grows by exactly
// the slot added (an object of eight members holds eight slots, where a
// vector's doubling would leave room for more).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/value.h"

namespace kex::cfe {

class MemberSlot {
 public:
  // Any value (a data object's members never hold undefined: xsdt::set
  // refuses it; a list's slot may).
  MemberSlot(std::size_t member, const Value& value);
  MemberSlot(const MemberSlot& other);
  MemberSlot(MemberSlot&& other) noexcept;
  MemberSlot& operator=(const MemberSlot& other);
  MemberSlot& operator=(MemberSlot&& other) noexcept;
  ~MemberSlot();

  std::size_t member() const { return member_; }
  // C N D T L O, X for null, U for undefined, as Value::kind.
  char kind() const;
  bool isText() const { return tag_ == Tag::kShortText || tag_ == Tag::kLongText; }
  bool isNumber() const { return tag_ == Tag::kNumber; }
  bool isDate() const { return tag_ == Tag::kDate; }
  bool isDateTime() const { return tag_ == Tag::kDateTime; }
  bool isLogical() const { return tag_ == Tag::kLogical; }
  bool isNull() const { return tag_ == Tag::kNull; }
  bool isObject() const { return tag_ == Tag::kObject; }
  // The held value; callers ask only for the kind the slot holds.
  std::string_view text() const;
  double number() const { return number_; }
  Date date() const { return date_; }
  DateTime dateTime() const { return date_time_; }
  const ObjectRef& object() const { return object_; }
  Value value() const;

 private:
  enum class Tag : std::uint8_t {
    kShortText,
    kLongText,
    kNumber,
    kDate,
    kDateTime,
    kLogical,
    kNull,
    kUndefined,
    kObject
  };
  static constexpr std::size_t kShortText = 16;

  void construct(const Value& value);
  void copyFrom(const MemberSlot& other);
  void moveFrom(MemberSlot& other) noexcept;
  void destroy() noexcept;

  std::uint16_t member_;
  Tag tag_ = Tag::kLogical;
  std::uint8_t short_length_ = 0;
  std::uint32_t long_length_ = 0;
  union {
    char short_text_[kShortText];
    char* long_text_;
    double number_;
    Date date_;
    DateTime date_time_;
    bool logical_;
    ObjectRef object_;
  };
};

class SdtMemberStore {
 public:
  SdtMemberStore() = default;
  SdtMemberStore(const SdtMemberStore& other);
  SdtMemberStore& operator=(const SdtMemberStore& other);
  ~SdtMemberStore() { clear(); }

  // The member's slot, or null when the member holds its initial value.
  const MemberSlot* find(std::size_t member) const;
  // Stores a value into the member's slot, made when missing.
  void set(std::size_t member, const Value& value);
  // The member back to its initial value (a nested object or list: not made).
  void erase(std::size_t member);
  void clear() noexcept;

  // By member position.
  std::span<const MemberSlot> slots() const { return {begin(), size()}; }

 private:
  // The head of the block; `room` slots follow it, `count` of them made.
  struct Block {
    std::uint32_t count;
    std::uint32_t room;
  };
  static_assert(sizeof(Block) % alignof(MemberSlot) == 0, "slots follow the head aligned");

  static Block* allocate(std::size_t room);
  std::size_t size() const { return block_ != nullptr ? block_->count : 0; }
  MemberSlot* begin() const;
  MemberSlot* lowerBound(std::size_t member) const;
  // Inserts the slot before position `at`, in a block one slot larger when
  // this one is full.
  void insert(std::size_t at, MemberSlot&& slot);

  Block* block_ = nullptr;
};

}  // namespace kex::cfe
