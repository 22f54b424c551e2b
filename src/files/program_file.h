// Facts about the running program's own file: its name, its directory
// entry, the date it was last changed and the project's version.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "values/array.h"

namespace kex::util {

// The running program's file (/proc/self/exe); none when it cannot be told.
std::optional<std::filesystem::path> programFile();
// The file name of the running program without folder and extension, in
// lower case ("kex" for /usr/bin/kex).
std::string getprogramname();
// The project's version, as the build gives it ("0.1").
std::string xGetVersion();
// The date of last change of the program's file in the process date form, a
// blank and the time "hh:mm:ss"; the empty text when it is not found.
std::string xGetExeDate();
// A new 1-row, 5-column array with the directory entry of the program's file
// (name, size, date, time, attributes); the row stays logical false when the
// file is not found.
std::shared_ptr<Array> xdir();

}  // namespace kex::util
