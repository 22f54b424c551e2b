/*
 * Calls the sdt procedures by name through callProcedure and checks what they return, throw or
 * report. The plain tests build an object with sdtNew, reach into it with dotted paths, and read
 * it back by path, as text or from a file. Bad paths and arguments throw Error, while a document
 * that cannot be read gives a result value and a reason instead. The SdtFromXml tests write their
 * input to a temporary folder, and those that call sdtFromXml check the reason through the
 * scripted status line and xLastError; the limits test calls xsdt directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "base/error.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/objects/xsdt.h"
#include "runtime/scripted_fixture.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex::cfe {
namespace {

using test::callProcedure;

TEST(SdtProceduresTest, PathsReachMembersAndListSlots) {
  Value envio = callProcedure("sdtNew", {Value("dgi_EnvioCFE")});
  // Slots are numbered from 1, so four adds make cfes.1 to cfes.4. Only the last is filled, which
  // leaves cfes.3 for the unset case below.
  for (int i = 0; i < 4; ++i) callProcedure("sdtAdd", {envio, Value("cfes")});
  // Set in lower case and read back in mixed case, so member lookup has to ignore case. The
  // literal is split after \xf1 because a hex escape takes in every hex digit that follows, and
  // "a" is one.
  callProcedure("sdtSet", {envio, Value("cfes.4.efact.encabezado.emisor.rznsoc"),
                           Value("Pe\xf1"
                                 "a")});
  EXPECT_EQ(callProcedure("sdtGet", {envio, Value("CFES.4.eFact.Encabezado.Emisor.RznSoc")}),
            Value("Pe\xf1"
                  "a"));
  // Slot 3 exists but was never filled: an unset member reads as "" and is not an error.
  EXPECT_EQ(callProcedure("sdtGet", {envio, Value("cfes.3.efact.encabezado.emisor.rznsoc")}),
            Value(""));
  // sdtAdd hands back the item that the list holds, not a copy: the 3 set through line is read
  // below through envio at items.1.
  Value line = callProcedure("sdtAdd", {envio, Value("cfes.4.efact.detalle.items")});
  callProcedure("sdtSet", {line, Value("cantidad"), Value(3)});
  EXPECT_EQ(callProcedure("sdtGet", {envio, Value("cfes.4.efact.detalle.items.1.cantidad")}),
            Value(3));
  EXPECT_EQ(line.as<xsdt>()->xmlname(), "Item");

  // sdtToXml gives the document as a Latin-1 text.
  std::string xml = callProcedure("sdtToXml", {envio}).text();
  EXPECT_NE(xml.find("<RznSoc>Pe\xf1"
                     "a</RznSoc>"),
            std::string::npos)
      << xml;
  EXPECT_EQ(callProcedure("sdtIsNull", {envio}), Value(false));

  Value copy = callProcedure("sdtClone", {envio});
  // With the object alone sdtClear empties all of it. Had sdtClone returned the same object, envio
  // would be null too and the second check would fail.
  callProcedure("sdtClear", {copy});
  EXPECT_EQ(callProcedure("sdtIsNull", {copy}), Value(true));
  EXPECT_EQ(callProcedure("sdtIsNull", {envio}), Value(false));
  // version was never set, yet the attribute is still written, with an empty value.
  EXPECT_NE(callProcedure("sdtToString", {envio}).text().find("<EnvioCFE version=\"\">"),
            std::string::npos);
}

TEST(SdtProceduresTest, BadPathsAndArgumentsAreClearErrors) {
  // Each path breaks in its own way: an unknown member at the root, one further down, a word where
  // a slot number belongs, a step past a plain value, and slot 0 where numbering starts at 1.
  Value cfe = callProcedure("sdtNew", {Value("dgi_CFEDefType")});
  for (const char* path :
       {"nada", "efact.nada", "efact.detalle.items.x", "version.x", "efact.detalle.items.0"}) {
    EXPECT_THROW(callProcedure("sdtGet", {cfe, Value(path)}), Error) << path;
  }
  EXPECT_THROW(callProcedure("sdtAdd", {cfe, Value("efact")}), Error);
  // telefonos is a list of plain values, so an add without the value is refused; the list test
  // below passes one.
  EXPECT_THROW(callProcedure("sdtAdd", {cfe, Value("efact.encabezado.emisor.telefonos")}), Error);
  EXPECT_THROW(callProcedure("sdtGet", {Value("texto"), Value("version")}), Error);
  EXPECT_THROW(callProcedure("sdtNew", {Value("NoExiste")}), Error);
}

TEST(SdtProceduresTest, ListsAreCountedRemovedClearedAndTakePlainValues) {
  Value cfe = callProcedure("sdtNew", {Value("dgi_CFEDefType")});
  const Value items("efact.detalle.items");
  for (int i = 0; i < 3; ++i) callProcedure("sdtAdd", {cfe, items});
  EXPECT_EQ(callProcedure("sdtCount", {cfe, items}), Value(3));
  callProcedure("sdtRemove", {cfe, items, Value(2)});  // a middle slot: count stays
  EXPECT_EQ(callProcedure("sdtCount", {cfe, items}), Value(3));
  // Without a slot number the last one goes, 3 to 2. Slot 2, emptied above, is now the end of the
  // list, and the next step follows it.
  callProcedure("sdtRemove", {cfe, items});
  EXPECT_EQ(callProcedure("sdtCount", {cfe, items}), Value(2));
  // A try block instead of EXPECT_THROW, because the whole message is compared: the procedure, the
  // path up to the empty slot, and the member that could not be reached.
  try {
    callProcedure("sdtGet", {cfe, Value("efact.detalle.items.2.nomitem")});
    ADD_FAILURE() << "an empty slot was followed";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "sdtGet: el camino lleva a un item vac\xEDo: efact.detalle.items.2 no tiene nomitem");
  }
  // Given a path, sdtClear empties just that list; cfe stays in use below.
  callProcedure("sdtClear", {cfe, items});
  EXPECT_EQ(callProcedure("sdtCount", {cfe, items}), Value(0));

  const Value phones("efact.encabezado.emisor.telefonos");
  // Adding a plain value returns true, since there is no item object to hand back.
  EXPECT_EQ(callProcedure("sdtAdd", {cfe, phones, Value("29001234")}), Value(true));
  EXPECT_EQ(callProcedure("sdtAdd", {cfe, phones, Value("099123456")}), Value(true));
  EXPECT_EQ(callProcedure("sdtCount", {cfe, phones}), Value(2));
  EXPECT_NE(callProcedure("sdtToString", {cfe})
                .text()
                .find("<Telefono>29001234</Telefono><Telefono>099123456</Telefono>"),
            std::string::npos);
  EXPECT_THROW(callProcedure("sdtAdd", {cfe, items, Value("texto")}), Error);
  EXPECT_THROW(callProcedure("sdtCount", {cfe, Value("efact")}), Error);
  // A slot no list has is refused, never converted.
  for (double slot : {std::nan(""), 1e300, -1e300, HUGE_VAL}) {
    // Converting NaN or a double outside the integer's range is undefined behaviour in C++, so the
    // check has to be made on the double itself.
    EXPECT_THROW(callProcedure("sdtRemove", {cfe, phones, Value(slot)}), Error) << slot;
  }
  EXPECT_EQ(callProcedure("sdtCount", {cfe, phones}), Value(2));
}

// sdtToXmlFile writes the bytes the declaration names: UTF-8.
TEST(SdtProceduresTest, TheDocumentIsWrittenToAFileInUtf8) {
  test::TempDir dir;
  Value emisor = callProcedure("sdtNew", {Value("dgi_Emisor")});
  callProcedure("sdtSet", {emisor, Value("rznsoc"),
                           Value("Compa\xF1\xED"
                                 "a")});
  const std::string file = (dir / "emisor.xml").string();
  EXPECT_EQ(callProcedure("sdtToXmlFile", {emisor, Value(file)}), Value(true));
  std::string out;
  // local-name() finds the element whether or not it is in a namespace. The newline at the end of
  // the expected text is added by xmllint.
  ASSERT_EQ(test::runCommand(
                "xmllint --nonet --xpath \"string(//*[local-name()='RznSoc'])\" " + file, &out),
            0);
  EXPECT_EQ(out,
            "Compa\xC3\xB1\xC3\xAD"
            "a\n");
  // The folder no/hay does not exist: a file that cannot be written gives false, not an Error.
  EXPECT_EQ(callProcedure("sdtToXmlFile", {emisor, Value((dir / "no/hay/e.xml").string())}),
            Value(false));
}

TEST(SdtProceduresTest, XByeReleasesTheIndex) {
  callProcedure("sdtNew", {Value("dgi_Emisor")});
  callProcedure("xBye");
  EXPECT_FALSE(objectIndexLoaded());
  // Releasing is not final: the next sdtNew loads the index again by itself.
  callProcedure("sdtNew", {Value("dgi_Emisor")});
  EXPECT_TRUE(objectIndexLoaded());
}

// sdtFromXml keeps its results ("" no file, " " not read, .T. read) and
// says why on the status line and in xLastError.
class SdtFromXml : public test::ScriptedUiTest {
 protected:
  // A CFE with a value already in it, to show what a failed read leaves.
  Value filledCfe() {
    Value cfe = callProcedure("sdtNew", {Value("dgi_CFEDefType")});
    callProcedure("sdtSet", {cfe, Value("efact.tmstfirma"), Value("antes")});
    return cfe;
  }
  std::string write(const std::string& name, const std::string& content) {
    // Binary mode keeps the bytes as given. The temporary stream closes at the end of this
    // statement, so the file is complete before its path is returned.
    std::ofstream(dir_ / name, std::ios::binary) << content;
    return (dir_ / name).string();
  }
  // The reason on the status line, which xLastError gives too.
  std::string reported() {
    EXPECT_FALSE(ui().statuses().empty());
    // EXPECT does not stop the helper, and ASSERT cannot be used in a function that returns a
    // value, so back() needs its own guard against an empty list.
    std::string last = ui().statuses().empty() ? "" : ui().statuses().back();
    EXPECT_EQ(callProcedure("xLastError"), Value(last));
    return last;
  }
  test::TempDir dir_;
};

TEST_F(SdtFromXml, ReadsAFileFoundWithoutRegardToCaseAndNamesAMissingOne) {
  std::string ok =
      write("OK.XML", "<CFE version=\"1.0\"><eFact><TmstFirma>t</TmstFirma></eFact></CFE>");
  Value cfe = filledCfe();
  EXPECT_EQ(callProcedure("sdtFromXml", {cfe, Value((dir_ / "ok.xml").string())}), Value(true));
  EXPECT_EQ(callProcedure("sdtGet", {cfe, Value("efact.tmstfirma")}), Value("t"));
  // Checked before the failing reads below, which put their reasons on the same status line.
  EXPECT_TRUE(ui().statuses().empty());

  std::string none = (dir_ / "none.xml").string();
  EXPECT_EQ(callProcedure("sdtFromXml", {cfe, Value(none)}), Value(""));
  EXPECT_EQ(reported(), "No existe el archivo " + none);
  EXPECT_EQ(callProcedure("sdtFromXml", {cfe, Value(dir_.path().string())}), Value(""));
  EXPECT_EQ(reported(), "No se pudo leer " + dir_.path().string() + ": es una carpeta");
}

// A document the parser refuses leaves the object as it was; the reason
// names the file and, where libxml2 gives them, the line and column.
TEST_F(SdtFromXml, ARefusedDocumentGivesBlankAndItsReason) {
  // CFE is level 1, so the 64th eFact is level 65 and is refused there. None of the tags is
  // closed, but the reason must be the depth, not the missing end.
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "<eFact>";
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE CFE [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    std::string prev = i == 1 ? "lol" : "lol" + std::to_string(i - 1);
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&" + prev + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n<CFE><eFact><TmstFirma>&lol9;</TmstFirma></eFact></CFE>";
  const struct {
    const char* file;
    std::string content;
    const char* where;  // after the file name
    const char* why;
  } cases[] = {
      {"tag.xml",
       "<?xml version=\"1.0\"?>\n<CFE version=\"1.0\">\n<eFact><TmstFirma>t</TmstFirma></eFct>\n"
       "</CFE>\n",
       " (l\xednea 3, columna ", "Opening and ending tag mismatch: eFact line 3 and eFct"},
      {"empty.xml", "", "", ""},
      {"deep.xml", "<CFE>" + deep, " (l\xednea 1, columna ",
       "el elemento eFact pasa de 64 niveles de elementos anidados"},
      {"laughs.xml", laughs, " (l\xednea 3, columna ",
       "el documento declara la entidad lol y no se leen documentos con entidades"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Value cfe = filledCfe();
    const std::string before = callProcedure("sdtToXml", {cfe}).text();
    std::string path = write(c.file, c.content);
    EXPECT_EQ(callProcedure("sdtFromXml", {cfe, Value(path)}), Value(" "));
    std::string reason = reported();
    if (c.content.empty()) {
      EXPECT_EQ(reason, "El archivo " + path + " est\xe1 vac\xedo");
    } else {
      // rfind with position 0 tests only the start of the text. The expected start stops at
      // "columna ", leaving the column number open.
      EXPECT_EQ(reason.rfind("XML no v\xe1lido en " + path + c.where, 0), 0u) << reason;
      EXPECT_NE(reason.find(c.why), std::string::npos) << reason;
    }
    EXPECT_EQ(callProcedure("sdtToXml", {cfe}).text(), before);
  }
}

// The loader's limits, from a file and from a text alike: 64 levels and 64
// attributes are read; one more is refused at that element, however large
// the document. What only looks like attributes (in a comment, a CDATA
// section, a processing instruction, a quoted value) does not count.
TEST_F(SdtFromXml, DepthAndAttributesAreReadToTheLimitAndRefusedPastIt) {
  // n pieces "<before>i<after>".
  auto repeat = [](int n, const std::string& before, const std::string& after = "") {
    // The number makes each attribute name differ; a repeated name would not be well-formed XML.
    std::string out;
    for (int i = 0; i < n; ++i) out += before + std::to_string(i) + after;
    return out;
  };
  auto document = [&](int attributes, int levels, const std::string& efact_attributes) {
    // CFE and eFact are 2 levels; version is one of the root's attributes.
    return "<CFE version=\"1.0\"" + repeat(attributes - 1, " a", "=\"a=b\"") + ">" + "<!-- ><y" +
           repeat(100, " c=") + " --><![CDATA[ ><x" + repeat(100, " d=") + ">]]>" + "<?pi" +
           repeat(100, " e=") + "?>\n<eFact" + efact_attributes + "><TmstFirma>t</TmstFirma>" +
           repeat(levels - 2, "<x n=\"", "\">") + repeat(levels - 2, "</x><!--", "-->") +
           "</eFact></CFE>";
  };
  // In the last case the 65 attributes are namespace declarations, p0 to p64, so those count
  // towards the limit too.
  const struct {
    std::string content;
    std::string why;  // empty: read
    const char* where;
  } cases[] = {
      {document(64, 64, ""), "", ""},
      {document(65, 64, ""), "el elemento CFE pasa de 64 atributos", " (l\xednea 1, columna 1)"},
      {document(64, 65, ""), "el elemento x pasa de 64 niveles de elementos anidados",
       " (l\xednea 2, columna "},
      {document(1, 3, repeat(65, " xmlns:p", "=\"urn:x\"")),
       "el elemento eFact pasa de 64 atributos", " (l\xednea 2, columna 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 200));
    const std::string path = write("limits.xml", c.content);
    std::string warning;
    auto from_file = xsdt::create("dgi_CFEDefType");
    const Status file_read = from_file->readXml(path, warning);
    auto from_text = xsdt::create("dgi_CFEDefType");
    const Status text_read = from_text->readXmlText(c.content, warning);
    if (c.why.empty()) {
      EXPECT_TRUE(file_read.ok()) << file_read.reason();
      EXPECT_TRUE(text_read.ok()) << text_read.reason();
      EXPECT_NE(from_file->toXml().find("<TmstFirma>t</TmstFirma>"), std::string::npos);
      // Both ways of reading must build the same object, not merely succeed.
      EXPECT_EQ(from_text->toXml(), from_file->toXml());
      continue;
    }
    EXPECT_EQ(file_read.reason().rfind("XML no v\xe1lido en " + path + c.where, 0), 0u)
        << file_read.reason();
    EXPECT_EQ(
        text_read.reason().rfind("XML no v\xe1lido en el texto XML" + std::string(c.where), 0), 0u)
        << text_read.reason();
    for (const Status* read : {&file_read, &text_read}) {
      EXPECT_NE(read->reason().find(c.why), std::string::npos) << read->reason();
    }
  }
}

// Another object's document, or one in another namespace, keeps .T. and is
// left unread, with a warning that names what was expected and what was found.
TEST_F(SdtFromXml, AnotherRootOrNamespaceIsAWarningAndLeavesTheObject) {
  // The namespace is compared by its URI, not its prefix. A right root name with no namespace at
  // all is accepted, as OK.XML above shows, so the Caratula case fails on its name.
  const struct {
    const char* cls;
    const char* content;
    const char* expected;
    const char* found;
  } cases[] = {
      {"dgi_EnvioCFE",
       "<CFE version=\"1.0\" xmlns=\"http://cfe.dgi.gub.uy\"><eFact><TmstFirma>t</TmstFirma>"
       "</eFact></CFE>",
       "EnvioCFE de http://cfe.dgi.gub.uy", "CFE de http://cfe.dgi.gub.uy"},
      {"dgi_CFEDefType",
       "<c:CFE version=\"2.0\" xmlns:c=\"http://otro.example/cfe\"><c:eFact><c:TmstFirma>t"
       "</c:TmstFirma></c:eFact></c:CFE>",
       "CFE de http://cfe.dgi.gub.uy", "CFE de http://otro.example/cfe"},
      {"dgi_EnvioCFE", "<Caratula><RUCEmisor>2</RUCEmisor></Caratula>",
       "EnvioCFE de http://cfe.dgi.gub.uy", "Caratula sin espacio de nombres"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Value obj = callProcedure("sdtNew", {Value(c.cls)});
    const std::string before = callProcedure("sdtToXml", {obj}).text();
    std::string path = write("other.xml", c.content);
    // The result is the same as for a document that was read, so only the status line and
    // xLastError tell the two apart.
    EXPECT_EQ(callProcedure("sdtFromXml", {obj, Value(path)}), Value(true));
    EXPECT_EQ(reported(), "Aviso: no se ley\xf3 " + path + ": se esperaba " + c.expected +
                              " y el documento es " + c.found);
    EXPECT_EQ(callProcedure("sdtToXml", {obj}).text(), before);
  }
}

}  // namespace
}  // namespace kex::cfe
