#include "cfe/objects/xsdt.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/error.h"
#include "base/latin1.h"
#include "cfe/objects/schema_decimal.h"
#include "cfe/objects/sdt_block_pool.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/objects/sdt_reader.h"
#include "cfe/objects/sdt_xml.h"
#include "platform/suite_path.h"
#include "runtime/failure_report.h"
#include "values/value_functions.h"

namespace kex::cfe {

namespace {

// The literal's Latin-1 text as a string (a function, since clang 14 fails
// on a functional cast of the literal).
std::string latin1Text(std::string_view latin1) { return std::string(latin1); }

bool blank(std::string_view s) { return trim(s).empty(); }

// The picture "@R 9999/99/99" over the date's eight digits; the empty date
// has eight blanks.
std::string dateText(Date d) {
  if (d.empty()) return "    /  /  ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year(), d.month(), d.day());
  return buf;
}

// "@R 9999/99/99 99:99" over fourteen digits: the seconds are dropped.
std::string dateTimeText(DateTime t) {
  if (t.empty()) return "    /  /     :  ";
  char buf[24];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d", t.date().year(), t.date().month(),
                t.date().day(), t.hour(), t.minute());
  return buf;
}

// XML white space: blank, tab, carriage return, line feed.
std::string_view trimWhite(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool blankText(std::string_view s) { return trimWhite(s).empty(); }

// The numeric reading of a member's text: the library's VAL reading after the
// XML white space the schemas' numbers collapse (a line feed before the
// digits too, which VAL itself would not skip). A plus before a minus is
// dropped, as the members have always read "+-5" as -5.
double numberOf(std::string_view s) {
  s = trimWhite(s);
  if (s.starts_with("+-")) s.remove_prefix(1);
  return leadingNumber(s);
}

// The groups of digits of a text: "2025-07-01T14:30:55" gives
// 2025 7 1 14 30 55 (at most six).
std::vector<int> digitGroups(std::string_view s) {
  std::vector<int> groups;
  std::size_t i = 0;
  while (i < s.size() && groups.size() < 6) {
    if (s[i] < '0' || s[i] > '9') {
      ++i;
      continue;
    }
    int v = 0;
    int len = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && len < 9) {
      v = v * 10 + (s[i] - '0');
      ++i;
      ++len;
    }
    groups.push_back(v);
  }
  return groups;
}

Date dateOf(std::string_view s) {
  auto g = digitGroups(s);
  return g.size() >= 3 ? Date::fromCivil(g[0], g[1], g[2]) : Date();
}

DateTime dateTimeOf(std::string_view s) {
  auto g = digitGroups(s);
  Date d = g.size() >= 3 ? Date::fromCivil(g[0], g[1], g[2]) : Date();
  if (d.empty()) return DateTime();
  int h = g.size() > 3 ? g[3] : 0;
  int m = g.size() > 4 ? g[4] : 0;
  int sec = g.size() > 5 ? g[5] : 0;
  if (h > 23 || m > 59 || sec > 59) return DateTime();
  return DateTime(d, h, m, sec);
}

// A value member's initial value: the empty text, or 0 for a number.
Value initialValue(MemberKind declared) {
  return declared == MemberKind::kNumber ? Value(0.0) : Value("");
}

const MemberSlot& initialSlot(MemberKind declared) {
  static const MemberSlot text(0, Value(""));
  static const MemberSlot zero(0, Value(0.0));
  return declared == MemberKind::kNumber ? zero : text;
}

// A value member's empty value of the kind it holds; null when it is its
// initial value, which needs no slot.
Value emptyLike(const MemberSlot& v, MemberKind declared) {
  if (v.isNumber()) return declared == MemberKind::kNumber ? Value::null() : Value(0.0);
  if (v.isDate()) return Value(Date());
  if (v.isDateTime()) return Value(DateTime());
  if (v.isLogical()) return Value(false);
  if (v.isText()) return declared == MemberKind::kNumber ? Value("") : Value::null();
  return Value::null();
}

bool valueEmpty(const MemberSlot& v) {
  if (v.isText()) return blank(v.text());
  if (v.isNumber()) return v.number() == 0;
  if (v.isDate()) return v.date().empty();
  if (v.isDateTime()) return v.dateTime().empty();
  return true;  // logical values and null do not count
}

const SdtClassDef& classOf(std::string_view name) {
  const SdtClassDef* cls = findSdtClass(name);
  if (cls == nullptr) throw Error(ErrorKind::kArgument, "Clase desconocida: " + std::string(name));
  return *cls;
}

}  // namespace

std::string sdtNumberText(double n) {
  if (!std::isfinite(n) || n == 0) return "0";
  char buf[400];
  char* end;
  if (std::fabs(n) < 1e15 && n == std::trunc(n)) {
    end = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(n)).ptr;
  } else {
    end = std::to_chars(buf, buf + sizeof buf, n, std::chars_format::fixed, kSdtDecimals).ptr;
    while (end > buf && end[-1] == '0') --end;
    if (end > buf && end[-1] == '.') --end;
  }
  std::string s(buf, end);
  return s == "-0" ? "0" : s;
}

std::shared_ptr<xsdt> xsdt::create(std::string_view class_name) {
  return makeSdtShared<xsdt>(classOf(class_name));
}

xsdt::xsdt(const SdtClassDef& cls)
    : rows_(&objectIndex().classRows(cls)),
      xmlname_(tableName(cls.element)),
      xmlnspace_(tableName(cls.ns)) {}

std::size_t xsdt::lastrec() const { return rows_->rows.size(); }

long xsdt::indexOf(std::string_view member) const {
  long i = rows_->cls->memberIndex(member);  // the usual case: a lower-case name as declared
  return i >= 0 ? i : rows_->cls->memberIndex(lower(trim(member)));
}

long xsdt::requireIndex(std::string_view member) const {
  long i = indexOf(member);
  if (i < 0) {
    throw Error(ErrorKind::kArgument,
                rows_->cls->name + " no tiene el miembro " + std::string(trim(member)));
  }
  return i;
}

// The metadata row's name, shared with the class table when it is the
// member's own there (the usual case), else a copy.
SdtName xsdt::elementNameOf(std::size_t member) const {
  const SdtMemberDef& m = rows_->cls->members[member];
  const std::string& declared = m.kind == MemberKind::kList ? m.item_element : m.element;
  for (const auto& b : rows_->rows) {
    if (b.member == static_cast<long>(member)) {
      const std::string& row = m.kind == MemberKind::kList ? b.row.item_element : b.row.element;
      return row == declared ? tableName(declared) : ownName(row);
    }
  }
  return tableName(declared);
}

Value xsdt::valueOf(std::size_t i) const {
  const MemberSlot* slot = members_.find(i);
  return slot != nullptr ? slot->value() : initialValue(rows_->cls->members[i].kind);
}

const MemberSlot& xsdt::slotOf(std::size_t i) const {
  const MemberSlot* slot = members_.find(i);
  return slot != nullptr ? *slot : initialSlot(rows_->cls->members[i].kind);
}

const ObjectRef* xsdt::madeAt(std::size_t i) const {
  const MemberSlot* slot = members_.find(i);
  return slot != nullptr && slot->isObject() ? &slot->object() : nullptr;
}

ObjectRef xsdt::objectAt(std::size_t i) const {
  if (const ObjectRef* made = madeAt(i)) return *made;
  const SdtMemberDef& m = rows_->cls->members[i];
  if (m.kind == MemberKind::kObject) {
    auto obj = makeSdtShared<xsdt>(classOf(m.item_class));
    obj->shareXmlname(elementNameOf(i));
    members_.set(i, Value(ObjectRef(std::move(obj))));
  } else {
    auto list = makeSdtShared<sdtCollection>();
    list->shareXmlname(elementNameOf(i));
    const SdtClassDef* item_class = nullptr;
    for (const auto& b : rows_->rows) {
      if (b.member == static_cast<long>(i)) item_class = b.item_class;
    }
    list->setItemClass(item_class);
    members_.set(i, Value(ObjectRef(std::move(list))));
  }
  return *madeAt(i);
}

bool xsdt::has(std::string_view member) const { return indexOf(member) >= 0; }

char xsdt::kind(std::string_view member) const {
  long i = requireIndex(member);
  MemberKind k = rows_->cls->members[static_cast<std::size_t>(i)].kind;
  if (k == MemberKind::kObject || k == MemberKind::kList) return 'O';
  return slotOf(static_cast<std::size_t>(i)).kind();
}

Value xsdt::get(std::string_view member) {
  auto i = static_cast<std::size_t>(requireIndex(member));
  MemberKind k = rows_->cls->members[i].kind;
  if (k == MemberKind::kObject || k == MemberKind::kList) return Value(objectAt(i));
  return valueOf(i);
}

void xsdt::set(std::string_view member, const Value& value) {
  auto i = static_cast<std::size_t>(requireIndex(member));
  const SdtMemberDef& m = rows_->cls->members[i];
  if (m.kind == MemberKind::kObject) {
    auto obj = value.as<xsdt>();
    if (!obj || &obj->classDef() != &classOf(m.item_class)) {
      throw Error(ErrorKind::kArgument,
                  rows_->cls->name + "." + m.name + " solo admite un objeto " + m.item_class);
    }
    obj->shareXmlname(elementNameOf(i));
    members_.set(i, value);
    return;
  }
  if (m.kind == MemberKind::kList) {
    throw Error(ErrorKind::kArgument, rows_->cls->name + "." + m.name + " es una lista");
  }
  if (value.isObject() || value.isUndefined()) {
    throw Error(ErrorKind::kArgument, rows_->cls->name + "." + m.name + " no admite un objeto");
  }
  members_.set(i, value);
}

std::shared_ptr<xsdt> xsdt::object(std::string_view member) {
  long i = indexOf(member);
  if (i < 0 || rows_->cls->members[static_cast<std::size_t>(i)].kind != MemberKind::kObject) {
    return nullptr;
  }
  return std::static_pointer_cast<xsdt>(objectAt(static_cast<std::size_t>(i)));
}

std::shared_ptr<sdtCollection> xsdt::list(std::string_view member) {
  long i = indexOf(member);
  if (i < 0 || rows_->cls->members[static_cast<std::size_t>(i)].kind != MemberKind::kList) {
    return nullptr;
  }
  return std::static_pointer_cast<sdtCollection>(objectAt(static_cast<std::size_t>(i)));
}

void xsdt::Clear() {
  for (const auto& b : rows_->rows) {
    if (b.member < 0) continue;
    auto i = static_cast<std::size_t>(b.member);
    const ObjectRef* made = madeAt(i);
    switch (rows_->cls->members[i].kind) {
      case MemberKind::kObject:
        if (made != nullptr) std::static_pointer_cast<xsdt>(*made)->Clear();
        break;
      case MemberKind::kList:
        if (made != nullptr) std::static_pointer_cast<sdtCollection>(*made)->clear();
        break;
      default:
        if (const MemberSlot* v = members_.find(i)) {
          Value empty = emptyLike(*v, rows_->cls->members[i].kind);
          if (empty.isNull()) {
            members_.erase(i);
          } else {
            members_.set(i, empty);
          }
        }
    }
  }
}

namespace {

// A value member's element: texts when not blank (on the root also empty
// ones with the include flag), numbers when not 0 or with the include flag,
// dates and date-times always, logical values never.
void writeValue(XmlWriter& w, const SdtRow& row, const MemberSlot& v, bool root) {
  const std::string& element = row.element;
  const bool include = row.include;
  if (v.isNumber()) {
    if (v.number() == 0 && !include) return;
    // A number its type cannot hold is left out: the document would be
    // refused for it anyway, and the note says which one.
    const Result<std::string> text = schemaDecimalText(v.number(), row.digits);
    if (text) {
      w.element(element, *text);
    } else {
      w.note(element + ": " + text.status().reason());
    }
  } else if (v.isDate()) {
    w.element(element, dateText(v.date()));
  } else if (v.isDateTime()) {
    w.element(element, dateTimeText(v.dateTime()));
  } else if (v.isText()) {
    if (!blank(v.text()) || (root && include)) w.element(element, v.text());
  } else if (v.isNull() && root && include) {
    w.element(element, "");
  }
}

// A list that is not empty: its items, inside a wrapper element when the
// element name differs from the item name.
void writeList(XmlWriter& w, const SdtClassRows::Bound& b, const sdtCollection& list) {
  if (list.esNulo()) return;
  bool wrapper = b.row.element != b.row.item_element;
  if (wrapper) w.startElement(b.row.element);
  list.writeItems(w, b.plain_list);
  if (wrapper) w.endElement();
}

}  // namespace

void xsdt::writeTo(XmlWriter& w, bool root) const {
  w.startElement(*xmlname_);
  if (rows_->cls->version_member >= 0) {
    const MemberSlot& v = slotOf(static_cast<std::size_t>(rows_->cls->version_member));
    w.attribute("version", v.text());
  }
  if (root) w.attribute("xmlns", *xmlnspace_);
  if (!root && rows_->rows.empty()) writeWrappedListOnly(w);
  for (const auto& b : rows_->rows) {
    if (!b.written || b.member < 0) continue;
    const auto i = static_cast<std::size_t>(b.member);
    switch (rows_->cls->members[i].kind) {
      case MemberKind::kList:
        if (const ObjectRef* made = madeAt(i)) {
          writeList(w, b, static_cast<const sdtCollection&>(**made));
        }
        break;
      case MemberKind::kObject:
        if (const ObjectRef* made = madeAt(i)) {
          const auto& obj = static_cast<const xsdt&>(**made);
          if (!obj.esNulo()) obj.writeTo(w, false);
        }
        break;
      default:
        writeValue(w, b.row, slotOf(i), root);
    }
  }
  w.endElement();
}

// A class without rows that wraps one list writes that list's items, when
// its first contained object is the list.
void xsdt::writeWrappedListOnly(XmlWriter& w) const {
  for (std::size_t i = 0; i < rows_->cls->members.size(); ++i) {
    MemberKind k = rows_->cls->members[i].kind;
    if (k != MemberKind::kObject && k != MemberKind::kList) continue;
    if (const ObjectRef* made = madeAt(i); k == MemberKind::kList && made != nullptr) {
      static_cast<const sdtCollection&>(**made).writeItems(w, false);
    }
    return;
  }
}

namespace {

// A value member's element as writeValue writes it (0: left out).
std::size_t valueBound(const SdtRow& row, const MemberSlot& v, bool root) {
  const bool include = row.include;
  if (v.isNumber()) {
    if (v.number() == 0 && !include) return 0;
    const int fraction = row.digits.fraction >= 0 ? row.digits.fraction : kSdtDecimals;
    return xmlElementBound(row.element, xmlNumberBound(v.number(), fraction));
  }
  if (v.isDate()) return xmlElementBound(row.element, dateText(Date()).size());
  if (v.isDateTime()) return xmlElementBound(row.element, dateTimeText(DateTime()).size());
  if (v.isText()) {
    const bool written = !blank(v.text()) || (root && include);
    return written ? xmlElementBound(row.element, xmlTextBound(v.text())) : 0;
  }
  return v.isNull() && root && include ? xmlElementBound(row.element, 0) : 0;
}

std::size_t listBound(const SdtClassRows::Bound& b, const sdtCollection& list) {
  if (list.esNulo()) return 0;
  const std::size_t items = list.itemsSizeBound(b.plain_list);
  return b.row.element != b.row.item_element ? xmlElementBound(b.row.element, items) : items;
}

}  // namespace

std::size_t xmlNumberBound(double n, int fraction_digits) {
  if (!std::isfinite(n)) return 32;  // never written as digits
  // One digit more than the double has: rounding at the type's digits can
  // carry into another (99999.5 at no decimals is written 100000).
  std::size_t digits = 2;
  for (double a = std::fabs(n); a >= 10; a /= 10) ++digits;
  const std::size_t fraction =
      fraction_digits > 0 ? 1 + static_cast<std::size_t>(fraction_digits) : 0;
  return (n < 0 ? 1 : 0) + digits + fraction;
}

std::size_t xmlTextBound(std::string_view latin1) {
  std::size_t n = latin1.size();
  for (const char c : latin1) {
    switch (c) {
      case '<':
      case '>':
        n += 3;  // &lt; &gt;
        break;
      case '&':
      case '\r':
        n += 4;  // &amp; &#13;
        break;
      case '"':
        n += 5;  // &quot;
        break;
      default:
        if (static_cast<unsigned char>(c) >= 0x80) ++n;  // two bytes in UTF-8
    }
  }
  return n;
}

// The same walk as writeTo, counting instead of writing. Attribute values
// count six bytes a character, the most a character reference takes.
std::size_t xsdt::xmlSizeBound(bool root) const {
  std::size_t n = xmlElementBound(*xmlname_, 0);
  if (rows_->cls->version_member >= 0) {
    n += 11 + 6 * slotOf(static_cast<std::size_t>(rows_->cls->version_member)).text().size();
  }
  if (root) n += 9 + 6 * xmlnspace_->size();
  if (!root && rows_->rows.empty()) n += wrappedListOnlyBound();
  for (const auto& b : rows_->rows) {
    if (!b.written || b.member < 0) continue;
    const auto i = static_cast<std::size_t>(b.member);
    switch (rows_->cls->members[i].kind) {
      case MemberKind::kList:
        if (const ObjectRef* made = madeAt(i)) {
          n += listBound(b, static_cast<const sdtCollection&>(**made));
        }
        break;
      case MemberKind::kObject:
        // An empty object, which writeTo leaves out, counts for its tags only.
        if (const ObjectRef* made = madeAt(i))
          n += static_cast<const xsdt&>(**made).xmlSizeBound(false);
        break;
      default:
        n += valueBound(b.row, slotOf(i), root);
    }
  }
  return n;
}

std::size_t xsdt::wrappedListOnlyBound() const {
  for (std::size_t i = 0; i < rows_->cls->members.size(); ++i) {
    MemberKind k = rows_->cls->members[i].kind;
    if (k != MemberKind::kObject && k != MemberKind::kList) continue;
    if (const ObjectRef* made = madeAt(i); k == MemberKind::kList && made != nullptr) {
      return static_cast<const sdtCollection&>(**made).itemsSizeBound(false);
    }
    return 0;
  }
  return 0;
}

namespace {

// What the writer left out or changed goes on the status line.
void reportNotes(const XmlWriter& w, std::string_view element) {
  for (const std::string& n : w.notes()) reportFailure(std::string(element) + ": " + n);
}

}  // namespace

std::string xsdt::toString() const {
  XmlWriter w(xmlSizeBound(false));
  writeTo(w, false);
  reportNotes(w, *xmlname_);
  return w.take();
}

std::string xsdt::toXml() const {
  static constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  XmlWriter w(kDeclaration.size() + xmlSizeBound(true));
  w.raw(kDeclaration);
  writeTo(w, true);
  reportNotes(w, *xmlname_);
  std::string s = w.take();
  if (!s.empty() && s.back() == '\n') s.pop_back();
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

bool xsdt::esNulo() const {
  if (rows_->rows.empty()) {
    for (std::size_t i = 0; i < rows_->cls->members.size(); ++i) {
      MemberKind k = rows_->cls->members[i].kind;
      if (k == MemberKind::kObject) return true;
      if (k == MemberKind::kList) {
        const ObjectRef* made = madeAt(i);
        return made == nullptr || static_cast<const sdtCollection&>(**made).count() == 0;
      }
    }
    return true;
  }
  for (const auto& b : rows_->rows) {
    if (b.member < 0 || b.row.element.empty()) continue;
    auto i = static_cast<std::size_t>(b.member);
    const MemberSlot* v = members_.find(i);
    if (v == nullptr) continue;  // the initial value: empty, and nothing made
    switch (rows_->cls->members[i].kind) {
      case MemberKind::kList:
        if (v->isObject() && static_cast<const sdtCollection&>(*v->object()).count() > 0) {
          return false;
        }
        break;
      case MemberKind::kObject:
        if (v->isObject() && !static_cast<const xsdt&>(*v->object()).esNulo()) return false;
        break;
      default:
        if (!valueEmpty(*v)) return false;
    }
  }
  return true;
}

bool xsdt::plainItemRead(const SdtClassRows::Bound& b, std::string text, Value& out) {
  if (blankText(text)) return false;
  out = b.row.member_type == "N" ? Value(numberOf(text)) : Value(std::move(text));
  return true;
}

bool xsdt::valueRead(std::size_t member, std::string text, Value& out) const {
  const MemberSlot& v = slotOf(member);
  if (v.isDate()) {
    out = Value(dateOf(text));
  } else if (v.isDateTime()) {
    out = Value(dateTimeOf(text));
  } else if (v.isLogical() || blankText(text)) {
    return false;
  } else if (v.isNumber()) {
    out = Value(numberOf(text));
  } else {
    out = Value(std::move(text));
  }
  return true;
}

std::size_t xsdt::versionMember() const {
  return static_cast<std::size_t>(rows_->rows[static_cast<std::size_t>(rows_->version_row)].member);
}

void xsdt::readItem(sdtCollection& list, const SdtClassRows::Bound& b, const xmlNode* node) {
  if (b.item_class != nullptr) {
    auto item = makeSdtShared<xsdt>(*b.item_class);
    item->FromNode(node);
    list.add(Value(ObjectRef(item)));
  } else if (Value item; plainItemRead(b, textContent(node), item)) {
    list.add(item);
  }
}

void xsdt::readChild(const xmlNode* child, std::size_t row_index) {
  const SdtClassRows::Bound& b = rows_->rows[row_index];
  if (b.member < 0) return;
  auto i = static_cast<std::size_t>(b.member);
  switch (rows_->cls->members[i].kind) {
    case MemberKind::kList: {
      auto list = std::static_pointer_cast<sdtCollection>(objectAt(i));
      if (b.row.element == b.row.item_element) {
        readItem(*list, b, child);
        break;
      }
      // A wrapped list: its items are the wrapper's children of the item name.
      for (const xmlNode* c = child->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && localName(c) == b.row.item_element) {
          readItem(*list, b, c);
        }
      }
      break;
    }
    case MemberKind::kObject:
      std::static_pointer_cast<xsdt>(objectAt(i))->FromNode(child);
      break;
    default:
      if (Value v; valueRead(i, textContent(child), v)) members_.set(i, v);
  }
}

void xsdt::FromNode(const xmlNode* node) {
  if (node == nullptr) return;
  bool any_child = false;
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    any_child = true;
    auto found = rows_->by_element.find(localName(c));
    if (found == rows_->by_element.end()) continue;
    for (std::size_t row : found->second) readChild(c, row);
  }
  if (any_child && rows_->version_row >= 0) {
    std::string version;
    members_.set(versionMember(),
                 attributeValue(node, "version", version) ? Value(version) : Value::null());
  }
}

namespace {

// The element and its namespace, as a reason names them.
std::string qualifiedName(std::string_view name, std::string_view ns) {
  return std::string(name) + (ns.empty() ? " sin espacio de nombres" : " de " + std::string(ns));
}

// FromXml's result for a read, its reason (or warning) reported.
Value reported(const Status& read, const std::string& warning) {
  if (!read.ok()) {
    reportFailure(read);
    return Value(" ");
  }
  if (!warning.empty()) reportFailure(warning);
  return Value(true);
}

}  // namespace

// Another object's document: its root is not this object's element, or it
// declares a namespace other than this object's. Reading its children into
// this object would fill members of one schema with another's elements
// that share a name, so it is left unread. A document without a namespace,
// as a hand-written one, counts as this object's.
std::string xsdt::otherDocument(std::string_view name, const char* ns_or_null,
                                std::string_view shown) const {
  using namespace kex::literals;
  const std::string_view ns = ns_or_null != nullptr ? ns_or_null : "";
  bool other_name = !xmlname_->empty() && trimRight(name) != trimRight(*xmlname_);
  bool other_ns = ns_or_null != nullptr && ns != *xmlnspace_;
  if (!other_name && !other_ns) return {};
  return latin1Text("Aviso: no se leyó "_l1) + std::string(shown) + ": se esperaba " +
         qualifiedName(*xmlname_, *xmlnspace_) + " y el documento es " +
         utf8ToLatin1(qualifiedName(name, ns));
}

namespace {

// A streaming read's verdict: a rejected document leaves the object as it was.
Status readWith(SdtReader& reader, const Status& parsed, std::string& warning) {
  warning.clear();
  if (!parsed.ok()) {
    reader.undo();
    return parsed;
  }
  return reader.finish(warning);
}

}  // namespace

Status xsdt::readXml(const std::filesystem::path& file, std::string& warning) {
  SdtReader reader(*this, utf8ToLatin1(file.string()));
  const Status parsed = streamXmlFile(file, reader);
  return readWith(reader, parsed, warning);
}

Status xsdt::readXmlText(std::string_view xml, std::string& warning) {
  SdtReader reader(*this, "el texto XML");
  const Status parsed = streamXmlMemory(xml, reader);
  return readWith(reader, parsed, warning);
}

Value xsdt::FromXml(std::string_view path) {
  auto file = existingSuiteFile(path);
  if (!file) {
    reportFailure(file.status());
    return Value("");
  }
  std::string warning;
  Status read = readXml(*file, warning);
  return reported(read, warning);
}

Value xsdt::FromXmlText(std::string_view xml) {
  if (xml.empty()) {
    reportFailure("Falta el texto XML");
    return Value("");
  }
  std::string warning;
  Status read = readXmlText(xml, warning);
  return reported(read, warning);
}

std::shared_ptr<xsdt> xsdt::New() const { return makeSdtShared<xsdt>(*rows_->cls); }

std::shared_ptr<xsdt> xsdt::clone() const {
  auto copy = New();
  CopyTo(*copy);
  return copy;
}

void xsdt::CopyTo(xsdt& target) const {
  if (target.rows_->cls != rows_->cls) {
    throw Error(ErrorKind::kArgument, "CopyTo: " + std::string(target.className()) +
                                          " no es de la clase " + rows_->cls->name);
  }
  for (const auto& b : rows_->rows) {
    if (b.member < 0) continue;
    auto i = static_cast<std::size_t>(b.member);
    switch (rows_->cls->members[i].kind) {
      case MemberKind::kObject:
        // Neither made yet: both hold the initial values already.
        if (madeAt(i) == nullptr && target.madeAt(i) == nullptr) break;
        std::static_pointer_cast<xsdt>(objectAt(i))
            ->CopyTo(*std::static_pointer_cast<xsdt>(target.objectAt(i)));
        break;
      case MemberKind::kList: {
        const ObjectRef* made = madeAt(i);
        if (made == nullptr) break;  // never made: nothing to copy
        auto from = std::static_pointer_cast<sdtCollection>(*made);
        auto to = std::static_pointer_cast<sdtCollection>(target.objectAt(i));
        // The count as it stands: a copy into the object itself appends
        // to the list it reads, which would otherwise never end.
        const long count = from->count();
        for (long slot = 1; slot <= count; ++slot) {
          Value item = from->Item(slot);
          if (auto obj = item.as<xsdt>()) {
            auto copy = obj->New();
            obj->CopyTo(*copy);
            to->add(Value(ObjectRef(copy)));
          } else if (item.isText() || item.isNumber() || item.isDate() || item.isDateTime()) {
            to->setItem(slot, item);
          }
        }
        if (to->count() < count) to->setCount(count);
        break;
      }
      default:
        if (const MemberSlot* v = members_.find(i)) {
          target.members_.set(i, v->value());
        } else {
          target.members_.erase(i);
        }
    }
  }
}

}  // namespace kex::cfe
