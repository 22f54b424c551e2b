/*
 * Checks how a help file in the working folder is found and opened at a topic, either by HL2 with
 * a key code or by F1 during a cancel poll. The fixture starts each test in an empty temporary
 * folder, so the help file exists only where a test writes it. What was opened is read back from
 * the scripted UI as the file's full path, "#" and the topic.
 */
#include "runtime/help.h"

#include <fstream>

#include "runtime/cancel_poll.h"
#include "scripted_fixture.h"
#include "support/test_support.h"

namespace kex {
namespace {

// Runs the test inside a fresh working folder.
class Help : public test::ScriptedUiTest {
 protected:
  void SetUp() override {
    ScriptedUiTest::SetUp();
    previous_ = std::filesystem::current_path();
    // The working folder is shared by the whole process, so the old one is saved first and
    // TearDown returns to it before dir_ is destroyed.
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    ScriptedUiTest::TearDown();
  }
  test::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(Help, WithoutTheHelpFileNothingOpens) {
  EXPECT_FALSE(HL2(7));
  EXPECT_FALSE(HL2(8));
  EXPECT_TRUE(ui().opened().empty());
}

TEST_F(Help, TheHelpKeysOpenTheRunsTopic) {
  std::ofstream("APPHLP.CHM") << "help";
  for (int code : {0, 1, 6, 9, 27, -7}) EXPECT_FALSE(HL2(code)) << code;
  EXPECT_TRUE(ui().opened().empty());
  EXPECT_TRUE(HL2(7));
  EXPECT_TRUE(HL2(8));
  const std::string want = (std::filesystem::current_path() / "APPHLP.CHM").string() + "#AfixCDL1";
  EXPECT_EQ(ui().opened(), (std::vector<std::string>{want, want}));
}

TEST_F(Help, TheFileNameIsComparedWithoutRegardToCase) {
  std::ofstream("apphlp.chm") << "help";
  ASSERT_TRUE(helpFile());
  EXPECT_EQ(helpFile()->filename(), "apphlp.chm");
  EXPECT_TRUE(HL2(8));
  std::filesystem::remove("apphlp.chm");
  std::filesystem::create_directory("APPHLP.CHM");  // a folder is no help file
  EXPECT_FALSE(HL2(8));
}

// F1 reaches the help through the cancel poll, at the topic of what runs;
// it is no Esc and asks nothing.
TEST_F(Help, F1InTheCancelPollOpensTheCurrentTopic) {
  std::ofstream("APPHLP.CHM") << "help";
  const std::string file = (std::filesystem::current_path() / "APPHLP.CHM").string();
  bool cancelled = false;
  ui().pressKey(ui::kKeyF1);
  cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
  {
    // The scope changes the topic only until the block ends: the second F1 opens PcGetAsoc, and
    // helpTopic() is AfixCDL1 again afterwards.
    HelpTopicScope procedure("PcGetAsoc");
    ui().pressKey(ui::kKeyF1);
    cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
  }
  EXPECT_EQ(helpTopic(), "AfixCDL1");
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(ui().messages().empty());
  EXPECT_EQ(ui().opened(), (std::vector<std::string>{file + "#AfixCDL1", file + "#PcGetAsoc"}));
}

}  // namespace
}  // namespace kex
