/*
 * Puts each site test inside its own temporary folder, which serves both as the current folder and
 * as drive D, and undoes this afterwards; the helpers write files there and run node scripts that
 * build tables in it.
 */
#include "site/site_fixture.h"

#include <fstream>

#include "base/config.h"
#include "support/sheet_reader.h"

namespace kex::test {

void SiteTest::SetUp() {
  ScriptedUiTest::SetUp();
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  Config::global().set("DRIVE_D", dir_.path().string());
}

void SiteTest::TearDown() {
  Config::global().clear();
  // Steps out of the temporary folder before the dir_ member is destroyed, so the process is not
  // left in a removed folder.
  std::filesystem::current_path(previous_);
  ScriptedUiTest::TearDown();
}

void SiteTest::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

void SiteTest::runNode(const std::string& script) const {
  writeFile("make.js", "const { DBFFile } = require('dbffile');\n(async () => {\n" + script +
                           "\n})().catch((e) => { console.error(e); process.exit(1); });\n");
  std::string out;
  const int rc =
      runCommand("TZ=UTC NODE_PATH='" + readerNodeModules() + "' node '" +
                     (dir_ / "make.js").string() + "' '" + dir_.path().string() + "' 2>&1",
                 &out);
  ASSERT_EQ(rc, 0) << out;
}

}  // namespace kex::test
