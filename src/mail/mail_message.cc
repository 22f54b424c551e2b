#include "mail/mail_message.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "base/latin1.h"
#include "mail/address_list.h"
#include "platform/clock.h"

namespace kex::util {
namespace {

constexpr std::size_t kMaxLine = 76;  // RFC 2045 6.7: encoded lines of at most 76 characters
constexpr char kHex[] = "0123456789ABCDEF";

// A text with bytes outside printable ASCII goes as encoded words; so does
// one holding "=?", which a mail reader would otherwise take for the start
// of an encoded word of its own (RFC 2047 section 6.1) and decode.
bool needsEncoding(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 32 || c > 126) return true;
  }
  return text.find("=?") != std::string_view::npos;
}

void appendHex(std::string& out, unsigned char c) {
  out += '=';
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The random boundary of a multipart body. "=_" cannot occur in
// quoted-printable or base64 text, so no part can hold the boundary.
std::string newBoundary() {
  std::random_device random;
  char text[40];
  std::snprintf(text, sizeof text, "=_kex_%08x%08x", random(), random());
  return text;
}

}  // namespace

std::string oneLine(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return line;
}

std::string encodeHeaderText(std::string_view latin1, HeaderTextPlace place) {
  const std::string text = oneLine(latin1);
  if (!needsEncoding(text)) return text;
  // RFC 2047 4.2, the "Q" encoding: "_" for a blank, =XX for everything
  // outside the safe letters. "_" itself, "=", "?" and every byte from 128
  // on are among those: a bare "_" would read back as a blank and a bare
  // "?" could end the word. Each word at most 75 characters, folded.
  std::string out;
  std::string word = "=?ISO-8859-1?Q?";
  for (unsigned char c : text) {
    std::string piece;
    if (c == ' ')
      piece = "_";
    else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
             c == '.' || c == '-' || c == '!' || c == '*' || c == '+' || c == '/')
      piece = std::string(1, static_cast<char>(c));
    else
      appendHex(piece, c);
    if (c == '.' && place == HeaderTextPlace::kPhrase) {
      piece.clear();
      appendHex(piece, c);
    }
    if (word.size() + piece.size() + 2 > 75) {
      out += word + "?=\r\n ";
      word = "=?ISO-8859-1?Q?";
    }
    word += piece;
  }
  return out + word + "?=";
}

std::string quotedPrintable(std::string_view latin1) {
  std::string out;
  std::size_t i = 0;
  while (i <= latin1.size()) {
    // One line of the text, without its break.
    std::size_t end = latin1.find_first_of("\r\n", i);
    if (end == std::string_view::npos) end = latin1.size();
    const std::string_view line = latin1.substr(i, end - i);
    std::string encoded;
    std::size_t length = 0;
    for (std::size_t k = 0; k < line.size(); ++k) {
      const auto c = static_cast<unsigned char>(line[k]);
      std::string piece;
      const bool last = k + 1 == line.size();
      // RFC 2045 6.7: "=" and bytes outside printable ASCII are encoded, and
      // so is a blank or tab at the end of a line.
      if (c == '=' || c < 32 || c > 126 || (last && (c == ' ' || c == '\t')))
        appendHex(piece, c);
      else
        piece = std::string(1, static_cast<char>(c));
      if (c == '\t' && !last) piece = "\t";
      if (length + piece.size() > kMaxLine - 1) {
        encoded += "=\r\n";  // soft line break
        length = 0;
      }
      encoded += piece;
      length += piece.size();
    }
    out += encoded;
    if (end >= latin1.size()) break;
    out += "\r\n";
    i = end + (latin1[end] == '\r' && end + 1 < latin1.size() && latin1[end + 1] == '\n' ? 2 : 1);
  }
  return out;
}

Result<std::string> formatMessage(const MailMessage& m, std::string_view date,
                                  std::string_view message_id) {
  std::string out;
  auto header = [&](std::string_view name, const std::string& value) {
    if (!value.empty()) out += std::string(name) + ": " + value + "\r\n";
  };
  auto addresses = [&](std::string_view name, std::string_view list) -> Status {
    Result<std::vector<MailAddress>> parsed = parseAddressList(list);
    if (!parsed) return parsed.status().within(name);
    header(name, formatAddressList(*parsed, name));
    return Status();
  };
  header("Date", std::string(date));
  for (const auto& [name, list] : {std::pair<std::string_view, std::string_view>{"From", m.from},
                                   {"To", m.to},
                                   {"Cc", m.cc}}) {
    if (Status written = addresses(name, list); !written.ok()) return written;
  }
  header("Subject", encodeHeaderText(m.subject));
  header("Message-ID", std::string(message_id));
  header("MIME-Version", "1.0");
  const std::string text_headers =
      "Content-Type: text/plain; charset=ISO-8859-1\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
      quotedPrintable(m.body) + "\r\n";
  if (m.attachments.empty()) return out + text_headers;
  // RFC 2046 5.1: each part after "--boundary", the last one closed by
  // "--boundary--".
  const std::string boundary = newBoundary();
  header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
  out += "\r\n--" + boundary + "\r\n" + text_headers;
  for (const Attachment& a : m.attachments) out += "--" + boundary + "\r\n" + attachmentPart(a);
  return out + "--" + boundary + "--\r\n";
}

std::string mailDate() {
  const std::tm local = platform::localTime(platform::now());
  // Names in English whatever the locale (RFC 5322 3.3).
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const long offset = local.tm_gmtoff / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday], local.tm_mday, kMonths[local.tm_mon], local.tm_year + 1900,
                local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                std::labs(offset) / 60, std::labs(offset) % 60);
  return text;
}

std::string newMessageId(std::string_view from) {
  const Result<MailAddress> sender = parseMailbox(from);
  std::string domain = "localhost";
  if (sender) domain = sender->address.substr(sender->address.rfind('@') + 1);
  std::random_device random;
  char text[128];
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(platform::now().time_since_epoch())
          .count();
  std::snprintf(text, sizeof text, "<%08x%08x.%llx@", random(), random(),
                static_cast<unsigned long long>(micros));
  return text + domain + ">";
}

}  // namespace kex::util
