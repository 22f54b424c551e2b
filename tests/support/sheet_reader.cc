/*
 * Runs the sheetread program through the shell and turns what it prints into text, rows of cells
 * or a reason why a reader cannot run. Each request goes through one runner, which takes standard
 * output from the pipe and standard error from a temporary file. The row parser works on the text
 * of the plain read, while the availability check and the modules folder are remembered for the
 * life of the process.
 */
#include "support/sheet_reader.h"

#include <stdlib.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <sstream>

#include "support/test_support.h"

namespace kex::test {
namespace {

// A single quote closes the quoted text, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs sheetread with its standard error in a file of its own; returns the
// exit status, the output and the error text.
int runSheetread(const std::string& arguments, std::string* out, std::string* err) {
  // mkstemp fills in the X's in place, so `name` holds the real path from then on.
  std::string name = (std::filesystem::temp_directory_path() / "sheetread-err-XXXXXX").string();
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *err = "no temporary file for the reader's messages";
    return -1;
  }
  close(fd);
  const int status =
      runCommand(shellQuoted(KEX_SHEETREAD) + " " + arguments + " 2>" + shellQuoted(name), out);
  *err = readFile(name);
  std::filesystem::remove(name);
  return status;
}

}  // namespace

std::string readSheet(const std::filesystem::path& file, const std::string& reader,
                      const std::string& options) {
  // Only the file is quoted: `options` must split into words, as "-t -e cp850" does.
  std::string out, err;
  const int status =
      runSheetread(options + " " + shellQuoted(file.string()) + " " + reader, &out, &err);
  if (status != 0) return "sheetread failed (" + std::to_string(status) + "): " + err;
  return out;
}

std::vector<std::vector<std::string>> readSheetRows(const std::filesystem::path& file,
                                                    const std::string& reader,
                                                    const std::string& options) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoting = false;
  const std::string csv = readSheet(file, reader, options);
  for (std::size_t i = 0; i < csv.size(); ++i) {
    const char c = csv[i];
    if (quoting) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < csv.size() && csv[i + 1] == '"') {
        // A doubled quote inside quotes is one quote character: "a ""b""" gives a "b".
        cell += '"';
        ++i;
      } else {
        quoting = false;
      }
    } else if (c == '"') {
      quoting = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n') {
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      cell += c;
    }
  }
  // Keeps a last line that has no newline; text that ends in one leaves nothing here.
  if (!cell.empty() || !row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string readerNodeModules() {
  static const std::string folder = [] {
    std::string out, err;
    runSheetread("--node-modules", &out, &err);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }();
  return folder;
}

const std::string& readerMissing(const std::string& reader) {
  static std::mutex mutex;
  static std::map<std::string, std::string> known;
  std::lock_guard lock(mutex);
  auto it = known.find(reader);
  if (it == known.end()) {
    std::string out, err;
    const int status = runSheetread("--check " + shellQuoted(reader), &out, &err);
    std::string why;
    if (status != 0) {
      // A silent failure still gets a text, since an empty one means the reader can run.
      why = err.empty() ? "reader " + reader + " cannot run" : err;
      while (!why.empty() && why.back() == '\n') why.pop_back();
    }
    it = known.emplace(reader, why).first;
  }
  // Map elements stay in place on later insertions, so the reference outlives the lock.
  return it->second;
}

bool readersRequired() {
  const char* s = std::getenv("KEX_REQUIRE_READERS");
  return s && *s && std::string(s) != "0";
}

}  // namespace kex::test
