// The work table's operations, through the procedures as the suite calls
// them and through WorkSession where a test needs to look inside.
#include <gtest/gtest.h>

#include <set>

#include "base/error.h"
#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "values/array.h"
#include "worktable/work_session.h"
#include "worktable/workspace.h"

namespace kex::worktable {
namespace {

using test::callProcedure;

// Every test drives one process-wide work table through named procedures, so state would leak from
// one test to the next without the closing calls around each. A typical test declares columns
// between xbegin and xend, appends rows, and writes to whichever row is current. It then reads
// back through xvalue or a walk from xgoTop to xeof. WorkSession is consulted for what the
// procedures do not return, such as descriptions, column types and memory use.
class WorkTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    callProcedure("xuse");
    Workspace::global().selectNone();
  }
  void TearDown() override { callProcedure("xuse"); }
  WorkSession& session() { return WorkSession::global(); }
  // Dereferences a pointer that is null until xbegin and again after xuse, so call it only between
  // the two. Tests of the null state compare session().descriptions() directly.
  const Descriptions& desc() { return *session().descriptions(); }

  // cod_prod N 6, des_prod C 30, fecha D, cantidad N 10.3
  void declareProducts() {
    // xbegin starts the descriptions, each xnewatt adds one column, and only xend builds the table
    // from them.
    callProcedure("xbegin");
    callProcedure("xnewatt", {"cod_prod", "N", 6});
    callProcedure("xnewatt", {"des_prod", "C", 30});
    callProcedure("xnewatt", {"fecha", "D", 8});
    callProcedure("xnewatt", {"cantidad", "N", 10, 3});
    callProcedure("xend");
  }
  // Relies on xappe making the new row current, so both writes land in it. The date and quantity
  // cells keep their empty values.
  void addProduct(double code, const std::string& name) {
    callProcedure("xappe");
    callProcedure("xreplace", {"cod_prod", code});
    callProcedure("xreplace", {"des_prod", name});
  }
  // Follows the index order when there is one, otherwise the order rows were added in. It leaves
  // the table at its end, so reposition before reading or writing a row.
  std::vector<double> codesInOrder() {
    std::vector<double> out;
    for (callProcedure("xgoTop"); !callProcedure("xeof").logical(); callProcedure("xskip")) {
      out.push_back(callProcedure("xvalue", {"cod_prod"}).number());
    }
    return out;
  }
};

// An omitted decimals argument differs from an explicit zero: N 7 gives "0", while N 7 with 0
// gives "#,##0".
TEST_F(WorkTableTest, NumberFormatFollowsTheDecimalsArgument) {
  struct Case {
    std::vector<Value> args;
    std::string format;
  } cases[] = {
      {{"cantidad", "N", 10, 3}, "#,##0.000"},
      {{"cdocunro", "N", 7}, "0"},
      {{"cdocunro", "N", 7, 0}, "#,##0"},
      {{"importe", "N", 12, 2}, "#,##0.00"},
      {{"nombre", "C", 20, 2}, ""},
      {{"fecha", "D", 8}, ""},
  };
  for (const auto& c : cases) {
    // Starting again in each case is what keeps the column count at 1 below. No table is built, as
    // the descriptions alone are examined.
    callProcedure("xbegin");
    callProcedure("xnewatt", c.args);
    ASSERT_EQ(desc().mitope, 1);
    EXPECT_EQ(desc().attributes(0).format, c.format) << c.args[0].text();
    // The decimals are kept as given whatever the type, so the C 20 column still reports 2.
    EXPECT_EQ(desc().definition(0).decimals, c.args.size() > 3 ? c.args[3].number() : 0);
  }
}

TEST_F(WorkTableTest, BeginResetsTheDescriptionsAndKeepsTheTotalsPosition) {
  // The second argument sets the totals position, and its case does not matter: "p" is held as
  // 'P'. The same goes for the "s" aggregate below.
  callProcedure("xbegin", {"x", "p"});
  callProcedure("xheader", {"Cabezal"});
  callProcedure("xtitle", {"Titulo"});
  callProcedure("xcommentOnCell", {"nota", 3, 2});
  // The empty Value holds the place of the decimals so that the aggregate and freeze arguments can
  // follow it.
  callProcedure("xnewatt", {"a", "N", 5, Value(), "s", true});
  EXPECT_TRUE(desc().magic);
  EXPECT_EQ(desc().totalsPosition(), 'P');
  EXPECT_EQ(desc().aggregate(0), 'S');
  EXPECT_TRUE(desc().attributes(0).freeze);
  EXPECT_EQ(desc().mirow, 3);

  callProcedure("xbegin");
  EXPECT_EQ(desc().mitope, 0);
  EXPECT_FALSE(desc().magic);
  EXPECT_FALSE(desc().mitot.has_value());
  EXPECT_EQ(desc().micab, "");
  EXPECT_EQ(desc().mirow, 0);
  // The position comes from this xbegin's own arguments, so without one it is back to 0. A letter
  // that is not accepted, such as "X", is an error.
  EXPECT_EQ(desc().totalsPosition(), 0);
  EXPECT_THROW(callProcedure("xbegin", {Value(), "X"}), Error);
}

TEST_F(WorkTableTest, ColumnDefinitionsOutOfRangeAreRefused) {
  // The point takes a place of the width: N 5 with 4 decimals would leave no digit before it. N 20
  // with 16 has room enough, so decimals have a limit of their own.
  const std::vector<Value> bad[] = {
      {"c", "C", 0},      {"c", "C", 255},   {"n", "N", 21},    {"n", "N", 5, 4},
      {"n", "N", 20, 16}, {"b", "B", 8, 19}, {"b", "B", 8, -1}, {"x", "Q", 4},
  };
  for (const auto& args : bad) {
    callProcedure("xbegin");
    // xnewatt takes even a bad definition without complaint. The check happens in xend, which must
    // throw before any table is open.
    callProcedure("xnewatt", args);
    EXPECT_THROW(callProcedure("xend"), Error) << args[0].text() << " " << args[1].text();
    EXPECT_FALSE(session().isOpen());
  }
  // The accepted side of the limit: 18 decimals pass for type B where 19 were refused above.
  callProcedure("xbegin");
  callProcedure("xnewatt", {"b", "B", 8, 18});
  callProcedure("xend");
  EXPECT_EQ(session().table()->column(0).decimals(), 18);
}

TEST_F(WorkTableTest, NewAttributeBeforeBeginIsAnError) {
  EXPECT_EQ(session().descriptions(), nullptr);
  EXPECT_THROW(callProcedure("xnewatt", {"a", "C", 3}), Error);
}

TEST_F(WorkTableTest, EndWithoutColumnsMakesNoTable) {
  callProcedure("xbegin");
  // Ending with no columns is not itself an error, but the session stays closed, so the append
  // after it throws.
  callProcedure("xend");
  EXPECT_FALSE(session().isOpen());
  EXPECT_THROW(callProcedure("xappe"), Error);
}

TEST_F(WorkTableTest, ReplaceStoresValuesAsTheColumnsHoldThem) {
  declareProducts();
  callProcedure("xappe");
  const std::string forty(40, 'x');
  // Text of 44 characters is cut to the column's 30 without an error, unlike numbers, which must
  // fit.
  callProcedure("xreplace", {"des_prod", forty + "tail"});
  callProcedure("xreplace", {"cantidad", 2.0005});
  // Column names are matched without regard to case.
  callProcedure("xreplace", {"FECHA", Date::fromCivil(2025, 7, 1)});
  EXPECT_EQ(callProcedure("xvalue", {"des_prod"}).text(), std::string(30, 'x'));
  EXPECT_DOUBLE_EQ(callProcedure("xvalue", {"cantidad"}).number(), 2.001);
  EXPECT_EQ(callProcedure("xvalue", {"fecha"}).date(), Date::fromCivil(2025, 7, 1));
  // A shorter text replaces the whole cell and is padded with blanks, so nothing of the earlier 30
  // characters remains.
  callProcedure("xreplace", {"des_prod", "AB"});
  EXPECT_EQ(callProcedure("xvalue", {"des_prod"}).text(), "AB" + std::string(28, ' '));

  struct Bad {
    std::vector<Value> args;
  } bad[] = {
      {{"cod_prod", 1000000}},  // 7 digits in N 6
      {{"cod_prod", -100000}},  // the sign takes a place
      {{"cantidad", 1e6}},      // N 10.3 holds 999999.999
      {{"cod_prod", "12"}},     // a text in a number column
      {{"fecha", 5}},           // a number in a date column
      {{"no_such", 1}},         // unknown column
  };
  for (const auto& b : bad) {
    EXPECT_THROW(callProcedure("xreplace", b.args), Error) << b.args[0].text();
  }
  callProcedure("xreplace", {"cod_prod", 999999});
  // Rounding comes before the width check. This value becomes -99999.999, which fills exactly ten
  // places: sign, five digits, point and three decimals.
  callProcedure("xreplace", {"cantidad", -99999.9994});
  EXPECT_DOUBLE_EQ(callProcedure("xvalue", {"cod_prod"}).number(), 999999);
  EXPECT_DOUBLE_EQ(callProcedure("xvalue", {"cantidad"}).number(), -99999.999);
  EXPECT_THROW(callProcedure("xreplace", {"cantidad", -99999.9996}), Error);  // rounds to 11 places
}

TEST_F(WorkTableTest, AppendGivesEmptyCellsAndAddReplaceAdds) {
  declareProducts();
  callProcedure("xappe");
  EXPECT_EQ(callProcedure("xvalue", {"des_prod"}).text(), std::string(30, ' '));
  EXPECT_EQ(callProcedure("xvalue", {"cod_prod"}).number(), 0);
  EXPECT_TRUE(callProcedure("xvalue", {"fecha"}).date().empty());
  callProcedure("xaddrepl", {"cantidad", 1.25});
  callProcedure("xaddrepl", {"cantidad", 1.25});
  EXPECT_DOUBLE_EQ(callProcedure("xvalue", {"cantidad"}).number(), 2.5);
  callProcedure("xreplace", {"fecha", Date::fromCivil(2025, 2, 27)});
  // Adding a number to a date counts days: 27 February 2025 plus 2 is 1 March, as that year has no
  // 29 February.
  callProcedure("xaddrepl", {"fecha", 2});
  EXPECT_EQ(callProcedure("xvalue", {"fecha"}).date(), Date::fromCivil(2025, 3, 1));
}

TEST_F(WorkTableTest, AddAttributeOnALiveTable) {
  declareProducts();
  addProduct(1, "uno");
  addProduct(2, "dos");
  // Adding a column after xend must extend both the live table and the descriptions, and give the
  // rows already there a zero.
  callProcedure("xaddatt", {"precio", "N", 12, 2});
  const auto& t = *session().table();
  ASSERT_EQ(t.columnCount(), 5u);
  EXPECT_EQ(t.column(4).name(), "precio");
  EXPECT_EQ(desc().mitope, 5);
  EXPECT_EQ(desc().definition(4).name, "precio");
  EXPECT_EQ(desc().attributes(4).format, "#,##0.00");
  for (callProcedure("xgoTop"); !callProcedure("xeof").logical(); callProcedure("xskip")) {
    EXPECT_EQ(callProcedure("xvalue", {"precio"}), Value(0.0));
  }
  callProcedure("xaddatt", {"precio2", "N", 12, 0});
  EXPECT_EQ(desc().attributes(5).format, "#,##0");
}

TEST_F(WorkTableTest, FindAndAssertAttributes) {
  callProcedure("xbegin");
  callProcedure("xnewatt", {"fecha", "D", 8});
  callProcedure("xnewatt", {"cod_prod", "N", 6});
  callProcedure("xnewatt", {"des_prod", "C", 30});
  callProcedure("xend");
  // findAtt looks for a fragment and returns the first match in column order: fecha lacks "prod",
  // and cod_prod comes before des_prod.
  EXPECT_EQ(callProcedure("findAtt", {"prod"}).text(), "cod_prod");
  EXPECT_EQ(callProcedure("findAtt", {"PROD"}).text(), "cod_prod");
  EXPECT_EQ(callProcedure("findAtt", {"zz"}).text(), "");
  EXPECT_TRUE(callProcedure("assertAtt", {"COD_PROD", "N"}).logical());
  EXPECT_TRUE(callProcedure("assertAtt", {"cod_prod", ""}).logical());
  // assertAtt needs the whole name, so the fragment that would satisfy findAtt fails here.
  EXPECT_FALSE(callProcedure("assertAtt", {"cod", "N"}).logical());
  EXPECT_FALSE(callProcedure("assertAtt", {"cod_prod", "C"}).logical());
}

TEST_F(WorkTableTest, IndexOrdersRowsAndSeekFindsPrefixes) {
  declareProducts();
  addProduct(3, "PERA");
  addProduct(1, "MANZANA VERDE");
  addProduct(2, "MANZANA ROJA");
  addProduct(4, "BANANA");
  // With no index yet, the walk gives the order of appending.
  EXPECT_EQ(codesInOrder(), (std::vector<double>{3, 1, 2, 4}));

  callProcedure("xindexon", {"des_prod"});
  EXPECT_EQ(session().table()->indexTag(), "miindice");
  EXPECT_EQ(codesInOrder(), (std::vector<double>{4, 2, 1, 3}));
  // A prefix is enough, and the seek stops at the first match in index order: MANZANA ROJA, code
  // 2, comes before MANZANA VERDE.
  EXPECT_TRUE(callProcedure("xseek", {"MANZ"}).logical());
  EXPECT_EQ(callProcedure("xvalue", {"cod_prod"}).number(), 2);
  // A failed seek does not stay on a near match or on the former row; it leaves the table at its
  // end.
  EXPECT_FALSE(callProcedure("xseek", {"MANZANAS"}).logical());
  EXPECT_TRUE(callProcedure("xeof").logical());
  EXPECT_FALSE(callProcedure("xseek", {"manz"}).logical());  // case counts

  // The second argument 1 asks for descending order, and the new index takes the place of the
  // former one. Skipping from 2 therefore reaches 1.
  callProcedure("xindexon", {"cod_prod", 1});
  EXPECT_EQ(codesInOrder(), (std::vector<double>{4, 3, 2, 1}));
  EXPECT_TRUE(callProcedure("xseek", {2}).logical());
  callProcedure("xskip");
  EXPECT_EQ(callProcedure("xvalue", {"cod_prod"}).number(), 1);

  // The index follows rows appended and changed after it was built.
  addProduct(0, "UVA");
  callProcedure("xgoTop");
  // The top row in descending order is code 4. Changing it to -1 must carry it to the last place.
  callProcedure("xreplace", {"cod_prod", -1});
  EXPECT_EQ(codesInOrder(), (std::vector<double>{3, 2, 1, 0, -1}));

  callProcedure("xindexon", {"des_prod", 1});
  EXPECT_TRUE(callProcedure("xseek", {"MANZANA"}).logical());
  EXPECT_EQ(callProcedure("xvalue", {"cod_prod"}).number(), 1);  // VERDE before ROJA descending
  EXPECT_THROW(callProcedure("xindexon", {"nada"}), Error);
}

TEST_F(WorkTableTest, ChangedKeysMoveTheirRowsAndOtherChangesDoNot) {
  declareProducts();
  for (double code : {5, 3, 8, 1}) addProduct(code, "X");
  for (bool descending : {false, true}) {
    callProcedure("xindexon", {"cod_prod", descending ? 1 : 0});
    // A walk in index order that changes another column sees every row once.
    int visited = 0;
    // If a write that leaves the key alone moved the row, this walk could skip rows or meet them
    // again.
    for (callProcedure("xgoTop"); !callProcedure("xeof").logical(); callProcedure("xskip")) {
      callProcedure("xaddrepl", {"cantidad", 1});
      ++visited;
    }
    EXPECT_EQ(visited, 4);
  }
  callProcedure("xindexon", {"cod_prod"});
  EXPECT_EQ(codesInOrder(), (std::vector<double>{1, 3, 5, 8}));
  ASSERT_TRUE(callProcedure("xseek", {8}).logical());
  callProcedure("xreplace", {"cod_prod", 3});  // equal keys keep the order rows were added in
  EXPECT_EQ(codesInOrder(), (std::vector<double>{1, 3, 3, 5}));
  callProcedure("xgoTop");
  // The first row is still code 1, and its 2 comes from one addition in each of the two walks.
  EXPECT_EQ(callProcedure("xvalue", {"cantidad"}).number(), 2);
  ASSERT_TRUE(callProcedure("xseek", {1}).logical());
  callProcedure("xreplace", {"cod_prod", 9});
  callProcedure("xskip");  // the row moved to the end: nothing follows it
  EXPECT_TRUE(callProcedure("xeof").logical());
  EXPECT_EQ(codesInOrder(), (std::vector<double>{3, 3, 5, 9}));
}

TEST_F(WorkTableTest, SeeksAndAppendsByTurnsKeepTheIndexOrder) {
  // The way a report adds up amounts per key: seek, append when missing.
  for (bool descending : {false, true}) {
    declareProducts();
    callProcedure("xindexon", {"des_prod", descending ? 1 : 0});
    unsigned seed = 7;
    std::set<std::string> names;
    for (int i = 0; i < 300; ++i) {
      // A fixed seed and wrapping unsigned arithmetic repeat the same sequence of names on each
      // run.
      seed = seed * 1103515245u + 12345u;
      const unsigned k = seed / 65536 % 97;
      // Builds names P00 to P96, so 7 becomes "P07". With equal lengths, a prefix seek can match
      // only the same name.
      const std::string name = std::string("P") + char('0' + k / 10) + char('0' + k % 10);
      names.insert(name);
      // Either way a row of this name is current afterwards: the seek stops on it, or the append
      // creates it. The addition below depends on that.
      if (!callProcedure("xseek", {name}).logical()) addProduct(i, name);
      callProcedure("xaddrepl", {"cantidad", 1});
    }
    const std::vector<double> incremental = codesInOrder();
    double counted = 0;
    for (callProcedure("xgoTop"); !callProcedure("xeof").logical(); callProcedure("xskip")) {
      counted += callProcedure("xvalue", {"cantidad"}).number();
    }
    // Each of the 300 turns added 1, so a smaller or larger sum means an amount was lost or a row
    // was walked wrongly.
    EXPECT_EQ(counted, 300);
    callProcedure("xindexon", {"des_prod", descending ? 1 : 0});  // built afresh
    EXPECT_EQ(incremental, codesInOrder()) << "descending " << descending;
    // One row per distinct name: a seek that missed an existing key would have appended a second.
    EXPECT_EQ(incremental.size(), names.size());
    callProcedure("xuse");
  }
}

TEST_F(WorkTableTest, KeysOfChangingLengthKeepTheOrder) {
  // TRIM() keys are as long as the text: a key may grow or shrink in place.
  const std::pair<double, const char*> changes[] = {
      {2, "MMMMMMMM"}, {3, "A"}, {2, "B"}, {4, "MMMMMMMMMMMMMMMMMMMMMMMM"}, {1, "Z"}, {4, "C"},
  };
  declareProducts();
  for (double code : {1, 2, 3, 4}) addProduct(code, "M");
  callProcedure("xindexon", {"TRIM(des_prod)"});
  for (const auto& [code, name] : changes) {
    // Finds the row by its code because the index is on the name. The loop has no end test, so the
    // code must exist.
    for (callProcedure("xgoTop"); callProcedure("xvalue", {"cod_prod"}).number() != code;
         callProcedure("xskip")) {
    }
    callProcedure("xreplace", {"des_prod", name});
    // At each step no other row begins with the new name, so the prefix seek must land on the row
    // just changed.
    EXPECT_TRUE(callProcedure("xseek", {name}).logical()) << name;
    EXPECT_EQ(callProcedure("xvalue", {"cod_prod"}).number(), code) << name;
  }
  const std::vector<double> followed = codesInOrder();
  callProcedure("xindexon", {"TRIM(des_prod)"});  // built afresh
  EXPECT_EQ(followed, codesInOrder());
  EXPECT_EQ(followed, (std::vector<double>{3, 2, 4, 1}));  // A, B, C, Z
}

TEST_F(WorkTableTest, SeekWithoutIndexIsAnError) {
  declareProducts();
  addProduct(1, "A");
  // The table does hold "A", so the error comes from the lack of an index and not from a missing
  // key.
  EXPECT_THROW(callProcedure("xseek", {"A"}), Error);
}

TEST_F(WorkTableTest, EmptyTableIsAtItsEnd) {
  declareProducts();
  EXPECT_TRUE(callProcedure("xeof").logical());
  callProcedure("xgoTop");
  EXPECT_TRUE(callProcedure("xeof").logical());
  // With no current row a write is an error, while a read yields the column's empty value.
  EXPECT_THROW(callProcedure("xreplace", {"cod_prod", 1}), Error);
  EXPECT_EQ(callProcedure("xvalue", {"cod_prod"}), Value(0.0));
}

TEST_F(WorkTableTest, UseClosesTheTableAndReleasesTheDescriptions) {
  callProcedure("xuse");  // nothing open: only the descriptions go
  EXPECT_EQ(session().descriptions(), nullptr);
  declareProducts();
  EXPECT_TRUE(session().isOpen());
  callProcedure("xuse");
  EXPECT_FALSE(session().isOpen());
  EXPECT_EQ(session().descriptions(), nullptr);
  EXPECT_EQ(callProcedure("xSelect").number(), 0);
}

TEST_F(WorkTableTest, OperationsLeaveTheCurrentTableAsItWas) {
  auto& w = Workspace::global();
  w.open("CLIENTES");
  w.select("CLIENTES");
  declareProducts();
  // Neither building the table nor indexing it changes the current selection; xSelect is what
  // makes the work table current, and it returns its area.
  callProcedure("xindexon", {"cod_prod"});
  EXPECT_EQ(w.current(), "CLIENTES");
  EXPECT_EQ(callProcedure("xSelect").number(), w.areaOf("MICURSOR"));
  EXPECT_EQ(w.current(), "MICURSOR");
  callProcedure("xuse");  // the work table was current: none is now
  EXPECT_EQ(w.current(), "");
  // The opposite case: when another table is current, closing the work table must leave that
  // selection alone.
  w.select("CLIENTES");
  declareProducts();
  callProcedure("xuse");
  EXPECT_EQ(w.current(), "CLIENTES");
  // The workspace is global and TearDown closes only the work table, so tables opened here must be
  // closed here.
  w.close("CLIENTES");

  declareProducts();  // none current before: none after
  EXPECT_EQ(w.current(), "");
}

TEST_F(WorkTableTest, AppendFromAnArray) {
  auto& w = Workspace::global();
  w.open("OTRA");
  w.select("OTRA");
  declareProducts();
  addProduct(9, "previa");
  // The array starts with one row; the writes to rows 2 and 3 below extend it. Its columns go to
  // table columns by position, not by name.
  auto a = util::makeArray(1, 6);
  a->set(1, 1, 1.0);
  a->set(1, 2, "uno");
  a->set(1, 3, Date::fromCivil(2025, 7, 1));
  a->set(1, 4, 2.5);
  a->set(1, 5, "sobra");  // a fifth column: ignored
  a->set(2, 1, 2.0);      // the rest of row 2 never written: stays empty
  // Rows are added after those already present, so code 9 stays first.
  callProcedure("xAppendFrom", {Value(ObjectRef(a))});
  EXPECT_EQ(codesInOrder(), (std::vector<double>{9, 1, 2}));
  callProcedure("xgoTop");
  callProcedure("xskip");
  EXPECT_EQ(callProcedure("xvalue", {"des_prod"}).text(), "uno" + std::string(27, ' '));
  EXPECT_EQ(callProcedure("xvalue", {"cantidad"}).number(), 2.5);
  callProcedure("xskip");
  EXPECT_TRUE(callProcedure("xvalue", {"fecha"}).date().empty());
  EXPECT_EQ(w.current(), "OTRA");

  a->set(3, 2, 5.0);  // a number for the text column: nothing is appended
  EXPECT_THROW(callProcedure("xAppendFrom", {Value(ObjectRef(a))}), Error);
  // Rows 1 and 2 of the array are still good, yet the count stays at 3: one bad cell refuses the
  // whole array, not only its row.
  EXPECT_EQ(session().table()->rowCount(), 3u);
  w.close("OTRA");
}

TEST_F(WorkTableTest, ColumnsAreStoredNatively) {
  declareProducts();
  auto& t = *session().table();
  for (int i = 0; i < 1000; ++i) addProduct(i, "X");
  // 8 (N) + 30 (C) + 4 (D) + 8 (N) bytes per row.
  EXPECT_EQ(t.rawBytes(), 1000u * 50);
  // Spare capacity and bookkeeping together must stay below the data's own size: under 100000
  // bytes in all for 50000 of cells.
  EXPECT_LT(t.memoryBytes(), 2 * t.rawBytes());
}

}  // namespace
}  // namespace kex::worktable
