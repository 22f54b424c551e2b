// Temporary file names of the running program.
//
// A name is the temporary folder + the program name + "-temp-" + a number of
// three digits from 001 to 100 + "." + the extension, e.g.
// "/tmp/repair-temp-007.xls", in the temporary folder of
// platform/temp_folder.h.
//
// The folder may be shared with other users, so a name is handed out only
// when nothing is there, or when what is there is an ordinary file of this
// user that can be opened for writing: a symbolic link (checked with lstat,
// never followed), a folder or another user's file is passed over.
// cleanTempFiles removes only this user's ordinary files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kex::util {

// The temporary folder as a text ending in "/".
std::string getTempDir();
// A free temporary file name with the extension (the file is not created),
// or the empty text when all 100 are taken. Runs cleanTempFiles first.
std::string getTempFile(std::string_view extension);
// Deletes the program's temporary files (see above); those that cannot be
// deleted stay, without a message.
void cleanTempFiles();

}  // namespace kex::util
