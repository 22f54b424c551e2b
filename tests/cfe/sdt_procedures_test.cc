#include <gtest/gtest.h>

#include <fstream>

#include "base/error.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/objects/xsdt.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex::cfe {
namespace {

using test::callProcedure;

TEST(SdtProceduresTest, PathsReachMembersAndListSlots) {
  Value envio = callProcedure("sdtNew", {Value("dgi_EnvioCFE")});
  for (int i = 0; i < 4; ++i) callProcedure("sdtAdd", {envio, Value("cfes")});
  callProcedure("sdtSet", {envio, Value("cfes.4.efact.encabezado.emisor.rznsoc"),
                           Value("Pe\xf1"
                                 "a")});
  EXPECT_EQ(callProcedure("sdtGet", {envio, Value("CFES.4.eFact.Encabezado.Emisor.RznSoc")}),
            Value("Pe\xf1"
                  "a"));
  EXPECT_EQ(callProcedure("sdtGet", {envio, Value("cfes.3.efact.encabezado.emisor.rznsoc")}),
            Value(""));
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
  callProcedure("sdtClear", {copy});
  EXPECT_EQ(callProcedure("sdtIsNull", {copy}), Value(true));
  EXPECT_EQ(callProcedure("sdtIsNull", {envio}), Value(false));
  EXPECT_NE(callProcedure("sdtToString", {envio}).text().find("<EnvioCFE version=\"\">"),
            std::string::npos);
}

TEST(SdtProceduresTest, BadPathsAndArgumentsAreClearErrors) {
  Value cfe = callProcedure("sdtNew", {Value("dgi_CFEDefType")});
  for (const char* path :
       {"nada", "efact.nada", "efact.detalle.items.x", "version.x", "efact.detalle.items.0"}) {
    EXPECT_THROW(callProcedure("sdtGet", {cfe, Value(path)}), Error) << path;
  }
  EXPECT_THROW(callProcedure("sdtAdd", {cfe, Value("efact")}), Error);
  EXPECT_THROW(callProcedure("sdtAdd", {cfe, Value("efact.encabezado.emisor.telefonos")}), Error);
  EXPECT_THROW(callProcedure("sdtGet", {Value("texto"), Value("version")}), Error);
  EXPECT_THROW(callProcedure("sdtNew", {Value("NoExiste")}), Error);
}

TEST(SdtProceduresTest, FromXmlGivesItsThreeResultsAndXByeReleasesTheIndex) {
  test::TempDir dir;
  std::ofstream(dir / "ok.xml")
      << "<CFE version=\"1.0\"><eFact><TmstFirma>t</TmstFirma></eFact></CFE>";
  std::ofstream(dir / "bad.xml") << "<CFE";
  Value cfe = callProcedure("sdtNew", {Value("dgi_CFEDefType")});
  EXPECT_EQ(callProcedure("sdtFromXml", {cfe, Value((dir / "none.xml").string())}), Value(""));
  EXPECT_EQ(callProcedure("sdtFromXml", {cfe, Value((dir / "bad.xml").string())}), Value(" "));
  EXPECT_EQ(callProcedure("sdtFromXml", {cfe, Value((dir / "ok.xml").string())}), Value(true));
  EXPECT_EQ(callProcedure("sdtGet", {cfe, Value("efact.tmstfirma")}), Value("t"));

  callProcedure("xBye");
  EXPECT_FALSE(objectIndexLoaded());
  callProcedure("sdtNew", {Value("dgi_Emisor")});
  EXPECT_TRUE(objectIndexLoaded());
}

}  // namespace
}  // namespace kex::cfe
