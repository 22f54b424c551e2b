// Files attached to a mail message: read through the suite's file names
// (platform/suite_path.h) and written as MIME parts (RFC 2045, 2046), in
// base64, with their type guessed from the extension and their name in the
// form of RFC 2231 (a charset and percent-encoded bytes), which keeps
// blanks and accented letters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/value.h"

namespace kex::util {

struct Attachment {
  std::string name;          // the file's own name, Latin-1, without its folder
  std::string content_type;  // "application/pdf"
  std::string bytes;
};

// The suite file names an attachments argument holds: a text of names
// separated by ";", or an array of them (its texts, row by row); blanks
// around a name and empty names are skipped. An empty argument holds none;
// any other value (a number, another object) fails, kInvalid.
[[nodiscard]] Result<std::vector<std::string>> attachmentNames(const Value& attachments);

// The file of that suite name, read whole. Fails with the file's name and
// why: missing, not a regular file, unreadable.
[[nodiscard]] Result<Attachment> loadAttachment(std::string_view latin1_name);

// The MIME type of a file name by its extension, any case; the generic
// "application/octet-stream" for the rest.
std::string contentTypeFor(std::string_view file_name);

// The attachment as a body part of a multipart message: its headers, a
// blank line and its base64 lines of 76 characters, each ended by CR LF.
std::string attachmentPart(const Attachment& attachment);

}  // namespace kex::util
