/*
 * Gives each test resources of its own and undoes them afterwards: a folder, a PostgreSQL
 * database, a file-size limit, an environment variable. Their constructors make or change the
 * thing and their destructors remove it or put the old state back, so the life of the object
 * bounds the effect. The free functions beside them read the KEX_ settings from the environment,
 * run shell commands and Python programs, and read back what servers and processes left behind.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace kex::test {

namespace {

std::filesystem::path tempBase() { return std::filesystem::temp_directory_path() / "kex-tests"; }

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  const auto base = tempBase();
  for (;;) {
    // Another test's destructor may remove the shared base folder between
    // the two calls: then it is made again.
    std::filesystem::create_directories(base);
    // The process id keeps parallel test programs apart and the random number keeps folders of one
    // process apart.
    path_ = base / ("t" + std::to_string(getpid()) + "-" + std::to_string(rd() % 1000000));
    std::error_code ec;
    if (std::filesystem::create_directory(path_, ec)) break;
    // create_directory() returns false without an error when the name is taken; the loop then
    // tries another number. A missing base folder also leads to a new round, and other errors end
    // the loop with an exception.
    if (ec && ec != std::errc::no_such_file_or_directory) {
      throw std::filesystem::filesystem_error("TempDir", path_, ec);
    }
  }
}

TempDir::~TempDir() {
  // Set to any value, even an empty one or "0", the variable keeps the files.
  if (std::getenv("KEX_KEEP_TEST_FILES")) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  // The base folder too once no other test uses it: a test run leaves
  // nothing in the temporary folder (remove() takes only an empty folder).
  std::filesystem::remove(path_.parent_path(), ec);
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

namespace {

// Runs SQL with autocommit on a connection string; returns the driver's
// diagnostic, empty on success.
std::string execOdbc(const std::string& connection_string, const std::string& sql) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The ODBC version has to be set before a connection handle can be allocated from the
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string error;
  // Takes only the first diagnostic record, as the SQLSTATE, a blank and the message.
  auto diag = [&](SQLSMALLINT type, SQLHANDLE h) {
    SQLCHAR state[8] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &len);
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
  };
  SQLRETURN rc = SQLDriverConnect(
      dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connection_string.c_str())),
      SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    error = "connect: " + diag(SQL_HANDLE_DBC, dbc);
  } else {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // SQL_NO_DATA is no failure: an UPDATE or DELETE that touches no row returns it.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) error = diag(SQL_HANDLE_STMT, stmt);
    // Children go before their parents: the statement, the connection once disconnected, then the
    // environment.
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return error;
}

std::string withDatabase(std::string cs, const std::string& database) {
  const auto pos = cs.find("Database=");
  // For database kt_1_2, "Database=postgres;Port=5432" becomes "Database=kt_1_2;Port=5432"; a
  // string without the key gets it appended.
  if (pos == std::string::npos) return cs + ";Database=" + database + ";";
  const auto end = cs.find(';', pos);
  return cs.replace(pos, (end == std::string::npos ? cs.size() : end) - pos,
                    "Database=" + database);
}

}  // namespace

ScratchPostgres::ScratchPostgres(const std::string& cluster) : cluster_(cluster) {
  std::random_device rd;
  name_ = "kt_" + std::to_string(getpid()) + "_" + std::to_string(rd() % 100000000);
  // Runs on the cluster's own connection, as the new database does not exist yet. PostgreSQL
  // accepts an encoding other than the template's only with template0. A failure marks the test as
  // failed, but construction goes on.
  const std::string err =
      execOdbc(cluster_, "CREATE DATABASE " + name_ + " ENCODING 'LATIN1' TEMPLATE template0");
  if (!err.empty()) ADD_FAILURE() << "cannot create scratch database: " << err;
  connection_string_ = withDatabase(cluster_, name_);
}

ScratchPostgres::~ScratchPostgres() {
  // Goes through the cluster connection because a database cannot be dropped from a session inside
  // it. FORCE ends sessions that a test left open, which would otherwise block the drop.
  execOdbc(cluster_, "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
}

void ScratchPostgres::exec(const std::string& sql) const {
  // Each call connects anew, so temporary tables and session settings do not last until the next
  // call.
  const std::string err = execOdbc(connection_string_, sql);
  if (!err.empty()) ADD_FAILURE() << "SQL failed: " << err << "\n" << sql;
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

bool sharedRequired() {
  const char* s = std::getenv("KEX_REQUIRE_SHARED");
  return s && *s && std::string(s) != "0";
}

std::filesystem::path dataDir() { return KEX_TEST_DATA_DIR; }

int runCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf;
  std::string out;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  // Reading to the end comes first, so the command cannot block on a full pipe. The result is -1
  // when the shell did not exit normally, and the output read so far is still handed over.
  const int status = pclose(pipe);
  if (output) *output = std::move(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string pythonOutput(const std::string& program) {
  TempDir dir;
  // The unnamed stream is closed at the end of this statement, so the program is complete on disk
  // before Python starts.
  std::ofstream(dir / "program.py") << program;
  std::string out;
  if (runCommand("python3 " + (dir / "program.py").string() + " 2>&1", &out) != 0) {
    return "python3 failed: " + out;
  }
  return out;
}

std::string pythonCp1252Bytes() {
  return pythonOutput(R"(
def written(b):
    try:
        bytes([b]).decode("cp1252")
        return b
    except UnicodeDecodeError:
        return 63
print(*[written(b) for b in range(256)])
)");
}

// The signal is ignored before the limit drops, so no write in between can end the process.
FileSizeLimit::FileSizeLimit(rlim_t bytes) : saved_handler_(std::signal(SIGXFSZ, SIG_IGN)) {
  getrlimit(RLIMIT_FSIZE, &saved_);
  rlimit small = saved_;
  // Lowers only the soft limit; with the hard limit untouched, the destructor may raise it again
  // without privileges.
  small.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &saved_);
  std::signal(SIGXFSZ, saved_handler_);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::map<std::string, std::string>> readServerRecords(
    const std::filesystem::path& folder) {
  std::vector<std::map<std::string, std::string>> out;
  // Stops at the first missing number: with 1.txt, 2.txt and 4.txt the result has two records.
  for (int n = 1;; ++n) {
    std::ifstream in(folder / (std::to_string(n) + ".txt"));
    if (!in) break;
    std::map<std::string, std::string> record;
    for (std::string line; std::getline(in, line);) {
      // The first "=" separates, so "a=b=c" gives key "a" and value "b=c"; a line without one is
      // skipped.
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string value;
      for (std::size_t i = eq + 1; i < line.size(); ++i) {
        // An escaped character other than n or r stands for itself, which turns a double backslash
        // into one. A lone backslash at the end of the line is kept.
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char e = line[++i];
          value += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
          value += line[i];
        }
      }
      record[line.substr(0, eq)] = value;
    }
    out.push_back(std::move(record));
  }
  return out;
}

bool processEnded(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return true;
  // Signal n is bit n - 1 in the masks of /proc, so SIGKILL (9) is 0x100.
  constexpr unsigned long long kKill = 1ull << (SIGKILL - 1);
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:\t", 0) == 0 && (line[7] == 'Z' || line[7] == 'X')) return true;
    // Signals pending for the thread, and for the whole process.
    if (line.rfind("SigPnd:\t", 0) == 0 || line.rfind("ShdPnd:\t", 0) == 0) {
      if (std::stoull(line.substr(8), nullptr, 16) & kKill) return true;
    }
  }
  return false;
}

namespace {

void setOrUnset(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace

EnvSetTo::EnvSetTo(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Copied before the change, as setenv() may invalidate the pointer. A variable that was not set
  // leaves was_ empty and is unset again at the end. Objects for the same name must therefore end
  // in reverse order.
  if (const char* was = std::getenv(name_.c_str())) was_ = was;
  setOrUnset(name_, value);
}

EnvSetTo::~EnvSetTo() { setOrUnset(name_, was_); }

}  // namespace kex::test
