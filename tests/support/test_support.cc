#include "support/test_support.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace kex::test {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path() / "kex-tests";
  std::filesystem::create_directories(base);
  for (;;) {
    path_ = base / ("t" + std::to_string(getpid()) + "-" + std::to_string(rd() % 1000000));
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  if (std::getenv("KEX_KEEP_TEST_FILES")) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::optional<std::string> postgresConnectionString() {
  const char* s = std::getenv("KEX_TEST_PG");
  if (!s || !*s) return std::nullopt;
  return std::string(s);
}

bool databaseRequired() {
  const char* s = std::getenv("KEX_REQUIRE_DB");
  return s && *s && std::string(s) != "0";
}

std::string sqliteConnectionString(const std::filesystem::path& db_file) {
  const char* driver = std::getenv("KEX_SQLITE_DRIVER");
  return std::string("Driver=") + (driver && *driver ? driver : "SQLite3") +
         ";Database=" + db_file.string() + ";";
}

std::filesystem::path sharedDir() {
  if (const char* s = std::getenv("KEX_SHARED"); s && *s) return s;
  return KEX_SHARED_DIR;
}

std::filesystem::path dataDir() { return KEX_TEST_DATA_DIR; }

int runCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf;
  std::string out;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = pclose(pipe);
  if (output) *output = std::move(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace kex::test
