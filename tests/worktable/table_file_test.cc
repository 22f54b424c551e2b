// The work table and table files: the DBF export loaded back with
// xDBFtoCursor, the read-only copies, and xuse on a table file.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/error.h"
#include "runtime/error_handler.h"
#include "runtime/registry.h"
#include "runtime/scripted_ui.h"
#include "support/procedure_call.h"
#include "support/table_held_elsewhere.h"
#include "support/test_support.h"
#include "table/dbf_file.h"
#include "worktable/work_session.h"

namespace kex::worktable {
namespace {

namespace fs = std::filesystem;

using test::callProcedure;

class TableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callProcedure("xuse");
    callProcedure("xbegin");
    callProcedure("xnewatt", {"codigo", "N", 5});
    callProcedure("xnewatt", {"nombre", "C", 10});
    callProcedure("xnewatt", {"fecha", "D", 8});
    callProcedure("xend");
    for (int i = 1; i <= 5; ++i) {
      callProcedure("xappe");
      callProcedure("xreplace", {"codigo", i * 10});
      callProcedure("xreplace", {"nombre", "N" + std::to_string(i)});
      callProcedure("xreplace", {"fecha", Date::fromCivil(2025, 7, i)});
    }
    file_ = (dir_ / "t.dbf").string();
    callProcedure("xexport", {file_, "DBF"});
  }
  void TearDown() override { callProcedure("xuse"); }
  std::vector<double> codes() {
    std::vector<double> out;
    for (callProcedure("xgoTop"); !callProcedure("xeof").logical(); callProcedure("xskip")) {
      out.push_back(callProcedure("xvalue", {"codigo"}).number());
    }
    return out;
  }
  const WorkTable& table() { return *WorkSession::global().table(); }

  test::TempDir dir_;
  std::string file_;
};

TEST_F(TableFileTest, LoadsAllRowsOrThoseOfTheCondition) {
  callProcedure("xuse");
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {file_}).logical());
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  callProcedure("xgoTop");
  EXPECT_EQ(callProcedure("xvalue", {"NOMBRE"}).text(), "N1        ");
  EXPECT_TRUE(table().readOnly());
  EXPECT_THROW(callProcedure("xappe"), Error);
  EXPECT_THROW(callProcedure("xreplace", {"codigo", 1}), Error);

  ASSERT_TRUE(
      callProcedure("xDBFtoCursor", {file_, "codigo >= 20 .AND. fecha < {2025-07-05}"}).logical());
  EXPECT_EQ(codes(), (std::vector<double>{20, 30, 40}));
  EXPECT_EQ(WorkSession::global().descriptions(), nullptr);  // descriptions untouched
}

TEST_F(TableFileTest, StructureOnlyGivesAnEmptyWritableTable) {
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {file_, "codigo = 10", true}).logical());
  EXPECT_EQ(table().rowCount(), 0u);
  ASSERT_EQ(table().columnCount(), 3u);
  EXPECT_EQ(table().column(1).definition().name, "NOMBRE");
  EXPECT_EQ(table().column(1).width(), 10);
  callProcedure("xappe");
  callProcedure("xreplace", {"codigo", 7});
  EXPECT_EQ(callProcedure("xvalue", {"codigo"}).number(), 7);
}

TEST_F(TableFileTest, FailuresReturnFalseAndKeepTheTable) {
  const WorkTable* before = WorkSession::global().table();
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {(dir_ / "none.dbf").string()}).logical());
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {file_, "codigo >"}).logical());
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {file_, "nada = 1"}).logical());
  EXPECT_EQ(WorkSession::global().table(), before);
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  // A file held exclusively by someone else is a failure too, at once.
  auto held = table::DbfFile::open(file_, table::OpenMode::kExclusive);
  EXPECT_FALSE(callProcedure("xDBFtoCursor", {file_}).logical());
}

TEST_F(TableFileTest, DeletedRowsAreLeftOut) {
  {
    auto t = table::DbfFile::open(file_, table::OpenMode::kExclusive);
    t.setDeleted(1, true);
    t.setDeleted(3, true);
  }
  ASSERT_TRUE(callProcedure("xDBFtoCursor", {file_}).logical());
  EXPECT_EQ(codes(), (std::vector<double>{10, 30, 50}));
}

TEST_F(TableFileTest, UseOpensTheFileAndWritesChangesBack) {
  callProcedure("xuse", {file_});
  EXPECT_EQ(WorkSession::global().descriptions(), nullptr);
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  // Held for exclusive use: nobody else opens it meanwhile.
  EXPECT_THROW(table::DbfFile::open(file_, table::OpenMode::kShared), Error);
  callProcedure("xgoTop");
  callProcedure("xskip");
  callProcedure("xreplace", {"nombre", "CAMBIADO"});
  callProcedure("xappe");
  callProcedure("xreplace", {"codigo", 60});
  callProcedure("xindexon", {"codigo", 1});
  EXPECT_EQ(codes(), (std::vector<double>{60, 50, 40, 30, 20, 10}));
  callProcedure("xuse");

  auto t = table::DbfFile::open(file_, table::OpenMode::kShared);
  ASSERT_EQ(t.recordCount(), 6u);
  EXPECT_EQ(t.value(1, 1).text(), "CAMBIADO  ");
  EXPECT_EQ(t.value(5, 0).number(), 60);
  EXPECT_EQ(t.value(0, 1).text(), "N1        ");
}

TEST_F(TableFileTest, UseOfAMissingFileIsAnErrorAndKeepsTheTable) {
  EXPECT_THROW(callProcedure("xuse", {(dir_ / "none.dbf").string()}), Error);
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
}

// The error handler's wait on a busy file, played by a user who presses no
// key: the other process lets the table go at the handler's second wait.
class ReleasingUi : public ui::ScriptedUi {
 public:
  explicit ReleasingUi(test::TableHeldElsewhere& other) : other_(other) {}
  std::optional<int> waitKey(std::chrono::milliseconds timeout) override {
    if (++waits == 2) other_.release();
    return ScriptedUi::waitKey(timeout);
  }
  int waits = 0;

 private:
  test::TableHeldElsewhere& other_;
};

TEST_F(TableFileTest, XuseOfATableHeldByAnotherProcessWaitsUntilItIsFree) {
  callProcedure("xuse");
  test::TableHeldElsewhere other(file_, table::OpenMode::kExclusive);
  auto owned = std::make_unique<ReleasingUi>(other);
  ReleasingUi& screen = *owned;
  auto previous = ui::install(std::move(owned));

  withErrorHandler([&] { callProcedure("xuse", {file_}); });

  EXPECT_EQ(screen.waits, 2);
  ASSERT_EQ(screen.messageWindowTexts().size(), 2u);
  for (const std::string& text : screen.messageWindowTexts()) {
    EXPECT_NE(text.find("en uso"), std::string::npos) << text;
  }
  EXPECT_TRUE(screen.messages().empty());
  EXPECT_EQ(codes(), (std::vector<double>{10, 20, 30, 40, 50}));
  callProcedure("xuse");
  ui::install(std::move(previous));
}

}  // namespace
}  // namespace kex::worktable
