/*
 * Turns an attachments argument into file names, each name into a loaded file, and each file into
 * a MIME body part. The steps are separate calls: attach in kex_mail.cc takes the names, loads
 * them one by one and stops at the first failure, and formatMessage later writes the parts between
 * its boundaries. The functions share no mutable state, so what one step learns travels in the
 * returned Attachment. Problems with the argument or a file come back as a failed Result;
 * formatting a loaded attachment has no failure path.
 */
#include "mail/attachment.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/latin1.h"
#include "platform/file_messages.h"
#include "platform/suite_path.h"
#include "values/array.h"

namespace kex::util {
namespace {

using namespace kex::literals;

// Must stay a multiple of 4: base64Lines grows a line four characters at a time and breaks it on
// equality.
constexpr std::size_t kBase64Line = 76;  // RFC 2045 6.8
// Counts only the encoded value of a piece; the parameter name and the charset prefix come on top.
constexpr std::size_t kParameterPiece = 60;

void addNames(std::string_view list, std::vector<std::string>& names) {
  std::size_t start = 0;
  // "<=" lets a list that is empty or ends in ";" make one last pass with an empty name, which is
  // skipped; start then becomes size + 1 and the loop ends.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view name = trim(list.substr(start, end - start));
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
}

std::string base64Lines(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t line = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // n input bytes give n + 1 digits and "=" fills the rest. The single byte "M" (0x4D) makes
    // group 0x4D0000, whose first two six-bit values are 19 and 16: "TQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    line += 4;
    if (line == kBase64Line) {
      out += "\r\n";
      line = 0;
    }
  }
  // An empty file still gets its line: the CR LF before the next boundary
  // belongs to the boundary (RFC 2046 5.1.1).
  if (line != 0 || bytes.empty()) out += "\r\n";
  return out;
}

// RFC 2231 attribute-char: what a parameter value keeps as itself.
bool isAttributeChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// filename*=ISO-8859-1''factura%20%F1.txt, in numbered continuations
// (filename*0*=, filename*1*=, RFC 2231 section 3) when it is long, each
// on a line of its own.
std::string fileNameParameter(std::string_view latin1) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> pieces(1);
  // Unsigned, so that c >> 4 stays within 0 to 15 as an index for bytes from 128 on.
  for (unsigned char c : latin1) {
    std::string code(1, static_cast<char>(c));
    if (!isAttributeChar(c)) code = std::string{'%', kHex[c >> 4], kHex[c & 15]};
    // Tested before appending, so a %XX code is never split between pieces. Of 21 "ñ" (%F1 each),
    // 20 fill the first piece and the last opens a second.
    if (pieces.back().size() + code.size() > kParameterPiece) pieces.emplace_back();
    pieces.back() += code;
  }
  const std::string charset = "ISO-8859-1''";
  if (pieces.size() == 1) return "\r\n filename*=" + charset + pieces[0];
  std::string out;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    // The first piece has no ";" because attachmentPart already wrote one after "attachment". Only
    // piece 0 carries the charset.
    out += (k == 0 ? "\r\n filename*" : ";\r\n filename*") + std::to_string(k) +
           "*=" + (k == 0 ? charset : "") + pieces[k];
  }
  return out;
}

}  // namespace

Result<std::vector<std::string>> attachmentNames(const Value& attachments) {
  std::vector<std::string> names;
  if (attachments.isText()) {
    addNames(attachments.text(), names);
  } else if (const auto array = attachments.as<Array>()) {
    for (long row = 1; row <= array->rows(); ++row) {
      for (long column = 1; column <= array->columns(); ++column) {
        const Value& cell = array->grid().at(row, column);
        // Cells that are not texts are passed over without failing, and one cell may itself hold
        // several names separated by ";".
        if (cell.isText()) addNames(cell.text(), names);
      }
    }
  } else if (!attachments.empty()) {
    return Status(FailureKind::kInvalid,
                  "Los adjuntos del correo no son un texto de nombres de archivo ni un arreglo.");
  }
  return names;
}

Result<Attachment> loadAttachment(std::string_view latin1_name) {
  const std::string what = std::string("El adjunto ") + std::string(latin1_name);
  Result<std::filesystem::path> path = existingSuiteFile(latin1_name);
  if (!path) return path.status().within(what);
  std::ifstream in(*path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad())
    return Status(FailureKind::kIo,
                  what + std::string(" no se pudo leer: "_l1) + platform::msg::systemError(errno));
  // Taken from the resolved path, not from the argument, so the folder is dropped. The type has to
  // be worked out before name is moved into the result.
  std::string name = utf8ToLatin1(path->filename().string());
  std::string type = contentTypeFor(name);
  return Attachment{std::move(name), std::move(type), std::move(bytes)};
}

std::string contentTypeFor(std::string_view file_name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"pdf", "application/pdf"},
      {"txt", "text/plain"},
      {"csv", "text/csv"},
      {"xml", "application/xml"},
      {"htm", "text/html"},
      {"html", "text/html"},
      {"json", "application/json"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"zip", "application/zip"},
      {"xls", "application/vnd.ms-excel"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"doc", "application/msword"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
  };
  // Only the last dot counts: "a.pdf.zip" is a zip. A name without a dot, or ending in one, falls
  // through to the generic type.
  const std::size_t dot = file_name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string extension = lower(file_name.substr(dot + 1));
    for (const auto& [known, type] : kTypes) {
      if (extension == known) return std::string(type);
    }
  }
  return "application/octet-stream";
}

// The result ends in CR LF, even for an empty file, which lets formatMessage put the next
// "--boundary" straight after it.
std::string attachmentPart(const Attachment& a) {
  // A text file is sent as it is, bytes and line ends untouched: base64
  // keeps it byte for byte, which quoted-printable of a text type would not.
  return "Content-Type: " + a.content_type + "\r\nContent-Disposition: attachment;" +
         fileNameParameter(a.name) + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         base64Lines(a.bytes);
}

}  // namespace kex::util
