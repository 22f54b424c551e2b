// Whole files read into and written from one text, copying, the ".bak"
// rename and the check of an RTF document's path.
//
// The routines take file names as the suite writes them (Latin-1, "\" or "/"
// between folders, drive letters through DRIVE_X), found on the disk without
// regard to letter case (platform/suite_path.h). A failure gives the
// routine's failure value and puts its reason on the status line, kept for
// xLastError. The library's own callers read, write and copy whole files by
// path with platform/whole_file.h, which these use.
//
// A write that fails leaves the old content; a replaced file keeps its
// owner, mode and hard links, and a symbolic link at the path is followed
// (platform/whole_file.h tells how). A read takes only a regular file: a
// pipe, a device or a folder is refused at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/status.h"

namespace kex::util {

// Writes the text byte for byte into the named file (an existing one is
// replaced); the number of bytes written, 0 when it cannot be written (an
// empty text gives an empty file and 0 too).
int WriteFileFromString(std::string_view name, std::string_view text);
// The whole content of the named file; the empty text when it cannot be read.
std::string ReadStringfromFile(std::string_view name);

// Copies a file over the destination (an existing one is replaced, as
// above), through a small buffer whatever its size; 0 on success, 1 on any
// failure.
int copyfile(std::string_view source, std::string_view destination);

// The name the file gets from xrename: the extension after the last "." of
// the file name replaced by ".bak", or ".bak" added to a name without one
// (a "." in a folder name does not count).
std::string backupName(std::string_view name);
// Renames the file to its backupName() (made from the name on the disk),
// replacing an older backup of that name; 1 when the rename worked and the
// new file exists, else 0.
int xrename(std::string_view name);

// True when the name ends in ".rtf" (in lower case) and the file exists. A
// name without any folder separator is first made absolute with the working
// folder, and `name` is updated to it.
bool ChkParms(std::string& name);

// How checkRtfName compares the extension: exactly ".rtf" (ChkParms), or
// in any letter case (a name compared in lower case, as xrtf2pdf does).
enum class RtfExtensionCase { kExact, kAnyCase };
// ChkParms with the path of the file on the disk, or why the name is
// refused (not an RTF name, no such file, not a regular file). `name` is
// completed the same way.
[[nodiscard]] Result<std::filesystem::path> checkRtfName(std::string& name,
                                                         RtfExtensionCase extension_case);

}  // namespace kex::util
