// Whole-file reads and atomic writes on real files, and the seam that lets a
// test refuse them: the suite's file routines then give their own failure.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/fake_files.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex {
namespace {

namespace fs = std::filesystem;
using platform::readWholeFile;
using platform::writeWholeFile;
using test::callProcedure;
using test::readFile;
using test::TempDir;

void writeText(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

long entriesIn(const fs::path& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(WholeFile, FailuresSayWhatFailedAndWhy) {
  TempDir dir;
  const std::string d = dir.path().string();
  const struct Case {
    const char* what;
    platform::FileFailure failure;
    platform::FileFailure want;
  } cases[] = {
      {"read of a missing file",
       readWholeFile(dir / "falta.txt").failure,
       {ErrorKind::kIo, "No existe el archivo " + d + "/falta.txt"}},
      {"read of a folder",
       readWholeFile(dir.path()).failure,
       {ErrorKind::kIo, "No se pudo leer " + d + ": es una carpeta"}},
      {"read of a device",
       readWholeFile("/dev/null").failure,
       {ErrorKind::kIo, "No es un archivo: /dev/null"}},
      {"write into a missing folder",
       writeWholeFile(dir / "no" / "x.txt", "abc").failure.value_or(platform::FileFailure{}),
       {ErrorKind::kIo, "No existe el archivo " + d + "/no/x.txt"}},
      {"write over a folder",
       writeWholeFile(dir.path(), "abc").failure.value_or(platform::FileFailure{}),
       {ErrorKind::kIo, "No se pudo escribir " + d + ": es una carpeta"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.failure.kind, c.want.kind) << c.what;
    EXPECT_EQ(c.failure.reason, c.want.reason) << c.what;
  }
  EXPECT_FALSE(fs::exists(dir / "no"));
}

// The mode is set whatever the umask: a file others share stays shared, a
// new one gets the umask's. A hard link is a second name of the old file.
TEST(WholeFile, AReplacedFileKeepsItsModeANewOneGetsTheUmasksAndAHardLinkTheOldContent) {
  TempDir dir;
  const fs::path shared = dir / "compartido.txt";
  const fs::path linked = dir / "enlazado.txt";
  const fs::path other_name = dir / "otro-nombre.txt";
  writeText(shared, "old");
  fs::permissions(shared, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                              ~fs::perms::others_exec);  // 0666
  writeText(linked, "old");
  fs::create_hard_link(linked, other_name);

  const mode_t saved = ::umask(077);
  const bool written = writeWholeFile(shared, "new").ok() &&
                       writeWholeFile(dir / "nuevo.txt", "new").ok() &&
                       writeWholeFile(linked, "new").ok();
  ::umask(saved);

  ASSERT_TRUE(written);
  struct stat st {};
  ASSERT_EQ(::stat(shared.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  ASSERT_EQ(::stat((dir / "nuevo.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(readFile(linked), "new");
  EXPECT_EQ(readFile(other_name), "old");
}

// A file-size limit whose signal is left to end the process kills the
// writer in the middle of its write, as a crash would.
TEST(WholeFile, AWriterKilledHalfWayLeavesTheOldFileAndTheNextWriteTheNewOne) {
  TempDir dir;
  const fs::path file = dir / "clientes.txt";
  writeText(file, "old content");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    rlimit small{};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    (void)writeWholeFile(file, std::string(100000, 'x'));
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  EXPECT_EQ(readFile(file), "old content");

  // The next writer replaces the file whole, and no temporary stays behind.
  const std::string bytes(100000, 'y');
  EXPECT_TRUE(writeWholeFile(file, bytes).ok());
  EXPECT_EQ(readFile(file), bytes);
  EXPECT_EQ(entriesIn(dir.path()), 1);
}

TEST(FakeFiles, ARefusedWriteOrReadGivesTheRoutinesFailureAndLeavesTheFiles) {
  TempDir dir;
  const std::string a = (dir / "a.txt").string();
  const std::string b = (dir / "b.txt").string();
  writeText(a, "AAA");
  writeText(b, "old");
  test::FakeFiles files;
  files.refuseWrites({ErrorKind::kIo, "No queda lugar en el disco"});
  EXPECT_EQ(callProcedure("WriteFileFromString", {Value(b), Value("nuevo")}), Value(0));
  EXPECT_EQ(callProcedure("copyfile", {Value(a), Value(b)}), Value(1));
  EXPECT_EQ(readFile(b), "old");
  ASSERT_EQ(files.writes().size(), 2u);
  EXPECT_EQ(files.writes()[1], fs::path(b));
  EXPECT_EQ(callProcedure("ReadStringfromFile", {Value(a)}), Value("AAA"));

  files.refuseReads({ErrorKind::kAccessDenied, "Acceso denegado al archivo " + a});
  EXPECT_EQ(callProcedure("ReadStringfromFile", {Value(a)}), Value(""));
  EXPECT_EQ(callProcedure("copyfile", {Value(a), Value(b)}), Value(1));
  EXPECT_EQ(files.writes().size(), 2u);  // nothing read, nothing to write
  EXPECT_EQ(entriesIn(dir.path()), 2);
}

}  // namespace
}  // namespace kex
