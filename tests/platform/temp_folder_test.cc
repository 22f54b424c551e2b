#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "support/test_support.h"

namespace kex::platform {
namespace {

namespace fs = std::filesystem;

// $TMPDIR when it names a folder; anything else falls to /tmp.
TEST(TempFolder, TmpdirWhenItNamesAFolderElseTmp) {
  test::TempDir dir;
  std::ofstream(dir / "file") << "x";
  const struct {
    std::optional<std::string> tmpdir;
    fs::path want;
  } cases[] = {
      {dir.path().string(), dir.path()},
      {std::nullopt, "/tmp"},
      {"", "/tmp"},
      {(dir / "missing").string(), "/tmp"},
      {(dir / "file").string(), "/tmp"},
  };
  for (const auto& c : cases) {
    const test::EnvSetTo tmp("TMPDIR", c.tmpdir);
    EXPECT_EQ(tempFolder(), c.want) << c.tmpdir.value_or("(unset)");
  }
}

TEST(TempFolder, PrivateFoldersAreNewAndOnlyTheUsers) {
  test::TempDir dir;
  const test::EnvSetTo tmp("TMPDIR", dir.path().string());
  const MadeFolder a = makePrivateFolder("kex-job-"), b = makePrivateFolder("kex-job-");
  ASSERT_TRUE(a.made()) << a.reason;
  ASSERT_TRUE(b.made()) << b.reason;
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(a.path.parent_path(), dir.path());
  EXPECT_EQ(a.path.filename().string().rfind("kex-job-", 0), 0u);
  struct stat st;
  ASSERT_EQ(::stat(a.path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const MadeFolder none = makePrivateFolder("missing/kex-job-");
  EXPECT_FALSE(none.made());
  EXPECT_EQ(none.reason, "no existe el archivo o la carpeta");
}

// The user's folder has a fixed name where every user may make names: only
// a folder of this user closed to others is taken.
TEST(TempFolder, TheUsersFolderIsTakenOnlyWhenItIsItsOwnAndClosed) {
  test::TempDir dir;
  const test::EnvSetTo tmp("TMPDIR", dir.path().string());
  const fs::path own = dir / ("kex-job-" + std::to_string(::geteuid()));
  const Result<fs::path> made = userFolder("kex-job-");
  ASSERT_TRUE(made.ok()) << made.reason();
  EXPECT_EQ(*made, own);
  struct stat st;
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(userFolder("kex-job-").ok()) << "taken again as it is";

  fs::permissions(own, fs::perms::all);
  EXPECT_EQ(userFolder("kex-job-").status().kind(), FailureKind::kSecurity);
  fs::remove(own);
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", own);
  EXPECT_FALSE(userFolder("kex-job-").ok()) << "a link is not followed";
  fs::remove(own);
  std::ofstream(own) << "x";
  EXPECT_FALSE(userFolder("kex-job-").ok());
  EXPECT_NE(userFolder("kex-job-").reason().find(own.string()), std::string::npos);
}

// Two processes that each clear the abandoned job folders and make their
// own, over and over: a folder given out is always there and usable, even
// when the other's clean-up reached it between its making and its lock.
TEST(TempFolder, AJobFolderGivenOutIsThereWhileTheOthersCleanUpRuns) {
  test::TempDir dir;
  const test::EnvSetTo tmp("TMPDIR", dir.path().string());
  const auto worker = [] {
    for (int i = 0; i < 2000; ++i) {
      removeAbandonedJobFolders("kex-job-");
      const Result<JobFolder> job = makeJobFolder("kex-job-");
      if (!job) continue;  // refused with its reason: no fault
      if (!std::ofstream(job->path() / "part.xml")) ::_exit(1);
    }
    ::_exit(0);
  };
  pid_t workers[2];
  for (pid_t& pid : workers) {
    pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) worker();
  }
  for (const pid_t pid : workers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a job folder was gone";
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace kex::platform
