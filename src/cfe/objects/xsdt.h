// xsdt: the XML data object of electronic invoicing, and the base of the
// 197 schema classes of sdt_classes.h.
//
// An object is an instance of one class of the class table: its element
// name (_xmlname, which an owner overwrites with the name the element has
// inside it), namespace (_xmlnspace), key (_sdtid) and members. How the
// members map to XML lives in the metadata table _sdtdata (sdt_metadata.h):
// the object's rows, fixed at construction, give each member's element
// name, list flag, item element name and class, and include flag, in the
// order in which members are written, read and tested.
//
//   auto cfe = xsdt::create("dgi_CFEDefType");
//   cfe->set("version", Value("1.0"));
//   auto iddoc = cfe->object("efact")->object("encabezado")->object("iddoc");
//   iddoc->set("tipocfe", Value(111));
//   cfe->object("efact")->object("detalle")->list("items")->add(
//       Value(xsdt::create("dgi_Item_Det_Fact")));
//   std::string xml = cfe->toXml();     // UTF-8, as its declaration says
//
// Writing: a text member is written when not blank (on the root also when
// its include flag is set), a number when not 0 or its include flag is set,
// a date as 9999/99/99 and a date-time as 9999/99/99 99:99 always, a nested
// object or a list only when not empty (esNulo), a logical never. Numbers
// are written at the digits of their schema type (schema_decimal.h); one the
// type cannot hold is left out. Only the root carries xmlns; every object
// with a member `version` carries it as the attribute version. Markup
// characters in texts are escaped, control characters XML does not allow
// dropped. What was left out or dropped, toXml and toString report (status
// line and last error), naming the element.
//
// Reading (FromXml, FromNode): each child element fills the members whose
// element name equals its local name (the name after a prefix): a text or a
// number when its text is not blank, a date or date-time member from the
// text in year-month-day order, a nested object from the child, and a list
// gets a new item of its class read from the child (a list of plain values
// gets the child's text); a list written inside a wrapper element reads one
// item from each of the wrapper's children of the item name. Members without a matching child keep
// their values. The root's attribute version fills the member version (null when the element has
// none). A document is read only into an object of its root element and
// namespace (one without a namespace counts as the object's); one that
// declares an entity is refused.
//
// Nested objects and lists are made when first reached; an object owns
// them, and a list owns its items. An object keeps only the members set
// (sdt_member_store.h), and shares its element name and namespace with its
// class while they are the class's own. Members are found by their lower-case
// names; an unknown member is kex::Error(kArgument). Objects and lists, with
// their slots and long texts, lie in the blocks of sdt_block_pool.h.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/value.h"
#include "cfe/objects/sdt_classes.h"
#include "cfe/objects/sdt_member_store.h"
#include "cfe/objects/sdt_metadata.h"

// libxml2's element node (xmlNode).
struct _xmlNode;

namespace kex::cfe {

class sdtCollection;
class SdtReader;
class XmlWriter;
struct SdtClassRows;

class xsdt : public Object {
 public:
  // A new object of a class of the table (any case); kArgument when there
  // is none. Reads the metadata table on first use.
  static std::shared_ptr<xsdt> create(std::string_view class_name);
  explicit xsdt(const SdtClassDef& cls);

  std::string_view className() const override { return rows_->cls->name; }
  const SdtClassDef& classDef() const { return *rows_->cls; }

  const std::string& xmlname() const { return *xmlname_; }
  void setXmlname(std::string name) { xmlname_ = ownName(std::move(name)); }
  const std::string& xmlnspace() const { return *xmlnspace_; }
  void setXmlnspace(std::string ns) { xmlnspace_ = ownName(std::move(ns)); }
  const std::string& sdtid() const { return rows_->cls->key; }
  // The number of metadata rows of the class (_lastrec).
  std::size_t lastrec() const;

  // By-name access to the members.
  bool has(std::string_view member) const;
  // C N D T L for a value held, O for a nested object or a list.
  char kind(std::string_view member) const;
  // The value, or the nested object or list as an object reference.
  Value get(std::string_view member);
  // Stores a text, number, date, date-time or logical into a value member;
  // an object member takes only an object of its own class.
  void set(std::string_view member, const Value& value);
  // The nested object, or null when the member is none.
  std::shared_ptr<xsdt> object(std::string_view member);
  // The list, or null when the member is none.
  std::shared_ptr<sdtCollection> list(std::string_view member);

  void Clear();
  std::string toXml() const;
  std::string toString() const;
  // "" when the file does not exist (or is a folder, a pipe, a name two
  // files match), " " when it could not be read (the parser rejected it:
  // the object stays as it was; or reading failed part way: what was read
  // stays), true otherwise. The document is read as it streams in
  // (sdt_reader.h), without a tree of it. A
  // document whose root is another element, or in another namespace, is
  // left unread with true and a warning naming both. The reason or the
  // warning goes on the status line and is kept as the last error. The
  // file name is the suite's (Latin-1, found without regard to case).
  Value FromXml(std::string_view path);
  // Same, from a document in memory ("" stands for no document).
  Value FromXmlText(std::string_view xml);
  // The reading under FromXml, reporting nothing: the failure that kept
  // the document from being read or ended the walk part way. On success
  // `warning` holds why a document of another element or namespace was
  // left unread ("" when it was read).
  [[nodiscard]] Status readXml(const std::filesystem::path& file, std::string& warning);
  [[nodiscard]] Status readXmlText(std::string_view xml, std::string& warning);
  void FromNode(const _xmlNode* node);
  std::shared_ptr<xsdt> clone() const;
  // Deep copy into an object of the same class (kArgument otherwise).
  void CopyTo(xsdt& target) const;
  std::shared_ptr<xsdt> New() const;
  bool esNulo() const;

  // Writes this object's element (toString's text) into an open writer.
  void writeTo(XmlWriter& writer, bool root) const;
  // The bytes writeTo writes, or a little more: toXml and toString reserve
  // them, so that the text is never moved (and held twice) as it grows.
  std::size_t xmlSizeBound(bool root) const;

 private:
  friend class SdtReader;
  friend class sdtCollection;  // gives its items its own element name

  // The class's rows, and through them the class: both live for the process.
  const SdtClassRows* rows_;
  SdtName xmlname_;
  SdtName xmlnspace_;
  // The members set; nested objects and lists are made on first use (no
  // slot until then).
  mutable SdtMemberStore members_;

  void shareXmlname(SdtName name) { xmlname_ = std::move(name); }
  long indexOf(std::string_view member) const;
  long requireIndex(std::string_view member) const;
  // Member i's value, its initial one when it holds no other.
  Value valueOf(std::size_t i) const;
  // The value member's slot, or one of its initial value.
  const MemberSlot& slotOf(std::size_t i) const;
  // The nested object or list of member i, null when not made yet.
  const ObjectRef* madeAt(std::size_t i) const;
  // The nested object or list of member i, made when missing (a reference
  // of its own: the store moves its slots as members are set).
  ObjectRef objectAt(std::size_t i) const;
  SdtName elementNameOf(std::size_t member) const;
  void writeWrappedListOnly(XmlWriter& writer) const;
  std::size_t wrappedListOnlyBound() const;
  void readChild(const _xmlNode* child, std::size_t row_index);
  void readItem(sdtCollection& list, const SdtClassRows::Bound& row, const _xmlNode* node);
  std::string otherDocument(std::string_view name, const char* ns, std::string_view shown) const;
  std::size_t versionMember() const;
  // A value member's new value from an element's text (false: the member
  // keeps its value), and a plain list's item.
  bool valueRead(std::size_t member, std::string text, Value& out) const;
  static bool plainItemRead(const SdtClassRows::Bound& row, std::string text, Value& out);
};

// The decimals at most of a number whose schema type gives none.
inline constexpr int kSdtDecimals = 6;
// The text form of a number in the XML written: up to six decimals,
// trailing zeros and point dropped ("12.5", "3", "-0.25").
std::string sdtNumberText(double n);

// The bytes of a Latin-1 text written as element content: UTF-8 and the
// markup characters' references, as XmlWriter (xml_writer.h) writes it.
std::size_t xmlTextBound(std::string_view latin1);
// An element's bytes around its content: <name></name>.
inline std::size_t xmlElementBound(const std::string& name, std::size_t content) {
  return 2 * name.size() + 5 + content;
}
// The length of a number's text with at most `fraction_digits` decimals
// (sign, integer digits, point), or a little more.
std::size_t xmlNumberBound(double n, int fraction_digits);

}  // namespace kex::cfe
