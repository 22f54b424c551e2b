// The XML reading of the data objects, libxml2: a DOM parser that loads a
// file or a buffer with external entities, DTD loading and network access
// off (no outside file or address is ever read). Their writer is
// XmlWriter (xml_writer.h).
//
// The parser refuses a document that declares an entity (the billion
// laughs and its kin are refused at their first declaration, before
// anything is expanded), one that nests elements deeper than kMaxXmlDepth
// or gives an element more than kMaxXmlAttributes attributes (namespace
// declarations included), and keeps libxml2's limits without
// XML_PARSE_HUGE (10 MB in one text). A rejected document gives the reason
// (libxml2's own message, or the limit and the element) with its line and
// column.
//
// The streaming read (streamXmlFile, streamXmlMemory) makes the same checks
// and gives the same failures without building a tree: the elements and
// their texts go to an XmlEvents as they arrive, so that what reads them
// holds no more of the document than the element it is in.
//
// The parser's texts come back as Latin-1 (characters outside Latin-1
// become '?'). A document declared in another encoding, as ISO-8859-1, is
// read in that encoding.
#pragma once

#include <libxml/tree.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "cfe/objects/xml_writer.h"

namespace kex::cfe {

// The loader's limits, well above what the documents of the schemas need
// (a signed envelope nests a dozen or so levels; their elements hold a
// handful of attributes).
inline constexpr int kMaxXmlDepth = 64;
inline constexpr int kMaxXmlAttributes = 64;

// The start tag of an element as a streaming read hands it over.
struct XmlStartTag {
  std::string_view local_name;  // the name after a prefix
  const char* ns = nullptr;     // the element's namespace, or null for none
  int attribute_count = 0;
  const xmlChar** attributes = nullptr;  // libxml2's five pointers an attribute

  // The first attribute of that local name (whatever its prefix) as
  // Latin-1, or false when there is none.
  bool attribute(std::string_view name, std::string& out) const;
};

// What a streaming read receives, in document order. A handler that
// returns false stops the read (and keeps why); none may throw.
class XmlEvents {
 public:
  virtual ~XmlEvents() = default;
  virtual bool startElement(const XmlStartTag& tag) = 0;
  virtual bool endElement() = 0;
  // Text and CDATA content, UTF-8, in pieces of any size.
  virtual bool text(std::string_view utf8) = 0;
};

struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

// Loads a file or a buffer. A failure says why, naming the file (or "el
// texto XML") with the line and column of the parser's first error.
[[nodiscard]] Result<XmlDoc> loadXmlFile(const std::filesystem::path& file);
[[nodiscard]] Result<XmlDoc> loadXmlMemory(std::string_view bytes);
// The same checks and failures, the document handed to `events` instead of
// built; a read its handler stopped is a success here.
[[nodiscard]] Status streamXmlFile(const std::filesystem::path& file, XmlEvents& events);
[[nodiscard]] Status streamXmlMemory(std::string_view bytes, XmlEvents& events);

// The element's name after the first ":" (or the whole name).
std::string_view localName(const xmlNode* node);
// The concatenated text of the element's text and CDATA descendants, as
// Latin-1; entity references are not expanded.
std::string textContent(const xmlNode* node);
// The attribute's value as Latin-1, or false when there is none.
bool attributeValue(const xmlNode* node, const char* name, std::string& out);

}  // namespace kex::cfe
