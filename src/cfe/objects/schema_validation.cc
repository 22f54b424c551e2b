#include "cfe/objects/schema_validation.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/latin1.h"
#include "cfe/objects/libxml_handlers.h"
#include "cfe/objects/sdt_xml.h"
#include "platform/suite_path.h"

namespace kex::cfe {

namespace {

namespace fs = std::filesystem;
using namespace kex::literals;

constexpr std::string_view kCfeNamespace = "http://cfe.dgi.gub.uy";
constexpr std::string_view kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";

// The authority's document roots (all in the CFE namespace) and the schema
// file of its publication that declares each one. ACKCFE is left out: two
// files (ACKCFE_DGI.xsd and ACKCFE_Partes.xsd) declare it, and the root
// alone cannot tell which one a document follows.
struct RootSchema {
  std::string_view root;
  std::string_view file;
};
constexpr RootSchema kRootSchemas[] = {
    {"CFE", "CFEDGI.xsd"},
    {"EnvioCFE", "EnvioCFE.xsd"},
    {"EnvioCFE_entreEmpresas", "EnvioCFE_entreEmpresas.xsd"},
    {"CFE_Adenda", "CFEEmpresas.xsd"},
    {"Reporte", "ReporteDiarioCFE.xsd"},
    {"ACKSobre", "ACKSobre.xsd"},
    {"ACKRepDiario", "ACKRepDiario.xsd"},
    {"CAE", "CAE.xsd"},
    {"CFEs_Anulados_x_RechazoDGI", "CFEs_Anulados_x_RechazoDGI.xsd"},
};

// How many errors a reason lists, and about how long it grows; the rest
// are counted.
constexpr std::size_t kListedErrors = 10;
constexpr std::size_t kLongestReason = 2000;
constexpr std::size_t kLongestMessage = 300;

// The literal's Latin-1 text as a string (clang 14 fails on a functional
// cast of the literal).
std::string latin1Text(std::string_view latin1) { return std::string(latin1); }

std::string text(const xmlChar* s) { return s != nullptr ? reinterpret_cast<const char*>(s) : ""; }

// libxml2's message as one Latin-1 line, without the "{namespace}" before
// every element name (the element's path already says where it is).
std::string readableMessage(const char* utf8) {
  std::string in = utf8ToLatin1(utf8 != nullptr ? utf8 : "");
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '{') {
      std::size_t close = in.find('}', i);
      if (close != std::string::npos && in.substr(i, close - i).find("://") != std::string::npos) {
        i = close;
        continue;
      }
    }
    out += in[i] == '\n' || in[i] == '\r' || in[i] == '\t' ? ' ' : in[i];
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > kLongestMessage) out = out.substr(0, kLongestMessage) + "...";
  return out;
}

// xs:integer has no bound (XML Schema Part 2, 3.3.13), but libxml2 holds at
// most 24 digits and refuses more: the serial number of every certificate
// in a signature (X509SerialNumber, 38 or 39 digits) would fail. A value
// of that element that is an integer as written is therefore valid.
bool isUnboundedIntegerLimit(const xmlError& error) {
  const auto* node = static_cast<const xmlNode*>(error.node);
  if (error.code != XML_SCHEMAV_CVC_DATATYPE_VALID_1_2_1 || node == nullptr ||
      node->type != XML_ELEMENT_NODE || node->ns == nullptr ||
      text(node->ns->href) != kDsigNamespace || text(node->name) != "X509SerialNumber") {
    return false;
  }
  const std::string content = textContent(node);
  const std::string_view value = trim(content);
  std::size_t digits = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
  return value.size() > digits &&
         value.find_first_not_of("0123456789", digits) == std::string_view::npos;
}

// The element's path from the root by local names (the prefixes of a
// document are its writer's choice, and a default namespace has none), with
// the position among same-named siblings where there are several:
// /EnvioCFE/CFE[2]/eTck/Encabezado/Emisor.
std::string elementPath(const xmlNode* node) {
  std::string path;
  for (; node != nullptr && node->type == XML_ELEMENT_NODE; node = node->parent) {
    int position = 0;
    int same = 0;
    for (const xmlNode* s = node->parent != nullptr ? node->parent->children : nullptr;
         s != nullptr; s = s->next) {
      if (s->type != XML_ELEMENT_NODE || !xmlStrEqual(s->name, node->name)) continue;
      ++same;
      if (s == node) position = same;
    }
    std::string step = "/" + utf8ToLatin1(text(node->name));
    if (same > 1) step += "[" + std::to_string(position) + "]";
    path = step + path;
  }
  return path;
}

// The errors of one compilation or validation, each with where it is.
struct Collected {
  const xmlDoc* document = nullptr;  // the one validated, when one is
  std::vector<std::string> errors;
};

void collect(void* context, xmlErrorPtr error) {
  auto* collected = static_cast<Collected*>(context);
  if (error == nullptr || error->level < XML_ERR_ERROR || isUnboundedIntegerLimit(*error)) return;
  std::string where;
  if (const auto* node = static_cast<xmlNode*>(error->node);
      node != nullptr && node->type == XML_ELEMENT_NODE && collected->document != nullptr &&
      node->doc == collected->document) {
    // A node of the document validated: its line and its path.
    where = latin1Text("línea "_l1) + std::to_string(xmlGetLineNo(node)) + ", elemento " +
            elementPath(node);
  } else {
    // A schema file: its name and line.
    where = error->file != nullptr ? utf8ToLatin1(fs::path(error->file).filename().string())
                                   : std::string("esquema");
    if (error->line > 0) where += latin1Text(" línea "_l1) + std::to_string(error->line);
  }
  collected->errors.push_back(where + ": " + readableMessage(error->message));
}

// The first errors, cut to a sensible length, and the count of the rest.
std::string listed(const std::vector<std::string>& errors) {
  std::string out;
  std::size_t shown = 0;
  for (; shown < errors.size() && shown < kListedErrors; ++shown) {
    if (shown > 0 && out.size() + errors[shown].size() > kLongestReason) break;
    out += (shown > 0 ? "; " : "") + errors[shown];
  }
  if (std::size_t rest = errors.size() - shown; rest > 0) {
    out += "; y " + std::to_string(rest) +
           (rest == 1 ? latin1Text(" error más"_l1) : latin1Text(" errores más"_l1));
  }
  return out;
}

std::string countOf(std::size_t n) { return std::to_string(n) + (n == 1 ? " error" : " errores"); }

// The folder the schemas may be read from while one is compiled; libxml2's
// loader has no context of its own.
struct Confinement {
  fs::path folder;  // canonical
  std::vector<std::string> refused;
};
Confinement* current_confinement = nullptr;

bool inside(const fs::path& folder, const fs::path& file) {
  fs::path relative = file.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// Every schema, DTD or entity that libxml2 asks for: a file inside the
// schema folder is read, anything else (an address, a file elsewhere) is
// refused and named in the reason.
xmlParserInputPtr confinedLoader(const char* url, const char*, xmlParserCtxtPtr ctxt) {
  std::string name = url != nullptr ? url : "";
  if (name.rfind("file://", 0) == 0) name.erase(0, std::string_view("file://").size());
  bool local = name.find("://") == std::string::npos && !name.empty();
  std::error_code ec;
  fs::path file = local ? fs::weakly_canonical(fs::absolute(name, ec), ec) : fs::path();
  if (local && !ec && !fs::exists(file, ec)) {
    // A name with its characters escaped as a URI (a blank as %20).
    if (char* unescaped = xmlURIUnescapeString(name.c_str(), 0, nullptr)) {
      file = fs::weakly_canonical(fs::absolute(unescaped, ec), ec);
      xmlFree(unescaped);
    }
  }
  if (current_confinement == nullptr || !local || ec ||
      !inside(current_confinement->folder, file)) {
    if (current_confinement != nullptr) current_confinement->refused.push_back(name);
    return nullptr;
  }
  return xmlNewInputFromFile(ctxt, file.c_str());
}

// While schemas are compiled and a document validated: the confined loader,
// and libxml2's messages collected, never printed.
class ValidationGuard {
 public:
  ValidationGuard(Confinement& confinement, Collected& collected)
      : handlers_(confinedLoader, &collected, collect) {
    current_confinement = &confinement;
  }
  ~ValidationGuard() { current_confinement = nullptr; }
  ValidationGuard(const ValidationGuard&) = delete;
  ValidationGuard& operator=(const ValidationGuard&) = delete;

 private:
  LibxmlHandlers handlers_;
};

struct SchemaParserFree {
  void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
};
struct SchemaFree {
  void operator()(xmlSchema* s) const { xmlSchemaFree(s); }
};
struct ValidCtxtFree {
  void operator()(xmlSchemaValidCtxt* v) const { xmlSchemaFreeValidCtxt(v); }
};
using Schema = std::unique_ptr<xmlSchema, SchemaFree>;

// The schema file that declares the document's root, inside the folder.
Result<fs::path> schemaFor(const xmlNode* root, const fs::path& folder, std::string_view shown) {
  std::string ns = root->ns != nullptr ? text(root->ns->href) : "";
  std::string name = text(root->name);
  for (const RootSchema& r : kRootSchemas) {
    if (ns != kCfeNamespace || name != r.root) continue;
    auto file = existingSuiteFile(utf8ToLatin1((folder / r.file).string()));
    if (!file) {
      return Status(FailureKind::kNotFound, "Falta el esquema " + std::string(r.file) + " de " +
                                                std::string(shown) + ": " + file.reason());
    }
    return file;
  }
  return Status(FailureKind::kInvalid,
                latin1Text("Ningún esquema de la DGI declara el elemento raíz "_l1) + name +
                    (ns.empty() ? " sin espacio de nombres" : " del espacio de nombres " + ns) +
                    " de " + std::string(shown));
}

// Compiles the schema file with its includes and imports, all read from
// inside the folder.
Result<Schema> compile(const fs::path& file, const fs::path& folder) {
  Collected errors;
  Confinement confinement{fs::weakly_canonical(folder), {}};
  Schema schema;
  {
    ValidationGuard guard(confinement, errors);
    std::unique_ptr<xmlSchemaParserCtxt, SchemaParserFree> parser(
        xmlSchemaNewParserCtxt(file.c_str()));
    if (!parser) return Status(FailureKind::kIo, "Sin memoria para leer los esquemas");
    xmlSchemaSetParserStructuredErrors(parser.get(), collect, &errors);
    schema.reset(xmlSchemaParse(parser.get()));
  }
  const std::string shown = utf8ToLatin1(file.string());
  for (const std::string& refused : confinement.refused) {
    errors.errors.insert(errors.errors.begin(), "no se lee " + utf8ToLatin1(refused) +
                                                    ", fuera de la carpeta de los esquemas " +
                                                    utf8ToLatin1(folder.string()));
  }
  if (!schema) {
    return Status(
        FailureKind::kInvalid,
        "No se pudo leer el esquema " + shown + ": " +
            (errors.errors.empty() ? std::string("libxml2 lo rechazó") : listed(errors.errors)));
  }
  return schema;
}

Status validate(xmlDoc* doc, std::string_view shown, const fs::path& folder) {
  const xmlNode* root = xmlDocGetRootElement(doc);
  if (root == nullptr) {
    return Status(FailureKind::kInvalid,
                  "El documento " + std::string(shown) + " no tiene elementos");
  }
  auto file = schemaFor(root, folder, shown);
  if (!file) return file.status();
  auto schema = compile(file.value(), folder);
  if (!schema) return schema.status();
  Collected errors{doc, {}};
  Confinement confinement{fs::weakly_canonical(folder), {}};
  int verdict = -1;
  {
    ValidationGuard guard(confinement, errors);
    std::unique_ptr<xmlSchemaValidCtxt, ValidCtxtFree> validator(
        xmlSchemaNewValidCtxt(schema.value().get()));
    if (!validator) return Status(FailureKind::kIo, "Sin memoria para validar el documento");
    xmlSchemaSetValidStructuredErrors(validator.get(), collect, &errors);
    verdict = xmlSchemaValidateDoc(validator.get(), doc);
  }
  // A verdict of errors all of which were libxml2's integer limit is a pass;
  // an internal failure of the validator (verdict below 0) never is.
  if (verdict == 0 || (verdict > 0 && errors.errors.empty())) return Status();
  if (errors.errors.empty())
    errors.errors.push_back(latin1Text("el validador de libxml2 falló"_l1));
  return Status(FailureKind::kInvalid,
                "El documento " + std::string(shown) + " no cumple el esquema " +
                    utf8ToLatin1(file.value().filename().string()) + " (" +
                    countOf(errors.errors.size()) + "): " + listed(errors.errors));
}

// The document's elements keep their lines, for the reasons.
void keepLineNumbers() {
  static const bool kept = (xmlLineNumbersDefault(1), true);
  (void)kept;
}

}  // namespace

Result<fs::path> cfeSchemaFolder() {
  auto setting = Config::global().get("CfeSchemaFolder");
  if (!setting || trim(*setting).empty()) {
    return Status(
        FailureKind::kNotFound,
        latin1Text("No se indicó la carpeta de los esquemas de la DGI (CfeSchemaFolder)"_l1));
  }
  auto folder = diskPath(*setting);
  if (!folder) return folder.status().within("CfeSchemaFolder");
  std::error_code ec;
  if (!fs::is_directory(folder.value(), ec)) {
    return Status(FailureKind::kNotFound,
                  "No existe la carpeta de los esquemas (CfeSchemaFolder) " + *setting);
  }
  return folder;
}

Status validateXmlFile(const fs::path& file, const fs::path& schema_folder) {
  keepLineNumbers();
  auto doc = loadXmlFile(file);
  if (!doc) return doc.status();
  return validate(doc.value().get(), utf8ToLatin1(file.string()), schema_folder);
}

Status validateXmlText(std::string_view xml, const fs::path& schema_folder) {
  keepLineNumbers();
  auto doc = loadXmlMemory(xml);
  if (!doc) return doc.status();
  return validate(doc.value().get(), "el texto XML", schema_folder);
}

}  // namespace kex::cfe
