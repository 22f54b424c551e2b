/*
 * Tests index rebuilding driven by the catalogue table xtabind, whose rows pair a table with the
 * name of its rebuild procedure. xIndex and xPaIndex find a row by prefix and call that procedure
 * through the registry; here it is a lambda that logs each call in rebuilds(). The last test
 * covers xzapvmes, which empties a table but keeps its fields.
 */
#include "site/index_maintenance.h"

#include <gtest/gtest.h>

#include "runtime/environment.h"
#include "runtime/registry.h"
#include "site/site_fixture.h"
#include "support/sheet_reader.h"
#include "table/dbf_file.h"
#include "worktable/workspace.h"

namespace kex::site {
namespace {

using table::DbfFile;
using worktable::Workspace;

// What the rebuild procedure saw when it ran.
struct Rebuild {
  Value argument;
  std::string current;
};
// The log is a static because the registered lambda and the tests both need it; SetUp clears it
// for each test.
std::vector<Rebuild>& rebuilds() {
  static std::vector<Rebuild> calls;
  return calls;
}

class IndexMaintenance : public test::SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    rebuilds().clear();
    // A rebuild procedure opens its table itself and may leave it open.
    Registry::global().add("test_reindex_clientes", [](Args& args) {
      // The current table is noted before the next line opens CLIENTES, which could change it.
      rebuilds().push_back({args[0], Workspace::global().current()});
      Workspace::global().open("CLIENTES");
      return Value();
    });
  }
  void TearDown() override {
    for (const char* alias : {"CLIENTES", "xtabind"}) Workspace::global().close(alias);
    SiteTest::TearDown();
  }
  // The row order matters: "CLIENTES" is also a prefix of CLIENTES2, so only the stored order
  // makes the registered procedure the one found.
  void makeCatalogue() {
    runNode(R"(  const dbf = await DBFFile.create(process.argv[2] + '/xtabind.dbf', [
    { name: 'TBLNAME', type: 'C', size: 12 }, { name: 'PRGNAME', type: 'C', size: 30 }]);
  await dbf.appendRecords([
    { TBLNAME: 'PROVEED', PRGNAME: 'not_a_registered_name' },
    { TBLNAME: 'CLIENTES', PRGNAME: 'test_reindex_clientes' },
    { TBLNAME: 'CLIENTES2', PRGNAME: 'never_reached' }]);)");
  }
};

TEST_F(IndexMaintenance, CatalogueRowFoundByPrefixFirstInStoredOrder) {
  KEX_REQUIRE_READER("dbffile");
  makeCatalogue();
  EXPECT_EQ(findInCatalogue("CLI")->procedure, "test_reindex_clientes");
  EXPECT_EQ(findInCatalogue("CLIENTES")->table, "CLIENTES");
  EXPECT_FALSE(findInCatalogue("cli"));  // case-sensitive
  EXPECT_FALSE(findInCatalogue("NADA"));
}

TEST_F(IndexMaintenance, XIndexRebuildsOnlyATableThatIsNotOpen) {
  KEX_REQUIRE_READER("dbffile");
  makeCatalogue();
  // Echo is switched on first so the checks below can tell that xIndex leaves it on, whether it
  // rebuilds or not.
  environment().echo = true;
  xIndex("CLI");
  ASSERT_EQ(rebuilds().size(), 1u);
  EXPECT_EQ(rebuilds()[0].argument, Value(false));
  EXPECT_FALSE(Workspace::global().isOpen("CLIENTES"));  // closed after the rebuild
  EXPECT_EQ(ui().messageWindowTexts().size(), 1u);       // the wait window
  EXPECT_TRUE(environment().echo);

  // With the table open beforehand xIndex leaves it alone, so the count stays at 1 from the first
  // call.
  Workspace::global().open("CLIENTES");
  xIndex("CLIENTES");
  EXPECT_EQ(rebuilds().size(), 1u);  // open: not rebuilt
  EXPECT_TRUE(environment().echo);

  xIndex("NADA");
  xIndex("PROVEED");  // its procedure is not registered: skipped, and said
  EXPECT_EQ(rebuilds().size(), 1u);
  ASSERT_FALSE(ui().statuses().empty());
  EXPECT_EQ(ui().statuses().back(), "No existe el procedimiento not_a_registered_name");
}

TEST_F(IndexMaintenance, XPaIndexRebuildsAnOpenTableAsTheCurrentOne) {
  KEX_REQUIRE_READER("dbffile");
  makeCatalogue();
  Workspace::global().open("CLIENTES");
  xPaIndex("CLIENTES");
  ASSERT_EQ(rebuilds().size(), 1u);
  // The lookup in the catalogue must not leave that table selected: the procedure has to find
  // CLIENTES current when it starts.
  EXPECT_EQ(rebuilds()[0].current, "CLIENTES");
  EXPECT_TRUE(Workspace::global().isOpen("CLIENTES"));
  EXPECT_FALSE(Workspace::global().isOpen("xtabind"));  // the catalogue is closed again
  EXPECT_TRUE(ui().messageWindowTexts().empty());       // no wait window
}

TEST_F(IndexMaintenance, XzapvmesEmptiesTheLocalTable) {
  KEX_REQUIRE_READER("dbffile");
  runNode(R"(  const dbf = await DBFFile.create(process.argv[2] + '/vmes.dbf', [
    { name: 'MES', type: 'N', size: 2 }, { name: 'IMPORTE', type: 'N', size: 10, decimalPlaces: 2 }]);
  await dbf.appendRecords([{ MES: 1, IMPORTE: 10.5 }, { MES: 2, IMPORTE: 3 }]);)");
  // The temporary DbfFile is destroyed at the end of this statement, so the test holds no open
  // table when xzapvmes runs.
  EXPECT_EQ(DbfFile::open("vmes.dbf").recordCount(), 2u);
  Args none;
  Registry::global().call("xzapvmes", none);
  // Opened afresh so that the counts come from the emptied file.
  DbfFile vmes = DbfFile::open("vmes.dbf");
  EXPECT_EQ(vmes.recordCount(), 0u);
  EXPECT_EQ(vmes.fields().size(), 2u);
}

}  // namespace
}  // namespace kex::site
