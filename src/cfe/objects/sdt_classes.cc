/*
 * Turns the embedded class source into the class table and looks names up in it.
 * parseSdtClassSource opens a class at each class line and hangs the member lines that follow on
 * it; references between classes are checked once the last line is read. sdtClasses parses on
 * first use and keeps the result. findSdtClass indexes that result by pointers, so the table must
 * not change afterwards.
 */
#include "cfe/objects/sdt_classes.h"

#include <map>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "base/error.h"
#include "base/latin1.h"

namespace kex::cfe {

// The text of data/cfe/sdt_classes.txt, embedded by the build.
extern const char kSdtClassSource[];

namespace {

// Does not return: callers go on to index the words they have just counted and rely on the throw.
[[noreturn]] void sourceError(std::size_t line, const std::string& what) {
  throw Error(ErrorKind::kSyntax, "Fuente de clases, linea " + std::to_string(line) + ": " + what);
}

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Columns are split at white space, so an empty one has to be written as a dash.
std::string dashEmpty(const std::string& w) { return w == "-" ? std::string() : w; }

// TOTAL.FRACTION, the digits of a number member's schema type ("17.2").
bool digitsOf(const std::string& word, DecimalDigits& digits) {
  // For "17.2" the point is at 2, giving total 17 and fraction 2; ".2", "17." and "1.2.3" are
  // refused. The limit of 5 characters leaves at most 3 digits on a side, so stoi cannot overflow.
  const std::size_t point = word.find('.');
  if (point == std::string::npos || point == 0 || point + 1 == word.size() ||
      word.find_first_not_of("0123456789.") != std::string::npos ||
      word.find('.', point + 1) != std::string::npos || word.size() > 5) {
    return false;
  }
  digits.total = std::stoi(word.substr(0, point));
  digits.fraction = std::stoi(word.substr(point + 1));
  return true;
}

SdtMemberDef parseMember(const std::vector<std::string>& w, std::size_t line) {
  SdtMemberDef m;
  const std::string& kind = w[0];
  if (w.size() < 3) sourceError(line, "miembro incompleto");
  m.name = w[1];
  m.element = dashEmpty(w[2]);
  if (kind == "T" || kind == "N") {
    m.kind = kind == "T" ? MemberKind::kText : MemberKind::kNumber;
    for (std::size_t i = 3; i < w.size(); ++i) {
      // The words after the element come in either order, each once: a second "+", or a second
      // digits word once fraction is no longer negative, ends in the error. The digits branch is
      // empty because digitsOf has already stored them.
      if (w[i] == "+" && !m.include) {
        m.include = true;
      } else if (kind == "N" && m.digits.fraction < 0 && digitsOf(w[i], m.digits)) {
      } else {
        sourceError(line, "miembro mal escrito");
      }
    }
  } else if (kind == "O") {
    if (w.size() != 4) sourceError(line, "objeto sin clase");
    m.kind = MemberKind::kObject;
    m.item_class = w[3];
  } else if (kind == "L") {
    if (w.size() != 5) sourceError(line, "lista sin elemento o clase de sus items");
    m.kind = MemberKind::kList;
    m.item_element = w[3];
    m.item_class = w[4];
  } else {
    sourceError(line, "tipo de miembro desconocido: " + kind);
  }
  return m;
}

// Works on the finished list, so a member may name a class declared further down. "C" and "N" pass
// without a class only for lists; an object member must name a declared class.
void checkReferences(const std::vector<SdtClassDef>& classes) {
  std::map<std::string, const SdtClassDef*> names;
  for (const auto& c : classes) names[upper(c.name)] = &c;
  for (const auto& c : classes) {
    for (const auto& m : c.members) {
      bool plain = m.kind == MemberKind::kList && (m.item_class == "C" || m.item_class == "N");
      if ((m.kind == MemberKind::kObject || m.kind == MemberKind::kList) && !plain &&
          !names.count(upper(m.item_class))) {
        throw Error(ErrorKind::kSyntax, "Fuente de clases: " + c.name + "." + m.name +
                                            " nombra la clase desconocida " + m.item_class);
      }
    }
  }
}

}  // namespace

long SdtClassDef::memberIndex(std::string_view member) const {
  auto it = by_name.find(member);
  return it == by_name.end() ? -1 : static_cast<long>(it->second);
}

std::vector<SdtClassDef> parseSdtClassSource(std::string_view text) {
  std::vector<SdtClassDef> classes;
  std::size_t line_no = 0;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    ++line_no;
    std::vector<std::string> w = words(line);
    // words yields no empty word, so w[0][0] exists. Skipped lines have already been counted,
    // which keeps the numbers in errors right.
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "class") {
      if (w.size() != 6) sourceError(line_no, "clase mal escrita");
      SdtClassDef c;
      c.name = w[1];
      c.element = dashEmpty(w[2]);
      c.ns_word = dashEmpty(w[3]);
      c.key = w[4];
      c.schema = dashEmpty(w[5]);
      c.ns = sdtNamespace(c.ns_word);
      // A word that was given but has no namespace is unknown; a dash has left ns_word empty and
      // passes.
      if (!c.ns_word.empty() && c.ns.empty()) {
        sourceError(line_no, "espacio de nombres desconocido: " + c.ns_word);
      }
      classes.push_back(std::move(c));
      continue;
    }
    if (classes.empty()) sourceError(line_no, "miembro fuera de una clase");
    SdtClassDef& c = classes.back();
    SdtMemberDef m = parseMember(w, line_no);
    // members.size() is the index this member will have after the push_back below (2 for the
    // third), so the index and version_member must both be taken before it.
    if (!c.by_name.emplace(m.name, c.members.size()).second) {
      sourceError(line_no, "miembro repetido: " + m.name);
    }
    if (m.name == "version" && m.kind == MemberKind::kText) {
      c.version_member = static_cast<long>(c.members.size());
    }
    c.members.push_back(std::move(m));
  }
  checkReferences(classes);
  return classes;
}

// The name is the argument's address: a temporary would bind here and leave a dangling pointer.
SdtName tableName(const std::string& text_of_class) { return &text_of_class; }

// Equal texts get the same pointer, because insert returns the node already there.
SdtName ownName(std::string text) {
  // Never freed, so that a name outlives every object that carries it; the
  // set's nodes do not move as it grows.
  static auto* names = new std::unordered_set<std::string>();
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  return &*names->insert(std::move(text)).first;
}

const std::vector<SdtClassDef>& sdtClasses() {
  // Initialised by one thread while others wait; if parsing throws, the next call parses again.
  static const std::vector<SdtClassDef> classes = parseSdtClassSource(kSdtClassSource);
  return classes;
}

const SdtClassDef* findSdtClass(std::string_view name) {
  static const TextMap<const SdtClassDef*> by_name = [] {
    TextMap<const SdtClassDef*> m;
    for (const auto& c : sdtClasses()) m[c.name] = &c;
    return m;
  }();
  static const TextMap<const SdtClassDef*> by_upper_name = [] {
    TextMap<const SdtClassDef*> m;
    for (const auto& c : sdtClasses()) m[upper(c.name)] = &c;
    return m;
  }();
  // The exact spelling goes first, so names that differ only in case are each found as written.
  if (auto exact = by_name.find(name); exact != by_name.end()) return exact->second;
  auto it = by_upper_name.find(upper(name));
  return it == by_upper_name.end() ? nullptr : it->second;
}

std::string_view sdtNamespace(std::string_view ns_word) {
  if (ns_word == "cfe") return "http://cfe.dgi.gub.uy";
  if (ns_word == "dsig") return "http://www.w3.org/2000/09/xmldsig#";
  if (ns_word == "xenc") return "http://www.w3.org/2001/04/xmlenc#";
  if (ns_word == "ws") return "http://dgi.gub.uy";
  // The fixed namespace word of the framework's message lists.
  if (ns_word == "msg") return "Korvane";
  return {};
}

}  // namespace kex::cfe
