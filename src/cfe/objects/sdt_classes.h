// The table of the XML data-object classes of electronic invoicing: one
// entry per class of the authority's CFE, envelope, acknowledgement and
// report schemas, of the XML-DSig and XML-Enc types they include, and of a
// few web-service and framework types.
//
// The table is built once, on first use, from the declarative class source
// data/cfe/sdt_classes.txt, which the build embeds in the library. The same
// table writes the metadata table _sdtdata (sdt_metadata.h), so classes and
// metadata come from one source. Names of classes are found without regard
// to case; member names are lower case, as the source gives them.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cfe/objects/schema_decimal.h"

namespace kex::cfe {

enum class MemberKind { kText, kNumber, kObject, kList };

// Hashing for maps of texts looked up by string_view without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

struct SdtMemberDef {
  std::string name;  // lower case
  MemberKind kind = MemberKind::kText;
  std::string element;       // XML element name; empty: never written or read
  std::string item_element;  // lists: element name of one item
  std::string item_class;    // lists: class of the items ("C"/"N": plain values); objects: class
  bool include = false;      // written even when empty or zero
  DecimalDigits digits;      // numbers: the digits of the member's schema type
};

struct SdtClassDef {
  std::string name;
  std::string element;  // empty: set by the owner
  std::string ns_word;  // cfe, dsig, xenc, ws, msg or empty
  std::string ns;       // the namespace of ns_word ("" for none)
  std::string key;      // the rows' padre in _sdtdata
  std::string schema;   // the schema type or path it stands for; empty: none
  std::vector<SdtMemberDef> members;
  TextMap<std::size_t> by_name;
  long version_member = -1;  // the text member `version`, or -1

  // The member's position, or -1.
  long memberIndex(std::string_view member) const;
};

// A name the data objects share: a text of the class table itself, which
// lives as long as its class, or a name given in its place, kept once for
// the process however many objects carry it (names are element names and
// namespaces, few and short). A plain pointer: objects are many and small.
using SdtName = const std::string*;
SdtName tableName(const std::string& text_of_class);
SdtName ownName(std::string text);

// Every class, in declaration order.
const std::vector<SdtClassDef>& sdtClasses();
// The class of that name (any case), or nullptr.
const SdtClassDef* findSdtClass(std::string_view name);
// The namespace of a namespace word of the class source ("" for none).
std::string_view sdtNamespace(std::string_view ns_word);

// Parses a class source text; throws kex::Error(kSyntax) naming the line.
std::vector<SdtClassDef> parseSdtClassSource(std::string_view text);

}  // namespace kex::cfe
