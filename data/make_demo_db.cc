// korvane-demo-db: creates and fills the demo database of the repair program.
//
//   korvane-demo-db [--documents N] [--seed S] [--replace | --if-missing] [TARGET]
//   korvane-demo-db --sql sqlite|postgres [--documents N] [--seed S]
//
// TARGET is an ODBC connection string ("Driver=...;..."), a DSN name, or an
// SQLite file (a name ending in .db); without it, korvane.db in the working
// folder. A database that already holds the tables is refused (exit 1),
// replaced with --replace, or kept as it is with --if-missing (exit 0: an
// empty file, as a run of the program on no database leaves, still gets
// the tables). --sql prints the statements for a command-line client
// instead.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "demo_db.h"
#include "odbc_session.h"

namespace {

int usage() {
  std::cerr << "usage: korvane-demo-db [--documents N] [--seed S] [--replace | --if-missing] "
               "[TARGET]\n"
               "       korvane-demo-db --sql sqlite|postgres [--documents N] [--seed S]\n";
  return 2;
}

bool parseNumber(const char* text, long long min, long long& out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (!end || *end || end == text || v < min) return false;
  out = v;
  return true;
}

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  kex::demo::DemoOptions options;
  bool replace = false;
  bool if_missing = false;
  std::string target;
  std::string sql_dialect;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long long n = 0;
    if ((a == "--documents" || a == "-n") && i + 1 < argc) {
      if (!parseNumber(argv[++i], 0, n) || n > 9000000) return usage();
      options.documents = static_cast<int>(n);
    } else if (a == "--seed" && i + 1 < argc) {
      if (!parseNumber(argv[++i], 0, n)) return usage();
      options.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--replace") {
      replace = true;
    } else if (a == "--if-missing") {
      if_missing = true;
    } else if (a == "--sql" && i + 1 < argc) {
      sql_dialect = argv[++i];
      if (sql_dialect != "sqlite" && sql_dialect != "postgres") return usage();
    } else if (!a.empty() && a[0] == '-') {
      return usage();
    } else if (target.empty()) {
      target = a;
    } else {
      return usage();
    }
  }

  if (replace && if_missing) return usage();

  if (!sql_dialect.empty()) {
    const auto dialect =
        sql_dialect == "sqlite" ? kex::demo::Dialect::kSqlite : kex::demo::Dialect::kPostgres;
    std::cout << "BEGIN;\n";
    for (const auto& s : kex::demo::schemaStatements(dialect)) std::cout << s << ";\n";
    kex::demo::generateRows(options, dialect,
                            [](const std::string& s) { std::cout << s << ";\n"; });
    std::cout << "COMMIT;\n";
    return 0;
  }

  if (target.empty()) target = "korvane.db";
  const bool is_file = target.find('=') == std::string::npos && endsWith(target, ".db");
  const std::string connection = is_file ? kex::demo::sqliteConnection(target) : target;
  try {
    const auto s = kex::demo::createDemoDatabase(connection, options, replace);
    // The connection string may hold a password: only a file name is named.
    std::cout << "demo database" << (is_file ? " " + target : std::string()) << ": " << s.products
              << " products, " << s.documents << " documents, " << s.lines << " lines\n";
  } catch (const kex::demo::DemoTablesExist& e) {
    if (if_missing) {
      std::cout << "demo database" << (is_file ? " " + target : std::string())
                << ": kept, it holds the tables already\n";
      return 0;
    }
    std::cerr << "korvane-demo-db: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "korvane-demo-db: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
