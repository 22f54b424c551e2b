/*
 * Tests the import of time clock punches into the table reloj.dbf. The line parser is checked
 * alone; the other tests write a punch file, run xRImport for a range of dates and read reloj
 * back, by its index or in file order. An import that succeeds replaces the rows of the one
 * before, while a punch file that is missing or cannot be read leaves them alone. Two tests fork a
 * child process, one to lose the right to read the file and one to hold the table locked.
 */
#include "site/punch_import.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "runtime/error_handler.h"
#include "runtime/registry.h"
#include "site/site_fixture.h"
#include "table/dbf_file.h"
#include "table/index_file.h"

namespace kex::site {
namespace {

using table::DbfFile;
using table::IndexedTable;
using table::OpenMode;

TEST(PunchLine, FieldsByPosition) {
  // After five leading characters come the date as day, month and year (010725), the key (A), the
  // time (0830), the person (0123) and the code (0007), which ends at position 24.
  const Punch p = parsePunchLine("00001010725A08300123000712345");  // past position 24: ignored
  EXPECT_EQ(p.date, Date::fromCivil(2025, 7, 1));
  EXPECT_EQ(p.key, "A");
  EXPECT_DOUBLE_EQ(p.time, 8.30);  // hour + minute / 100, not 8.5
  EXPECT_EQ(p.person, 123);
  EXPECT_EQ(p.code, 7);

  EXPECT_EQ(parsePunchLine("00001311225B2359").date, Date::fromCivil(2025, 12, 31));
  EXPECT_EQ(parsePunchLine("00001010740B").date, Date::fromCivil(1940, 7, 1));  // century window
  // In turn: 31 June, a letter inside the date, a line that ends within the date, and an empty
  // line. None throws; the empty date marks the line as unusable.
  for (const char* bad : {"00001310625A0800", "00001x10725A0800", "0000101", ""})
    EXPECT_TRUE(parsePunchLine(bad).date.empty()) << bad;
  // A line that ends right after its date is still a punch: the key becomes one blank and the
  // numbers 0.
  const Punch short_line = parsePunchLine("00001010725");
  EXPECT_EQ(short_line.key, " ");
  EXPECT_EQ(short_line.time, 0);
  EXPECT_EQ(short_line.code, 0);
}

class PunchImport : public test::SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    // As the clock software writes them: in capitals, named in lower case.
    std::filesystem::create_directories(dir() / "SYNEL" / "COMM");
  }
  void writePunches(const std::string& text) { writeFile("SYNEL/COMM/SINTDATA.TRN", text); }
  // The procedure is given no slot for a result, so the tests judge it by reloj, the user
  // interface or a thrown Error.
  void import(Date first, Date last) {
    Args args({Value(first), Value(last), Value("D")});
    Registry::global().call("xRImport", args);
  }
  // reloj's rows in index order: person number and date.
  std::vector<std::pair<double, Date>> relojInKeyOrder() {
    auto t = IndexedTable::open("reloj.dbf", IndexedTable::indexPathOf("reloj.dbf"), kRelojKey);
    std::vector<std::pair<double, Date>> out;
    // Positions 3 and 0 are person and date in the layout the import itself creates. They do not
    // fit a reloj with other columns, so the test with its own layout reads the record directly.
    for (std::uint32_t r : t.index().order())
      out.emplace_back(t.table().value(r, 3).number(), t.table().value(r, 0).date());
    t.close();
    return out;
  }
  static Date july(int d) { return Date::fromCivil(2025, 7, d); }
};

// Three lines have a real date: 3, 1 and 2 July, for persons 123, 42 and 99. The third line says
// 31 June, which does not exist either, so an import of all July gives 3 rows. The dates are out
// of order so that file order and index order differ.
const char* kPunches =
    "00001030725A08300123000700\r\n"
    "00001010725B17050042000100\r\n"
    "00001310625A09000001000000\r\n"
    "00001020725E12000099000200\r\n"
    "00001990725E12000099000200\r\n";  // no such day: dropped

TEST_F(PunchImport, KeepsExactlyThePunchesOfTheLastImportsRange) {
  writePunches(kPunches);
  import(july(1), july(2));
  EXPECT_EQ(relojInKeyOrder(),
            (std::vector<std::pair<double, Date>>{{42, july(1)}, {99, july(2)}}));
  import(july(2), july(31));
  EXPECT_EQ(relojInKeyOrder(),
            (std::vector<std::pair<double, Date>>{{99, july(2)}, {123, july(3)}}));
  DbfFile reloj = DbfFile::open("reloj.dbf");
  std::vector<Value> row;
  reloj.read(0, row);  // file order: the line of 3 July comes first
  EXPECT_EQ(row,
            (std::vector<Value>{Value(july(3)), Value("A"), Value(8.30), Value(123), Value(7)}));
  reloj.close();

  import(july(31), july(1));  // first date after the last: nothing in range
  // A reversed range is no error: the import runs and empties the table.
  EXPECT_TRUE(relojInKeyOrder().empty());
}

TEST_F(PunchImport, MissingPunchFileLeavesRelojAsItWas) {
  writePunches(kPunches);
  import(july(1), july(31));
  std::filesystem::remove(dir() / "SYNEL/COMM/SINTDATA.TRN");
  import(july(1), july(31));
  // The 3 rows of the first import are still there, so the missing file was noticed before
  // anything was removed.
  EXPECT_EQ(relojInKeyOrder().size(), 3u);
  ASSERT_FALSE(ui().statuses().empty());
  EXPECT_NE(ui().statuses().back().find("No existe el archivo"), std::string::npos);
}

TEST_F(PunchImport, UnreadablePunchFileLeavesRelojAsItWas) {
  writePunches(kPunches);
  import(july(1), july(31));
  namespace fs = std::filesystem;
  fs::permissions(dir() / "SYNEL/COMM/SINTDATA.TRN", fs::perms::none);
  // Root reads any file: the import then runs in a child that is nobody,
  // with the folder and the tables open to it.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0) {
      // The folder and tables are opened to everyone while the process is still root, which leaves
      // the punch file as the one thing that can be refused.
      for (const char* name : {".", "reloj.dbf", "reloj.kix", "xstr24.dbf"})
        fs::permissions(name, fs::perms::all, fs::perm_options::add);
      // The group has to go first: once the user is no longer root, setgid would be refused.
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    }
    // The child reports through its exit code: 3 for access denied, 4 for another Error, 0 for an
    // import that went through. _exit skips destructors and the fixture's teardown, which are left
    // to the parent.
    try {
      import(july(1), july(31));
    } catch (const Error& e) {
      ::_exit(e.kind() == ErrorKind::kAccessDenied ? 3 : 4);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 3);  // refused for the punch file it cannot read
  EXPECT_EQ(relojInKeyOrder().size(), 3u);
}

// A ScriptedUi whose wait for a key takes its time, as a keyboard does.
class WaitingUi : public ui::ScriptedUi {
 public:
  std::optional<int> waitKey(std::chrono::milliseconds timeout) override {
    // Spending the real timeout lets the handler's waits outlast the child's lock.
    std::this_thread::sleep_for(timeout);
    return ScriptedUi::waitKey(timeout);
  }
};

TEST_F(PunchImport, WaitsForAnotherProcessThatHoldsRelojExclusively) {
  writePunches(kPunches);
  import(july(1), july(31));
  // install takes ownership; this pointer stays usable only until the previous interface is put
  // back at the end of the test.
  auto* waiting = new WaitingUi;
  auto previous = ui::install(std::unique_ptr<ui::Ui>(waiting));
  // Waits of 100 ms against a lock held for 800 ms leave room for several tries.
  errorHandlerOptions().wait = std::chrono::milliseconds(100);

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    DbfFile held = DbfFile::open("reloj.dbf", OpenMode::kExclusive);
    char c = 1;
    // The byte is sent only once the table is held, so the parent's import cannot get there first.
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ::_exit(0);  // the lock goes with the process
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  import(july(1), july(2));
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(waiting->waits().empty());  // the handler waited for the table
  EXPECT_EQ(relojInKeyOrder().size(), 2u);
  // The options are shared by the whole process, so later tests need the defaults back.
  errorHandlerOptions() = ErrorHandlerOptions{};
  ui::install(std::move(previous));
  ::close(ready[0]);
  ::close(ready[1]);
}

}  // namespace
}  // namespace kex::site

namespace kex::site {
namespace {

TEST_F(PunchImport, ASiteRelojWithItsOwnColumnOrderIsFilledByName) {
  // The five known columns stand in reverse order behind one the import does not know, so filling
  // by position would put values in the wrong columns.
  DbfFile::create("reloj.dbf", {{"NOTA", 'C', 10, 0},
                                {"XRELPERS", 'N', 8, 0},
                                {"XRELAUTO", 'N', 8, 0},
                                {"XRELHORA", 'N', 8, 2},
                                {"XRELTECLA", 'C', 1, 0},
                                {"XRELDIA", 'D', 8, 0}})
      .close();
  writePunches(kPunches);
  import(july(3), july(3));
  DbfFile reloj = DbfFile::open("reloj.dbf");
  ASSERT_EQ(reloj.recordCount(), 1u);
  std::vector<Value> row;
  reloj.read(0, row);
  EXPECT_EQ(row[1], Value(123));
  EXPECT_EQ(row[3], Value(8.30));
  EXPECT_EQ(row[5], Value(july(3)));
}

}  // namespace
}  // namespace kex::site
