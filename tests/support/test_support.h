// Helpers shared by the test suites.
#pragma once

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kex::test {

// A fresh folder under the build tree's temporary area, removed at the end
// of the test unless KEX_KEEP_TEST_FILES is set.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The ODBC connection string of the PostgreSQL cluster that scripts/test.sh
// starts (KEX_TEST_PG), or none. A db test skips without it, except when
// KEX_REQUIRE_DB is set (the test script sets it), where it fails.
std::optional<std::string> postgresConnectionString();
// Skips or fails the current test as above when there is no PostgreSQL.
#define KEX_REQUIRE_POSTGRES(var)                                            \
  auto var##_opt = ::kex::test::postgresConnectionString();                  \
  if (!var##_opt) {                                                          \
    if (::kex::test::databaseRequired()) FAIL() << "KEX_TEST_PG is not set"; \
    GTEST_SKIP() << "no PostgreSQL (KEX_TEST_PG)";                           \
  }                                                                          \
  const std::string var = *var##_opt
bool databaseRequired();

// A database of its own for one test on the test cluster (tests run in
// parallel and share the cluster): created empty on construction, dropped on
// destruction. connectionString() is KEX_TEST_PG with Database= replaced.
class ScratchPostgres {
 public:
  explicit ScratchPostgres(const std::string& cluster_connection_string);
  ~ScratchPostgres();
  ScratchPostgres(const ScratchPostgres&) = delete;
  ScratchPostgres& operator=(const ScratchPostgres&) = delete;
  const std::string& connectionString() const { return connection_string_; }
  const std::string& name() const { return name_; }
  // Runs statements (";"-separated is fine) on the scratch database with
  // autocommit; fails the test on an error.
  void exec(const std::string& sql) const;

 private:
  std::string cluster_;
  std::string name_;
  std::string connection_string_;
};

// A connection string for an SQLite database file through the SQLite ODBC
// driver.
std::string sqliteConnectionString(const std::filesystem::path& db_file);

// The project's shared folder: KEX_SHARED, else ../shared beside the source
// tree. Its reference/ holds published documents that are not ours to copy
// (schemas, examples); a clone alone does not have it.
std::filesystem::path sharedDir();
// KEX_REQUIRE_SHARED is set (CI has the folder and sets it): a test that
// needs the reference folder fails without it instead of skipping.
bool sharedRequired();
// Declares `var`, the folder `sub` of the reference folder (a path such as
// "dgi"); skips the current test, naming that folder, when it is missing
// (fails it under KEX_REQUIRE_SHARED).
#define KEX_REQUIRE_REFERENCE(var, sub)                                                  \
  const std::filesystem::path var = ::kex::test::sharedDir() / "reference" / (sub);      \
  if (!std::filesystem::is_directory(var)) {                                             \
    if (::kex::test::sharedRequired()) FAIL() << "no reference folder " << var.string(); \
    GTEST_SKIP() << "no reference folder " << var.string()                               \
                 << " (KEX_SHARED names the folder that holds reference/)";              \
  }
// tests/data
std::filesystem::path dataDir();

// Runs a shell command; returns its exit status and fills `output` with its
// standard output.
int runCommand(const std::string& command, std::string* output = nullptr);

// What a Python 3 program prints, for tests that hold our tables against
// Python's own (its codecs, its case mapping); the program's error output
// instead when it fails.
std::string pythonOutput(const std::string& program);

// For each byte 0-255, what Python's cp1252 codec makes of it as a Latin-1
// text: the byte itself, or 63 ("?") for the five cp1252 leaves undefined;
// 256 numbers separated by blanks (pythonOutput's error text on failure).
std::string pythonCp1252Bytes();

// A file-size limit for this process while it lives (SIGXFSZ ignored, so
// that a write past it fails with EFBIG instead of ending the test).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*saved_handler_)(int) = nullptr;
};

// The records a test server of ours wrote into a folder, as 1.txt, 2.txt, ...
// in order: each line "key=value", the value with "\n", "\r" and "\\"
// escaped.
std::vector<std::map<std::string, std::string>> readServerRecords(
    const std::filesystem::path& folder);

// Reads a whole file as bytes.
std::string readFile(const std::filesystem::path& path);

// The process is not left running: it is gone, a zombie (its parent has yet
// to reap it) or has SIGKILL pending. No waiting: true once it was killed.
bool processEnded(int pid);

// An environment variable set (or, with none, unset) for the life of the
// object, and put back as it was after.
class EnvSetTo {
 public:
  EnvSetTo(std::string name, const std::optional<std::string>& value);
  ~EnvSetTo();
  EnvSetTo(const EnvSetTo&) = delete;
  EnvSetTo& operator=(const EnvSetTo&) = delete;

 private:
  std::string name_;
  std::optional<std::string> was_;
};

}  // namespace kex::test
