// A test of the site integrations: a scripted user interface, a fresh
// folder that is the current folder (where the local tables live) and the
// suite's drive D.
#pragma once

#include <filesystem>
#include <string>

#include "runtime/scripted_fixture.h"
#include "support/test_support.h"

namespace kex::test {

class SiteTest : public ScriptedUiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& dir() const { return dir_.path(); }
  void writeFile(const std::string& name, const std::string& bytes) const;
  // Runs a node script with the npm readers on NODE_PATH (dbffile makes
  // the site's tables); the script gets the folder as its first argument.
  void runNode(const std::string& script) const;

 private:
  TempDir dir_;
  std::filesystem::path previous_;
};

}  // namespace kex::test
