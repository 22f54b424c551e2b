#include "cfe/objects/sdt_xml.h"

#include <libxml/parser.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <cstdio>

#include "base/error.h"
#include "base/latin1.h"

namespace kex::cfe {

namespace {

void check(int status, const char* what) {
  if (status < 0) throw Error(ErrorKind::kIo, std::string("Error al escribir XML: ") + what);
}

// Every external entity, DTD or schema that a document names is refused:
// the parser never opens a file or an address other than the one asked for.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// XML_PARSE_NONET: no network. Without XML_PARSE_NOENT, XML_PARSE_DTDLOAD
// and XML_PARSE_DTDATTR, entities are not substituted and no external DTD
// is loaded.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void silentError(void*, const char*, ...) {}
void silentStructuredError(void*, xmlErrorPtr) {}

// While a document is parsed: the refusing loader, and libxml2's messages
// kept off the terminal (a rejected document is reported by the result).
class ParseGuard {
 public:
  ParseGuard()
      : loader_(xmlGetExternalEntityLoader()),
        generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlSetExternalEntityLoader(refuseExternal);
    xmlSetGenericErrorFunc(nullptr, silentError);
    xmlSetStructuredErrorFunc(nullptr, silentStructuredError);
  }
  ~ParseGuard() {
    xmlSetExternalEntityLoader(loader_);
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  ParseGuard(const ParseGuard&) = delete;
  ParseGuard& operator=(const ParseGuard&) = delete;

 private:
  xmlExternalEntityLoader loader_;
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

void appendText(const xmlNode* node, std::string& out) {
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content != nullptr) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE) {
      appendText(c, out);
    }
  }
}

}  // namespace

XmlWriter::XmlWriter() : buffer_(xmlBufferCreate()), writer_(nullptr) {
  if (buffer_ == nullptr) throw Error(ErrorKind::kIo, "Sin memoria para el XML");
  writer_ = xmlNewTextWriterMemory(buffer_, 0);
  if (writer_ == nullptr) {
    xmlBufferFree(buffer_);
    throw Error(ErrorKind::kIo, "Sin memoria para el XML");
  }
}

XmlWriter::~XmlWriter() {
  xmlFreeTextWriter(writer_);
  xmlBufferFree(buffer_);
}

const xmlChar* XmlWriter::utf8(std::string_view latin1) {
  scratch_.clear();
  for (char ch : latin1) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      scratch_ += ch;
    } else {
      scratch_ += static_cast<char>(0xC0 | (c >> 6));
      scratch_ += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return reinterpret_cast<const xmlChar*>(scratch_.c_str());
}

namespace {
const xmlChar* xml(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
}  // namespace

void XmlWriter::startElement(const std::string& n) {
  check(xmlTextWriterStartElement(writer_, xml(n.c_str())), "inicio de elemento");
}

void XmlWriter::attribute(const char* n, std::string_view latin1_value) {
  check(xmlTextWriterWriteAttribute(writer_, xml(n), utf8(latin1_value)), "atributo");
}

void XmlWriter::element(const std::string& n, std::string_view latin1_value) {
  check(xmlTextWriterWriteElement(writer_, xml(n.c_str()), utf8(latin1_value)), "elemento");
}

void XmlWriter::raw(std::string_view utf8_xml) {
  if (utf8_xml.empty()) return;
  check(xmlTextWriterWriteRawLen(writer_, reinterpret_cast<const xmlChar*>(utf8_xml.data()),
                                 static_cast<int>(utf8_xml.size())),
        "texto");
}

void XmlWriter::endElement() { check(xmlTextWriterEndElement(writer_), "fin de elemento"); }

std::string XmlWriter::take() {
  check(xmlTextWriterFlush(writer_), "vaciado");
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                     static_cast<std::size_t>(xmlBufferLength(buffer_)));
}

namespace {

int readFromFile(void* context, char* buffer, int len) {
  std::FILE* f = static_cast<std::FILE*>(context);
  std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), f);
  return n == 0 && std::ferror(f) ? -1 : static_cast<int>(n);
}

int closeFile(void* context) { return std::fclose(static_cast<std::FILE*>(context)); }

}  // namespace

XmlDoc loadXmlFile(const std::string& utf8_path) {
  // Opened here and streamed to the parser, so that the refusing loader
  // applies to everything the document names and not to the document itself.
  std::FILE* f = std::fopen(utf8_path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  ParseGuard guard;
  return XmlDoc(xmlReadIO(readFromFile, closeFile, f, utf8_path.c_str(), nullptr, kParseOptions));
}

XmlDoc loadXmlMemory(std::string_view bytes) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;
  ParseGuard guard;
  return XmlDoc(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "memory.xml", nullptr,
                              kParseOptions));
}

std::string_view localName(const xmlNode* node) {
  std::string_view n(reinterpret_cast<const char*>(node->name));
  auto colon = n.find(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

std::string textContent(const xmlNode* node) {
  // Most elements hold one text node: converted without a copy first.
  const xmlNode* only = node->children;
  if (only != nullptr && only->next == nullptr &&
      (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
    return utf8ToLatin1(only->content != nullptr ? reinterpret_cast<const char*>(only->content)
                                                 : "");
  }
  std::string utf8;
  appendText(node, utf8);
  return utf8ToLatin1(utf8);
}

bool attributeValue(const xmlNode* node, const char* name, std::string& out) {
  xmlAttr* attr = xmlHasProp(node, reinterpret_cast<const xmlChar*>(name));
  if (attr == nullptr) return false;
  xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
  out = utf8ToLatin1(value != nullptr ? reinterpret_cast<const char*>(value) : "");
  xmlFree(value);
  return true;
}

}  // namespace kex::cfe
