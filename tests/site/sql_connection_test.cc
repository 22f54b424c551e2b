// The site routines with a direct SQL connection: vmes is emptied in the
// database and the local index routines stand aside.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/config.h"
#include "database/db_fixture.h"
#include "runtime/registry.h"
#include "site/index_maintenance.h"
#include "sql/direct_sql.h"
#include "support/test_support.h"
#include "table/dbf_file.h"

namespace kex::site {
namespace {

class SiteWithSql : public test::DataStoreTest {
 protected:
  void SetUp() override {
    DataStoreTest::SetUp();
    // A skipped set-up stops before saved_cwd_ is set; TearDown takes an empty path to mean
    // nothing to restore.
    if (skipped()) return;
    // The direct connection is global, so one left by an earlier test is dropped first.
    sql::DirectSql::global().reset();
    saved_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(files_.path());
    setupSql("create table vmes (mes integer, importe numeric(10,2))");
    setupSql("insert into vmes values (1, 10.5)");
    setupSql("insert into vmes values (2, 3)");
    Config::global().set("SqlDataSource", connectionString());
    ASSERT_GT(sql::xconnect(), 0);
  }
  void TearDown() override {
    sql::DirectSql::global().reset();
    if (!saved_cwd_.empty()) std::filesystem::current_path(saved_cwd_);
    DataStoreTest::TearDown();
  }
  test::TempDir files_;
  std::filesystem::path saved_cwd_;
};

TEST_F(SiteWithSql, XzapvmesDeletesInTheDatabaseAndLeavesLocalFilesAlone) {
  if (skipped()) return;
  // The local table has the same name as the database table, so a wrong choice of target would
  // show as a lost record.
  table::DbfFile::create("vmes.dbf", {{"MES", 'N', 2, 0}}).append({Value(7)});
  Args none;
  Registry::global().call("xzapvmes", none);
  // A second connection reads the count, so the result does not depend on the one that did the
  // deleting.
  test::RawOdbc raw(connectionString());
  EXPECT_EQ(raw.scalar("select count(*) from vmes"), "0");
  EXPECT_EQ(table::DbfFile::open("vmes.dbf").recordCount(), 1u);

  bool ran = false;
  Registry::global().add("test_sql_reindex", [&ran](Args&) {
    ran = true;
    return Value();
  });
  // xtabind names test_sql_reindex as the procedure for VMES, so ran would turn true if either
  // index routine used the local table.
  table::DbfFile::create("xtabind.dbf", {{"TBLNAME", 'C', 10, 0}, {"PRGNAME", 'C', 20, 0}})
      .append({Value("VMES"), Value("test_sql_reindex")});
  xIndex("VMES");
  xPaIndex("VMES");
  EXPECT_FALSE(ran);  // the index routines work on local tables only
}

}  // namespace
}  // namespace kex::site
