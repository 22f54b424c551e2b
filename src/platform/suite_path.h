// File names as the suite writes them, turned into Linux paths.
//
// The suite's texts are Latin-1 and use "\" between folders; a drive letter
// "X:" stands for the folder of the setting DRIVE_X of korvane.conf. The
// result is a UTF-8 path.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/status.h"

namespace kex {

// The path a suite file name gives: "\" and "/" both separate folders; a
// drive letter maps through DRIVE_<letter>. None for an empty name or an
// unmapped drive (the file then counts as missing).
[[nodiscard]] std::optional<std::filesystem::path> suitePath(std::string_view latin1_name);

// The path a suite file name gives on this disk: as given when it exists,
// else matched name by name without regard to letter case (Windows folders
// copied here keep whatever case they had: "SYNEL/COMM/SINTDATA.TRN" named
// as "synel\comm\sintdata.trn"); from the first name with no match on,
// the rest stays as given (a file still to be written). Fails for an empty
// name, an unmapped drive, or a name that two entries of a folder match.
// Every routine that opens a suite file name goes through here.
[[nodiscard]] Result<std::filesystem::path> diskPath(std::string_view latin1_name);

// diskPath() of a name that must be an existing regular file (a link to one
// counts). Fails, with the reason, for a missing file, a folder, a pipe, a
// device or a socket (which a read would wait on or misread).
[[nodiscard]] Result<std::filesystem::path> existingSuiteFile(std::string_view latin1_name);

}  // namespace kex
