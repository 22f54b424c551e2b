// SdtReader: fills a data object from a document as its elements arrive
// (sdt_xml.h's streaming read), with the rules of xsdt::FromXml, so that no
// tree of the document is built: the memory a read takes is the objects'.
//
// Each open element holds what reads it: an object whose members its
// children fill, a list wrapper whose children of the item name become
// items, or a member or a plain list item that takes its text (all the text
// and CDATA below it). A document the parser rejects part way is undone:
// the values the read replaced in objects that existed before it are put
// back, and the lists it added to are cut back, so that a rejected document
// leaves the object as it was; what the read made itself is simply dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/value.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/objects/sdt_xml.h"

namespace kex::cfe {

class xsdt;
class sdtCollection;

class SdtReader : public XmlEvents {
 public:
  // `shown` names the document in a reason or a warning.
  SdtReader(xsdt& root, std::string shown);

  bool startElement(const XmlStartTag& tag) override;
  bool endElement() override;
  bool text(std::string_view utf8) override;

  // After a parse that succeeded: why nothing could be read (no root, or a
  // failure part way, what was read staying), else success with `warning`
  // holding why a document of another element or namespace was left unread.
  [[nodiscard]] Status finish(std::string& warning) const;
  // After a parse that failed: the object as it was before the read.
  void undo();

 private:
  enum class Role { kObject, kWrappedList, kMember, kPlainItem };
  // What reads one open element. `fresh`: made by this read, so that
  // nothing of it needs undoing.
  struct Reader {
    Role role = Role::kObject;
    xsdt* object = nullptr;                    // kObject, kMember
    sdtCollection* list = nullptr;             // kWrappedList, kPlainItem
    const SdtClassRows::Bound* row = nullptr;  // kWrappedList, kPlainItem
    std::size_t member = 0;                    // kMember
    bool fresh = false;
    bool any_child = false;  // kObject: an element child was seen
    bool has_version = false;
    std::string version;  // kObject: the attribute version, Latin-1
    std::string text;     // kMember, kPlainItem: the text so far, UTF-8
  };
  struct MemberUndo {
    xsdt* object;
    std::size_t member;
    std::optional<Value> before;  // none: the member held its initial value
  };
  struct ListUndo {
    sdtCollection* list;
    long count;
    long tope;
    std::size_t slots;
    Value replaced;  // the slot the item went into, when it was within `slots`
  };

  bool startRoot(const XmlStartTag& tag);
  void openRows(std::size_t parent, const XmlStartTag& tag);
  void openRow(xsdt& object, bool fresh, const SdtClassRows::Bound& row, const XmlStartTag& tag);
  void openItem(sdtCollection& list, bool fresh, const SdtClassRows::Bound& row,
                const XmlStartTag& tag);
  Reader& push(Role role, bool fresh);
  void pushObject(xsdt& object, bool fresh, const XmlStartTag& tag);
  void close(Reader& reader);
  void setMember(xsdt& object, bool fresh, std::size_t member, const Value& value);
  void addItem(sdtCollection& list, bool fresh, const Value& item);

  xsdt& root_;
  std::string shown_;
  bool root_seen_ = false;
  std::string warning_;
  std::string error_;  // a failure part way
  // The readers of the open elements, innermost last; entries past `used_`
  // are kept for their strings' storage.
  std::vector<Reader> readers_;
  std::size_t used_ = 0;
  std::vector<std::size_t> element_starts_;  // each open element's first reader
  std::vector<std::size_t> text_readers_;    // the open readers that take text
  std::vector<MemberUndo> member_undo_;
  std::vector<ListUndo> list_undo_;
};

}  // namespace kex::cfe
