/*
 * Stores the members of a data object compactly. A MemberSlot is a tagged value that keeps short
 * texts and plain kinds in place and owns a pool block for a long text or a reference for an
 * object. An SdtMemberStore is one pool block, a header followed by slots sorted by member number,
 * so find, set and erase all start from the same binary search. Lifetimes are managed by hand: the
 * tag says what a slot owns, and the block's count says how many slots are constructed.
 */
#include "cfe/objects/sdt_member_store.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "base/error.h"
#include "cfe/objects/sdt_block_pool.h"

namespace kex::cfe {

static_assert(sizeof(MemberSlot) == 24, "a slot is meant to stay small");

MemberSlot::MemberSlot(std::size_t member, const Value& value)
    : member_(static_cast<std::uint16_t>(member)) {
  // Tests the full number, since member_ has already been cut to 16 bits: 65536 would otherwise
  // pass as member 0.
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
  // Without this test, destroy() would release the value about to be moved.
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
    // The tag is set before the block is taken. This holds because construct runs from the
    // constructor, and a constructor that throws is not followed by the destructor, which would
    // free an unset pointer.
    tag_ = Tag::kLongText;
    long_length_ = static_cast<std::uint32_t>(s.size());
    long_text_ = static_cast<char*>(takeSdtBlock(s.size()));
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

// Expects a slot that owns nothing, since whatever it held is overwritten without release. A new
// kind kept in place must fit in kShortText bytes to be copied by the default branch.
void MemberSlot::copyFrom(const MemberSlot& o) {
  tag_ = o.tag_;
  short_length_ = o.short_length_;
  long_length_ = o.long_length_;
  switch (o.tag_) {
    case Tag::kLongText:
      long_text_ = static_cast<char*>(takeSdtBlock(o.long_length_));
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
      // Ended by hand, because the tag set below makes the other slot's destroy() pass over it.
      o.object_.~ObjectRef();
      break;
    default:
      std::memcpy(short_text_, o.short_text_, kShortText);
  }
  // The other slot is left holding false, which owns nothing.
  o.tag_ = Tag::kLogical;
  o.logical_ = false;
}

// The length must be the one the block was taken with, because the pool chooses the size class
// from it. Resetting the tag makes a second call harmless, as when an assignment is followed by
// the destructor.
void MemberSlot::destroy() noexcept {
  if (tag_ == Tag::kLongText) giveSdtBlock(long_text_, long_length_);
  if (tag_ == Tag::kObject) object_.~ObjectRef();
  tag_ = Tag::kLogical;
  logical_ = false;
}

// The view points into the slot or its block. A short text lies in the slot itself, so the view
// ends when the slot is moved, as insert and erase do, or is changed. Other kinds give an empty
// view.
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

SdtMemberStore::Block* SdtMemberStore::allocate(std::size_t room) {
  // The slots behind the header are raw memory. With count at 0, clear() would destroy none of
  // them, so count may rise only as slots are constructed.
  auto* block = static_cast<Block*>(takeSdtBlock(sizeof(Block) + room * sizeof(MemberSlot)));
  block->count = 0;
  block->room = static_cast<std::uint32_t>(room);
  return block;
}

MemberSlot* SdtMemberStore::begin() const {
  // An empty store has no block; its range runs from null to null, and searches find nothing.
  return block_ != nullptr ? reinterpret_cast<MemberSlot*>(block_ + 1) : nullptr;
}

SdtMemberStore::SdtMemberStore(const SdtMemberStore& other) {
  const std::size_t n = other.size();
  if (n == 0) return;
  block_ = allocate(n);
  try {
    for (const MemberSlot& slot : other.slots()) {
      new (begin() + block_->count) MemberSlot(slot);
      // Counted after each construction, so that if a later copy throws, clear() destroys just the
      // slots already built. The destructor does not run for a constructor that failed, hence the
      // catch.
      ++block_->count;
    }
  } catch (...) {
    clear();
    throw;
  }
}

SdtMemberStore& SdtMemberStore::operator=(const SdtMemberStore& other) {
  if (this != &other) {
    SdtMemberStore copy(other);  // a failed copy leaves this store as it was
    clear();
    block_ = copy.block_;
    // The block now belongs to this store; left in the copy, it would be freed twice.
    copy.block_ = nullptr;
  }
  return *this;
}

void SdtMemberStore::clear() noexcept {
  if (block_ == nullptr) return;
  MemberSlot* slots = begin();
  for (std::size_t i = 0; i < block_->count; ++i) slots[i].~MemberSlot();
  // The size comes from room, not count, to match what allocate asked for: after an erase the two
  // differ.
  giveSdtBlock(block_, sizeof(Block) + block_->room * sizeof(MemberSlot));
  block_ = nullptr;
}

// The first slot whose number is not below member, which is also where it would be inserted. With
// members 2, 5 and 9, 5 gives index 1, 6 gives index 2 and 12 gives the end.
MemberSlot* SdtMemberStore::lowerBound(std::size_t member) const {
  return std::lower_bound(begin(), begin() + size(), member,
                          [](const MemberSlot& s, std::size_t m) { return s.member() < m; });
}

const MemberSlot* SdtMemberStore::find(std::size_t member) const {
  const MemberSlot* it = lowerBound(member);
  return it != begin() + size() && it->member() == member ? it : nullptr;
}

void SdtMemberStore::set(std::size_t member, const Value& value) {
  MemberSlot* it = lowerBound(member);
  if (it != begin() + size() && it->member() == member) {
    *it = MemberSlot(member, value);
    return;
  }
  // The slot is built before insert touches the store, so a value that cannot be held leaves the
  // store unchanged.
  insert(static_cast<std::size_t>(it - begin()), MemberSlot(member, value));
}

void SdtMemberStore::insert(std::size_t at, MemberSlot&& slot) {
  const std::size_t n = size();
  if (block_ != nullptr && n < block_->room) {
    MemberSlot* slots = begin();
    if (at == n) {
      new (slots + n) MemberSlot(std::move(slot));
    } else {
      // Place n is raw memory and needs construction; the places before it hold live slots and are
      // assigned. Putting 3 into 2, 5, 9 constructs 9 at index 3, moves 5 to index 2 and assigns 3
      // at index 1.
      new (slots + n) MemberSlot(std::move(slots[n - 1]));
      std::move_backward(slots + at, slots + n - 1, slots + n);
      slots[at] = std::move(slot);
    }
    ++block_->count;
    return;
  }
  Block* grown = allocate(n + 1);  // the only step that can fail: nothing moved yet
  auto* to = reinterpret_cast<MemberSlot*>(grown + 1);
  MemberSlot* from = begin();
  for (std::size_t i = 0; i < at; ++i) new (to + i) MemberSlot(std::move(from[i]));
  new (to + at) MemberSlot(std::move(slot));
  for (std::size_t i = at; i < n; ++i) new (to + i + 1) MemberSlot(std::move(from[i]));
  grown->count = static_cast<std::uint32_t>(n + 1);
  // The old slots are moved from but still alive, each holding false. clear() ends them and gives
  // the old block back, so it must run before block_ is replaced.
  clear();
  block_ = grown;
}

// An absent member is ignored. The block keeps its room, even when the last slot goes, and the
// next insertion uses it.
void SdtMemberStore::erase(std::size_t member) {
  MemberSlot* it = lowerBound(member);
  MemberSlot* end = begin() + size();
  if (it == end || it->member() != member) return;
  // Erasing 5 from 2, 5, 9 moves 9 to index 1; the slot left at index 2 is still alive and is
  // destroyed before the count drops.
  std::move(it + 1, end, it);
  (end - 1)->~MemberSlot();
  --block_->count;
}

}  // namespace kex::cfe
