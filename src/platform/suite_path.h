// File names as the suite writes them, turned into Linux paths.
//
// The suite's texts are Latin-1 and use "\" between folders; a drive letter
// "X:" stands for the folder of the setting DRIVE_X of korvane.conf. The
// result is a UTF-8 path.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kex {

// The path a suite file name gives: "\" and "/" both separate folders; a
// drive letter maps through DRIVE_<letter>. None for an empty name or an
// unmapped drive (the file then counts as missing).
std::optional<std::filesystem::path> suitePath(std::string_view latin1_name);

// The path of the suite file name when it names an existing regular file
// (a link to one counts); none for a folder, a missing file, an empty name
// or an unmapped drive. The name is taken as written, letter case included.
std::optional<std::filesystem::path> existingSuiteFile(std::string_view latin1_name);

}  // namespace kex
