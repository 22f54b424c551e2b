// Exported files are written whole or not at all, and a writer that dies
// on the way leaves no temporary file behind.
#include "worktable/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "support/test_support.h"

namespace kex::test {
namespace {

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// kill -9 in the middle of an export: neither the list nor a temporary.
TEST(OutputFile, KilledWriterLeavesNothing) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    worktable::OutputFile out(dir / "malos5.xls");
    out.write(std::string(3 << 20, 'x'));  // past the buffer: on disk already
    const char c = 1;
    if (::write(ready[1], &c, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{});
}

// Temporaries of the same name that a dead writer left (an older program,
// or a file system without unnamed files) go at the next export; one that a
// live writer holds locked stays, and so does any other file.
TEST(OutputFile, NextExportRemovesStaleTemporaries) {
  TempDir dir;
  for (const char* name :
       {".malos5.xls.Ab12Cd", ".malos5.xls.Zz99Yy", ".malos5.xls.long123", ".otro.xls.Ab12Cd"}) {
    std::ofstream(dir / name) << "left";
  }
  const int held = ::open((dir / ".malos5.xls.Zz99Yy").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  worktable::writeWholeFile(dir / "malos5.xls", "new");
  ::close(held);
  EXPECT_EQ(namesIn(dir.path()),
            (std::set<std::string>{"malos5.xls", ".malos5.xls.Zz99Yy", ".malos5.xls.long123",
                                   ".otro.xls.Ab12Cd"}));
  EXPECT_EQ(readFile(dir / "malos5.xls"), "new");
}

}  // namespace
}  // namespace kex::test
