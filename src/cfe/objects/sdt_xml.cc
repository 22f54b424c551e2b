#include "cfe/objects/sdt_xml.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "base/latin1.h"
#include "cfe/objects/libxml_handlers.h"
#include "platform/file_messages.h"

namespace kex::cfe {

namespace {

// The literal's Latin-1 text as a string (a function, since clang 14 fails
// on a functional cast of the literal).
std::string latin1Text(std::string_view latin1) { return std::string(latin1); }

// Every external entity, DTD or schema that a document names is refused:
// the parser never opens a file or an address other than the one asked for.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// XML_PARSE_NONET: no network. Without XML_PARSE_NOENT, XML_PARSE_DTDLOAD
// and XML_PARSE_DTDATTR, entities are not substituted and no external DTD
// is loaded; without XML_PARSE_HUGE libxml2 keeps its limits on depth and
// on the size of names and texts. Its messages are collected, not printed.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Why the parser rejected a document: its first fatal error (a document
// that breaks a rule of XML, or a limit), or the entity declaration refused.
// Errors below fatal, as a prefix without its namespace, leave the document
// well-formed and are not kept.
struct ParseFailure {
  bool failed = false;
  int line = 0;
  int column = 0;
  std::string message;          // UTF-8, as libxml2 words it
  int depth = 0;                // the elements open where the parser is
  XmlEvents* events = nullptr;  // a streaming read's handler; null builds a tree
  bool stopped = false;         // the handler stopped the read
};

// Fails the parse with `message` at the parser's place and stops it.
void stopWith(xmlParserCtxtPtr ctxt, std::string message) {
  auto* failure = static_cast<ParseFailure*>(ctxt->_private);
  if (!failure->failed) {
    failure->failed = true;
    failure->line = ctxt->input != nullptr ? ctxt->input->line : 0;
    failure->column = ctxt->input != nullptr ? ctxt->input->col : 0;
    failure->message = std::move(message);
  }
  xmlStopParser(ctxt);
}

void keepFirstFatalError(void* context, xmlErrorPtr error) {
  auto* failure = static_cast<ParseFailure*>(context);
  if (failure->failed || error == nullptr || error->level != XML_ERR_FATAL) return;
  failure->failed = true;
  failure->line = error->line;
  failure->column = error->int2;
  failure->message = error->message != nullptr ? error->message : "";
  while (!failure->message.empty() &&
         (failure->message.back() == '\n' || failure->message.back() == ' ')) {
    failure->message.pop_back();
  }
  // libxml2 quotes the comment read so far only when it holds the whole
  // comment in its buffer: the reason is the same whichever way the text
  // was read (the line and column say where).
  if (error->code == XML_ERR_HYPHEN_IN_COMMENT) {
    failure->message = failure->message.substr(0, failure->message.find(':'));
  }
}

// An entity declaration ends the parse: no document of the schemas declares
// one, and refusing the declaration is what keeps an entity from being
// expanded (a billion laughs, a quadratic blow-up) or read from outside.
void refuseEntity(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*,
                  xmlChar*) {
  stopWith(static_cast<xmlParserCtxtPtr>(context),
           "el documento declara la entidad " + std::string(reinterpret_cast<const char*>(name)) +
               " y no se leen documentos con entidades");
}

// The handler of a streaming read ended it; it keeps why.
void stopByHandler(xmlParserCtxtPtr ctxt) {
  static_cast<ParseFailure*>(ctxt->_private)->stopped = true;
  xmlStopParser(ctxt);
}

// The element's name as written (prefix:name), UTF-8.
std::string writtenName(const xmlChar* localname, const xmlChar* prefix) {
  std::string name =
      prefix != nullptr ? reinterpret_cast<const char*>(prefix) + std::string(":") : std::string();
  return name + reinterpret_cast<const char*>(localname);
}

// Each element is checked against the loader's limits before libxml2's tree
// builder takes it: a document deeper or wider than any of the schemas' is
// refused at that element, so that what reads the tree (recursively, attribute
// by attribute) stays bounded whatever the document's size.
void limitedStartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                         const xmlChar* uri, int nb_namespaces, const xmlChar** namespaces,
                         int nb_attributes, int nb_defaulted, const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  auto* failure = static_cast<ParseFailure*>(ctxt->_private);
  if (failure->depth >= kMaxXmlDepth) {
    stopWith(ctxt, "el elemento " + writtenName(localname, prefix) + " pasa de " +
                       std::to_string(kMaxXmlDepth) + " niveles de elementos anidados");
    return;
  }
  if (nb_attributes + nb_namespaces > kMaxXmlAttributes) {
    stopWith(ctxt, "el elemento " + writtenName(localname, prefix) + " pasa de " +
                       std::to_string(kMaxXmlAttributes) + " atributos");
    return;
  }
  ++failure->depth;
  if (failure->events == nullptr) {
    xmlSAX2StartElementNs(context, localname, prefix, uri, nb_namespaces, namespaces, nb_attributes,
                          nb_defaulted, attributes);
    return;
  }
  // The attributes a DTD of the document defaults come last; like the tree
  // (without XML_PARSE_DTDATTR), the read takes only those written.
  const XmlStartTag tag{reinterpret_cast<const char*>(localname),
                        reinterpret_cast<const char*>(uri), nb_attributes - nb_defaulted,
                        attributes};
  if (!failure->events->startElement(tag)) stopByHandler(ctxt);
}

void limitedEndElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                       const xmlChar* uri) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  auto* failure = static_cast<ParseFailure*>(ctxt->_private);
  --failure->depth;
  if (failure->events == nullptr) {
    xmlSAX2EndElementNs(context, localname, prefix, uri);
  } else if (!failure->events->endElement()) {
    stopByHandler(ctxt);
  }
}

// Text, CDATA and white space alike, as the tree keeps them (libxml2 keeps
// blanks unless told otherwise).
void streamedText(void* context, const xmlChar* text, int len) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  auto* failure = static_cast<ParseFailure*>(ctxt->_private);
  const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(len));
  if (!failure->events->text(piece)) stopByHandler(ctxt);
}

// The handlers of a streaming read: the checks of the tree's, and nothing
// that builds a tree (no document, DTD, comment or entity node is kept).
void streamingHandlers(xmlSAXHandler& sax) {
  sax = xmlSAXHandler{};
  sax.initialized = XML_SAX2_MAGIC;
  sax.entityDecl = refuseEntity;
  sax.startElementNs = limitedStartElement;
  sax.endElementNs = limitedEndElement;
  sax.characters = streamedText;
  sax.ignorableWhitespace = streamedText;
  sax.cdataBlock = streamedText;
}

// Counts the attributes of each start tag in the bytes before libxml2 reads
// them: libxml2 2.9 compares each attribute of a tag with all the ones
// before it, so one tag of a hundred thousand attributes costs seconds a
// megabyte and minutes ten. The scan follows just enough of XML to find
// start tags (comments, CDATA sections, processing instructions and
// declarations are skipped; quoted values are not counted) and stops at the
// first tag with more than kMaxXmlAttributes, so that the parser never gets
// past it. Namespace declarations count as the attributes they are written as.
class StartTagScan {
 public:
  // False from the first tag past the limit on.
  bool feed(std::string_view bytes) {
    for (char c : bytes) {
      if (refused_) return false;
      step(c);
      if (c == '\n') {
        ++line_;
        column_ = 0;
      } else {
        ++column_;
      }
    }
    return !refused_;
  }
  bool refused() const { return refused_; }
  ParseFailure failure() const {
    ParseFailure f;
    f.failed = true;
    f.line = tag_line_;
    f.column = tag_column_;
    f.message =
        "el elemento " + name_ + " pasa de " + std::to_string(kMaxXmlAttributes) + " atributos";
    return f;
  }

 private:
  enum class State { kText, kOpen, kBang, kName, kTag, kQuote, kSkip };

  void step(char c) {
    switch (state_) {
      case State::kText:
        if (c == '<') {
          state_ = State::kOpen;
          tag_line_ = line_;
          tag_column_ = column_ + 1;
        }
        break;
      case State::kOpen:
        if (c == '!') {
          state_ = State::kBang;
        } else if (c == '?') {
          skipTo("?>");
        } else if (c == '/') {
          skipTo(">");
        } else {
          name_.assign(1, c);
          attributes_ = 0;
          state_ = State::kName;
        }
        break;
      case State::kBang:
        skipTo(c == '-' ? "-->" : c == '[' ? "]]>" : ">");
        break;
      case State::kName:
        if (c == '>') {
          state_ = State::kText;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/') {
          state_ = State::kTag;
        } else if (name_.size() < 100) {
          name_ += c;
        }
        break;
      case State::kTag:
        if (c == '>') {
          state_ = State::kText;
        } else if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = State::kQuote;
        } else if (c == '=' && ++attributes_ > kMaxXmlAttributes) {
          refused_ = true;
        }
        break;
      case State::kQuote:
        if (c == quote_) state_ = State::kTag;
        break;
      case State::kSkip:
        // The end marks are "-->", "]]>", "?>" and ">": after two of a
        // doubled first character a third keeps the match at two.
        if (c == end_[matched_]) {
          if (++matched_ == end_.size()) state_ = State::kText;
        } else if (matched_ == 2 && c == end_[0] && end_[0] == end_[1]) {
        } else {
          matched_ = c == end_[0] ? 1 : 0;
        }
        break;
    }
  }
  void skipTo(std::string_view end) {
    end_ = end;
    matched_ = 0;
    state_ = State::kSkip;
  }

  State state_ = State::kText;
  std::string name_;  // the tag's name, cut at 100 characters
  int attributes_ = 0;
  char quote_ = 0;
  std::string_view end_;
  std::size_t matched_ = 0;
  bool refused_ = false;
  int line_ = 1;
  int column_ = 0;
  int tag_line_ = 0;
  int tag_column_ = 0;
};

struct ParserFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using Parser = std::unique_ptr<xmlParserCtxt, ParserFree>;

// A message of libxml2 in a reason: one Latin-1 line, without the advice
// to the program that some limits carry, and cut short, since a message
// can quote a name of any length from the document.
std::string shortMessage(const std::string& utf8) {
  constexpr std::size_t kLongest = 300;
  std::string text = utf8ToLatin1(utf8);
  if (auto advice = text.find(" use XML_PARSE_HUGE option"); advice != std::string::npos) {
    text.erase(advice, std::string_view(" use XML_PARSE_HUGE option").size());
  }
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

Status rejected(std::string_view shown, const ParseFailure& failure) {
  using namespace kex::literals;
  std::string where = latin1Text("XML no válido en "_l1) + std::string(shown);
  if (failure.line > 0) {
    where += latin1Text(" (línea "_l1) + std::to_string(failure.line);
    if (failure.column > 0) where += ", columna " + std::to_string(failure.column);
    where += ")";
  }
  std::string message = failure.message.empty() ? latin1Text("el analizador lo rechazó"_l1)
                                                : shortMessage(failure.message);
  return Status(FailureKind::kInvalid, where + ": " + message);
}

// Parses the document the context reads; `shown` names it in a reason.
// With `events`, the elements go to them and no tree is built; otherwise
// the tree is the result. The refusal of an entity stops the parser without
// marking the document malformed, so the failure kept counts as well as
// libxml2's verdict; a tag the scan of the bytes refused ended the input,
// and that is the reason.
Result<XmlDoc> parse(Parser ctxt, std::string_view shown, const StartTagScan& scan,
                     XmlEvents* events) {
  if (!ctxt) return Status(FailureKind::kIo, "Sin memoria para leer " + std::string(shown));
  ParseFailure failure;
  failure.events = events;
  ctxt->_private = &failure;
  xmlCtxtUseOptions(ctxt.get(), kParseOptions);
  if (events != nullptr) {
    streamingHandlers(*ctxt->sax);
  } else {
    ctxt->sax->entityDecl = refuseEntity;
    ctxt->sax->startElementNs = limitedStartElement;
    ctxt->sax->endElementNs = limitedEndElement;
  }
  {
    // The refusing loader; libxml2's messages collected into `failure`.
    const LibxmlHandlers handlers(refuseExternal, &failure, keepFirstFatalError);
    xmlParseDocument(ctxt.get());
  }
  XmlDoc doc(ctxt->myDoc);
  ctxt->myDoc = nullptr;
  if (scan.refused()) return rejected(shown, scan.failure());
  if (failure.failed) return rejected(shown, failure);
  if (events != nullptr) {
    if (failure.stopped || ctxt->wellFormed) return XmlDoc();
    return rejected(shown, failure);
  }
  if (!ctxt->wellFormed || !doc) return rejected(shown, failure);
  return doc;
}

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

namespace {

// The file the parser reads, its bytes scanned on their way.
struct FileInput {
  std::FILE* file;
  StartTagScan scan;
};

int readFromFile(void* context, char* buffer, int len) {
  auto* input = static_cast<FileInput*>(context);
  std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(len), input->file);
  if (n == 0 && std::ferror(input->file)) return -1;
  // The refused tag's bytes never reach the parser: the input ends before.
  return input->scan.feed(std::string_view(buffer, n)) ? static_cast<int>(n) : -1;
}

int closeFile(void* context) { return std::fclose(static_cast<FileInput*>(context)->file); }

}  // namespace

namespace {

Result<XmlDoc> readFile(const std::filesystem::path& file, XmlEvents* events) {
  using namespace kex::literals;
  const std::string shown = utf8ToLatin1(file.string());
  // Opened here and streamed to the parser, so that the refusing loader
  // applies to everything the document names and not to the document itself.
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) {
    return Status(FailureKind::kIo, platform::msg::cannot("leer", file, errno));
  }
  // An empty file, said in so many words (libxml2 says "Document is empty"
  // for white space too).
  if (std::fgetc(f) == EOF) {
    std::fclose(f);
    return Status(FailureKind::kInvalid, "El archivo " + shown + latin1Text(" está vacío"_l1));
  }
  std::rewind(f);
  // The context closes the file, also when it cannot be made; the input
  // outlives the context, which parse frees.
  FileInput input{f, {}};
  return parse(Parser(xmlCreateIOParserCtxt(nullptr, nullptr, readFromFile, closeFile, &input,
                                            XML_CHAR_ENCODING_NONE)),
               shown, input.scan, events);
}

Result<XmlDoc> readMemory(std::string_view bytes, XmlEvents* events) {
  using namespace kex::literals;
  if (bytes.empty()) return Status(FailureKind::kInvalid, latin1Text("El texto XML está vacío"_l1));
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    return Status(FailureKind::kInvalid, "El texto XML es demasiado largo");
  }
  StartTagScan scan;
  if (!scan.feed(bytes)) return rejected("el texto XML", scan.failure());
  return parse(Parser(xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()))),
               "el texto XML", scan, events);
}

}  // namespace

Result<XmlDoc> loadXmlFile(const std::filesystem::path& file) { return readFile(file, nullptr); }

Result<XmlDoc> loadXmlMemory(std::string_view bytes) { return readMemory(bytes, nullptr); }

Status streamXmlFile(const std::filesystem::path& file, XmlEvents& events) {
  return readFile(file, &events).status();
}

Status streamXmlMemory(std::string_view bytes, XmlEvents& events) {
  return readMemory(bytes, &events).status();
}

bool XmlStartTag::attribute(std::string_view name, std::string& out) const {
  for (int i = 0; i < attribute_count; ++i) {
    const xmlChar* const* a = attributes + 5 * i;  // local name, prefix, URI, value, its end
    if (name != reinterpret_cast<const char*>(a[0])) continue;
    std::string utf8(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
    // Without entity substitution libxml2 hands an ampersand on as "&#38;",
    // which the tree's attribute turns back into the character.
    for (std::size_t at = utf8.find("&#38;"); at != std::string::npos;
         at = utf8.find("&#38;", at + 1)) {
      utf8.replace(at, 5, "&");
    }
    out = utf8ToLatin1(utf8);
    return true;
  }
  return false;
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
  // xmlHasProp also finds a default the document's DTD declares, as a
  // declaration rather than an attribute: only an attribute written counts.
  xmlAttr* attr = xmlHasProp(node, reinterpret_cast<const xmlChar*>(name));
  if (attr == nullptr || attr->type != XML_ATTRIBUTE_NODE) return false;
  xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNode*>(attr));
  out = utf8ToLatin1(value != nullptr ? reinterpret_cast<const char*>(value) : "");
  xmlFree(value);
  return true;
}

}  // namespace kex::cfe
