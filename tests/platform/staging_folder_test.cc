// Files staged in a hidden folder beside their destination and placed
// later: what a killed process leaves, and two processes placing at once.
#include "platform/staging_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace kex {
namespace {

namespace fs = std::filesystem;
using platform::StagingFolder;
using test::readFile;
using test::TempDir;

long entriesIn(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// A process killed before it placed leaves its folder; the next staging of
// the name removes it, but not the folder of a live process nor another
// name's.
TEST(StagingFolder, TheNextStagingRemovesOnlyWhatAKilledProcessLeft) {
  TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    StagingFolder staged(dir.path(), "malos5.xls");
    std::ofstream(staged.path() / "malos5.xls") << "never placed";
    _exit(0);  // as a kill: no destructor runs
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(entriesIn(dir.path()), 1);
  StagingFolder other_name(dir.path(), "otro.xls");

  StagingFolder live(dir.path(), "malos5.xls");
  StagingFolder next(dir.path(), "malos5.xls");
  EXPECT_TRUE(fs::exists(live.path()));
  EXPECT_TRUE(fs::exists(other_name.path()));
  EXPECT_EQ(entriesIn(dir.path()), 3);
}

// True when process `pid` waits for a lock (a "->" line of /proc/locks).
bool waitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream words(line);
    std::string id, arrow, type, advisory, mode;
    pid_t holder = 0;
    if (words >> id >> arrow >> type >> advisory >> mode >> holder && arrow == "->" &&
        holder == pid) {
      return true;
    }
  }
  return false;
}

// While one process places its files, another's placing waits: a list's
// files are never those of two processes. The child's place comes only
// once the parent lets go of the destination.
TEST(StagingFolder, AProcessPlacesOnlyOnceAnotherHasPlacedItsFiles) {
  TempDir dir;
  const fs::path target = dir / "malos5.xls";
  StagingFolder first(dir.path(), "malos5.xls");
  std::optional<platform::FileHandle> held(first.holdDestination());
  ASSERT_TRUE(*held) << "no locks on this file system";

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The parent's descriptor, copied by fork, would hold the lock for
    // this process too: closed, as a process of its own never had it.
    ::close(held->release());
    StagingFolder second(dir.path(), "malos5.xls");
    std::ofstream(second.path() / "malos5.xls") << "second";
    const platform::FileHandle placing = second.holdDestination();
    second.place("malos5.xls", target);
    _exit(0);
  }
  int status = 0;
  pid_t ended = 0;
  while (!waitsForALock(child) && (ended = waitpid(child, &status, WNOHANG)) == 0) {
    ::usleep(1000);
  }
  EXPECT_EQ(ended, 0) << "the child placed while the destination was held";
  EXPECT_FALSE(fs::exists(target));
  std::ofstream(first.path() / "malos5.xls") << "first";
  first.place("malos5.xls", target);
  held.reset();

  if (ended == 0) {
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(readFile(target), "second");
}

}  // namespace
}  // namespace kex
