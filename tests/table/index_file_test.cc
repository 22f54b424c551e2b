// Index files: written, read back without sorting, kept up to date by the
// table changes, and rebuilt when a crash or another program left them
// behind their table.
#include "table/index_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/error.h"
#include "base/latin1.h"
#include "support/test_support.h"

namespace kex::table {
namespace {

// Walks the index positions from first to last and reads each table row by the number stored
// there, so the result is the first column in key order. Trailing blanks are cut because a C field
// is padded to its width.
std::vector<std::string> names(IndexedTable& t) {
  std::vector<std::string> out;
  std::vector<Value> row;
  for (const std::uint32_t r : t.index().order()) {
    t.table().read(r, row);
    out.emplace_back(trimRight(row[0].text()));
  }
  return out;
}

class IndexFileTest : public ::testing::Test {
 protected:
  // The names go in unsorted, as rows pera 0, ana 1 and zoe 2, so a list in row order can't pass
  // for an indexed one. No index file is made here.
  void SetUp() override {
    DbfFile t = DbfFile::create(table, {{"NOMBRE", 'C', 10, 0}, {"NUM", 'N', 4, 0}});
    for (const char* n : {"pera", "ana", "zoe"}) t.append({Value(n), Value(1)});
    t.close();
  }
  test::TempDir dir;
  std::filesystem::path table = dir / "t.dbf";
  std::filesystem::path file = dir / "t.kix";
};

TEST_F(IndexFileTest, WrittenOnceReadBackAndKeptUpToDate) {
  {
    IndexedTable t = IndexedTable::open(table, file, "nombre", OpenMode::kExclusive);
    EXPECT_EQ(names(t), (std::vector<std::string>{"ana", "pera", "zoe"}));
    t.append({Value("beto"), Value(2)});
    // Row 0 is "pera", third after ana and beto; its new key must move it to the front.
    t.replace(0, 0, Value("aaa"));
    EXPECT_EQ(names(t), (std::vector<std::string>{"aaa", "ana", "beto", "zoe"}));
    t.close();
  }
  // Taken after close(), to compare with the bytes left by a second open and close. That open
  // spells the key in capitals and must still accept the file.
  const std::string written = test::readFile(file);
  IndexedTable again = IndexedTable::open(table, file, "NOMBRE");
  EXPECT_EQ(names(again), (std::vector<std::string>{"aaa", "ana", "beto", "zoe"}));
  EXPECT_NE(again.index().seek(Value("be")), Index::npos);
  again.close();
  EXPECT_EQ(test::readFile(file), written) << "a fresh index is read, not rewritten";
}

TEST_F(IndexFileTest, AStaleIndexIsRebuilt) {
  IndexedTable::rebuild(table, file, "nombre");
  {  // another program appends without knowing the index
    DbfFile t = DbfFile::open(table, OpenMode::kExclusive);
    t.append({Value("abel"), Value(3)});
  }
  IndexedTable t = IndexedTable::open(table, file, "nombre");
  EXPECT_EQ(names(t), (std::vector<std::string>{"abel", "ana", "pera", "zoe"}));
}

TEST_F(IndexFileTest, AWriterKilledHalfWayLeavesAnIndexKnownStale) {
  IndexedTable::rebuild(table, file, "nombre");
  const pid_t child = fork();
  if (child == 0) {
    IndexedTable t = IndexedTable::open(table, file, "nombre", OpenMode::kExclusive);
    t.append({Value("abel"), Value(3)});
    // _exit runs no destructors, so t gets no chance to finish its index on the way out, and the
    // child never goes on into the rest of the test program.
    _exit(0);  // no close: the index on disk is behind the table
  }
  int status = 0;
  // The parent must wait, or it could open the table before the child has appended.
  waitpid(child, &status, 0);
  IndexedTable t = IndexedTable::open(table, file, "nombre");
  EXPECT_EQ(names(t), (std::vector<std::string>{"abel", "ana", "pera", "zoe"}));
}

TEST_F(IndexFileTest, DamagedOrForeignIndexFiles) {
  test::runCommand("printf 'KEXINDX1garbage' > " + file.string());
  IndexedTable t = IndexedTable::open(table, file, "nombre", OpenMode::kExclusive);
  EXPECT_EQ(names(t), (std::vector<std::string>{"ana", "pera", "zoe"}));
  // Empties the table through the index, then close() leaves a good index file on "nombre" for the
  // next step.
  t.zap();
  EXPECT_TRUE(names(t).empty());
  t.close();
  try {
    IndexedTable::open(table, file, "num");
    // FAIL() records the failure and returns; it throws nothing, so the catch below can't swallow
    // it.
    FAIL() << "an index of another key must not be taken";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kArgument);
  }
}

}  // namespace
}  // namespace kex::table
