// File names without regard to letter case, as the suite's Windows folders
// have them, on a Linux folder tree that keeps case: data copied from
// Windows keeps whatever case it had ("DATOS.DBF" named as "datos.dbf").
#pragma once

#include <filesystem>

namespace kex::platform {

// The path itself when it exists; else, folder by folder, the entry whose
// name differs from the given one only in letter case (Latin-1 letters,
// accented ones included). From the first component without such an entry
// on, the rest stays as given (a file still to be written). Two entries of
// one folder that match a component are ambiguous: kex::Error(kIo) naming
// both, since either could be the one meant.
std::filesystem::path existingCase(const std::filesystem::path& path);

}  // namespace kex::platform
