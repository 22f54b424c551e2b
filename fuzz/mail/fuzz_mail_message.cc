// The mail message of any caller's texts: no text starts a header line of
// its own, every body line is at most 76 characters, and the quoted-printable
// body decodes back to the text (line breaks as CR LF).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/mail_message.h"

namespace {

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string decodeQuotedPrintable(std::string_view qp) {
  std::string out;
  for (std::size_t i = 0; i < qp.size(); ++i) {
    if (qp[i] != '=') {
      out += qp[i];
    } else if (qp.substr(i + 1, 2) == "\r\n") {
      i += 2;  // soft line break
    } else {
      if (i + 2 >= qp.size() || hex(qp[i + 1]) < 0 || hex(qp[i + 2]) < 0) __builtin_trap();
      out += static_cast<char>(hex(qp[i + 1]) * 16 + hex(qp[i + 2]));
      i += 2;
    }
  }
  return out;
}

std::string crlf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Parts separated by NUL: to, cc, subject, body.
  std::string parts[4];
  std::size_t part = 0;
  for (char c : input) {
    if (c == '\0' && part < 3)
      ++part;
    else
      parts[part] += c;
  }
  kex::util::MailMessage m{"a@b.uy", parts[0], parts[1], "", parts[2], parts[3], {}};
  const kex::Result<std::string> made =
      kex::util::formatMessage(m, "Tue, 1 Jul 2025 10:00:00 +0000", "<x@b.uy>");
  if (!made.ok()) return 0;  // To or Cc is no address list
  const std::string& text = *made;
  const std::size_t end = text.find("\r\n\r\n");
  if (end == std::string::npos) __builtin_trap();
  const std::string_view headers = std::string_view(text).substr(0, end + 2);
  for (std::size_t at = 0; at < headers.size();) {
    const std::size_t next = headers.find("\r\n", at);
    if (next == std::string_view::npos) __builtin_trap();
    const std::string_view line = headers.substr(at, next - at);
    // A header of ours, or the folded rest of an encoded word or of an
    // address list.
    static constexpr std::string_view kNames[] = {"Date: ",
                                                  "From: ",
                                                  "To: ",
                                                  "Cc: ",
                                                  "Subject: ",
                                                  "Message-ID: ",
                                                  "MIME-Version: ",
                                                  "Content-Type: ",
                                                  "Content-Transfer-Encoding: ",
                                                  " "};
    bool known = false;
    for (std::string_view n : kNames) known = known || line.substr(0, n.size()) == n;
    if (!known) __builtin_trap();
    for (char c : line) {
      if (c == '\r' || c == '\n') __builtin_trap();
    }
    at = next + 2;
  }
  const std::string_view body = std::string_view(text).substr(end + 4);
  for (std::size_t at = 0; at < body.size();) {
    std::size_t next = body.find("\r\n", at);
    if (next == std::string_view::npos) next = body.size();
    if (next - at > 76) __builtin_trap();
    at = next + 2;
  }
  // The body ends with one CR LF of the message's own.
  if (body.size() < 2 || body.substr(body.size() - 2) != "\r\n") __builtin_trap();
  if (decodeQuotedPrintable(body.substr(0, body.size() - 2)) != crlf(parts[3])) __builtin_trap();
  return 0;
}
