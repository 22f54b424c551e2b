/*
 * Fills a data object from the start, text and end events of an XML parse, and can take the
 * changes back. Each open element owns a run of readers at the top of a stack, and element_starts_
 * marks where each run begins. A start tag is matched against the parent's readers through the
 * bound rows of their classes, text gathers in the readers that want it, and the end tag stores
 * the values and drops the run. Changes to what is not marked fresh are logged for undo(). An
 * event that throws returns false, and finish() then reports the reason.
 */
#include "cfe/objects/sdt_reader.h"

#include <exception>
#include <memory>
#include <utility>

#include "base/latin1.h"
#include "cfe/objects/sdt_block_pool.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/xsdt.h"

namespace kex::cfe {

SdtReader::SdtReader(xsdt& root, std::string shown) : root_(root), shown_(std::move(shown)) {}

// Readers above used_ are recycled with their string buffers, so every field has to be reset here.
// The reference returned holds only until the next push, which may move the vector. Positions
// enter text_readers_ in rising order, and endElement() relies on that.
SdtReader::Reader& SdtReader::push(Role role, bool fresh) {
  if (used_ == readers_.size()) readers_.emplace_back();
  Reader& r = readers_[used_++];
  r.role = role;
  r.object = nullptr;
  r.list = nullptr;
  r.row = nullptr;
  r.member = 0;
  r.fresh = fresh;
  r.any_child = false;
  r.has_version = false;
  r.version.clear();
  r.text.clear();
  if (role == Role::kMember || role == Role::kPlainItem) text_readers_.push_back(used_ - 1);
  return r;
}

void SdtReader::pushObject(xsdt& object, bool fresh, const XmlStartTag& tag) {
  Reader& r = push(Role::kObject, fresh);
  r.object = &object;
  // The tag is at hand only now, so the attribute is kept in the reader until close() stores it.
  if (object.rows_->version_row >= 0) r.has_version = tag.attribute("version", r.version);
}

bool SdtReader::startElement(const XmlStartTag& tag) {
  try {
    if (!root_seen_) return startRoot(tag);
    const std::size_t parent_begin = element_starts_.back();
    // Taken before anything is pushed, so the loop visits the parent's readers alone. With parent
    // readers 3 and 4, used_ is 5 and the child's run begins at 5. A child that matches nothing
    // gets an empty run, and so everything below it is skipped.
    const std::size_t parent_end = used_;
    element_starts_.push_back(used_);
    for (std::size_t i = parent_begin; i < parent_end; ++i) openRows(i, tag);
    return true;
  } catch (const std::exception& e) {
    error_ = "Error al leer " + shown_ + ": " + e.what();
    return false;
  }
}

// The root is read only when it is this object's element in its namespace
// (see xsdt::otherDocument); otherwise nothing under it is.
bool SdtReader::startRoot(const XmlStartTag& tag) {
  root_seen_ = true;
  // Recorded even for a root that is refused, so that each endElement() finds a start to remove.
  element_starts_.push_back(used_);
  warning_ = root_.otherDocument(tag.local_name, tag.ns, shown_);
  if (warning_.empty()) pushObject(root_, false, tag);
  return true;
}

// A child element reaches what its parent's reader `parent` makes of it.
void SdtReader::openRows(std::size_t parent, const XmlStartTag& tag) {
  const Reader r = readers_[parent];  // a copy: pushing may move the readers
  if (r.role == Role::kWrappedList) {
    if (tag.local_name == r.row->row.item_element) openItem(*r.list, r.fresh, *r.row, tag);
    return;
  }
  if (r.role != Role::kObject) return;
  // Any child counts, even one no row knows. The write goes to the stack entry because r is a
  // copy.
  readers_[parent].any_child = true;
  const SdtClassRows& rows = *r.object->rows_;
  auto found = rows.by_element.find(tag.local_name);
  if (found == rows.by_element.end()) return;
  for (std::size_t row : found->second) openRow(*r.object, r.fresh, rows.rows[row], tag);
}

void SdtReader::openRow(xsdt& object, bool fresh, const SdtClassRows::Bound& b,
                        const XmlStartTag& tag) {
  if (b.member < 0) return;
  const auto i = static_cast<std::size_t>(b.member);
  const MemberKind kind = object.rows_->cls->members[i].kind;
  if (kind != MemberKind::kObject && kind != MemberKind::kList) {
    Reader& r = push(Role::kMember, fresh);
    r.object = &object;
    r.member = i;
    return;
  }
  // A nested object or list this read makes is dropped whole by an undo.
  const bool made = object.madeAt(i) == nullptr;
  // Logged before objectAt() is called, with no earlier value, so undo() erases the member.
  if (made && !fresh) member_undo_.push_back({&object, i, std::nullopt});
  const ObjectRef nested = object.objectAt(i);
  // What lies inside something just made needs no log. When the same element comes a second time
  // the member already exists, so its changes are logged, after the entry that made it.
  const bool nested_fresh = fresh || made;
  if (kind == MemberKind::kObject) {
    pushObject(*std::static_pointer_cast<xsdt>(nested), nested_fresh, tag);
    return;
  }
  auto& list = *std::static_pointer_cast<sdtCollection>(nested);
  // Equal names mean the list has no wrapping element: each occurrence is itself an item.
  // Otherwise the items are the children of this element.
  if (b.row.element == b.row.item_element) {
    openItem(list, nested_fresh, b, tag);
    return;
  }
  Reader& r = push(Role::kWrappedList, nested_fresh);
  r.list = &list;
  r.row = &b;
}

void SdtReader::openItem(sdtCollection& list, bool fresh, const SdtClassRows::Bound& b,
                         const XmlStartTag& tag) {
  if (b.item_class != nullptr) {
    auto item = makeSdtShared<xsdt>(*b.item_class);
    // The item joins the list while still empty and is filled through its own reader. That reader
    // is fresh, since undoing the addition removes the item whole.
    addItem(list, fresh, Value(ObjectRef(item)));
    pushObject(*item, true, tag);  // the list holds it
  } else if (b.plain_list) {
    Reader& r = push(Role::kPlainItem, fresh);
    r.list = &list;
    r.row = &b;
  }
}

bool SdtReader::text(std::string_view utf8) {
  try {
    // Text reaches every open text reader, so "1" followed by a child holding "2" gives "12" to
    // the outer one. It stays UTF-8 until the end tag, as a piece may stop in the middle of a
    // character.
    for (std::size_t i : text_readers_) readers_[i].text += utf8;
    return true;
  } catch (const std::exception& e) {  // a very large text can exhaust memory
    error_ = "Error al leer " + shown_ + ": " + e.what();
    return false;
  }
}

bool SdtReader::endElement() {
  try {
    const std::size_t begin = element_starts_.back();
    element_starts_.pop_back();
    for (std::size_t i = begin; i < used_; ++i) close(readers_[i]);
    while (!text_readers_.empty() && text_readers_.back() >= begin) text_readers_.pop_back();
    used_ = begin;
    return true;
  } catch (const std::exception& e) {
    error_ = "Error al leer " + shown_ + ": " + e.what();
    return false;
  }
}

// An element's end: what its text or its attribute gives is stored.
void SdtReader::close(Reader& r) {
  Value value;
  switch (r.role) {
    case Role::kObject:
      // The attribute version, null when the element has none, once the
      // element had a child (an empty one leaves the object as it was).
      if (r.any_child && r.object->rows_->version_row >= 0) {
        setMember(*r.object, r.fresh, r.object->versionMember(),
                  r.has_version ? Value(r.version) : Value::null());
      }
      break;
    case Role::kMember:
      // When valueRead() returns false the member is left as it was.
      if (r.object->valueRead(r.member, utf8ToLatin1(r.text), value)) {
        setMember(*r.object, r.fresh, r.member, value);
      }
      break;
    case Role::kPlainItem:
      if (xsdt::plainItemRead(*r.row, utf8ToLatin1(r.text), value))
        addItem(*r.list, r.fresh, value);
      break;
    case Role::kWrappedList:
      break;
  }
}

void SdtReader::setMember(xsdt& object, bool fresh, std::size_t member, const Value& value) {
  if (!fresh) {
    const MemberSlot* before = object.members_.find(member);
    member_undo_.push_back(
        {&object, member, before != nullptr ? std::optional(before->value()) : std::nullopt});
  }
  object.members_.set(member, value);
}

void SdtReader::addItem(sdtCollection& list, bool fresh, const Value& item) {
  if (!fresh) {
    const auto slots = list.slots_.size();
    const auto next = static_cast<std::size_t>(list.count_);
    // The addition is expected to take the slot at count_. With count 2 and 5 slots, the value in
    // slot 2 is saved; with count 5 and 5 slots there is nothing to save and undo() cuts the list
    // back to 5.
    list_undo_.push_back({&list, list.count_, list.tope_, slots,
                          next < slots ? list.slots_[next].value() : Value()});
  }
  list.add(item);
}

// Both logs run backwards, so a member set twice ends with its first value and entries for a
// nested object are applied before the one that erases it. Lists go first because erasing a member
// can free a list the log still points to.
void SdtReader::undo() {
  for (auto u = list_undo_.rbegin(); u != list_undo_.rend(); ++u) {
    sdtCollection& list = *u->list;
    const auto next = static_cast<std::size_t>(u->count);
    if (next < u->slots) {
      list.slots_[next] = MemberSlot(0, u->replaced);
    } else {
      list.slots_.erase(list.slots_.begin() + static_cast<std::ptrdiff_t>(u->slots),
                        list.slots_.end());
    }
    list.count_ = u->count;
    list.tope_ = u->tope;
  }
  for (auto u = member_undo_.rbegin(); u != member_undo_.rend(); ++u) {
    if (u->before) {
      u->object->members_.set(u->member, *u->before);
    } else {
      u->object->members_.erase(u->member);
    }
  }
  list_undo_.clear();
  member_undo_.clear();
}

Status SdtReader::finish(std::string& warning) const {
  using namespace kex::literals;
  // Cleared first, so a failure never comes with a warning; a refused root gives an OK status with
  // one.
  warning.clear();
  if (!error_.empty()) return Status(FailureKind::kInvalid, error_);
  if (!root_seen_) {
    return Status(FailureKind::kInvalid,
                  "El documento " + shown_ + std::string(" no tiene elemento raíz"_l1));
  }
  warning = warning_;
  return Status();
}

}  // namespace kex::cfe
