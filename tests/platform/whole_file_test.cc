// Whole-file reads and atomic writes on real files, and the seam that lets a
// test refuse them: the suite's file routines then give their own failure.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/file_io.h"
#include "platform/file_messages.h"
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

constexpr uid_t kNobody = 65534;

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
// new one gets the umask's. A hard-linked file is written in place: both
// names see the new content and the link stays.
TEST(WholeFile, AReplacedFileKeepsItsModeANewOneGetsTheUmasksAndAHardLinkBothNames) {
  TempDir dir;
  const fs::path shared = dir / "compartido.txt";
  const fs::path linked = dir / "enlazado.txt";
  const fs::path other_name = dir / "otro-nombre.txt";
  writeText(shared, "old");
  fs::permissions(shared, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                              ~fs::perms::others_exec);  // 0666
  writeText(linked, "old, and longer than the new");
  fs::create_hard_link(linked, other_name);
  struct stat before {};
  ASSERT_EQ(::stat(linked.c_str(), &before), 0);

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
  ASSERT_EQ(::stat(other_name.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, before.st_ino);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(readFile(linked), "new");
  EXPECT_EQ(readFile(other_name), "new");
  EXPECT_EQ(entriesIn(dir.path()), 4);  // no temporary left
}

// Runs `job` in a child process as a user who is not root (nobody, when the
// test runs as root, where permissions do not hold) and gives its exit
// status, or -1 when it did not exit.
int exitStatusAsAUser(const std::function<int()>& job) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      _exit(100);
    }
    _exit(job());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A user may write a file of theirs in a folder they may not write: the
// file is written in place, without a temporary beside it.
TEST(WholeFile, AFileTheUserMayWriteInAFolderTheyMayNotIsWrittenInPlace) {
  TempDir dir;
  const fs::path folder = dir / "solo-lectura";
  const fs::path file = folder / "E101A12AD.xml";
  const fs::path temporaries = dir / "tmp";  // the temporary folder, for the old content
  fs::create_directory(folder);
  fs::create_directory(temporaries);
  fs::permissions(temporaries, fs::perms::all | fs::perms::sticky_bit);
  writeText(file, "<old>content</old>");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                            fs::perms::others_read);  // 0644
  if (geteuid() == 0) {
    ASSERT_EQ(chown(file.c_str(), kNobody, kNobody), 0);
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec |
                                    fs::perms::others_exec);  // nobody passes through
  }
  fs::permissions(folder, fs::perms::all & ~fs::perms::owner_write & ~fs::perms::group_write &
                              ~fs::perms::others_write);  // 0555

  const int status = exitStatusAsAUser([&] {
    setenv("TMPDIR", temporaries.c_str(), 1);
    if (::access(folder.c_str(), W_OK) == 0) return 2;  // the folder must refuse this user
    return callProcedure("WriteFileFromString", {Value(file.string()), Value("<new/>")}) == Value(6)
               ? 0
               : 1;
  });
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_NE(status, 2) << "the folder lets the user write it";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(file), "<new/>");
  EXPECT_EQ(entriesIn(folder), 1);
  EXPECT_EQ(entriesIn(temporaries), 0);
}

// Root writing another user's file leaves it theirs.
TEST(WholeFile, AFileRootWritesKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  const fs::path file = dir / "ajeno.txt";
  writeText(file, "old");
  ASSERT_EQ(chown(file.c_str(), 4242, 4343), 0);
  ASSERT_TRUE(writeWholeFile(file, "new").ok());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(readFile(file), "new");
}

// The limit makes a write fail after its first kilobyte: written in place
// (a hard link), the file gets its old content back.
TEST(WholeFile, AWriteInPlaceThatFailsPutsTheOldContentBack) {
  TempDir dir;
  const fs::path file = dir / "clientes.txt";
  writeText(file, "old content");
  fs::create_hard_link(file, dir / "otro-nombre.txt");
  const platform::FileWrite written = [&] {
    const test::FileSizeLimit limit(1024);
    return writeWholeFile(file, std::string(100000, 'x'));
  }();

  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.failure->reason, "No se pudo escribir " + file.string() +
                                         ": el archivo supera el tama\xF1o m\xE1ximo permitido");
  EXPECT_EQ(readFile(file), "old content");
  EXPECT_EQ(readFile(dir / "otro-nombre.txt"), "old content");
}

// A file another writer in place holds (its lock, taken here on an open of
// its own, as that writer's) is refused as in use and keeps its content,
// instead of getting the bytes of two writers mixed; once that writer is
// done, the write goes through.
TEST(WholeFile, AFileAnotherWriterHoldsInPlaceIsRefusedAsInUse) {
  TempDir dir;
  const fs::path file = dir / "clientes.txt";
  writeText(file, "being written by another");
  fs::create_hard_link(file, dir / "otro-nombre.txt");
  {
    const platform::FileHandle other(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other.get(), F_OFD_SETLK, &whole), 0);
    for (const bool copy : {false, true}) {
      SCOPED_TRACE(copy ? "copy" : "write");
      writeText(dir / "fuente.txt", "new");
      const platform::FileWrite refused =
          copy ? platform::copyWholeFile(dir / "fuente.txt", file) : writeWholeFile(file, "new");
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.failure->kind, ErrorKind::kFileInUse);
      EXPECT_EQ(refused.failure->reason, platform::msg::fileInUse(file));
      EXPECT_EQ(readFile(file), "being written by another");
    }
  }
  ASSERT_TRUE(writeWholeFile(file, "new").ok());
  EXPECT_EQ(readFile(dir / "otro-nombre.txt"), "new");
}

// A writer killed before its rename may leave its hidden temporary
// (".<name>.XXXXXX") where the system cannot make a file without a name:
// the next write of that name removes it, by rename or in place, but not
// a live writer's (locked) nor another name's.
TEST(WholeFile, TheNextWriteOfANameRemovesTheTemporariesKilledWritersLeft) {
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "by rename");
    TempDir dir;
    const fs::path file = dir / "E101A12AD.xml";
    writeText(file, "<old/>");
    if (in_place) fs::create_hard_link(file, dir / "enlace.xml");
    writeText(dir / ".E101A12AD.xml.Xq3vZ9", "<half");
    writeText(dir / ".E101A12AD.xml.livewr", "<being written");
    writeText(dir / ".E101A12AE.xml.Xq3vZ9", "<another's");
    const platform::FileHandle live(::open((dir / ".E101A12AD.xml.livewr").c_str(), O_RDONLY));
    ASSERT_TRUE(platform::tryLockExclusive(live.get()));

    ASSERT_TRUE(writeWholeFile(file, "<new/>").ok());
    EXPECT_FALSE(fs::exists(dir / ".E101A12AD.xml.Xq3vZ9"));
    EXPECT_TRUE(fs::exists(dir / ".E101A12AD.xml.livewr"));
    EXPECT_TRUE(fs::exists(dir / ".E101A12AE.xml.Xq3vZ9"));
    EXPECT_EQ(readFile(file), "<new/>");
  }
}

// A pipe (or a device) is refused at once, checked on the opened
// descriptor: no reader waits for a writer that never comes, and a write
// leaves the pipe where it is. The child's alarm only ends a wait that
// would otherwise hang the test.
TEST(WholeFile, APipeIsRefusedAtOnce) {
  TempDir dir;
  const fs::path pipe = dir / "tubo";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string refused = "No es un archivo: " + pipe.string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(10);
    const bool ok = readWholeFile(pipe).failure.reason == refused &&
                    platform::copyWholeFile(pipe, dir / "copia").failure->reason == refused &&
                    writeWholeFile(pipe, "x").failure->reason == refused;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_FALSE(fs::exists(dir / "copia"));
}

// The child's peak resident memory (getrusage) grows by far less than the
// file while it copies 64 MB, to a new file and in place over a hard link.
TEST(WholeFile, ACopyStreamsThroughBoundedMemory) {
  constexpr off_t kSize = 64 << 20;
  constexpr long kBoundKb = 32 << 10;
  TempDir dir;
  const fs::path source = dir / "grande.bin";
  {
    const platform::FileHandle fd(::open(source.c_str(), O_WRONLY | O_CREAT, 0600));
    ASSERT_TRUE(fd && ::ftruncate(fd.get(), kSize) == 0 &&
                ::pwrite(fd.get(), "fin", 3, kSize - 3) == 3);
  }
  writeText(dir / "enlazado.bin", "old");
  fs::create_hard_link(dir / "enlazado.bin", dir / "otro-nombre.bin");
  for (const char* destination : {"copia.bin", "enlazado.bin"}) {
    SCOPED_TRACE(destination);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rusage start{};
      getrusage(RUSAGE_SELF, &start);
      const bool copied = platform::copyWholeFile(source, dir / destination).ok();
      rusage end{};
      getrusage(RUSAGE_SELF, &end);
      _exit(!copied ? 1 : end.ru_maxrss - start.ru_maxrss > kBoundKb ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(WEXITSTATUS(status), 1) << "the copy failed";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the copy took more than 32 MB";
    EXPECT_EQ(fs::file_size(dir / destination), static_cast<std::uintmax_t>(kSize));
  }
  EXPECT_EQ(fs::file_size(dir / "otro-nombre.bin"), static_cast<std::uintmax_t>(kSize));
  std::ifstream tail(dir / "copia.bin", std::ios::binary);
  tail.seekg(kSize - 3);
  std::string last(3, ' ');
  tail.read(last.data(), 3);
  EXPECT_EQ(last, "fin");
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
