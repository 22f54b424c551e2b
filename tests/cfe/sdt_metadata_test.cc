// _sdtdata.dbf, as the build writes it, read by DBF readers we did not write:
// the 19 columns, and one row per member of every class of the class table
// with the columns that the data objects read.
#include "cfe/objects/sdt_metadata.h"

#include <gtest/gtest.h>

#include "cfe/objects/sdt_classes.h"
#include "support/sheet_reader.h"

namespace kex::cfe {
namespace {

TEST(SdtMetadataTest, OutsideReadersSeeTheClassTable) {
  for (const char* reader : {"dbfread", "dbffile"}) {
    SCOPED_TRACE(reader);
    KEX_REQUIRE_READER(reader);
    auto rows = test::readSheetRows(sdtDataPath(), reader, "");
    ASSERT_FALSE(rows.empty());
    ASSERT_EQ(rows[0].size(), 19u) << test::readSheet(sdtDataPath(), reader, "");
    EXPECT_EQ(rows[0][2], "MIEMBRO");
    EXPECT_EQ(rows[0][5], "PADRE");
    std::size_t r = 1;
    for (const SdtClassDef& c : sdtClasses()) {
      for (const SdtMemberDef& m : c.members) {
        ASSERT_LT(r, rows.size());
        const auto& row = rows[r++];
        SCOPED_TRACE(c.name + "." + m.name);
        bool list = m.kind == MemberKind::kList;
        bool plain = list && (m.item_class == "C" || m.item_class == "N");
        EXPECT_EQ(row[2], m.name);
        EXPECT_EQ(row[5], c.key);
        if (list) {
          EXPECT_EQ(row[6], plain ? m.item_class : "sdt:" + m.item_class);
        }
        EXPECT_EQ(row[10], list ? "1" : "0");
        EXPECT_EQ(row[11], m.item_element);
        EXPECT_EQ(row[12], m.element);
        EXPECT_EQ(row[16], m.include ? "1" : "0");
        EXPECT_EQ(row[17], std::to_string(m.digits.total));
        EXPECT_EQ(row[18], std::to_string(m.digits.fraction));
      }
    }
    EXPECT_EQ(r, rows.size());
  }
}

}  // namespace
}  // namespace kex::cfe
