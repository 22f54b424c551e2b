// The data objects' compact storage seen from outside: the size bound that
// toXml and toString reserve, the list slot that holds undefined, and names
// and rows that outlive the objects, lists and metadata table they came from.
#include <gtest/gtest.h>

#include "base/config.h"
#include "base/error.h"
#include "base/latin1.h"
#include "cfe/objects/sdt_collection.h"
#include "cfe/objects/sdt_metadata.h"
#include "cfe/objects/xsdt.h"
#include "support/test_support.h"
#include "table/dbf_file.h"

namespace kex::cfe {
namespace {

std::shared_ptr<xsdt> make(std::string_view cls) { return xsdt::create(cls); }

void expectBoundCovers(const xsdt& obj) {
  const std::string xml = obj.toString();
  EXPECT_GE(obj.xmlSizeBound(false), xml.size()) << xml;
}

// Numbers whose text has more integer digits than the double's own once
// rounded to the type's decimals (99999.5 at no decimals is "100000"), and
// numbers far from the usual sizes.
TEST(XmlStoreReview, TheSizeBoundCoversNumbersRoundedUpToAnotherDigit) {
  for (const double n : {99999.5, -99999.5, 9.5, 999999.9999999}) {
    auto iddoc = make("dgi_IdDoc_Fact");
    iddoc->set("tipocfe", Value(n));
    expectBoundCovers(*iddoc);
  }
}

TEST(XmlStoreReview, TheSizeBoundCoversEscapesControlsAndLongNumbers) {
  auto caratula = make("dgi_EnvioCFECaratula");
  caratula->set("version", Value("\t\n\r\"<&>\xe9\xff\x01"));  // every attribute escape
  caratula->set("rutreceptor", Value(std::string("\x01\x02\x1f") + "\r\r\"\xe1"));
  caratula->set("idemisor", Value(1e300));  // refused by its type, counted anyway
  expectBoundCovers(*caratula);

  auto emisor = make("dgi_Emisor");
  emisor->list("telefonos")->add(Value(1e300));
  emisor->list("telefonos")->add(Value(-1e-300));
  emisor->list("telefonos")->add(Value(std::string(40, '\r')));
  expectBoundCovers(*emisor);
}

// A list slot may hold undefined (a script's sdtSet of a slot); a data
// object's member never does, and a clone does not carry the undefined
// item into the copy's members.
TEST(XmlStoreReview, AnUndefinedListItemStaysInItsSlot) {
  auto emisor = make("dgi_Emisor");
  auto phones = emisor->list("telefonos");
  phones->add(Value("2900"));
  phones->setItem(2, Value::undefined());
  phones->setCount(2);
  EXPECT_EQ(phones->Item(2).kind(), 'U');
  EXPECT_THROW(emisor->set("rznsoc", Value::undefined()), Error);
  EXPECT_EQ(emisor->kind("rznsoc"), 'C');
  const std::string xml = emisor->toString();
  EXPECT_NE(xml.find("<Telefono>2900</Telefono>"), std::string::npos) << xml;
  auto copy = emisor->clone();
  EXPECT_EQ(copy->toString(), xml);
  EXPECT_EQ(copy->list("telefonos")->count(), 2);
  EXPECT_NE(copy->list("telefonos")->Item(2).kind(), 'C');
}

// A metadata table that names the lines of Detalle otherwise: a line made
// under it keeps that name after its list and owner are gone and the
// table is replaced by the original again.
TEST(XmlStoreReview, NamesFromAReplacedTableOutliveTheirListAndOwner) {
  test::TempDir dir;
  std::filesystem::copy_file(sdtDataPath(), dir / "_sdtdata.dbf");
  {
    auto dbf = table::DbfFile::open(dir / "_sdtdata.dbf", table::OpenMode::kExclusive);
    const auto clase = *dbf.fieldIndex("CLASE");
    const auto miembro = *dbf.fieldIndex("MIEMBRO");
    for (std::size_t r = 0; r < dbf.recordCount(); ++r) {
      if (std::string(trimRight(dbf.value(r, clase).text())) == "eFactDetalle" &&
          std::string(trimRight(dbf.value(r, miembro).text())) == "items") {
        dbf.replace(r, *dbf.fieldIndex("XMLNOMBRE"), Value(std::string("Li") + "nea"));
        dbf.replace(r, *dbf.fieldIndex("ITEMNOMBRE"), Value(std::string("Li") + "nea"));
      }
    }
  }
  auto before = make("eFactDetalle");  // under the original table
  dropObjectIndex();
  Config::global().set("SdtData", (dir / "_sdtdata.dbf").string());
  std::shared_ptr<xsdt> line;
  {
    auto detalle = make("eFactDetalle");
    line = make("dgi_Item_Det_Fact");
    line->set("nrolindet", Value(1));
    detalle->list("items")->add(Value(ObjectRef(line)));
    EXPECT_EQ(detalle->toString().find("<Detalle><Linea><NroLinDet>1</NroLinDet>"), 0u)
        << detalle->toString();
    // The object made before the table changed reads and writes by its own rows.
    ASSERT_EQ(before->FromXmlText("<Detalle><Item><NroLinDet>3</NroLinDet></Item></Detalle>"),
              Value(true));
    EXPECT_EQ(before->list("items")->count(), 1);
  }
  Config::global().set("SdtData", "");
  dropObjectIndex();
  EXPECT_EQ(line->toString().find("<Linea><NroLinDet>1</NroLinDet>"), 0u) << line->toString();
  auto again = make("eFactDetalle");
  again->list("items")->add(Value(ObjectRef(line->clone())));
  EXPECT_EQ(again->toString().find("<Detalle><Item><NroLinDet>1</NroLinDet>"), 0u)
      << again->toString();
  EXPECT_EQ(before->clone()->toString().find("<Detalle><Item><NroLinDet>3</NroLinDet>"), 0u);
}

}  // namespace
}  // namespace kex::cfe
