// The run's help: the help file "APPHLP.CHM" of the working folder, opened
// at the topic "AfixCDL1" by the desktop's opener.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kex {

inline constexpr std::string_view kHelpFile = "APPHLP.CHM";
inline constexpr std::string_view kHelpTopic = "AfixCDL1";

// The help file in the working folder (its name compared without regard to
// case, as the desktop the suite comes from does), or none.
std::optional<std::filesystem::path> helpFile();

// The help procedure: the help-key codes 7 and 8 open the run's topic when
// the help file exists; every other code is ignored. True when it opened.
bool HL2(int key_code);

}  // namespace kex
