// The schema classes against the tax authority's published schemas and
// example files, found in reference/dgi of the shared folder (KEX_SHARED,
// else ../shared); the tests skip naming that folder when it is missing.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <vector>

#include "base/latin1.h"
#include "cfe/objects/sdt_classes.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/xsdt.h"
#include "cfe/pki/certificate.h"
#include "cfe/pki/xml_signing.h"
#include "support/test_support.h"
#include "test_pki.h"
#include "texts/xml_scanners.h"

namespace kex::cfe {
namespace {

namespace fs = std::filesystem;

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Our own files of the authority: local, trusted, read with their entities.
Doc readTrusted(const fs::path& p) {
  return Doc(xmlReadFile(p.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOENT));
}

std::string attr(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

std::string nameOf(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// The element and complex type declarations of a set of schema files.
class SchemaSet {
 public:
  struct Child {
    std::string name;
    const xmlNode* decl;
  };
  using QName = std::pair<std::string, std::string>;

  void load(const fs::path& file) {
    Doc doc = readTrusted(file);
    ASSERT_TRUE(doc) << file;
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    std::string tns = attr(root, "targetNamespace");
    for (const xmlNode* c = root->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      if (nameOf(c) == "complexType") types_.emplace(QName{tns, attr(c, "name")}, c);
      if (nameOf(c) == "element") elements_.emplace(QName{tns, attr(c, "name")}, c);
    }
    docs_.push_back(std::move(doc));
  }

  QName qname(const xmlNode* n, const std::string& text) const {
    auto colon = text.find(':');
    std::string prefix = colon == std::string::npos ? "" : text.substr(0, colon);
    std::string local = colon == std::string::npos ? text : text.substr(colon + 1);
    xmlNs* ns =
        xmlSearchNs(n->doc, const_cast<xmlNode*>(n),
                    prefix.empty() ? nullptr : reinterpret_cast<const xmlChar*>(prefix.c_str()));
    return {ns != nullptr ? reinterpret_cast<const char*>(ns->href) : "", local};
  }

  // The complex type of an element declaration, or null for a simple one.
  const xmlNode* typeOf(const xmlNode* decl) const {
    std::string t = attr(decl, "type");
    if (!t.empty()) {
      auto it = types_.find(qname(decl, t));
      return it == types_.end() ? nullptr : it->second;
    }
    for (const xmlNode* c = decl->children; c != nullptr; c = c->next) {
      if (c->type == XML_ELEMENT_NODE && nameOf(c) == "complexType") return c;
    }
    return nullptr;
  }

  // The child elements of a complex type, in schema order, through
  // sequences, choices and extensions of a base type.
  std::vector<Child> children(const xmlNode* type) const {
    std::vector<Child> out;
    if (type != nullptr) collect(type, out);
    return out;
  }

  // "ns:Type/Child/..." (the first step a type or a global element).
  const xmlNode* resolve(const std::string& path) const {
    auto colon = path.find(':');
    std::string ns(sdtNamespace(path.substr(0, colon)));
    std::vector<std::string> steps;
    std::string rest = path.substr(colon + 1);
    for (std::size_t s = 0, e; s <= rest.size(); s = e + 1) {
      e = rest.find('/', s);
      if (e == std::string::npos) e = rest.size();
      steps.push_back(rest.substr(s, e - s));
    }
    const xmlNode* type = nullptr;
    if (auto t = types_.find({ns, steps[0]}); t != types_.end()) {
      type = t->second;
    } else if (auto el = elements_.find({ns, steps[0]}); el != elements_.end()) {
      type = typeOf(el->second);
    }
    for (std::size_t i = 1; i < steps.size() && type != nullptr; ++i) {
      const xmlNode* next = nullptr;
      for (const Child& c : children(type)) {
        if (c.name == steps[i]) next = typeOf(c.decl);
      }
      type = next;
    }
    return type;
  }

 private:
  std::vector<Doc> docs_;
  std::map<QName, const xmlNode*> types_;
  std::map<QName, const xmlNode*> elements_;

  void collect(const xmlNode* n, std::vector<Child>& out) const {
    for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
      if (c->type != XML_ELEMENT_NODE) continue;
      std::string tag = nameOf(c);
      if (tag == "sequence" || tag == "choice" || tag == "all" || tag == "complexContent") {
        collect(c, out);
      } else if (tag == "extension" || tag == "restriction") {
        auto base = types_.find(qname(c, attr(c, "base")));
        if (base != types_.end()) collect(base->second, out);
        collect(c, out);
      } else if (tag == "element" && !attr(c, "ref").empty()) {
        QName q = qname(c, attr(c, "ref"));
        auto decl = elements_.find(q);
        out.push_back({q.second, decl != elements_.end() ? decl->second : c});
      } else if (tag == "element") {
        out.push_back({attr(c, "name"), c});
      }
    }
  }
};

void loadSchemas(const fs::path& dir, SchemaSet& set) {
  for (const char* f :
       {"xsd/DGITypes.xsd", "xsd/CFEType.xsd", "xsd/EnvioCFE.xsd", "xsd/EnvioCFE_entreEmpresas.xsd",
        "xsd/CFE_Empresas_Type.xsd", "xsd/ACKSobre.xsd", "xsd/ACKCFE_DGI.xsd",
        "xsd/ReporteDiarioCFE.xsd", "xsd/xmldsig-core-schema.xsd", "xsd/xenc-schema.xsd",
        "wsdl/ws_eprueba.xsd1.xsd"}) {
    set.load(dir / f);
  }
}

// Every element of every class exists in the schema type the class stands
// for, with the schema's letter case and in the schema's order; a class that
// stands for several types (the report's shared summary blocks) has each of
// its elements in one of them, in the order of each.
TEST(CfeSchemaTest, ClassSourceAgreesWithThePublishedSchemas) {
  KEX_REQUIRE_REFERENCE(dir, "dgi");
  SchemaSet schemas;
  loadSchemas(dir, schemas);
  std::set<std::string> without_schema;
  for (const SdtClassDef& cls : sdtClasses()) {
    SCOPED_TRACE(cls.name);
    if (cls.schema.empty()) {
      without_schema.insert(cls.name);
      continue;
    }
    std::vector<std::vector<SchemaSet::Child>> alternatives;
    for (std::size_t s = 0, e; s <= cls.schema.size(); s = e + 1) {
      e = cls.schema.find('|', s);
      if (e == std::string::npos) e = cls.schema.size();
      const xmlNode* type = schemas.resolve(cls.schema.substr(s, e - s));
      ASSERT_NE(type, nullptr) << cls.schema;
      alternatives.push_back(schemas.children(type));
    }
    std::vector<long> last(alternatives.size(), -1);
    for (const SdtMemberDef& m : cls.members) {
      EXPECT_EQ(m.name, lower(m.name));
      if (m.element.empty() || m.element == "version") continue;
      bool found = false;
      for (std::size_t a = 0; a < alternatives.size(); ++a) {
        const auto& kids = alternatives[a];
        for (std::size_t k = 0; k < kids.size(); ++k) {
          if (kids[k].name != m.element) continue;
          found = true;
          EXPECT_GT(static_cast<long>(k), last[a]) << m.element << " out of the schema's order";
          last[a] = static_cast<long>(k);
          if (m.kind == MemberKind::kList && m.item_element != m.element) {
            auto inner = schemas.children(schemas.typeOf(kids[k].decl));
            ASSERT_EQ(inner.size(), 1u) << m.element;
            EXPECT_EQ(inner[0].name, m.item_element);
          }
          break;
        }
      }
      EXPECT_TRUE(found) << m.element << " is not an element of " << cls.schema;
    }
  }
  // Only the framework types and the free-form addendum stand for no schema.
  EXPECT_EQ(without_schema, (std::set<std::string>{"dgi_Adenda", "LinkList", "LinkListLinkItem",
                                                   "LoginExternalAdditionalParameters",
                                                   "LoginExternalAdditionalParametersProperty",
                                                   "Messages", "MessagesMessage", "SDT1"}));
}

std::shared_ptr<xsdt> make(std::string_view cls) { return xsdt::create(cls); }

void set(const std::shared_ptr<xsdt>& o, std::initializer_list<std::pair<const char*, Value>> v) {
  for (const auto& [name, value] : v) o->set(name, value);
}

void add(const std::shared_ptr<sdtCollection>& list, const std::shared_ptr<xsdt>& item) {
  list->add(Value(ObjectRef(item)));
}

std::shared_ptr<xsdt> invoiceLine(int n, const char* name, double qty, double price,
                                  double discount_pct) {
  auto line = make("dgi_Item_Det_Fact");
  double gross = qty * price;
  double discount = std::round(gross * discount_pct) / 100;
  set(line, {{"nrolindet", Value(n)},
             {"indfact", Value(3)},
             {"nomitem", Value(name)},
             {"dscitem", Value("Caja de 100 unidades, ca\xf1o galvanizado")},
             {"cantidad", Value(qty)},
             {"unimed", Value("N/A")},
             {"preciounitario", Value(price)},
             {"descuentopct", Value(discount_pct)},
             {"descuentomonto", Value(discount)},
             {"montoitem", Value(gross - discount)}});
  auto code = make("dgi_Item_Det_FactCodItem");
  set(code, {{"tpocod", Value("INT1")}, {"cod", Value("TOR-" + std::to_string(n))}});
  add(line->list("coditems"), code);
  auto ean = make("dgi_Item_Det_FactCodItem");
  set(ean, {{"tpocod", Value("EAN")}, {"cod", Value("779123456789" + std::to_string(n))}});
  add(line->list("coditems"), ean);
  auto sub = make("dgi_Item_Det_FactSubDescuento");
  set(sub, {{"desctipo", Value(2)}, {"descval", Value(discount_pct)}});
  add(line->list("subdescuentos"), sub);
  return line;
}

// A complete e-invoice: header, two lines with codes and discounts, totals,
// a reference and the CAE data.
std::shared_ptr<xsdt> completeInvoice(int number) {
  auto cfe = make("dgi_CFEDefType");
  cfe->set("version", Value("1.0"));
  auto efact = cfe->object("efact");
  efact->set("tmstfirma", Value("2025-07-01T10:15:00-03:00"));
  auto head = efact->object("encabezado");
  set(head->object("iddoc"), {{"tipocfe", Value(111)},
                              {"serie", Value("A")},
                              {"nro", Value(number)},
                              {"fchemis", Value("2025-07-01")},
                              {"fmapago", Value(2)},
                              {"fchvenc", Value("2025-07-31")}});
  set(head->object("emisor"), {{"rucemisor", Value("219999830019")},
                               {"rznsoc", Value("Korvane Sociedad An\xf3nima")},
                               {"nomcomercial", Value("Korvane")},
                               {"cdgdgisucur", Value(1)},
                               {"domfiscal", Value("Avda. 18 de Julio 1234")},
                               {"ciudad", Value("Montevideo")},
                               {"departamento", Value("Montevideo")}});
  head->object("emisor")->list("telefonos")->add(Value("29001234"));
  set(head->object("receptor"), {{"tipodocrecep", Value(2)},
                                 {"codpaisrecep", Value("UY")},
                                 {"docrecep", Value("210000000017")},
                                 {"rznsocrecep", Value("Ferreter\xed"
                                                       "a Uni\xf3n")},
                                 {"dirrecep", Value("Rivera 2020")},
                                 {"ciudadrecep", Value("Montevideo")}});
  auto detail = efact->object("detalle")->list("items");
  auto l1 = invoiceLine(1, "Tornillos", 10, 120.5, 10);
  auto l2 = invoiceLine(2, "Tuercas", 4, 33.25, 5);
  add(detail, l1);
  add(detail, l2);
  double net = l1->get("montoitem").number() + l2->get("montoitem").number();
  double iva = std::round(net * 22) / 100;
  set(head->object("totales"), {{"tpomoneda", Value("UYU")},
                                {"mntnetoivatasabasica", Value(net)},
                                {"ivatasamin", Value(10)},
                                {"ivatasabasica", Value(22)},
                                {"mntivatasabasica", Value(iva)},
                                {"mnttotal", Value(net + iva)},
                                {"cantlindet", Value(2)},
                                {"mntpagar", Value(net + iva)}});
  auto ref = make("dgi_ReferenciaReferencia");
  set(ref, {{"nrolinref", Value(1)},
            {"tpodocref", Value(111)},
            {"serie", Value("A")},
            {"nrocferef", Value(7)},
            {"fechacferef", Value("2025-06-30")}});
  add(efact->object("referencia")->list("dgi_referencia"), ref);
  set(efact->object("caedata"), {{"cae_id", Value(90150000012.0)},
                                 {"dnro", Value(1)},
                                 {"hnro", Value(1000)},
                                 {"fecvenc", Value("2026-12-31")}});
  return cfe;
}

std::shared_ptr<xsdt> envelopeOf(const std::shared_ptr<xsdt>& cfe) {
  auto envio = make("dgi_EnvioCFE");
  envio->set("version", Value("1.0"));
  set(envio->object("caratula"), {{"version", Value("1.0")},
                                  {"rutreceptor", Value("214844360018")},
                                  {"rucemisor", Value("219999830019")},
                                  {"idemisor", Value(2020)},
                                  {"cantcfe", Value(1)},
                                  {"fecha", Value("2025-07-01T10:20:00-03:00")},
                                  {"x509certificate", Value("TUlJRg==")}});
  envio->list("cfes")->add(Value(ObjectRef(cfe)));
  return envio;
}

// Replaces `from` by `to` in a file, exactly once.
void patchOnce(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = test::readFile(file);
  std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary) << text;
}

// A copy of the published schemas whose X509SerialNumber is xs:string:
// libxml2 refuses xs:integer values of more than 24 digits, and
// certificate serial numbers have 38 or 39.
void copySchemasWithTextSerials(const fs::path& from, const fs::path& to) {
  fs::copy(from, to);
  for (const auto& f : fs::directory_iterator(to)) {
    fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add);
  }
  patchOnce(to / "xmldsig-core-schema.xsd", "<element name=\"X509SerialNumber\" type=\"integer\"/>",
            "<element name=\"X509SerialNumber\" type=\"string\"/>");
}

// libxml2 cannot check two things of the schemas as published: it refuses
// xs:integer values of more than 24 digits (the certificate serial numbers
// of signed documents), and an unsigned CFE lacks the Signature that the
// schema requires. The documents are therefore validated against a copy
// with exactly these two changes: X509SerialNumber as xs:string, and the
// CFE's ds:Signature with minOccurs 0.
TEST(CfeSchemaTest, InvoiceAndEnvelopeBuiltFromObjectsPassTheSchemas) {
  KEX_REQUIRE_REFERENCE(dir, "dgi");
  if (test::runCommand("xmllint --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint is missing (libxml2-utils)";
  }
  test::TempDir tmp;
  copySchemasWithTextSerials(dir / "xsd", tmp / "xsd");
  patchOnce(tmp / "xsd" / "CFEType.xsd", "<xs:element ref=\"ds:Signature\" minOccurs=\"1\"",
            "<xs:element ref=\"ds:Signature\" minOccurs=\"0\"");
  std::cout << "Validating against a copy of the schemas with X509SerialNumber as xs:string "
               "and the CFE's ds:Signature optional\n";

  struct Case {
    const char* schema;
    std::string xml;
  };
  auto cfe = completeInvoice(1);
  for (const Case& c : {Case{"CFEDGI.xsd", cfe->toXml()},
                        Case{"EnvioCFE.xsd", envelopeOf(completeInvoice(2))->toXml()}}) {
    SCOPED_TRACE(c.schema);
    fs::path doc = tmp / (std::string(c.schema) + ".xml");
    std::ofstream(doc, std::ios::binary) << c.xml;
    std::string out;
    int status =
        test::runCommand("xmllint --nonet --noout --schema " + (tmp / "xsd" / c.schema).string() +
                             " " + doc.string() + " 2>&1",
                         &out);
    EXPECT_EQ(status, 0) << out << "\n" << c.xml;
  }
}

// Amounts of 10 to 15 digits before the point and a price of 6 decimals,
// as doubles set on the objects, are written at MontoType's 2 decimals and
// PrecioUnitarioType's 6 and validate (six decimals of the double nearest
// 9922191973.04 are 9922191973.040001, which the schema refuses).
TEST(CfeSchemaTest, AmountsOfEveryWidthAreWrittenAtTheSchemasDecimals) {
  KEX_REQUIRE_REFERENCE(dir, "dgi");
  KEX_REQUIRE_TOOL("xmllint");
  test::TempDir tmp;
  copySchemasWithTextSerials(dir / "xsd", tmp / "xsd");
  patchOnce(tmp / "xsd" / "CFEType.xsd", "<xs:element ref=\"ds:Signature\" minOccurs=\"1\"",
            "<xs:element ref=\"ds:Signature\" minOccurs=\"0\"");
  const struct {
    double amount;
    const char* text;
  } cases[] = {
      {9922191973.04, "9922191973.04"},         {53713891241.97, "53713891241.97"},
      {987654321098.76, "987654321098.76"},     {1234567890123.45, "1234567890123.45"},
      {12345678901234.56, "12345678901234.56"}, {123456789012345.67, "123456789012345.67"},
      {999999999999999.9, "999999999999999.9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto cfe = completeInvoice(1);
    auto totales = cfe->object("efact")->object("encabezado")->object("totales");
    totales->set("mnttotal", Value(c.amount));
    totales->set("mntpagar", Value(c.amount));
    auto line = cfe->object("efact")->object("detalle")->list("items")->Item(1).as<xsdt>();
    line->set("preciounitario", Value(120.123456));
    const std::string xml = cfe->toXml();
    EXPECT_NE(xml.find("<MntTotal>" + std::string(c.text) + "</MntTotal>"), std::string::npos);
    EXPECT_NE(xml.find("<PrecioUnitario>120.123456</PrecioUnitario>"), std::string::npos);
    const fs::path doc = tmp / "cfe.xml";
    std::ofstream(doc, std::ios::binary) << xml;
    std::string out;
    EXPECT_EQ(
        test::runCommand("xmllint --nonet --noout --schema " +
                             (tmp / "xsd" / "CFEDGI.xsd").string() + " " + doc.string() + " 2>&1",
                         &out),
        0)
        << out << "\n"
        << xml;
  }
}

// A signed envelope built from the objects: the published schemas with only
// X509SerialNumber as xs:string (libxml2 refuses integers of more than 24
// digits), the Signature of every CFE now present and required; and each
// CFE, cut out as a document of its own, verifies with xmlsec1.
TEST(CfeSchemaTest, SignedEnvelopeBuiltFromObjectsPassesTheSchemaAndVerifies) {
  KEX_REQUIRE_REFERENCE(dir, "dgi");
  KEX_REQUIRE_TOOL("xmllint");
  KEX_REQUIRE_TOOL("openssl");
  KEX_REQUIRE_TOOL("xmlsec1");
  test::TempDir tmp;
  copySchemasWithTextSerials(dir / "xsd", tmp / "xsd");
  std::cout << "Validating against a copy of the schemas with X509SerialNumber as xs:string\n";

  const test::TestPki& pki = test::TestPki::get();
  ASSERT_NE(xCrypCreate(pki.company.string() + ".pem", test::TestPki::kPassword), "");
  auto envio = envelopeOf(completeInvoice(3));
  envio->list("cfes")->add(Value(ObjectRef(completeInvoice(4))));
  envio->object("caratula")->set("cantcfe", Value(2));
  const std::string signed_xml = SignXML(utf8ToLatin1(envio->toXml()), "CFE", 1);
  xCrypClose();

  const fs::path doc = tmp / "signed.xml";
  std::ofstream(doc, std::ios::binary) << signed_xml;
  std::string out;
  EXPECT_EQ(
      test::runCommand("xmllint --nonet --noout --schema " +
                           (tmp / "xsd" / "EnvioCFE.xsd").string() + " " + doc.string() + " 2>&1",
                       &out),
      0)
      << out << "\n"
      << signed_xml;
  for (long k = 1; k <= 2; ++k) {
    const fs::path one = tmp / ("cfe" + std::to_string(k) + ".xml");
    std::ofstream(one, std::ios::binary) << util::gettoken(signed_xml, "CFE", k);
    EXPECT_EQ(test::runCommand("xmlsec1 --verify --trusted-pem " + pki.ca_pem.string() + " " +
                                   one.string() + " 2>&1",
                               &out),
              0)
        << out;
  }
}

// The elements of a document in order, each as its depth, namespace and
// local name, with the text of a leaf (numbers in one text form). The
// XML-DSig elements (the signatures, which the writer never writes) and
// leaves holding a 0 are left out: a 0 in a member without the include flag
// is not written, by rule.
std::vector<std::string> elementList(const fs::path& file) {
  std::vector<std::string> out;
  Doc doc = readTrusted(file);
  if (!doc) return {"unreadable " + file.string()};
  struct Walk {
    std::vector<std::string>& out;
    void operator()(const xmlNode* n, int depth) {
      std::string ns = n->ns != nullptr ? reinterpret_cast<const char*>(n->ns->href) : "";
      if (ns == sdtNamespace("dsig")) return;
      bool leaf = true;
      for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) leaf = false;
      }
      std::string line = std::to_string(depth) + " {" + ns + "}" + nameOf(n);
      if (leaf) {
        xmlChar* t = xmlNodeGetContent(n);
        std::string text = reinterpret_cast<const char*>(t);
        xmlFree(t);
        text.erase(0, text.find_first_not_of(" \t\r\n"));
        text.erase(text.find_last_not_of(" \t\r\n") + 1);
        static const std::regex kNumber("-?[0-9]+(\\.[0-9]+)?");
        bool number = std::regex_match(text, kNumber);
        if (number) text = sdtNumberText(std::stod(text));
        if (number && text == "0") return;
        line += " = " + text;
      }
      std::string version = attr(n, "version");
      if (!version.empty()) line += " version=" + version;
      out.push_back(line);
      for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) (*this)(c, depth + 1);
      }
    }
  } walk{out};
  walk(xmlDocGetRootElement(doc.get()), 0);
  return out;
}

void expectSameElements(const std::vector<std::string>& want, const std::vector<std::string>& got) {
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i) {
    ASSERT_EQ(want[i], got[i]) << "element " << i;
  }
  EXPECT_EQ(want.size(), got.size());
}

// The authority's example envelope (ISO-8859-1, DGICFE: and ns0: prefixes)
// and report load with every value in place, and toXml of what was read
// gives the same elements, namespaces, order and values.
TEST(CfeSchemaTest, AuthorityExamplesReadBackAndWriteTheSameElements) {
  KEX_REQUIRE_REFERENCE(dir, "dgi");
  struct Case {
    const char* file;
    const char* cls;
  };
  for (Case c :
       {Case{"examples/Sob_219999830019_Ej_Mod_19072016.xml", "dgi_EnvioCFE"},
        Case{"examples/Rep_219000090011_20120511_01_Ej_Mod_27032014.xml", "ReporteDefType"}}) {
    SCOPED_TRACE(c.file);
    auto obj = make(c.cls);
    ASSERT_EQ(obj->FromXml(utf8ToLatin1((dir / c.file).string())), Value(true));
    test::TempDir tmp;
    std::ofstream(tmp / "out.xml", std::ios::binary) << obj->toXml();
    expectSameElements(elementList(dir / c.file), elementList(tmp / "out.xml"));
  }

  auto envio = make("dgi_EnvioCFE");
  envio->FromXml(utf8ToLatin1((dir / "examples/Sob_219999830019_Ej_Mod_19072016.xml").string()));
  EXPECT_EQ(envio->object("caratula")->get("idemisor"), Value(2020));
  EXPECT_EQ(envio->object("caratula")->get("fecha"), Value("2016-03-11T13:10:00-03:00"));
  EXPECT_EQ(envio->list("cfes")->count(), 8);
  auto first = envio->list("cfes")->Item(1).as<xsdt>();
  EXPECT_EQ(first->get("version"), Value("1.0"));
  EXPECT_EQ(first->object("etck")->object("encabezado")->object("emisor")->get("rznsoc"),
            Value("DGI RUC PRUEBA NO CEDE"));
}

}  // namespace
}  // namespace kex::cfe
