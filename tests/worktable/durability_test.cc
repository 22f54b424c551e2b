// Files replaced whole are on the disk before they take the old file's
// place: every rename onto a destination follows an fsync of the new file
// (the same inode, named yet or not), taken when it held all its bytes.
// This binary puts its own fsync, fdatasync and rename in front of the C
// library's (the executable's definitions come first for the whole process,
// libkex included) and notes each call; its close can be told to report a
// failure.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "support/test_support.h"
#include "table/dbf_file.h"

namespace {

struct FileCall {
  std::string call;     // "sync" or "rename"
  ino_t inode = 0;      // the file synced or renamed
  long long size = -1;  // the synced file's size
  std::string to;       // where it was renamed to
};

std::vector<FileCall>& calls() {
  static std::vector<FileCall> c;
  return c;
}

// Set by a test: the next close of a descriptor of a file in this folder
// closes it and reports EIO, as NFS or a FUSE file system report a write
// that failed late.
std::string& failingCloseFolder() {
  static std::string folder;
  return folder;
}

bool inFolder(int fd, const std::string& folder) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  return n > 0 && std::string_view(target, static_cast<std::size_t>(n)).starts_with(folder + "/");
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void noteSync(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0) {
    calls().push_back(FileCall{"sync", st.st_ino, static_cast<long long>(st.st_size), ""});
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  noteSync(fd);
  static const auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  noteSync(fd);
  static const auto real = next<int (*)(int)>("fdatasync");
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  struct stat st;
  std::error_code ec;
  if (stat(from, &st) == 0) {
    const auto target = std::filesystem::weakly_canonical(std::filesystem::absolute(to, ec), ec);
    calls().push_back(FileCall{"rename", st.st_ino, -1, target.string()});
  }
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

extern "C" int close(int fd) {
  static const auto real = next<int (*)(int)>("close");
  if (failingCloseFolder().empty() || !inFolder(fd, failingCloseFolder())) return real(fd);
  failingCloseFolder().clear();
  real(fd);
  errno = EIO;
  return -1;
}

namespace kex {
namespace {

namespace fs = std::filesystem;
using test::callProcedure;

// The destination was last put in place by a rename of a file that had been
// synced, at its final size, before that rename.
void expectSyncedBeforeRename(const fs::path& destination) {
  const std::string dest = fs::weakly_canonical(destination).string();
  const auto& c = calls();
  std::size_t renamed = c.size();
  for (std::size_t i = c.size(); i-- > 0;) {
    if (c[i].call == "rename" && c[i].to == dest) {
      renamed = i;
      break;
    }
  }
  ASSERT_LT(renamed, c.size()) << dest << " was not put in place by a rename";
  const auto final_size = static_cast<long long>(fs::file_size(destination));
  bool synced = false;
  for (std::size_t i = 0; i < renamed; ++i) {
    if (c[i].call == "sync" && c[i].inode == c[renamed].inode) synced = c[i].size == final_size;
  }
  EXPECT_TRUE(synced) << dest << " was not synced with all its bytes before the rename";
}

TEST(Durability, ExportsAreSyncedBeforeTheyReplaceTheFile) {
  test::TempDir dir;
  callProcedure("xuse");
  callProcedure("xbegin");
  callProcedure("xnewatt", {"nombre", "C", 8});
  callProcedure("xnewatt", {"importe", "N", 9, 2});
  callProcedure("xend");
  callProcedure("xappe");
  callProcedure("xreplace", {"nombre", "uno"});
  callProcedure("xreplace", {"importe", 1.5});
  for (const char* code : {"XLS", "XL5", "WK1", "WKS", "TXT", "TXB", "DBF"}) {
    const fs::path file = dir / (std::string("t.") + code);
    for (int round = 0; round < 2; ++round) {  // a new file, then one replaced
      calls().clear();
      callProcedure("xexport", {file.string(), code});
      expectSyncedBeforeRename(file);
    }
  }
  callProcedure("xuse");
}

TEST(Durability, WholeFileWritesAndCopiesAreSyncedBeforeTheyReplaceTheFile) {
  test::TempDir dir;
  const fs::path file = dir / "t.txt";
  const fs::path copy = dir / "copia.txt";
  for (int round = 0; round < 2; ++round) {  // a new file, then one replaced
    calls().clear();
    callProcedure("WriteFileFromString",
                  {file.string(), std::string(5000, round == 0 ? 'a' : 'b')});
    expectSyncedBeforeRename(file);
    calls().clear();
    callProcedure("copyfile", {file.string(), copy.string()});
    expectSyncedBeforeRename(copy);
  }
}

// The late failure stops the rename: the routine reports nothing written and
// the old file stays, with no temporary beside it.
TEST(Durability, AWholeFileWriteOrCopyWhoseCloseFailsLeavesTheOldFile) {
  test::TempDir dir;
  const fs::path source = dir / "origen.txt";
  const fs::path folder = dir / "destino";
  const fs::path file = folder / "t.txt";
  fs::create_directory(folder);
  callProcedure("WriteFileFromString", {source.string(), "nuevo"});
  callProcedure("WriteFileFromString", {file.string(), "viejo"});

  failingCloseFolder() = fs::canonical(folder).string();
  const Value written = callProcedure("WriteFileFromString", {file.string(), "nuevo"});
  const bool close_failed = failingCloseFolder().empty();
  failingCloseFolder() = fs::canonical(folder).string();
  const Value copied = callProcedure("copyfile", {source.string(), file.string()});
  const bool copy_close_failed = failingCloseFolder().empty();
  failingCloseFolder().clear();

  ASSERT_TRUE(close_failed && copy_close_failed);
  EXPECT_EQ(written, Value(0));
  EXPECT_EQ(copied, Value(1));
  EXPECT_EQ(test::readFile(file), "viejo");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(Durability, TablesAreSyncedBeforeTheyReplaceTheFile) {
  test::TempDir dir;
  const fs::path file = dir / "t.dbf";
  calls().clear();
  table::DbfFile::create(file, {{"COD", 'C', 3, 0}}).close();
  expectSyncedBeforeRename(file);
  table::DbfFile::open(file, table::OpenMode::kExclusive).append({Value("a")});
  calls().clear();
  table::DbfFile::open(file, table::OpenMode::kExclusive).addField({"SALDO", 'N', 8, 2});
  expectSyncedBeforeRename(file);
}

}  // namespace
}  // namespace kex
