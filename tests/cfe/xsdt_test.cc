/*
 * Checks how the data objects are written as XML, read back, copied, cleared and reached by name.
 * Objects are made from rows of a metadata table, then filled through set, object and list.
 * Written text is compared from toString, which starts at the object's own element, and from
 * toXml, which puts the declaration before it and xmlns on the root. Reads go through FromXmlText,
 * FromXml or readXmlText, and a refused document must leave the object unchanged. The metadata
 * index and the SdtData setting are shared by the whole process, so a test that changes them has
 * to restore them before it ends.
 */
#include "cfe/objects/xsdt.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/sdt_metadata.h"
#include "runtime/failure_report.h"
#include "support/test_support.h"
#include "table/dbf_file.h"

namespace kex::cfe {
namespace {

std::shared_ptr<xsdt> make(std::string_view cls) { return xsdt::create(cls); }

// Only two members are set; the others keep their initial values, which is why a written line also
// shows <NroLinDet>0</NroLinDet>.
std::shared_ptr<xsdt> newLine(const std::string& name, double qty) {
  auto line = make("dgi_Item_Det_Fact");
  line->set("nomitem", Value(name));
  line->set("cantidad", Value(qty));
  return line;
}

// Binary mode keeps CR LF and Latin-1 bytes as given. The stream is a temporary, so the file is
// flushed and closed before the caller reads it.
void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(XsdtWriteTest, EmptyListWritesNothingNotEvenItsWrapper) {
  auto data = make("RsmnRsmnData");
  data->set("cantdocsutil", Value(4));
  EXPECT_EQ(data->toString(), "<RsmnData><CantDocsUtil>4</CantDocsUtil></RsmnData>");
  // Being null leaves out a nested object, but the object that toString is called on still writes
  // its own empty tag.
  auto detalle = make("eFactDetalle");
  EXPECT_TRUE(detalle->esNulo());
  EXPECT_EQ(detalle->toString(), "<Detalle/>");
}

TEST(XsdtWriteTest, ListWithOtherElementNameIsWrappedSameNameIsNot) {
  auto data = make("RsmnRsmnData");
  auto item = make("Mnts_FyT_Item");
  item->set("codsuc", Value(1));
  data->list("montos")->add(Value(ObjectRef(item)));
  // The member's element, Montos, differs from the item's, Mnts_FyT_Item, so the items go inside a
  // wrapper. TotMntTotal was not set and is still written as 0.
  EXPECT_EQ(data->toString(),
            "<RsmnData><Montos><Mnts_FyT_Item><CodSuc>1</CodSuc><TotMntTotal>0</TotMntTotal>"
            "</Mnts_FyT_Item></Montos><CantDocsUtil>0</CantDocsUtil></RsmnData>");

  auto detalle = make("eFactDetalle");
  detalle->list("items")->add(Value(ObjectRef(newLine("A", 1))));
  detalle->list("items")->add(Value(ObjectRef(newLine("B", 2))));
  std::string xml = detalle->toString();
  // Here the items follow the parent's start tag directly. They are called Item, as the list names
  // them, and not after their own class.
  EXPECT_EQ(xml.find("<Detalle><Item><NroLinDet>0</NroLinDet>"), 0u) << xml;
  EXPECT_NE(xml.find("</Item><Item>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("Item_Det_Fact"), std::string::npos) << xml;
}

// dgi_EnvioCFECaratula: RutReceptor, RUCEmisor, Fecha and X509Certificate
// are texts and Idemisor, CantCFE numbers, all with the include flag.
TEST(XsdtWriteTest, IncludeFlagWritesZeroNumbersAlwaysAndEmptyTextsOnTheRootOnly) {
  // The same untouched object is written in both ways: toString drops the four empty texts as a
  // nested write would, and toXml, writing a document root, keeps them as empty pairs. The zero
  // numbers appear in both.
  auto caratula = make("dgi_EnvioCFECaratula");
  EXPECT_EQ(caratula->toString(),
            "<Caratula version=\"\"><Idemisor>0</Idemisor><CantCFE>0</CantCFE></Caratula>");
  EXPECT_EQ(caratula->toXml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<Caratula version=\"\" xmlns=\"\"><RutReceptor></RutReceptor><RUCEmisor></RUCEmisor>"
            "<Idemisor>0</Idemisor><CantCFE>0</CantCFE><Fecha></Fecha>"
            "<X509Certificate></X509Certificate></Caratula>");
  // MntBruto has no include flag, Nro has.
  auto iddoc = make("dgi_IdDoc_Fact");
  iddoc->set("serie", Value("A"));
  std::string xml = iddoc->toString();
  EXPECT_NE(xml.find("<Nro>0</Nro>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("MntBruto"), std::string::npos) << xml;
}

TEST(XsdtWriteTest, ValuesOfEveryKindAreShapedAsTheRulesSay) {
  auto iddoc = make("dgi_IdDoc_Fact");
  iddoc->set("fchemis", Value(Date::fromCivil(2025, 7, 1)));
  // A date-time is written to the minute: the 55 seconds set here do not appear in the expected
  // 14:30.
  iddoc->set("fchvenc", Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 30, 55)));
  iddoc->set("nrointerno", Value(true));  // a logical is never written
  // The literal is broken after each \x escape because the letter a that follows is a hexadecimal
  // digit and would be taken into it.
  iddoc->set("serie", Value("Pe\xf1"
                            "a & <C\xed"
                            "a>"));
  std::string xml = iddoc->toString();
  EXPECT_NE(xml.find("<FchEmis>2025/07/01</FchEmis>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<FchVenc>2025/07/01 14:30</FchVenc>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("NroInterno"), std::string::npos) << xml;
  // Latin-1 inside, UTF-8 and escaped markup in the XML.
  EXPECT_NE(xml.find("<Serie>Pe\xc3\xb1"
                     "a &amp; &lt;C\xc3\xad"
                     "a&gt;</Serie>"),
            std::string::npos)
      << xml;

  struct Case {
    double n;
    const char* text;
  };
  // The text is rounded and never uses an exponent in these cases: 0.1 + 0.2 is slightly more than
  // 0.3 as a double and gives "0.3", and 1e-9 gives "0" rather than "1e-09".
  for (Case c : {Case{2.5, "2.5"}, Case{3, "3"}, Case{0.1 + 0.2, "0.3"}, Case{-0.25, "-0.25"},
                 Case{1234567.891, "1234567.891"}, Case{1e-9, "0"}}) {
    EXPECT_EQ(sdtNumberText(c.n), c.text) << c.n;
  }
}

TEST(XsdtWriteTest, OnlyTheRootCarriesXmlnsEveryObjectWithVersionCarriesIt) {
  auto envio = make("dgi_EnvioCFE");
  envio->set("version", Value("1.0"));
  envio->object("caratula")->set("version", Value("1.0"));
  envio->object("caratula")->set("rucemisor", Value("219999830019"));
  std::string xml = envio->toXml();
  // RUCEmisor comes right after the Caratula start tag: the empty RutReceptor before it is left
  // out, since the include flag keeps empty texts only on the root.
  EXPECT_NE(xml.find("<EnvioCFE version=\"1.0\" xmlns=\"http://cfe.dgi.gub.uy\"><Caratula "
                     "version=\"1.0\"><RUCEmisor>"),
            std::string::npos)
      << xml;
  // The search starts at Caratula, past the xmlns of the root, so a hit could only be a repeated
  // declaration further down.
  EXPECT_EQ(xml.find("xmlns", xml.find("<Caratula")), std::string::npos) << xml;
}

// IdDoc has a flagged number, Nro, that is written as 0 when IdDoc is written by itself. Inside a
// parent the null check comes first and drops the whole element. The issuer's name is set so that
// the parent has something to write.
TEST(XsdtWriteTest, NestedObjectWithOnlyZerosIsLeftOutDespiteIncludeFlags) {
  auto encabezado = make("eFactEncabezado");
  EXPECT_TRUE(encabezado->object("iddoc")->esNulo());
  encabezado->object("emisor")->set("rznsoc", Value("X"));
  EXPECT_EQ(encabezado->toString().find("IdDoc"), std::string::npos);
}

// toXml and toString reserve xmlSizeBound's bytes: a bound short of what
// is written lets the text move (held twice) as it grows.
TEST(XsdtWriteTest, TheSizeBoundCoversEveryByteWritten) {
  // Builds one document with the costly cases for the estimate: escapes, Latin-1 letters that grow
  // to two bytes or more, dates, long negative numbers, plain lists, object lists and a wrapped
  // list.
  auto envio = make("dgi_EnvioCFE");
  envio->set("version", Value("1.0\xe9"));
  auto caratula = envio->object("caratula");  // empty texts with the include flag
  caratula->set("version", Value("\"1\""));
  auto cfe = make("dgi_CFEDefType");
  auto efact = cfe->object("efact");
  auto iddoc = efact->object("encabezado")->object("iddoc");
  iddoc->set("fchemis", Value(Date::fromCivil(2025, 7, 1)));
  iddoc->set("fchvenc", Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 30, 55)));
  iddoc->set("nro", Value(-123456789012.0));
  iddoc->set("serie", Value("\xf1&<>\"\r\xed"));
  auto emisor = efact->object("encabezado")->object("emisor");
  emisor->list("telefonos")->add(Value("099 & 123"));  // a plain list
  emisor->list("telefonos")->add(Value(42));
  efact->object("detalle")->list("items")->add(Value(ObjectRef(newLine("\xe1\xe9 & <x>", 2.5))));
  // Each & grows to the five bytes of &amp;, so these 300 characters take 1500 bytes. A bound
  // based on the length of the value would fall short.
  efact->object("detalle")->list("items")->add(Value(ObjectRef(newLine(std::string(300, '&'), 1))));
  envio->list("cfes")->add(Value(ObjectRef(cfe)));
  auto data = make("RsmnRsmnData");  // a wrapped list
  auto monto = make("Mnts_FyT_Item");
  monto->set("codsuc", Value(1));
  data->list("montos")->add(Value(ObjectRef(monto)));

  auto totales = make("dgi_Totales");  // numbers at their types' digits
  totales->set("mnttotal", Value(-9922191973.045));
  totales->set("tpocambio", Value(38.1234));
  totales->set("ivatasabasica", Value(0.5));
  emisor->list("telefonos")->add(Value(-1234567.1234567));

  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  // The declaration's 40 bytes are added by hand to the bound of the element. The 2 asks for two
  // bytes of room beyond the finished text, not just an exact fit.
  EXPECT_GE(declaration.size() + envio->xmlSizeBound(true), envio->toXml().size() + 2);
  for (const auto& obj : {envio, caratula, cfe, emisor, data, totales, make("eFactDetalle")}) {
    const std::size_t written = obj->toString().size();
    EXPECT_GE(obj->xmlSizeBound(false), written) << obj->toString();
    // The bound must not be wildly high either. For the empty detail, <Detalle/> is 10 bytes, so
    // up to 84 are accepted; the 64 gives small objects room for fixed costs.
    EXPECT_LE(obj->xmlSizeBound(false), 2 * written + 64) << obj->toString();
  }
}

// A dgi_IdDoc_Fact inside a CFE is the element IdDoc, as its parent names it.
std::shared_ptr<xsdt> iddocAsInParent() {
  // Made by itself the object has no parent to name it, so the name is set by hand to match the
  // <IdDoc> root of the texts read below.
  auto iddoc = make("dgi_IdDoc_Fact");
  iddoc->setXmlname("IdDoc");
  return iddoc;
}

// A stray control byte of a database field is dropped with a reason: raw,
// it would make the whole document unreadable. Tab, CR and LF stay.
TEST(XsdtWriteTest, ControlCharactersAreDroppedWithAReason) {
  auto adenda = make("dgi_Adenda");
  adenda->set("observaciones", Value(std::string("dep\xF3sito\x01 1\x1F\tA\r\nB")));
  adenda->set("notas", Value(std::string("nota\x7F")));  // DEL is allowed in XML 1.0
  // The last failure outlives the call that set it, so it is cleared first; otherwise a reason
  // left by an earlier test could be the one compared.
  forgetLastFailure();
  const std::string xml = adenda->toXml();
  // The count covers \x01 and \x1F only. The reason gives the root element first, then the element
  // whose value was changed.
  EXPECT_EQ(lastFailure(),
            "Adenda: se quitaron 2 caracteres de control del valor de Observaciones");
  auto back = make("dgi_Adenda");
  ASSERT_EQ(back->FromXmlText(xml), Value(true)) << lastFailure();
  // The CR survives the round trip because it is written as &#13;. A raw CR LF would come back as
  // a single LF, since an XML parser normalizes line ends.
  EXPECT_EQ(back->get("observaciones"), Value(std::string("dep\xF3sito 1\tA\r\nB")));
  EXPECT_EQ(back->get("notas"), Value(std::string("nota\x7F")));
}

// Amounts at their type's decimals; one their type cannot hold is left out
// with a reason.
TEST(XsdtWriteTest, NumbersAreWrittenAtTheirSchemaTypesDigits) {
  auto totales = make("dgi_Totales");
  totales->set("mnttotal", Value(9922191973.04));
  // The nearest double to this amount is exactly 1000000000000000. With two decimals that takes 16
  // + 2 = 18 digits, one more than the 17 its type allows, so the element is omitted while the
  // other amounts are still written.
  totales->set("mntpagar", Value(999999999999999.99));
  totales->set("tpocambio", Value(38.1234));
  forgetLastFailure();
  const std::string xml = totales->toString();
  EXPECT_NE(xml.find("<MntTotal>9922191973.04</MntTotal>"), std::string::npos) << xml;
  // The fourth decimal of 38.1234 is rounded away without a reason being recorded; only a value
  // that does not fit is reported.
  EXPECT_NE(xml.find("<TpoCambio>38.123</TpoCambio>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("MntPagar"), std::string::npos) << xml;
  EXPECT_EQ(lastFailure(),
            "Totales: MntPagar: el valor 1000000000000000 no cabe en 17 cifras con 2 decimales");
}

TEST(XsdtReadTest, TheIssuerSerialKeepsItsSerialNumber) {
  auto serial = make("dgi_X509IssuerSerialType");
  // At 39 digits the number is far beyond what a double holds exactly, so the member has to stay a
  // text from set to read.
  const std::string number = "123456789012345678901234567890123456789";
  serial->set("x509issuername", Value("CN=Prueba"));
  serial->set("x509serialnumber", Value(number));
  auto back = make("dgi_X509IssuerSerialType");
  ASSERT_EQ(back->FromXmlText(serial->toXml()), Value(true)) << serial->toXml();
  EXPECT_EQ(back->get("x509serialnumber"), Value(number));
}

TEST(XsdtReadTest, ChildrenFillMembersByLocalNameOnly) {
  auto iddoc = iddocAsInParent();
  iddoc->set("serie", Value("A"));
  // The dgi prefix is not declared anywhere, and its element is read all the same. The lowercase
  // nro comes after Nro, so if case were ignored its 5 would replace the 17. Unknown elements are
  // skipped without failing the read.
  Value r = iddoc->FromXmlText(
      "<IdDoc xmlns:DGICFE=\"http://cfe.dgi.gub.uy\"><DGICFE:TipoCFE>111</DGICFE:TipoCFE>"
      "<dgi:Nro>17</dgi:Nro><NroInterno>99</NroInterno><Serie>  </Serie><nro>5</nro>"
      "<MntBruto>12.5abc</MntBruto><Desconocido>1</Desconocido></IdDoc>");
  EXPECT_EQ(r, Value(true));
  EXPECT_EQ(iddoc->get("tipocfe"), Value(111));
  EXPECT_EQ(iddoc->get("nro"), Value(17));  // prefix dropped; "nro" is another name
  EXPECT_EQ(iddoc->get("nrointerno"), Value("99"));
  EXPECT_EQ(iddoc->get("serie"), Value("A"));      // a blank child leaves the member
  EXPECT_EQ(iddoc->get("mntbruto"), Value(12.5));  // the number the text begins with
}

// A number member reads its text as VAL does, exponent included.
TEST(XsdtReadTest, NumberMembersReadTheExponentAsVal) {
  // Only a plus directly before a minus is forgiven: "+-5" gives -5, while "++5" and "-+5" give 0.
  // White space around the number is ignored.
  const struct {
    const char* text;
    double number;
  } cases[] = {
      {"1e3", 1000}, {"2.5E-2", 0.025}, {"\n -1.5e+2 \n", -150},
      {"1e999", 0},  // beyond a double: no number
      {"+-5", -5},   // a plus before the minus is dropped
      {"++5", 0},    {"-+5", 0},
  };
  for (const auto& c : cases) {
    // A new object for each text, so that a number read by one case cannot pass for the result of
    // the next.
    auto iddoc = iddocAsInParent();
    ASSERT_EQ(iddoc->FromXmlText(std::string("<IdDoc><MntBruto>") + c.text + "</MntBruto></IdDoc>"),
              Value(true));
    EXPECT_EQ(iddoc->get("mntbruto"), Value(c.number)) << c.text;
  }
}

TEST(XsdtReadTest, WrappedListReadsOneItemPerChildOfTheItemName) {
  // The Otro element between the two items is passed over and makes no empty item, so the second
  // Mnts_FyT_Item is item 2. Item numbers start at 1.
  auto data = make("RsmnRsmnData");
  ASSERT_EQ(data->FromXmlText("<RsmnData><Montos><Mnts_FyT_Item><CodSuc>1</CodSuc></Mnts_FyT_Item>"
                              "<Otro/><Mnts_FyT_Item><CodSuc>\n 2\n</CodSuc></Mnts_FyT_Item>"
                              "</Montos></RsmnData>"),
            Value(true));
  auto montos = data->list("montos");
  ASSERT_EQ(montos->count(), 2);
  EXPECT_EQ(montos->Item(2).as<xsdt>()->get("codsuc"), Value(2));  // white space collapsed
}

TEST(XsdtReadTest, DateMembersReadYearMonthDayAndTheRootVersionIsKept) {
  auto cfe = make("dgi_CFEDefType");
  auto iddoc = cfe->object("efact")->object("encabezado")->object("iddoc");
  // The members hold an empty date and an empty date-time before the read, and the texts read come
  // back as those kinds.
  iddoc->set("fchemis", Value(Date()));
  iddoc->set("fchvenc", Value(DateTime()));
  EXPECT_EQ(cfe->FromXmlText("<CFE version=\"1.0\"><eFact><Encabezado><IdDoc>"
                             "<FchEmis>2025-07-01</FchEmis><FchVenc>2025-07-02T08:05:09-03:00"
                             "</FchVenc></IdDoc></Encabezado></eFact></CFE>"),
            Value(true));
  EXPECT_EQ(cfe->get("version"), Value("1.0"));
  EXPECT_EQ(iddoc->get("fchemis"), Value(Date::fromCivil(2025, 7, 1)));
  // The clock time is taken as written: the -03:00 offset neither shifts the hour nor is kept.
  EXPECT_EQ(iddoc->get("fchvenc"), Value(DateTime(Date::fromCivil(2025, 7, 2), 8, 5, 9)));

  // A root without the attribute: version becomes null, written as "".
  auto again = make("dgi_CFEDefType");
  // A version is set first to show that the read replaces it: a missing attribute does not keep
  // the old value, unlike a missing or blank child element.
  again->set("version", Value("1.0"));
  again->FromXmlText("<CFE><eFact><TmstFirma>x</TmstFirma></eFact></CFE>");
  EXPECT_TRUE(again->get("version").isNull());
  // The root starts at byte 40: 38 characters of declaration plus CR LF.
  EXPECT_EQ(again->toXml().find("<CFE version=\"\" xmlns="), 40u) << again->toXml();
  // Nor does a default the document's own DTD declares give it one.
  again->FromXmlText(
      "<!DOCTYPE CFE [<!ATTLIST CFE version CDATA \"9.9\">]>"
      "<CFE><eFact><TmstFirma>x</TmstFirma></eFact></CFE>");
  EXPECT_TRUE(again->get("version").isNull()) << again->get("version").text();
}

// FromXml tells its outcomes apart by value: an empty text for a file that does not exist, a
// single space for one that cannot be parsed, and true for one that was read. A caller that tests
// only for true cannot tell the first two apart.
TEST(XsdtReadTest, FileResultsAndLatin1Files) {
  test::TempDir dir;
  auto emisor = make("dgi_Emisor");
  EXPECT_EQ(emisor->FromXml((dir / "no.xml").string()), Value(""));

  writeFile(dir / "bad.xml", "<Emisor><RznSoc>X</RznSoc>");
  EXPECT_EQ(emisor->FromXml((dir / "bad.xml").string()), Value(" "));
  // RznSoc was complete before the missing end tag was noticed, yet its X must not stay in the
  // object.
  EXPECT_EQ(emisor->get("rznsoc"), Value(""));

  writeFile(dir / "latin1.xml",
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Emisor><RznSoc>Compa\xf1\xed"
            "a "
            "\xc1gil</RznSoc><Telefono>099 123</Telefono><Telefono>2901</Telefono></Emisor>");
  EXPECT_EQ(emisor->FromXml((dir / "latin1.xml").string()), Value(true));
  // The bytes match those of the file: the text is decoded by the declared encoding and stored as
  // Latin-1 again.
  EXPECT_EQ(emisor->get("rznsoc"), Value("Compa\xf1\xed"
                                         "a \xc1gil"));
  // A list of plain texts reads and writes its items.
  EXPECT_EQ(emisor->list("telefonos")->count(), 2);
  // Each repeated Telefono became one item, and each is written as its own element in the same
  // order.
  EXPECT_NE(emisor->toString().find("<Telefono>099 123</Telefono><Telefono>2901</Telefono>"),
            std::string::npos);
}

// A document rejected after some of its elements were read leaves the
// object as it was: values put back, a nested object made by the read
// dropped, items added to a list that was there cut back.
TEST(XsdtReadTest, RejectedDocumentLeavesTheObjectAsItWas) {
  auto efact = make("dgi_CFEDefTypeeFact");
  efact->set("tmstfirma", Value("antes"));
  efact->object("detalle")->list("items")->add(Value(ObjectRef(newLine("A", 1))));
  const std::string before = efact->toString();
  // Left without its </eFact> on purpose. By itself it ends too early; with CAEData closed as CAE
  // the tags do not match; and a second </Detalle> closes an element that is already closed.
  const std::string read =
      "<eFact><TmstFirma>despu\xc3\xa9s</TmstFirma><Encabezado><Totales><MntTotal>5"
      "</MntTotal></Totales></Encabezado><Detalle><Item><NomItem>B</NomItem></Item>"
      "<Item><NomItem>C</NomItem></Item></Detalle>";
  // The same object takes all three refusals, so anything one of them left behind would also show
  // in the next comparison.
  for (const std::string& bad : {read, read + "<CAEData></CAE>", read + "</Detalle></eFact>"}) {
    SCOPED_TRACE(bad);
    std::string warning;
    EXPECT_FALSE(efact->readXmlText(bad, warning).ok());
    EXPECT_EQ(efact->toString(), before);
    EXPECT_EQ(efact->object("detalle")->list("items")->count(), 1);
  }
  // The same elements in a well-formed document are read.
  EXPECT_EQ(efact->FromXmlText(read + "</eFact>"), Value(true));
  EXPECT_EQ(efact->get("tmstfirma"), Value("despu\xe9s"));
  // One line that was there plus the two read: a read adds to a list and does not replace it. This
  // also shows that the refused reads left no items behind.
  EXPECT_EQ(efact->object("detalle")->list("items")->count(), 3);
  EXPECT_EQ(efact->object("encabezado")->object("totales")->get("mnttotal"), Value(5));
}

TEST(XsdtReadTest, ExternalEntitiesAndDtdsAreNeverRead) {
  test::TempDir dir;
  writeFile(dir / "secret.txt", "SECRETO");
  writeFile(dir / "secret.dtd", "<!ENTITY y \"SECRETO\"><!ATTLIST Emisor version CDATA \"9\">");
  std::string secret = (dir / "secret.txt").string();
  std::string dtd = (dir / "secret.dtd").string();
  // Three routes to an outside file: a general entity, an external DTD named by the DOCTYPE, and a
  // parameter entity that pulls that DTD into the internal subset.
  for (const std::string& doc :
       {"<!DOCTYPE Emisor [<!ENTITY x SYSTEM \"file://" + secret +
            "\">]><Emisor><RznSoc>a&x;</RznSoc></Emisor>",
        "<!DOCTYPE Emisor SYSTEM \"" + dtd + "\"><Emisor><RznSoc>a&y;</RznSoc></Emisor>",
        "<!DOCTYPE Emisor [<!ENTITY % p SYSTEM \"" + dtd +
            "\"> %p;]><Emisor><RznSoc>a&y;</RznSoc></Emisor>"}) {
    writeFile(dir / "doc.xml", doc);
    auto emisor = make("dgi_Emisor");
    // The result is not checked: whether the document is refused or read without the entity, what
    // matters is that the file's content appears neither in the member nor in the written XML.
    emisor->FromXml((dir / "doc.xml").string());
    EXPECT_EQ(emisor->get("rznsoc").text().find("SECRETO"), std::string::npos) << doc;
    EXPECT_EQ(emisor->toString().find("SECRETO"), std::string::npos) << doc;
  }
}

TEST(XsdtCopyTest, CloneIsDeepAndIndependent) {
  auto detalle = make("eFactDetalle");
  for (const char* n : {"A", "B", "C"})
    detalle->list("items")->add(Value(ObjectRef(newLine(n, 1))));
  auto copy = detalle->clone();
  auto items = copy->list("items");
  ASSERT_EQ(items->count(), 3);
  // Both changes are made in the clone, one inside an item and one to the list itself, because a
  // copy that shared either level would pass on only one of them to the original.
  items->Item(1).as<xsdt>()->set("nomitem", Value("cambiado"));
  items->remove(3);
  EXPECT_EQ(detalle->list("items")->Item(1).as<xsdt>()->get("nomitem"), Value("A"));
  EXPECT_EQ(detalle->list("items")->count(), 3);
  // Item 2 was changed on neither side, so equal contents would prove nothing; comparing the
  // object pointers shows that it was really copied.
  EXPECT_NE(items->Item(2).object(), detalle->list("items")->Item(2).object());
  EXPECT_EQ(copy->list("items")->Item(2).as<xsdt>()->get("nomitem"), Value("B"));
}

TEST(XsdtCopyTest, CopyToAppendsToTheTargetListAndNeedsTheSameClass) {
  auto a = make("eFactDetalle");
  auto b = make("eFactDetalle");
  a->list("items")->add(Value(ObjectRef(newLine("A", 1))));
  b->list("items")->add(Value(ObjectRef(newLine("B", 1))));
  a->CopyTo(*b);
  // The target's own line B stays first and the copied A follows it; copying does not empty the
  // target's list beforehand.
  EXPECT_EQ(b->list("items")->count(), 2);
  EXPECT_EQ(b->list("items")->Item(2).as<xsdt>()->get("nomitem"), Value("A"));
  EXPECT_THROW(a->CopyTo(*make("eTckDetalle")), Error);
  // Into itself: its items once more, and the copy ends.
  a->CopyTo(*a);
  // One item becomes two. The copy has to stop at the items there when it began: a loop that
  // followed the growing count would keep appending.
  ASSERT_EQ(a->list("items")->count(), 2);
  EXPECT_EQ(a->list("items")->Item(2).as<xsdt>()->get("nomitem"), Value("A"));
}

TEST(XsdtCopyTest, ClearResetsEveryMemberNestedOnesIncluded) {
  auto efact = make("dgi_CFEDefTypeeFact");
  efact->set("tmstfirma", Value("2025-07-01T10:00:00"));
  efact->object("encabezado")->object("totales")->set("mnttotal", Value(100));
  efact->object("detalle")->list("items")->add(Value(ObjectRef(newLine("A", 1))));
  efact->object("caedata")->set("fecvenc", Value(Date::fromCivil(2026, 1, 1)));
  // Makes sure the object is not null beforehand, so that esNulo after the clear says something.
  ASSERT_FALSE(efact->esNulo());
  efact->Clear();
  EXPECT_TRUE(efact->esNulo());
  EXPECT_EQ(efact->get("tmstfirma"), Value(""));
  // A cleared date stays an empty date and does not turn into an empty text.
  EXPECT_EQ(efact->object("caedata")->get("fecvenc"), Value(Date()));
  EXPECT_EQ(efact->object("detalle")->list("items")->count(), 0);
}

// Each kind a member can hold, and texts on both sides of the length kept
// in place, read back the same from the object, its clone and its copy; a
// clear empties each to its own kind, a text or a number member alike.
TEST(XsdtAccessTest, EveryKindAndTextLengthIsKeptThroughCloneCopyAndClear) {
  const std::string sixteen = "0123456789abcdef";
  // Pairs each value with what a clear leaves in its place. The value decides the kind, not the
  // member: true stored in a text member is cleared to false.
  const struct {
    Value value;
    Value cleared;
  } cases[] = {
      {Value(""), Value("")},
      {Value("abc"), Value("")},
      {Value(sixteen), Value("")},
      {Value(sixteen + "g"), Value("")},
      {Value(std::string(5000, '\xe9')), Value("")},
      {Value(std::string("a\0b", 3)), Value("")},
      {Value(12.5), Value(0.0)},
      {Value(-0.0), Value(0.0)},
      {Value(Date::fromCivil(2025, 7, 1)), Value(Date())},
      {Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 30, 55)), Value(DateTime())},
      {Value(true), Value(false)},
      {Value::null(), Value("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.kind() + std::string(": ") + c.value.text().substr(0, 20));
    // One text member and one number member, so each value is held once more or less as expected
    // and once by a member of another kind.
    for (const char* member : {"rznsoc", "cdgdgisucur"}) {
      auto emisor = make("dgi_Emisor");
      // A second text beside the one under test; the clone and the copy must carry both, as the
      // toString comparison shows, and the clear must empty both.
      emisor->set("domfiscal", Value("otra calle, que no cambia"));
      emisor->set(member, c.value);
      EXPECT_EQ(emisor->get(member), c.value);
      EXPECT_EQ(emisor->kind(member), c.value.kind());
      auto copy = make("dgi_Emisor");
      emisor->CopyTo(*copy);
      for (const auto& o : {emisor->clone(), copy}) {
        EXPECT_EQ(o->get(member), c.value);
        EXPECT_EQ(o->toString(), emisor->toString());
      }
      emisor->Clear();
      const bool number_member = std::string_view(member) == "cdgdgisucur";
      const Value initial = number_member ? Value(0.0) : Value("");
      // Null has no kind to go back to, so the member's own initial value is expected: an empty
      // text for rznsoc, 0 for cdgdgisucur. The other values use the cleared column of the table.
      EXPECT_EQ(emisor->get(member), c.value.isNull() ? initial : c.cleared);
      EXPECT_EQ(emisor->get("domfiscal"), Value(""));
    }
  }
}

TEST(XsdtAccessTest, MembersByNameAndClearErrors) {
  auto emisor = make("dgi_Emisor");
  // Member names are matched without regard to case here, unlike the element names of a document
  // being read.
  EXPECT_TRUE(emisor->has("RznSoc"));
  EXPECT_FALSE(emisor->has("nada"));
  EXPECT_EQ(emisor->kind("cdgdgisucur"), 'N');
  EXPECT_EQ(emisor->kind("telefonos"), 'O');
  EXPECT_THROW(emisor->get("nada"), Error);
  // A list is changed through list() and cannot be replaced by a plain value.
  EXPECT_THROW(emisor->set("telefonos", Value("x")), Error);
  auto cfe = make("dgi_CFEDefType");
  // A nested member accepts an object only if its class fits; an issuer is refused where the eFact
  // belongs.
  EXPECT_THROW(cfe->set("efact", Value(ObjectRef(make("dgi_Emisor")))), Error);
  EXPECT_THROW(xsdt::create("NoExiste"), Error);
  // The class is found in any letter case, and className gives the spelling of the table, not that
  // of the caller.
  EXPECT_EQ(xsdt::create("DGI_EMISOR")->className(), "dgi_Emisor");
}

TEST(XsdtMetadataTest, XByeDropsTheIndexAndAMissingTableIsAClearError) {
  // Creating an object loads the index, which then stays in memory. It has to be dropped before
  // the new path can matter, since a loaded index would serve the next create without opening the
  // table.
  make("dgi_Emisor");
  ASSERT_TRUE(objectIndexLoaded());
  dropObjectIndex();
  EXPECT_FALSE(objectIndexLoaded());
  Config::global().set("SdtData", "/nonexistent/_sdtdata.dbf");
  try {
    make("dgi_Emisor");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kIo);
    EXPECT_NE(std::string(e.what()).find("_sdtdata"), std::string::npos);
  }
  // With the setting restored, the next create loads the index normally: the failed attempt must
  // not leave a broken or half-filled one behind.
  Config::global().set("SdtData", "");
  EXPECT_EQ(make("dgi_Emisor")->lastrec(), 12u);
  EXPECT_TRUE(objectIndexLoaded());
}

// A class that wraps one list and owns no rows writes its list's items
// directly and is empty when the list is: a metadata table without the rows
// of dgi_SubTotInfo (key I721).
TEST(XsdtMetadataTest, WrapperClassWithoutRowsWritesItsListsItems) {
  // An object made before the table is read again keeps its own rows.
  auto before = make("dgi_SubTotInfo");
  auto before_item = make("dgi_SubTotInfoSTI_Item");
  before_item->set("nrosti", Value(2));
  before->list("dgi_subtotinfo")->add(Value(ObjectRef(before_item)));
  // Text and row count are recorded under the original table, to be compared once the rows are
  // gone from the one in use.
  const std::string before_xml = before->toString();
  const std::size_t before_rows = before->lastrec();
  test::TempDir dir;
  std::filesystem::copy_file(sdtDataPath(), dir / "_sdtdata.dbf");
  {
    // The block closes the exclusively opened table before the objects below have to read it.
    auto dbf = table::DbfFile::open(dir / "_sdtdata.dbf", table::OpenMode::kExclusive);
    auto padre = *dbf.fieldIndex("PADRE");
    for (std::size_t r = 0; r < dbf.recordCount(); ++r) {
      // The value is trimmed because character fields of a DBF are padded with blanks. The rows
      // are marked as deleted, not removed, so the record numbers do not shift during the loop.
      if (std::string(trimRight(dbf.value(r, padre).text())) == "I721") dbf.setDeleted(r, true);
    }
  }
  dropObjectIndex();
  Config::global().set("SdtData", (dir / "_sdtdata.dbf").string());
  auto sub = make("dgi_SubTotInfo");
  EXPECT_EQ(sub->lastrec(), 0u);
  // With no rows of its own, the object can only judge by its list, which is still empty here;
  // adding an item turns the answer to false.
  EXPECT_TRUE(sub->esNulo());
  auto item = make("dgi_SubTotInfoSTI_Item");
  item->set("nrosti", Value(1));
  item->set("glosasti", Value("Sub"));
  sub->list("dgi_subtotinfo")->add(Value(ObjectRef(item)));
  EXPECT_FALSE(sub->esNulo());
  EXPECT_GE(sub->xmlSizeBound(false), sub->toString().size());
  // STI_Item stands directly below SubTotInfo, with no element for the list in between.
  EXPECT_EQ(sub->toString(),
            "<SubTotInfo><STI_Item><NroSTI>1</NroSTI><GlosaSTI>Sub</GlosaSTI>"
            "<ValSubtotSTI>0</ValSubtotSTI></STI_Item></SubTotInfo>");
  EXPECT_EQ(before->toString(), before_xml);
  EXPECT_EQ(before->lastrec(), before_rows);
  // Both steps are needed: the setting points back to the usual table, and dropping the index
  // makes the next create read it. Otherwise later tests would work with the reduced table.
  Config::global().set("SdtData", "");
  dropObjectIndex();
  EXPECT_EQ(make("dgi_SubTotInfo")->lastrec(), before_rows);  // the table as it was
  EXPECT_EQ(before->clone()->toString(), before_xml);
}

}  // namespace
}  // namespace kex::cfe
