// The temporary folder, by one rule for the whole library: $TMPDIR when it
// names a folder, else /tmp, else the working folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kex::platform {

std::filesystem::path tempFolder();

// A folder made for one job, or why it could not be made.
struct [[nodiscard]] MadeFolder {
  std::filesystem::path path;  // empty when not made
  std::string reason;          // the system's error text then
  bool made() const { return !path.empty(); }
};

// A new folder in the temporary folder, readable only by this user (mode
// 0700), named `prefix` and six characters no other folder there has.
MadeFolder makePrivateFolder(std::string_view prefix);

}  // namespace kex::platform
