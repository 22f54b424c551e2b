#include "mail/mail_message.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

#include "base/latin1.h"
#include "platform/clock.h"

namespace kex::util {
namespace {

constexpr std::size_t kMaxLine = 76;  // RFC 2045 6.7: encoded lines of at most 76 characters
constexpr char kHex[] = "0123456789ABCDEF";

std::string oneLine(std::string_view value) {
  std::string text(value);
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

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

std::string addressHeader(std::string_view list) {
  std::string joined;
  for (const std::string& a : mailAddresses(list)) {
    if (!joined.empty()) joined += ", ";
    joined += a;
  }
  return joined;
}

}  // namespace

std::vector<std::string> mailAddresses(std::string_view list) {
  std::vector<std::string> addresses;
  const std::string text = oneLine(list);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of(";,", start);
    if (end == std::string::npos) end = text.size();
    std::string_view item = trim(std::string_view(text).substr(start, end - start));
    const std::size_t open = item.rfind('<');
    const std::size_t close = item.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open)
      item = trim(item.substr(open + 1, close - open - 1));
    if (!item.empty()) addresses.emplace_back(item);
    start = end + 1;
  }
  return addresses;
}

std::string encodeHeaderText(std::string_view latin1) {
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

std::string formatMessage(const MailMessage& m, std::string_view date,
                          std::string_view message_id) {
  std::string out;
  auto header = [&](std::string_view name, const std::string& value) {
    if (!value.empty()) out += std::string(name) + ": " + value + "\r\n";
  };
  header("Date", std::string(date));
  header("From", oneLine(m.from));
  header("To", addressHeader(m.to));
  header("Cc", addressHeader(m.cc));
  header("Subject", encodeHeaderText(m.subject));
  header("Message-ID", std::string(message_id));
  header("MIME-Version", "1.0");
  header("Content-Type", "text/plain; charset=ISO-8859-1");
  header("Content-Transfer-Encoding", "quoted-printable");
  out += "\r\n";
  out += quotedPrintable(m.body);
  out += "\r\n";
  return out;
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
  const std::vector<std::string> addresses = mailAddresses(from);
  std::string domain = "localhost";
  if (!addresses.empty()) {
    const std::size_t at = addresses[0].rfind('@');
    if (at != std::string::npos && at + 1 < addresses[0].size())
      domain = addresses[0].substr(at + 1);
  }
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
