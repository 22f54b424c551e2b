// Table locks seen by a second process: a child process opens the table
// and holds it until the parent tells it to close.
#include <gtest/gtest.h>

#include "base/error.h"
#include "support/table_held_elsewhere.h"
#include "support/test_support.h"
#include "table/dbf_file.h"

namespace kex::table {
namespace {

using Holder = kex::test::TableHeldElsewhere;

// Turns a refused open into its kind, so the callers can compare it with kFileInUse. On the way it
// checks that the error counts as busy and that its text contains "en uso". An open that succeeds
// ends in kOther, which makes those comparisons fail.
ErrorKind openError(const std::filesystem::path& p, OpenMode mode) {
  try {
    DbfFile::open(p, mode);
  } catch (const Error& e) {
    EXPECT_TRUE(e.isBusy()) << e.what();
    EXPECT_NE(std::string(e.what()).find("en uso"), std::string::npos) << e.what();
    return e.kind();
  }
  return ErrorKind::kOther;
}

TEST(DbfLock, AnotherProcessHoldingTheTableExclusivelyMakesOpensFailUntilItCloses) {
  kex::test::TempDir dir;
  const auto path = dir / "reloj.dbf";
  // Closed at once, so that this process has no hold of its own when the child opens the table.
  DbfFile::create(path, {{"A", 'C', 3, 0}}).close();

  Holder other(path, OpenMode::kExclusive);
  EXPECT_EQ(openError(path, OpenMode::kShared), ErrorKind::kFileInUse);
  EXPECT_EQ(openError(path, OpenMode::kExclusive), ErrorKind::kFileInUse);
  // Replacing the file under its user is refused as well.
  EXPECT_THROW(DbfFile::create(path, {{"B", 'C', 1, 0}}), Error);
  other.release();

  DbfFile t = DbfFile::open(path, OpenMode::kShared);
  EXPECT_EQ(t.fields()[0].name, "A");
}

TEST(DbfLock, SharedOpensMixButExcludeAnExclusiveOne) {
  kex::test::TempDir dir;
  const auto path = dir / "t.dbf";
  DbfFile::create(path, {{"A", 'C', 3, 0}}).close();

  Holder other(path, OpenMode::kShared);
  DbfFile mine = DbfFile::open(path, OpenMode::kShared);
  // Two shared holds exist here, the child's and mine, and neither blocks the other; only the
  // exclusive request is refused.
  EXPECT_EQ(openError(path, OpenMode::kExclusive), ErrorKind::kFileInUse);
  mine.append({Value("abc")});
  other.release();
  mine.close();
  // Exclusive access works only after both holders have let go, hence the release and close before
  // it. The one record is the "abc" appended while the child still had the table open.
  EXPECT_EQ(DbfFile::open(path, OpenMode::kExclusive).recordCount(), 1u);
}

TEST(DbfLock, SharedWritersInTwoProcessesAppendWithoutLosingRecords) {
  kex::test::TempDir dir;
  const auto path = dir / "t.dbf";
  DbfFile::create(path, {{"A", 'C', 3, 0}}).close();
  DbfFile mine = DbfFile::open(path, OpenMode::kShared);
  mine.append({Value("uno")});
  // The third argument is the text the child appends. The final order uno, dos, tre shows that
  // mine, opened before that append, did not write over record 1 with its stale count of one.
  Holder other(path, OpenMode::kShared, "dos");  // appends after our first record
  mine.append({Value("tre")});                   // sees the other's record first
  EXPECT_EQ(mine.recordCount(), 3u);
  other.release();
  mine.close();
  DbfFile t = DbfFile::open(path);
  ASSERT_EQ(t.recordCount(), 3u);
  EXPECT_EQ(t.value(0, 0), Value("uno"));
  EXPECT_EQ(t.value(1, 0), Value("dos"));
  EXPECT_EQ(t.value(2, 0), Value("tre"));
}

TEST(DbfLock, TwoOpensInOneProcessConflictToo) {
  kex::test::TempDir dir;
  const auto path = dir / "t.dbf";
  // The handle returned by create already holds the table, so even a shared open in the same
  // process is refused until first is closed.
  DbfFile first = DbfFile::create(path, {{"A", 'C', 3, 0}});
  EXPECT_EQ(openError(path, OpenMode::kShared), ErrorKind::kFileInUse);
  first.addField({"B", 'N', 2, 0});  // the rewritten file keeps the lock
  EXPECT_EQ(openError(path, OpenMode::kShared), ErrorKind::kFileInUse);
  first.close();
  EXPECT_EQ(DbfFile::open(path).fields().size(), 2u);
}

}  // namespace
}  // namespace kex::table
