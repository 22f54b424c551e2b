#include "report/part_stream.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <charconv>
#include <cmath>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/file_messages.h"
#include "report/spool_deflater.h"

namespace kex::report {

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character that is written in the _xHHHH_ form itself.
bool escapedControl(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
  // controls.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// "_x" followed by four hex digits and "_" reads as the ST_Xstring escape
// form; so does the same followed by a control character, whose own
// escape begins with "_".
bool looksLikeEscape(std::string_view s, std::size_t i) {
  // The length test covers the reads up to s[i + 6], so "_x0041" at the very end of a text is no
  // escape.
  return i + 6 < s.size() && s[i] == '_' && s[i + 1] == 'x' && isHex(s[i + 2]) && isHex(s[i + 3]) &&
         isHex(s[i + 4]) && isHex(s[i + 5]) && (s[i + 6] == '_' || escapedControl(s[i + 6]));
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Whether a byte is written as it is: printable ASCII other than the XML
// markup characters and the underscore of the escape form.
constexpr bool plain(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>' && c != '"' && c != '_';
}

}  // namespace

void appendEscaped(std::string& out, std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A run of plain bytes goes in at once.
    std::size_t run = i;
    while (run < s.size() && plain(static_cast<unsigned char>(s[run]))) ++run;
    if (run > i) {
      out.append(s.data() + i, run - i);
      i = run;
      if (i == s.size()) break;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {  // Latin-1 is the first 256 code points: two UTF-8 bytes
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      continue;
    }
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append("&quot;");
        break;
      case '\t':
      case '\n':
      case '\r':
        out.push_back(static_cast<char>(c));
        break;
      case '_':
        // The underscore of a text that reads as an escape is itself escaped.
        if (looksLikeEscape(s, i)) {
          out.append("_x005F_");
        } else {
          out.push_back('_');
        }
        break;
      default:
        if (c < 0x20) {
          out.append("_x00");
          out.push_back(kHexDigits[c >> 4]);
          out.push_back(kHexDigits[c & 15]);
          out.push_back('_');
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
}

PartStream::PartStream(std::filesystem::path spool) : spool_(std::move(spool)) {
  fd_ = ::open(spool_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    throw Error(ErrorKind::kIo, "No se puede crear " + utf8ToLatin1(spool_.string()) + ": " +
                                    platform::msg::systemError(errno));
  }
  buffer_.reserve(kSpillAt);
}

PartStream::PartStream(PartStream&& other) noexcept
    : head_(std::move(other.head_)),
      buffer_(std::move(other.buffer_)),
      spool_(std::move(other.spool_)),
      fd_(other.fd_),
      spilled_(other.spilled_),
      deflater_(std::move(other.deflater_)),
      deflated_(other.deflated_),
      deflated_head_(std::move(other.deflated_head_)),
      deflated_size_(other.deflated_size_),
      crc_(other.crc_) {
  other.fd_ = -1;
  other.spool_.clear();
}

PartStream::~PartStream() {
  deflater_.reset();  // its worker writes to fd_
  if (fd_ >= 0) ::close(fd_);
}

void PartStream::spill() {
  if (fd_ < 0) return;  // in memory, or finished: the buffer just grows
  if (buffer_.empty()) return;
  if (!deflater_) deflater_ = std::make_unique<SpoolDeflater>(fd_, spool_, kLargePartLevel);
  spilled_ += buffer_.size();
  deflater_->push(buffer_);
  buffer_.reserve(kSpillAt);
}

// A part that never spilled goes to its spool file as it is.
void PartStream::writeSpool() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(ErrorKind::kIo, "No se puede escribir " + utf8ToLatin1(spool_.string()) + ": " +
                                      platform::msg::systemError(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  spilled_ += buffer_.size();
  buffer_.clear();
}

void PartStream::finish() {
  if (fd_ < 0) return;
  if (deflater_) {
    spill();
    const DeflatedBody body = deflater_->finish();
    deflater_.reset();
    std::uint32_t head_crc = 0;
    deflated_head_ = deflateHead(head_, kLargePartLevel, head_crc, spool_);
    deflated_size_ = body.compressed_size;
    deflated_ = true;
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(head_crc, body.crc, static_cast<z_off_t>(body.size)));
  } else {
    writeSpool();
  }
  ::close(fd_);
  fd_ = -1;
}

void PartStream::text(std::string_view latin1) {
  // A text is not split: it goes into the buffer whole, even when it is longer than kSpillAt.
  if (buffer_.size() + latin1.size() * 6 > kSpillAt) spill();
  appendEscaped(buffer_, latin1);
}

void PartStream::attribute(std::string_view name, std::string_view latin1_value) {
  raw(' ');
  raw(name);
  raw("=\"");
  text(latin1_value);
  raw('"');
}

void PartStream::attribute(std::string_view name, long long value) {
  raw(' ');
  raw(name);
  raw("=\"");
  integer(value);
  raw('"');
}

void PartStream::number(double value) {
  if (!std::isfinite(value)) value = 0;  // a cell cannot hold NaN or infinity
  // A whole number below 100000 in magnitude is its digits in the shortest
  // form too (from there on "1e+05" is shorter), and the integer conversion
  // gives them at a fraction of the cost: dates, counts, months.
  if (value > -100000 && value < 100000 && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    integer(static_cast<long long>(value));
    return;
  }
  char digits[32];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  raw(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

void PartStream::integer(long long value) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, value);
  raw(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

}  // namespace kex::report
