// sdtValidate and xmlValidateFile against the tax authority's published
// schemas and example envelope, found in reference/dgi of the shared folder
// (KEX_SHARED); the tests skip naming that folder when it is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "base/config.h"
#include "base/latin1.h"
#include "cfe/objects/xsdt.h"
#include "runtime/failure_report.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex::cfe {
namespace {

namespace fs = std::filesystem;
using test::callProcedure;
using namespace kex::literals;

// The literal's Latin-1 text (clang 14 fails on a functional cast of it).
std::string l1(std::string_view latin1) { return std::string(latin1); }

constexpr const char* kExampleEnvelope = "examples/Sob_219999830019_Ej_Mod_19072016.xml";
constexpr const char* kExampleReport = "examples/Rep_219000090011_20120511_01_Ej_Mod_27032014.xml";

// The line (from 1) of a position in a text.
int lineAt(const std::string& text, std::size_t at) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// Removes the `nth` (from 0) element `name` (written <name>...</name>);
// returns the line it was on.
int removeElement(std::string& text, const std::string& name, int nth = 0) {
  std::size_t at = 0;
  for (int i = 0; i <= nth; ++i) {
    at = text.find("<" + name + ">", i == 0 ? 0 : at + 1);
    if (at == std::string::npos) ADD_FAILURE() << "no " << name << " number " << nth;
    if (at == std::string::npos) return 0;
  }
  std::string end = "</" + name + ">";
  std::size_t stop = text.find(end, at) + end.size();
  int line = lineAt(text, at);
  text.erase(at, stop - at);
  return line;
}

void write(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string lineText(int line) { return l1("línea "_l1) + std::to_string(line) + ","; }

class SchemaValidationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reference_ = test::sharedDir() / "reference" / "dgi";
    if (!fs::is_directory(reference_)) {
      if (test::sharedRequired()) FAIL() << "no reference folder " << reference_.string();
      GTEST_SKIP() << "no reference folder " << reference_.string()
                   << " (KEX_SHARED names the folder that holds reference/)";
    }
    useSchemas(reference_ / "xsd");
    forgetLastFailure();
  }
  void TearDown() override { Config::global().clear(); }

  void useSchemas(const fs::path& folder) {
    Config::global().set("CfeSchemaFolder", folder.string());
  }
  // xmlValidateFile on a file of the test folder holding `text`.
  Value validateText(const std::string& text) {
    write(tmp_ / "doc.xml", text);
    return callProcedure("xmlValidateFile", {Value((tmp_ / "doc.xml").string())});
  }
  std::string example() const { return test::readFile(reference_ / kExampleEnvelope); }
  // A copy of the published schemas that the test may change.
  fs::path copyOfSchemas() {
    fs::copy(reference_ / "xsd", tmp_ / "xsd");
    for (const auto& f : fs::directory_iterator(tmp_ / "xsd")) {
      fs::permissions(f.path(), fs::perms::owner_write, fs::perm_options::add);
    }
    return tmp_ / "xsd";
  }

  fs::path reference_;
  test::TempDir tmp_;
};

// The published example envelope (eight signed e-tickets, certificate
// serial numbers of 39 digits) and daily report pass the published schemas
// as they are.
TEST_F(SchemaValidationTest, PublishedExamplesPass) {
  for (const char* file : {kExampleEnvelope, kExampleReport}) {
    SCOPED_TRACE(file);
    forgetLastFailure();
    EXPECT_EQ(callProcedure("xmlValidateFile", {Value((reference_ / file).string())}), Value(true));
    EXPECT_EQ(lastFailure(), "");
  }
}

// A CFE of the envelope without its mandatory RznSoc (the issuer's name):
// refused, the reason naming the element expected and the line.
TEST_F(SchemaValidationTest, MissingMandatoryElementIsNamedWithItsLine) {
  std::string text = example();
  int line = removeElement(text, "ns0:RznSoc");
  EXPECT_EQ(validateText(text), Value(false));
  const std::string& reason = lastFailure();
  EXPECT_NE(reason.find("EnvioCFE.xsd (1 error)"), std::string::npos) << reason;
  EXPECT_NE(reason.find(lineText(line)), std::string::npos) << reason;
  EXPECT_NE(reason.find("Expected is ( RznSoc )"), std::string::npos) << reason;
  EXPECT_NE(reason.find("elemento /EnvioCFE/CFE[1]/eTck/Encabezado/Emisor/CdgDGISucur"),
            std::string::npos)
      << reason;
}

// Every error is listed, each with its own line; past ten the reason gives
// the count of the rest.
TEST_F(SchemaValidationTest, EveryErrorIsListedUpToTenThenCounted) {
  std::string two = example();
  int first = removeElement(two, "ns0:RznSoc", 0);
  int fourth = removeElement(two, "ns0:RznSoc", 2);
  ASSERT_NE(first, fourth);
  EXPECT_EQ(validateText(two), Value(false));
  std::string reason = lastFailure();
  EXPECT_NE(reason.find("(2 errores)"), std::string::npos) << reason;
  EXPECT_NE(reason.find(lineText(first)), std::string::npos) << reason;
  EXPECT_NE(reason.find(lineText(fourth)), std::string::npos) << reason;
  EXPECT_NE(reason.find("/EnvioCFE/CFE[4]/eFact/Encabezado/Emisor/CdgDGISucur"), std::string::npos)
      << reason;

  std::string many = example();
  for (int i = 0; i < 8; ++i) removeElement(many, "ns0:RznSoc");
  for (int i = 0; i < 8; ++i) removeElement(many, "DigestValue");
  EXPECT_EQ(validateText(many), Value(false));
  reason = lastFailure();
  EXPECT_NE(reason.find("(16 errores)"), std::string::npos) << reason;
  EXPECT_NE(reason.find(l1("; y 6 errores más"_l1)), std::string::npos) << reason;
  EXPECT_LT(reason.size(), 2500U);
}

// An invoice held in the data objects, read from the example's first CFE:
// without the issuer's name it is refused naming RznSoc (and the Signature,
// which the objects never write: a CFE is validated once it is signed).
TEST_F(SchemaValidationTest, ObjectMissingMandatoryElementIsRefused) {
  std::string text = example();
  std::size_t from = text.find("<ns0:CFE ");
  std::size_t to = text.find("</ns0:CFE>", from) + std::string("</ns0:CFE>").size();
  write(tmp_ / "cfe.xml",
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n" + text.substr(from, to - from));
  auto cfe = xsdt::create("dgi_CFEDefType");
  ASSERT_EQ(cfe->FromXml((tmp_ / "cfe.xml").string()), Value(true));
  auto issuer = cfe->object("etck")->object("encabezado")->object("emisor");
  ASSERT_NE(issuer->get("rznsoc"), Value(""));
  issuer->set("rznsoc", Value(""));
  EXPECT_EQ(callProcedure("sdtValidate", {Value(ObjectRef(cfe))}), Value(false));
  const std::string& reason = lastFailure();
  EXPECT_NE(reason.find("CFEDGI.xsd"), std::string::npos) << reason;
  EXPECT_NE(reason.find("Expected is ( RznSoc )"), std::string::npos) << reason;
  EXPECT_NE(reason.find("elemento /CFE/eTck/Encabezado/Emisor/CdgDGISucur"), std::string::npos)
      << reason;
  EXPECT_NE(reason.find("Expected is ( Signature )"), std::string::npos) << reason;
}

// What cannot be checked is a failure with its reason, never a pass.
TEST_F(SchemaValidationTest, WhatCannotBeCheckedIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::string document;
    std::string reason;
  };
  const std::string envelope = example();
  const fs::path schemas = copyOfSchemas();
  std::vector<Case> cases = {
      {"no setting", [] { Config::global().set("CfeSchemaFolder", ""); }, envelope,
       "CfeSchemaFolder"},
      {"no folder", [&] { useSchemas(tmp_ / "no-such-folder"); }, envelope,
       "No existe la carpeta de los esquemas"},
      {"no schema",
       [&] {
         useSchemas(schemas);
         fs::remove(schemas / "ReporteDiarioCFE.xsd");
       },
       test::readFile(reference_ / kExampleReport), "Falta el esquema ReporteDiarioCFE.xsd"},
      {"unknown root", [&] { useSchemas(schemas); },
       "<?xml version=\"1.0\"?>\n<Factura xmlns=\"urn:otra\"/>",
       l1("Ningún esquema de la DGI declara el elemento raíz Factura"_l1)},
      {"root without the namespace", [&] { useSchemas(schemas); }, "<CFE version=\"1.0\"/>",
       l1("Ningún esquema de la DGI declara el elemento raíz CFE sin espacio"_l1)},
      {"entity declared", [&] { useSchemas(schemas); },
       "<?xml version=\"1.0\"?>\n<!DOCTYPE CFE [<!ENTITY e SYSTEM \"/etc/passwd\">]>\n"
       "<CFE xmlns=\"http://cfe.dgi.gub.uy\">&e;</CFE>",
       "declara la entidad e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    forgetLastFailure();
    c.prepare();
    EXPECT_EQ(validateText(c.document), Value(false));
    EXPECT_NE(lastFailure().find(c.reason), std::string::npos) << lastFailure();
  }
}

// A schema that imports from outside its folder or from an address is not
// followed: the import is refused and named, and the document not passed.
TEST_F(SchemaValidationTest, SchemasAreReadOnlyFromInsideTheirFolder) {
  fs::create_directory(tmp_ / "outside");
  fs::copy(reference_ / "xsd" / "xmldsig-core-schema.xsd", tmp_ / "outside");
  for (const std::string location :
       {"../outside/xmldsig-core-schema.xsd", "http://127.0.0.1:9/xmldsig-core-schema.xsd"}) {
    SCOPED_TRACE(location);
    fs::remove_all(tmp_ / "xsd");
    fs::path schemas = copyOfSchemas();
    std::string type = test::readFile(schemas / "CFEType.xsd");
    const std::string from = "schemaLocation=\"xmldsig-core-schema.xsd\"";
    ASSERT_NE(type.find(from), std::string::npos);
    type.replace(type.find(from), from.size(), "schemaLocation=\"" + location + "\"");
    write(schemas / "CFEType.xsd", type);
    fs::remove(schemas / "xmldsig-core-schema.xsd");
    useSchemas(schemas);
    forgetLastFailure();
    EXPECT_EQ(validateText(example()), Value(false));
    EXPECT_NE(lastFailure().find("fuera de la carpeta de los esquemas"), std::string::npos)
        << lastFailure();
  }
}

}  // namespace
}  // namespace kex::cfe
