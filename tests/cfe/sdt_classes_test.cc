// The schema classes: the class table and what the classes write.
#include "cfe/objects/sdt_classes.h"

#include <gtest/gtest.h>

#include <map>

#include "base/error.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/xsdt.h"

namespace kex::cfe {
namespace {

std::shared_ptr<xsdt> make(std::string_view cls) { return xsdt::create(cls); }

// Builds an invoice in which only the efact branch is touched, so the tests can tell what the
// classes write for members nobody set. Values set on the objects returned by object() and list()
// show up in the parent's XML, so nothing has to be stored back. The serie tells two invoices
// apart.
std::shared_ptr<xsdt> invoice(const std::string& serie) {
  auto cfe = make("dgi_CFEDefType");
  cfe->set("version", Value("1.0"));
  auto efact = cfe->object("efact");
  efact->set("tmstfirma", Value("2025-07-01T10:00:00-03:00"));
  auto iddoc = efact->object("encabezado")->object("iddoc");
  iddoc->set("tipocfe", Value(111));
  iddoc->set("serie", Value(serie));
  iddoc->set("nro", Value(1));
  // The item gets a name but no number; the invoice test relies on this to see an unset NroLinDet
  // written as 0.
  auto line = make("dgi_Item_Det_Fact");
  line->set("nomitem", Value("Tornillos"));
  efact->object("detalle")->list("items")->add(Value(ObjectRef(line)));
  return cfe;
}

TEST(SdtClassesTest, TheTableHoldsTheClassesWithTheirKeys) {
  const auto& classes = sdtClasses();
  // The count and the two end names pin the table's extent, so adding or removing a class means
  // changing the number here.
  ASSERT_EQ(classes.size(), 197u);
  EXPECT_EQ(classes.front().name, "CFE_Empresas");
  EXPECT_EQ(classes.back().name, "RsmnBoletaRsmnData");
  EXPECT_EQ(findSdtClass("dgi_CFEDefType")->key, "5cf62a17-178d-4e88-b2c0-9cf605d79da8");
  // These nine classes carry a short key in place of the long one, and each must hold a single
  // member, a list. Any other class falls to the else branch below.
  std::map<std::string, std::string> short_keys = {
      {"dgi_DscRcgGlobal", "I162"}, {"dgi_MediosPago", "I494"}, {"dgi_Referencia", "I655"},
      {"dgi_SubTotInfo", "I721"},   {"dgiMontos_Bol", "I942"},  {"dgiRngDocsAnulados", "I1025"},
      {"dgiRngDocsUtil", "I1030"},  {"LinkList", "I1120"},      {"Messages", "I1129"}};
  std::map<std::string, int> keys;
  for (const auto& c : classes) {
    ++keys[c.key];
    auto s = short_keys.find(c.name);
    if (s != short_keys.end()) {
      EXPECT_EQ(c.key, s->second);
      ASSERT_EQ(c.members.size(), 1u) << c.name;
      EXPECT_EQ(c.members[0].kind, MemberKind::kList) << c.name;
    } else {
      // The usual 8-4-4-4-12 form: 32 digits and four dashes make 36 characters, with the first
      // dash at index 8.
      EXPECT_EQ(c.key.size(), 36u) << c.name;
      EXPECT_EQ(c.key[8], '-') << c.name;
    }
  }
  // A key shared by two classes would show here as a count of 2.
  for (const auto& [key, n] : keys) EXPECT_EQ(n, 1) << key;
  EXPECT_EQ(sdtNamespace(findSdtClass("dgi_SignatureType")->ns_word),
            "http://www.w3.org/2000/09/xmldsig#");
  EXPECT_EQ(sdtNamespace(findSdtClass("dgi_EncryptedDataType")->ns_word),
            "http://www.w3.org/2001/04/xmlenc#");
  EXPECT_EQ(sdtNamespace(findSdtClass("WS_eFacturaData")->ns_word), "http://dgi.gub.uy");
}

TEST(SdtClassesTest, BadSourcesAreRefusedNamingTheLine) {
  // In order: a member before any class, an unknown member letter, an object member of an
  // undeclared class, an unknown namespace word, and the same member twice.
  for (const char* source : {"  T nombre Nombre\n", "class A B cfe k -\n  X a b\n",
                             "class A B cfe k -\n  O a B NoExiste\n", "class A B nada k -\n",
                             "class A B cfe k -\n  T a A\n  T a A\n"}) {
    EXPECT_THROW(parseSdtClassSource(source), Error) << source;
  }
}

TEST(SdtClassesTest, InvoiceWithOnlyItsEFacturaWritesOneEFact) {
  std::string xml = invoice("A")->toXml();
  // toXml puts the declaration, ended by CR LF, before the root, and the root's own attributes
  // come before xmlns.
  std::string expected_start =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<CFE version=\"1.0\" xmlns=\"http://cfe.dgi.gub.uy\"><eFact><TmstFirma>";
  EXPECT_EQ(xml.substr(0, expected_start.size()), expected_start) << xml;
  EXPECT_EQ(xml.substr(xml.size() - 14), "</eFact></CFE>") << xml;
  // The names are searched without a closing bracket, so a longer element name starting the same
  // way is caught too, while the <eFact> that is present does not match "<eFact_Exp". The last two
  // are parts of class names, which must not appear in place of the elements IdDoc and Item.
  for (const char* absent : {"eTck", "eFact_Exp", "eRem", "eResg", "eBoleta", "Signature",
                             "IdDoc_Fact", "Item_Det_Fact"}) {
    EXPECT_EQ(xml.find(std::string("<") + absent), std::string::npos) << absent;
  }
  EXPECT_NE(xml.find("<Encabezado><IdDoc><TipoCFE>111</TipoCFE><Serie>A</Serie><Nro>1</Nro>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<Detalle><Item><NroLinDet>0</NroLinDet>"), std::string::npos) << xml;
}

TEST(SdtClassesTest, ReportBlocksKeepTheSchemasFullNames) {
  auto report = make("ReporteDefType");
  // The member name is much shorter than the element it writes, so the element name cannot be
  // derived from it. The blocks left untouched write nothing.
  report->object("rt_a_c_ncredito")->set("tipocomp", Value(232));
  std::string xml = report->toString();
  EXPECT_EQ(xml,
            "<Reporte><Rsmn_Tck_CtaAj_Cont_Nota_Credito><TipoComp>232</TipoComp>"
            "</Rsmn_Tck_CtaAj_Cont_Nota_Credito></Reporte>");
}

TEST(SdtClassesTest, EnvelopeHoldsItsCfesDirectlyAfterTheCaratula) {
  auto envio = make("dgi_EnvioCFE");
  envio->set("version", Value("1.0"));
  envio->object("caratula")->set("cantcfe", Value(2));
  envio->list("cfes")->add(Value(ObjectRef(invoice("A"))));
  envio->list("cfes")->add(Value(ObjectRef(invoice("B"))));
  std::string xml = envio->toString();
  std::size_t caratula_end = xml.find("</Caratula>");
  ASSERT_NE(caratula_end, std::string::npos) << xml;
  // 25 is the length of the expected text, 11 for </Caratula> and 14 for the start of the CFE tag,
  // so an element wrapping the list would fail here.
  EXPECT_EQ(xml.compare(caratula_end, 25, "</Caratula><CFE version=\""), 0) << xml;
  EXPECT_NE(xml.find("</CFE><CFE version=\"1.0\"><eFact>"), std::string::npos) << xml;
  EXPECT_EQ(xml.substr(xml.size() - 17), "</CFE></EnvioCFE>") << xml;
  EXPECT_EQ(xml.find("xmlns"), std::string::npos) << xml;  // toString: no root
}

}  // namespace
}  // namespace kex::cfe
