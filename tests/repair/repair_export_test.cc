// malos5.xls as outside readers see it: the repaired lines in repair order,
// descriptions cut at 30 characters, quantities with 3 decimals.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "base/latin1.h"
#include "repair_fixture.h"
#include "support/sheet_reader.h"

namespace kex::test {
namespace {

// A typed cell with the blank padding of fixed-width texts removed; a text
// of blanks only counts as an empty cell.
std::string normal(const std::string& cell) {
  if (cell.rfind("s:", 0) != 0) return cell;
  const std::string text(trimRight(cell.substr(2)));
  return text.empty() ? "" : "s:" + text;
}

std::vector<std::vector<std::string>> normalised(std::vector<std::vector<std::string>> rows) {
  for (auto& row : rows) {
    for (auto& cell : row) cell = normal(cell);
  }
  return rows;
}

class RepairExport : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = std::make_unique<RepairDatabase>(Backend::kSqlite);
    HookUi ui;
    ASSERT_EQ(runRepair(*db_, ui).count, kFixtureRepairs);
    file_ = db_->folder() / "malos5.xls";
    ASSERT_TRUE(std::filesystem::exists(file_));
  }
  std::unique_ptr<RepairDatabase> db_;
  std::filesystem::path file_;
};

TEST_F(RepairExport, RowsInRepairOrder) {
  KEX_REQUIRE_READER("xlrd");
  const auto rows = normalised(readSheetRows(file_, "xlrd"));
  ASSERT_EQ(rows.size(), 8u);
  std::vector<std::string> heading;
  for (const auto& c : rows[0]) heading.push_back(lower(c));
  EXPECT_EQ(heading,
            (std::vector<std::string>{"s:fecha", "s:cdocutip", "s:cdocunro", "s:proveedor",
                                      "s:linea", "s:cod_prod", "s:des_prod", "s:cantidad"}));
  const std::string valvula = "s:V\xC3\xA1lvula esf\xC3\xA9rica de bronce 1/2";
  const std::vector<std::vector<std::string>> want = {
      {"d:2025-07-01", "s:FC", "n:2", "n:10", "n:1", "n:1001", valvula, "n:12.5"},
      {"d:2025-07-01", "s:FC", "n:2", "n:10", "n:3", "n:9999", "", "n:1234.568"},
      {"d:2025-07-03", "s:REMITO", "n:4", "n:11", "n:1", "n:779123456789012",
       "s:Cinta aisladora negra 20 m", "n:0.25"},
      {"d:2025-07-03", "s:REMITO", "n:4", "n:11", "n:2", "n:1002", "s:Cinta aisladora", "n:7"},
      {"d:2025-07-03", "s:REMITO", "n:4", "n:11", "n:3", "n:1001", valvula, "n:8"},
      {"d:2025-07-06", "s:NC", "n:7", "n:12", "n:1", "n:1002", "s:Cinta aisladora", "n:5"},
      {"d:2025-07-07", "s:ND", "n:8", "n:12", "n:1", "n:1001", valvula, "n:6"},
  };
  EXPECT_EQ(std::vector(rows.begin() + 1, rows.end()), want);
}

TEST_F(RepairExport, QuantitiesShowThreeDecimals) {
  KEX_REQUIRE_READER("libreoffice");
  const auto rows = readSheetRows(file_, "libreoffice", "-f");
  ASSERT_EQ(rows.size(), 8u);
  std::vector<std::string> quantities;
  for (std::size_t i = 1; i < rows.size(); ++i) quantities.push_back(rows[i].at(7));
  EXPECT_EQ(quantities, (std::vector<std::string>{"12.500", "1,234.568", "0.250", "7.000", "8.000",
                                                  "5.000", "6.000"}));
}

// Esc answered Yes in the middle of D4: the file lists exactly the repairs
// made so far, as the commit holds them.
TEST(RepairExportCancelled, FileHoldsTheRepairsSoFar) {
  KEX_REQUIRE_READER("xlrd");
  RepairDatabase db(Backend::kSqlite);
  HookUi ui;
  ui.pressKeyAfterPolls(9, ui::kKeyEsc);
  ui.answer(ui::Answer::kYes);
  ASSERT_EQ(runRepair(db, ui).count, 4);
  const auto rows = normalised(readSheetRows(db.folder() / "malos5.xls", "xlrd"));
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::string> listed;
  for (std::size_t i = 1; i < rows.size(); ++i) listed.push_back(rows[i][2] + "/" + rows[i][4]);
  EXPECT_EQ(listed, (std::vector<std::string>{"n:2/n:1", "n:2/n:3", "n:4/n:1", "n:4/n:2"}));
  const LogDates dates = db.logDates();
  EXPECT_EQ(dates.at("D4L2"), "2025-07-03");
  EXPECT_EQ(dates.at("D4L3"), "NULL");
}

// More repaired lines than one Excel 2.x sheet holds: the list goes on in
// malos5-2.xls and malos5-3.xls, each with its heading row, every line in
// exactly one file and in repair order; the repairs are committed, and a
// file left by a longer list of an earlier run is gone.
TEST(RepairExportLong, ListGoesOnInFurtherFiles) {
  KEX_REQUIRE_READER("xlrd");
  RepairDatabase db(Backend::kSqlite);
  constexpr int kDocuments = 3400, kLines = 10;  // 34,000 lines more to repair
  {
    auto c = db.connect();
    const std::string numbers =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < " +
        std::to_string(kDocuments - 1) + ")";
    c->exec(numbers +
            " INSERT INTO CDOCUM SELECT 'FC     ', 1000 + i, 20, date('2025-08-01', '+' || i || "
            "' days'), 0, '       ', 0 FROM n");
    c->exec(numbers + ", l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < " +
            std::to_string(kLines) +
            ") INSERT INTO CDOCUL SELECT 'FC     ', 1000 + i, 20, j, NULL, 1002, j FROM n, l");
  }
  std::ofstream(db.folder() / "malos5-4.xls") << "an earlier run's";
  HookUi ui;
  const long want = kFixtureRepairs + kDocuments * kLines;
  ASSERT_EQ(runRepair(db, ui).count, want);
  EXPECT_EQ(ui.statuses().back(), "Lista en 3 archivos: malos5.xls a malos5-3.xls");
  EXPECT_FALSE(std::filesystem::exists(db.folder() / "malos5-4.xls"));

  std::vector<std::vector<std::string>> listed;
  std::vector<std::size_t> sizes;
  for (const char* name : {"malos5.xls", "malos5-2.xls", "malos5-3.xls"}) {
    SCOPED_TRACE(name);
    const auto rows = readSheetRows(db.folder() / name, "xlrd");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(lower(rows[0][0]), "s:fecha");
    sizes.push_back(rows.size() - 1);
    listed.insert(listed.end(), rows.begin() + 1, rows.end());
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{16383, 16383, want - 2 * 16383}));
  // The fixture's seven lines first, then the new documents in emission
  // order, each of their lines once.
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(want));
  std::set<std::pair<std::string, std::string>> seen;
  std::string previous_date;
  for (const auto& row : listed) {
    EXPECT_TRUE(seen.insert({row[2], row[4]}).second) << row[2] << "/" << row[4];
    EXPECT_LE(previous_date, row[0]);
    previous_date = row[0];
  }
  EXPECT_EQ(listed[kFixtureRepairs - 1][2], "n:8");
  EXPECT_EQ(listed[kFixtureRepairs][2], "n:1000");
  EXPECT_EQ(listed.back()[2], "n:" + std::to_string(1000 + kDocuments - 1));
  EXPECT_EQ(db.connect()->scalar("SELECT COUNT(*) FROM CDOCUL WHERE Nro_acreed = 20 AND "
                                 "CLogFecha IS NULL"),
            "0");
}

}  // namespace
}  // namespace kex::test
