// File URLs of paths, for programs that take a place as a URL (the office
// suite's -env:UserInstallation).
#pragma once

#include <filesystem>
#include <string>

namespace kex::platform {

// The file URL of an absolute path (RFC 8089): each byte but the unreserved
// ones of RFC 3986 and "/" percent-encoded. Written as is, a "#" or "%" in
// a path makes the office suite abort, and a blank ("/home/ana/mis cosas")
// makes it hang until the time-out.
std::string fileUrl(const std::filesystem::path& absolute);

}  // namespace kex::platform
