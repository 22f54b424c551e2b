/*
 * Asks openpyxl, through short Python scripts, what a workbook holds, and hands the answers to
 * tests as text. describeWorkbook takes JSON from the sheet reader, lets a script flatten it to
 * lines of key, tab and value, and parses those into the map that entry searches. formulaCell and
 * openpyxlEval bypass that reader and load the workbook in a script of their own. Scripts and the
 * intermediate JSON are written beside the workbook, under its name plus a suffix, so its
 * directory must be writable.
 */
#include "report/workbook_description.h"

#include <fstream>
#include <sstream>

#include "support/sheet_reader.h"
#include "support/test_support.h"

namespace kex::test {

namespace {

// Debian's Python, which has the openpyxl that scripts/install-deps.sh
// installs (a python3 earlier on PATH may be another one).

// Flattens the JSON on standard input to "key<TAB>value" lines.
constexpr const char* kFlatten = R"(
import json, sys
d = json.load(sys.stdin)
out = {"order": ",".join(s["name"] for s in d["sheets"])}
for n in d["defined_names"]:
    key = "names." + n["name"] + ("@" + str(n["local_sheet"]) if n["local_sheet"] is not None else "")
    out[key] = n["value"]
def walk(prefix, v):
    if isinstance(v, dict):
        for k, x in v.items():
            walk(prefix + "." + str(k), x)
    elif isinstance(v, list) and prefix.endswith(".pivots"):
        for i, x in enumerate(v):
            walk(prefix + "." + str(i), x)
    elif isinstance(v, bool):
        out[prefix] = "true" if v else "false"
    elif isinstance(v, (list, dict)):
        out[prefix] = json.dumps(v, ensure_ascii=False)
    else:
        out[prefix] = "" if v is None else str(v)
for s in d["sheets"]:
    walk(s["name"], {k: x for k, x in s.items() if k != "name"})
out["parts"] = ",".join(d["parts"])
for k, v in out.items():
    print(k + "\t" + v.replace("\n", "\\n"))
)";

}  // namespace

Description describeWorkbook(const std::filesystem::path& file) {
  const std::string json = readSheet(file, "openpyxl", "--describe");
  // A failure arrives as text in place of JSON. Searching backwards from position 0 tests just the
  // start, so the same words inside a cell do not count as a failure.
  if (json.rfind("sheetread failed", 0) == 0) return {{"error", json}};
  const std::filesystem::path script = file.string() + ".flatten.py";
  const std::filesystem::path input = file.string() + ".json";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before Python opens it.
  std::ofstream(script) << kFlatten;
  std::ofstream(input) << json;
  std::string out;
  const int rc =
      runCommand("/usr/bin/python3 '" + script.string() + "' < '" + input.string() + "'", &out);
  if (rc != 0) return {{"error", "flattening failed: " + out}};
  Description d;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto tab = line.find('\t');
    // Cuts at the first tab, so a value may itself hold tabs. Line breaks in values were escaped
    // by the script, which keeps one entry on one line.
    if (tab != std::string::npos) d[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return d;
}

std::string formulaCell(const std::filesystem::path& file, const std::string& sheet,
                        const std::string& cell) {
  const std::string script =
      "import sys, warnings, openpyxl\n"
      "warnings.simplefilter('ignore')\n"
      "c = openpyxl.load_workbook(sys.argv[1])[sys.argv[2]][sys.argv[3]]\n"
      "print('%s|%s|%s|%s|%s' % (c.value, c.number_format, 'true' if c.font.b else 'false',\n"
      "      c.font.color.rgb if c.font.color is not None else None,\n"
      "      c.fill.fgColor.rgb if c.fill.fill_type else None))\n";
  const std::filesystem::path path = file.string() + ".cell.py";
  std::ofstream(path) << script;
  std::string out;
  // Standard error is merged in and the exit status is ignored: a Python traceback becomes the
  // returned text and shows up in the test's comparison.
  runCommand("/usr/bin/python3 '" + path.string() + "' '" + file.string() + "' '" + sheet + "' '" +
                 cell + "' 2>&1",
             &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string openpyxlEval(const std::filesystem::path& file, const std::string& expression) {
  const std::filesystem::path path = file.string() + ".eval.py";
  // The expression goes into the script file and not onto the command line, so quotes in it, as in
  // wb['C'], need no shell escaping.
  std::ofstream(path) << "import sys, warnings, openpyxl\nwarnings.simplefilter('ignore')\n"
                         "wb = openpyxl.load_workbook(sys.argv[1])\nprint("
                      << expression << ")\n";
  std::string out;
  runCommand("/usr/bin/python3 '" + path.string() + "' '" + file.string() + "' 2>&1", &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string entry(const Description& d, const std::string& key) {
  auto it = d.find(key);
  return it == d.end() ? "<missing " + key + ">" : it->second;
}

}  // namespace kex::test
