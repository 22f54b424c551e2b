// The run's help: the help file "APPHLP.CHM" of the working folder, opened
// by the desktop's opener at the topic of what runs: "AfixCDL1", or
// "PcGetAsoc" while that procedure runs. F1 in the program's window and at
// the terminal reaches it through the cancel poll (helpKey()).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kex {

inline constexpr std::string_view kHelpFile = "APPHLP.CHM";
inline constexpr std::string_view kHelpTopic = "AfixCDL1";
// The help-key code that F1 gives HL2.
inline constexpr int kHelpKeyCode = 7;

// The topic HL2 opens now.
std::string_view helpTopic();

// Makes `topic` the help topic for the life of the scope (a procedure with
// a topic of its own); the previous one comes back at its end.
class HelpTopicScope {
 public:
  explicit HelpTopicScope(std::string_view topic);
  ~HelpTopicScope();
  HelpTopicScope(const HelpTopicScope&) = delete;
  HelpTopicScope& operator=(const HelpTopicScope&) = delete;

 private:
  std::string_view previous_;
};

// The help file in the working folder (its name compared without regard to
// case, as the desktop the suite comes from does), or none.
std::optional<std::filesystem::path> helpFile();

// The help procedure: the help-key codes 7 and 8 open the current topic
// when the help file exists; every other code is ignored. True when it
// opened.
bool HL2(int key_code);
// F1: HL2 with kHelpKeyCode.
bool helpKey();

}  // namespace kex
