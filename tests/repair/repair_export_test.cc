// malos5.xls as outside readers see it: the repaired lines in repair order,
// descriptions cut at 30 characters, quantities with 3 decimals.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kex::test
