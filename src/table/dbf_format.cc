/*
 * Turns the bytes of a DBF header and its records into typed values and back, with no file access
 * of its own. parseHeader checks a header and yields a Layout, while layoutFor computes one for a
 * new table and appendHeader writes it out; the Layout's offsets then tell where each field lies
 * in a record. The decode functions take a pointer into a record and answer damaged contents with
 * empty or zero values, whereas the encode functions throw kArgument for what a field cannot hold.
 * Decoding and encoding of single fields leave the text's code page alone: toLatin1 and fromLatin1
 * are separate steps, and only encodeRecord includes the second.
 */
#include "table/dbf_format.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "base/code_page.h"
#include "base/error.h"
#include "base/latin1.h"
#include "platform/clock.h"
#include "table/field_type.h"
#include "table/table_messages.h"

namespace kex::table::dbf {

namespace {

using namespace kex::literals;

// Assembles the number byte by byte, low byte first, so it works at odd addresses and on any host
// byte order. The casts to unsigned char stop bytes from 0x80 up from spreading their sign: 0x81
// 0x00 is 129.
std::uint16_t get16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                    static_cast<unsigned char>(p[1]) << 8);
}
std::uint32_t get32(const char* p) {
  return static_cast<std::uint32_t>(get16(p)) | static_cast<std::uint32_t>(get16(p + 2)) << 16;
}
void put16(std::uint16_t v, char* p) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
void put32(std::uint32_t v, char* p) {
  put16(static_cast<std::uint16_t>(v & 0xFFFF), p);
  put16(static_cast<std::uint16_t>(v >> 16), p + 2);
}

// Never returns, so the code after a failed check in parseHeader may rely on what was checked.
[[noreturn]] void damaged(const std::string& name, std::string_view why) {
  throw Error(ErrorKind::kIo, msg::notADbfTable(name, why));
}

// One FoxPro type is enough to move the whole table to the FoxPro version. A type that fieldType
// does not know counts as not needing it.
bool needsFoxPro(const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    const FieldType* type = fieldType(f.type);
    if (type && type->foxpro) return true;
  }
  return false;
}

// The code page a charset mark names; none for Latin-1 bytes as they are.
std::optional<CodePage> codePageOf(Charset cs) {
  if (cs == Charset::kCp437) return CodePage::kCp437;
  if (cs == Charset::kCp850) return CodePage::kCp850;
  return std::nullopt;
}

}  // namespace

Charset charsetOf(std::uint8_t mark) {
  switch (mark) {
    case 0x01:
      return Charset::kCp437;
    case 0x02:
      return Charset::kCp850;
    default:
      return Charset::kLatin1;  // 0x03, 0x57, no mark, and the rest: bytes as they are
  }
}

void toLatin1(Charset cs, char* bytes, std::size_t n) {
  const auto page = codePageOf(cs);
  if (!page) return;
  // This table holds only the upper half of the code page, hence the index b - 0x80. The one in
  // fromLatin1 is indexed by the full byte.
  const auto& t = latin1OfCodePage(*page);
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80) bytes[i] = static_cast<char>(t[b - 0x80]);
  }
}

// Replaces each byte by one byte in place, so field widths never change. Apply it once to a text:
// a second pass would convert bytes that are already in the code page.
void fromLatin1(Charset cs, char* bytes, std::size_t n) {
  const auto page = codePageOf(cs);
  if (!page) {
    // Marked Windows ANSI: the five bytes cp1252 leaves undefined make
    // readers refuse the whole table.
    for (std::size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) bytes[i] = '?';
    }
    return;
  }
  // Texts are mostly ASCII, which every code page keeps: only the other
  // bytes are looked up.
  const auto& t = codePageOfLatin1(*page);
  for (std::size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x80) bytes[i] = static_cast<char>(t[b]);
  }
}

// The bytes must begin at the start of the file and hold the whole header. file_size serves only
// to check the record count at the end.
Layout parseHeader(std::string_view bytes, std::uint64_t file_size, const std::string& name) {
  if (bytes.size() < kHeaderSize + 1) damaged(name, msg::incompleteHeader());
  Layout l;
  l.version = static_cast<std::uint8_t>(bytes[0]);
  // FoxBASE writes 0x02 with the dBASE III layout; dBASE 7 (0x04) has
  // 48-byte descriptors and is not read.
  const std::uint8_t low = l.version & 0x07;
  if (low != 2 && low != 3 && low != 5 && l.version != 0x30 && l.version != 0x31 &&
      l.version != 0x32) {
    damaged(name, msg::version(l.version));
  }
  l.record_count = get32(bytes.data() + 4);
  l.header_length = get16(bytes.data() + 8);
  l.record_length = get16(bytes.data() + 10);
  l.code_page = static_cast<std::uint8_t>(bytes[29]);
  l.charset = charsetOf(l.code_page);
  // The descriptor loop indexes bytes up to header_length, so this check keeps it inside the
  // buffer.
  if (l.header_length < kHeaderSize + 1 || l.header_length > bytes.size()) {
    damaged(name, msg::headerLength(l.header_length));
  }
  // The length is also the divisor when the whole records are counted below.
  if (l.record_length < 1) damaged(name, msg::recordLengthZero());

  // Byte 0 of each record is its deleted mark, so the first field starts at 1.
  std::size_t offset = 1;
  int nullable_fields = 0;
  bool terminated = false;
  for (std::size_t pos = kHeaderSize; pos < l.header_length; pos += kDescriptorSize) {
    if (bytes[pos] == kTerminator) {
      terminated = true;
      break;
    }
    // A rest too short for a descriptor ends the list. A missing terminator is accepted as long as
    // at least one field was found.
    if (pos + kDescriptorSize > l.header_length) break;
    const char* d = bytes.data() + pos;
    // A name may fill all 11 bytes without a closing zero, so the length is bounded here.
    std::size_t name_len = 0;
    while (name_len < 11 && d[name_len] != '\0') ++name_len;
    Field f;
    f.name = std::string(trim(std::string_view(d, name_len)));
    f.type = upperLatin1(d[11]);
    f.width = static_cast<unsigned char>(d[16]);
    f.decimals = static_cast<unsigned char>(d[17]);
    const FieldType* type = fieldType(f.type);
    if (!type && f.type != '0') {
      throw Error(ErrorKind::kIo, msg::unsupportedFieldType(f.type, f.name, name));
    }
    // Tested apart from readableWidth because the hidden column, which has no FieldType, must have
    // a width too.
    if (f.width == 0) damaged(name, msg::fieldWidth(f.name, 0));
    const auto width = static_cast<std::size_t>(f.width);
    if (type && !readableWidth(*type, f.width)) {
      damaged(name, msg::fieldWidth(f.name, width));
    }
    // The hidden column is left out of fields, but its width still moves the offset; otherwise the
    // fields after it would be read from the wrong place.
    if (f.type == '0') {  // Visual FoxPro's hidden _NullFlags column
      l.null_flags_offset = offset;
      l.null_flags_width = width;
      offset += width;
      continue;
    }
    if (type->decimals == Decimals::kNone) f.decimals = 0;
    if (isMemoField(f)) l.has_memo = true;
    // Visual FoxPro's field flag 0x02: the field may be null; nullable
    // fields take the bits of _NullFlags in field order.
    const bool nullable = l.version >= 0x30 && l.version <= 0x32 && (d[18] & 0x02) != 0;
    // null_bits stays empty until the first nullable field, then is filled with -1 for the fields
    // before it. With the second and fourth of four fields nullable it grows to {-1, 0} and then
    // to {-1, 0, -1, 1}.
    if (nullable) {
      l.null_bits.resize(l.fields.size(), -1);
      l.null_bits.push_back(nullable_fields++);
    }
    l.offsets.push_back(offset);
    offset += width;
    l.fields.push_back(std::move(f));
  }
  // Gives the fields after the last nullable one their -1, so that a non-empty null_bits has one
  // entry per field.
  if (!l.null_bits.empty()) l.null_bits.resize(l.fields.size(), -1);
  if (!terminated && l.fields.empty()) damaged(name, msg::noFields());
  // A record longer than its fields is accepted. A shorter one would let the last fields reach
  // into the next record.
  if (offset > l.record_length) damaged(name, msg::fieldsLongerThanRecord());
  // A table shorter than the records its header counts lost them: reading
  // the whole ones would pass it off as complete, and a write-back would
  // make the loss final.
  const std::uint64_t room = file_size > l.header_length ? file_size - l.header_length : 0;
  // The division drops a tail that is no whole record, such as the end-of-file byte. With a header
  // of 129 bytes, records of 45 and a file of 220, room is 91 and whole is 2.
  const std::uint64_t whole = room / l.record_length;
  if (whole < l.record_count) {
    damaged(name, msg::recordsMissing(l.record_count, whole));
  }
  return l;
}

// Fields are packed in order without gaps: widths 8, 6 and 30 get the offsets 1, 9 and 15 and a
// record length of 45. Passing foxpro as true gives version 0x30 even when no field type asks for
// it.
Layout layoutFor(const std::vector<Field>& fields, bool foxpro) {
  Layout l;
  l.fields = fields;
  l.code_page = kCodePageCp850;
  l.charset = Charset::kCp850;
  l.version = foxpro || needsFoxPro(fields) ? 0x30 : 0x03;
  std::size_t offset = 1;
  for (const Field& f : fields) {
    l.offsets.push_back(offset);
    offset += static_cast<std::size_t>(f.width);
  }
  l.record_length = offset;
  l.header_length =
      kHeaderSize + kDescriptorSize * fields.size() + 1 + (l.version == 0x30 ? kBacklinkSize : 0);
  // Both lengths are stored in 16 bits, and appendHeader casts them without a check, so a larger
  // table must be refused here.
  if (l.record_length > 0xFFFF || l.header_length > 0xFFFF) {
    throw Error(ErrorKind::kArgument, msg::tooManyFields());
  }
  return l;
}

// Adds the header after whatever out already holds. The zero fill supplies the reserved bytes, the
// end of short names and the area after the terminator in version 0x30. header_length must have
// room for all the fields, as layoutFor computes it.
void appendHeader(const Layout& l, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + l.header_length, '\0');
  // Taken after the resize, which may move the string's storage.
  char* h = out.data() + start;
  h[0] = static_cast<char>(l.version);
  putUpdateDate(platform::today(), h);
  put32(l.record_count, h + 4);
  put16(static_cast<std::uint16_t>(l.header_length), h + 8);
  put16(static_cast<std::uint16_t>(l.record_length), h + 10);
  h[29] = static_cast<char>(l.code_page);
  char* d = h + kHeaderSize;
  for (std::size_t i = 0; i < l.fields.size(); ++i, d += kDescriptorSize) {
    const Field& f = l.fields[i];
    const std::string up = upper(f.name);
    std::memcpy(d, up.data(), std::min(up.size(), kMaxFieldName));
    d[11] = f.type;
    // Version 0x30 descriptors also carry the field's offset within the record; in version 0x03
    // these bytes stay zero.
    if (l.version == 0x30) put32(static_cast<std::uint32_t>(l.offsets[i]), d + 12);
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
  }
  *d = kTerminator;
}

// Changes the count in an existing header in place, at the offset where parseHeader reads it.
void putRecordCount(std::uint32_t count, char* header) { put32(count, header + 4); }

void putUpdateDate(Date d, char* header) {
  const CivilDate c = d.civil();
  // The year is one byte counted from 1900, so 2025 is stored as 125.
  header[1] = static_cast<char>(c.year - 1900);
  header[2] = static_cast<char>(c.month);
  header[3] = static_cast<char>(c.day);
}

// The view points into the caller's record and keeps the padding, so it is good only as long as
// those bytes are.
std::string_view decodeText(const char* p, std::size_t width) { return {p, width}; }

// Blanks and a plus sign are skipped first because std::from_chars accepts neither. A field filled
// with asterisks reads as 0 instead of raising an error.
double decodeNumber(const char* p, std::size_t width) {
  std::size_t i = 0;
  while (i < width && p[i] == ' ') ++i;
  std::size_t end = width;
  while (end > i && (p[end - 1] == ' ' || p[end - 1] == '\0')) --end;
  if (i < end && p[i] == '+') ++i;
  if (i >= end) return 0;  // a blank field (also an empty text given to VAL)
  double v = 0;
  const auto r = std::from_chars(p + i, p + end, v, std::chars_format::fixed);
  if (r.ec != std::errc()) {
    // A comma decimal mark, as some writers put in F fields.
    char buf[32];
    const std::size_t n = std::min(end - i, sizeof buf);
    std::memcpy(buf, p + i, n);
    for (std::size_t k = 0; k < n; ++k) {
      if (buf[k] == ',') buf[k] = '.';
    }
    if (std::from_chars(buf, buf + n, v, std::chars_format::general).ec != std::errc()) return 0;
  }
  return v;
}

// Always reads eight bytes, as YYYYMMDD. One character that is no digit makes the whole date
// empty, which is how a blank field ends.
Date decodeDate(const char* p) {
  int v[8];
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return Date();
    v[i] = p[i] - '0';
  }
  const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  return Date::fromCivil(y, v[4] * 10 + v[5], v[6] * 10 + v[7]);
}

// Every other character, a blank or '?' included, reads as false.
bool decodeLogical(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

double decodeBinaryNumber(char type, const char* p, std::size_t width, int decimals) {
  switch (type) {
    case 'I':
      // The step through int32 restores the sign: 0xFFFFFFFF becomes -1.
      return static_cast<double>(static_cast<std::int32_t>(get32(p)));
    case 'Y': {
      const std::uint64_t raw = get32(p) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
      // The stored integer counts ten-thousandths, so 125000 is 12.5.
      return static_cast<double>(static_cast<std::int64_t>(raw)) / 10000.0;
    }
    case 'B': {
      if (width != 8) return 0;
      const std::uint64_t raw = get32(p) | static_cast<std::uint64_t>(get32(p + 4)) << 32;
      double d;
      std::memcpy(&d, &raw, sizeof d);
      (void)decimals;
      return d;
    }
    default:
      return decodeNumber(p, width);
  }
}

DateTime decodeDateTime(const char* p) {
  const auto jdn = static_cast<std::int32_t>(get32(p));
  const std::uint32_t ms = get32(p + 4);
  if (jdn <= kJulianDayOfSerial0 - 1) return DateTime();
  const Date d = Date::fromSerial(jdn - kJulianDayOfSerial0);
  if (d.empty()) return DateTime();
  // Rounds to the nearest second, so 43199999 ms becomes 12:00:00. The cap keeps a time just
  // before midnight, such as 86399900 ms, at 23:59:59 instead of the invalid 24:00:00.
  const std::uint32_t secs = std::min<std::uint32_t>((ms + 500) / 1000, 86399);
  return DateTime(d, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60));
}

// Four bytes are a binary number, any other width is decimal text. Blank, malformed or too large
// text gives 0.
std::uint32_t decodeMemoBlock(const char* p, std::size_t width) {
  if (width == 4) return get32(p);
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if (p[i] >= '0' && p[i] <= '9') {
      n = n * 10 + static_cast<std::uint64_t>(p[i] - '0');
      // Testing after each digit also keeps the 64-bit sum from overflowing in a wide field.
      if (n > 0xFFFFFFFFu) return 0;
    } else if (p[i] != ' ' && p[i] != '\0') {
      return 0;
    }
  }
  return static_cast<std::uint32_t>(n);
}

namespace {

// Indexed by the number of decimals; formatFixed refuses more than 18 before it looks here.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                             1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// Writes digits (and the sign) right-aligned into width; false when too wide.
bool place(bool negative, std::string_view digits, std::size_t width, char* dst) {
  const std::size_t n = digits.size() + (negative ? 1 : 0);
  // Must come before the memset, whose length width - n would wrap around.
  if (n > width) return false;
  std::memset(dst, ' ', width - n);
  if (negative) dst[width - n] = '-';
  std::memcpy(dst + (width - digits.size()), digits.data(), digits.size());
  return true;
}

// The slow path: the exact decimal expansion, 20 digits past the last kept
// one, rounded half away from zero by hand.
bool formatNumberExact(double value, int width, int decimals, char* dst) {
  // The largest double has 309 whole digits; with the point and at most 18 + 20 decimals that
  // makes 348 characters.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed,
                               decimals + 20);
  if (r.ec != std::errc()) return false;
  std::string text(buf, static_cast<std::size_t>(r.ptr - buf) - 20);  // cut the extra digits
  // The first digit cut off decides. For 1.005 with two decimals the expansion is 1.00499..., so
  // the digit is 4 and the result 1.00.
  const bool up = r.ptr[-20] >= '5';
  if (decimals == 0) text.pop_back();  // the point
  if (up) {
    std::size_t i = text.size();
    // Carries the one leftwards over nines and the point: 9.99 becomes 0.00, and the inserted
    // digit makes it 10.00.
    for (;;) {
      if (i == 0) {
        text.insert(text.begin(), '1');
        break;
      }
      char& c = text[--i];
      if (c == '.') continue;
      if (c != '9') {
        ++c;
        break;
      }
      c = '0';
    }
  }
  // A negative value that rounds to zero loses its sign, so -0.001 with two decimals gives 0.00.
  const bool zero = text.find_first_not_of("0.") == std::string::npos;
  return place(value < 0 && !zero, text, static_cast<std::size_t>(width), dst);
}

// The two digits of n start at index 2n.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Digits from the right end of the field, two at a time; false when they
// do not fit.
template <class Int>
bool placeDigits(Int digits, bool negative, int width, int decimals, char* dst) {
  // For digits 12345, width 8 and two decimals it writes 45, the point, 23 and 1 from the right,
  // then blanks: "  123.45". When it returns false, part of the field may already be overwritten.
  char* p = dst + width;
  int left = decimals;
  // No bounds check is needed for the decimals because formatFixed has made sure of room for them,
  // the point and one digit. Once digits runs out the divisions supply zeros, so 5 with two
  // decimals gives 0.05.
  while (left >= 2) {
    const auto pair = static_cast<std::size_t>(digits % 100) * 2;
    digits /= 100;
    p -= 2;
    p[0] = kPairs[pair];
    p[1] = kPairs[pair + 1];
    left -= 2;
  }
  if (left == 1) {
    *--p = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  if (decimals > 0) *--p = '.';
  // The whole part, two digits at a time as well: half the chain of
  // dependent divisions.
  while (digits >= 100) {
    if (p - dst < 2) return false;
    const auto pair = static_cast<std::size_t>(digits % 100) * 2;
    digits /= 100;
    p -= 2;
    p[0] = kPairs[pair];
    p[1] = kPairs[pair + 1];
  }
  if (digits >= 10) {
    if (p - dst < 2) return false;
    const auto pair = static_cast<std::size_t>(digits) * 2;
    p -= 2;
    p[0] = kPairs[pair];
    p[1] = kPairs[pair + 1];
  } else {
    if (p == dst) return false;
    *--p = static_cast<char>('0' + digits);
  }
  if (negative) {
    if (p == dst) return false;
    *--p = '-';
  }
  while (p != dst) *--p = ' ';
  return true;
}

bool formatFixed(double value, int width, int decimals, char* dst) {
  if (!std::isfinite(value) || decimals < 0 || decimals > 18) return false;
  // Rounded half away from zero on the exact binary value. Fast path: the
  // value scaled to a whole number of the last decimal and rounded there;
  // next to a tie between two roundings the product's own error could tip
  // it, so the exact slow path settles those.
  const double scaled = std::fabs(value) * kPow10[decimals];
  // The limit lies below 2^53, so the whole part and the fraction taken next are exact.
  if (!(scaled < 4e15)) return formatNumberExact(value, width, decimals, dst);
  const auto whole = static_cast<std::uint64_t>(scaled);  // exact below 2^53
  // For 1.005 with two decimals the fraction lies just under 0.5, within the tolerance, and the
  // slow path decides. For 12.346 it is about 0.6, so 1234 becomes 1235 and the field shows 12.35.
  const double frac = scaled - static_cast<double>(whole);
  // The product is off by at most half a unit in its last place.
  if (std::fabs(frac - 0.5) <= scaled * 1e-15 + 1e-12) {
    return formatNumberExact(value, width, decimals, dst);
  }
  std::uint64_t digits = whole + (frac > 0.5 ? 1 : 0);
  const bool negative = value < 0 && digits != 0;
  // The least a number takes is one digit, plus the point and the decimals if there are any;
  // placeDigits relies on this.
  if (width < decimals + (decimals > 0 ? 2 : 1)) return false;
  // Most amounts fit 32 bits once scaled, and 32-bit division is cheaper.
  return digits <= 0xFFFFFFFFu
             ? placeDigits(static_cast<std::uint32_t>(digits), negative, width, decimals, dst)
             : placeDigits(digits, negative, width, decimals, dst);
}

// Writes exactly eight bytes; an empty date becomes blanks, which decodeDate reads back as empty.
void dateDigits(Date d, char* dst) {
  if (d.empty()) {
    std::memset(dst, ' ', 8);
    return;
  }
  const CivilDate c = d.civil();  // one conversion for the three fields
  const auto y = static_cast<unsigned>(c.year), m = static_cast<unsigned>(c.month),
             day = static_cast<unsigned>(c.day);
  dst[0] = static_cast<char>('0' + y / 1000 % 10);
  dst[1] = static_cast<char>('0' + y / 100 % 10);
  dst[2] = static_cast<char>('0' + y / 10 % 10);
  dst[3] = static_cast<char>('0' + y % 10);
  dst[4] = static_cast<char>('0' + m / 10);
  dst[5] = static_cast<char>('0' + m % 10);
  dst[6] = static_cast<char>('0' + day / 10);
  dst[7] = static_cast<char>('0' + day % 10);
}

}  // namespace

// Returns false for infinities, NaN, decimals outside 0 to 18 and numbers too wide. The caller
// must then discard dst, which may be partly written.
bool formatNumber(double value, int width, int decimals, char* dst) {
  return formatFixed(value, width, decimals, dst);
}

void encodeDate(Date d, char* dst) { dateDigits(d, dst); }

namespace {

// Never returns, which is what keeps the cases of encodeValue that end with it from running into
// the next case.
[[noreturn]] void wrongKind(const Field& f, const Value& v) {
  throw Error(ErrorKind::kArgument, msg::wrongValueKind(f.name, f.type, v.kind()));
}

[[noreturn]] void tooLarge(const Field& f, double v) {
  throw Error(ErrorKind::kArgument, msg::valueTooLarge(v, f.name, f.type, f.width, f.decimals));
}

// Logical false counts as no value, so it blanks an N or C field while true is refused. The L case
// does not use this function, since false is a real value there.
bool leftOut(const Value& v) {
  return (v.isLogical() && !v.logical()) || v.isNull() || v.isUndefined();
}

// Text longer than the field is cut without an error, unlike numbers, which throw when they do not
// fit.
void encodeText(std::string_view s, std::size_t width, char* dst) {
  const std::size_t n = std::min(s.size(), width);
  if (n > 0) std::memcpy(dst, s.data(), n);  // an empty view may hold no pointer
  std::memset(dst + n, ' ', width - n);
}

void encodeBinary(const Field& f, double v, char* dst) {
  switch (f.type) {
    case 'I': {
      const double r = std::round(v);
      // Tested before the cast, because converting a double outside the integer's range is
      // undefined. The negated form also refuses NaN, which fails every comparison.
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) tooLarge(f, v);
      put32(static_cast<std::uint32_t>(static_cast<std::int32_t>(r)), dst);
      break;
    }
    case 'Y': {
      const double r = std::round(v * 10000.0);
      // The bound sits a little below 2^63, about 9.223e18, so the cast to int64 stays in range.
      if (!(std::fabs(r) < 9.2e18)) tooLarge(f, v);
      const auto raw = static_cast<std::uint64_t>(static_cast<std::int64_t>(r));
      put32(static_cast<std::uint32_t>(raw & 0xFFFFFFFFu), dst);
      put32(static_cast<std::uint32_t>(raw >> 32), dst + 4);
      break;
    }
    default: {  // B
      std::uint64_t raw;
      std::memcpy(&raw, &v, sizeof raw);
      put32(static_cast<std::uint32_t>(raw & 0xFFFFFFFFu), dst);
      put32(static_cast<std::uint32_t>(raw >> 32), dst + 4);
    }
  }
}

void encodeDateTime(DateTime t, char* dst) {
  if (t.empty()) {
    std::memset(dst, 0, 8);
    return;
  }
  put32(static_cast<std::uint32_t>(t.date().serial() + kJulianDayOfSerial0), dst);
  // At most 86399 seconds, so the milliseconds fit 32 bits easily.
  put32(static_cast<std::uint32_t>(t.secondsOfDay()) * 1000u, dst + 4);
}

}  // namespace

// Fills exactly the field's width. Text goes out as the Latin-1 bytes given, so for a table with
// another charset the caller has to run fromLatin1 on it.
void encodeValue(const Field& f, const Value& v, char* dst) {
  const auto width = static_cast<std::size_t>(f.width);
  switch (f.type) {
    case 'C':
      if (v.isText()) return encodeText(v.text(), width, dst);
      if (leftOut(v)) return encodeText({}, width, dst);
      wrongKind(f, v);
    case 'N':
    case 'F':
      if (v.isNumber()) {
        if (!formatFixed(v.number(), f.width, f.decimals, dst)) tooLarge(f, v.number());
        return;
      }
      if (leftOut(v)) return (void)std::memset(dst, ' ', width);
      wrongKind(f, v);
    case 'D':
      if (v.isDate()) return dateDigits(v.date(), dst);
      // A D field has no room for the time, which is dropped; in the other direction a Date stored
      // in a T field gets midnight.
      if (v.isDateTime()) return dateDigits(v.dateTime().date(), dst);
      if (leftOut(v)) return dateDigits(Date(), dst);
      wrongKind(f, v);
    case 'L':
      if (v.isLogical()) return (void)(*dst = v.logical() ? 'T' : 'F');
      if (v.isNull() || v.isUndefined()) return (void)(*dst = ' ');
      wrongKind(f, v);
    case 'I':
    case 'Y':
    case 'B':
      if (v.isNumber()) return encodeBinary(f, v.number(), dst);
      // Binary fields have no blank form, so a left-out value is stored as 0 and cannot be told
      // from a real zero.
      if (leftOut(v)) return encodeBinary(f, 0, dst);
      wrongKind(f, v);
    case 'T':
      if (v.isDateTime()) return encodeDateTime(v.dateTime(), dst);
      if (v.isDate()) return encodeDateTime(DateTime(v.date(), 0, 0, 0), dst);
      if (leftOut(v)) return encodeDateTime(DateTime(), dst);
      wrongKind(f, v);
    default:
      throw Error(ErrorKind::kArgument, msg::cannotWriteType(f.name, f.type));
  }
}

namespace {

// The body of encodeFromRow, here so that the record loop below inlines it.
inline void encodeCell(const Field& f, const RowAccessor& row, std::size_t c, char* dst) {
  // The field's type picks the accessor call, so there is no check of the value's kind as in
  // encodeValue; what a column of another kind yields is up to the RowAccessor.
  const auto width = static_cast<std::size_t>(f.width);
  switch (f.type) {
    case 'C':
      return encodeText(row.text(c), width, dst);
    case 'N':
    case 'F': {
      const double v = row.number(c);
      if (!formatFixed(v, f.width, f.decimals, dst)) tooLarge(f, v);
      return;
    }
    case 'D':
      return dateDigits(row.date(c), dst);
    case 'L':
      *dst = row.logical(c) ? 'T' : 'F';
      return;
    case 'I':
    case 'Y':
    case 'B':
      return encodeBinary(f, row.number(c), dst);
    case 'T':
      return encodeDateTime(row.dateTime(c), dst);
    default:
      throw Error(ErrorKind::kArgument, msg::cannotWriteType(f.name, f.type));
  }
}

}  // namespace

void encodeFromRow(const Field& f, const RowAccessor& row, std::size_t c, char* dst) {
  encodeCell(f, row, c, dst);
}

// sources[k] is the row's column for field k and needs an entry for every field. record must have
// room for the layout's record length; bytes that belong to no field are left as they were.
void encodeRecord(const Layout& layout, const std::vector<std::size_t>& sources,
                  const RowAccessor& row, char* record) {
  record[0] = kValid;
  const std::size_t n = layout.fields.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Field& f = layout.fields[k];
    char* dst = record + layout.offsets[k];
    encodeCell(f, row, sources[k], dst);
    if (f.type == 'C') fromLatin1(layout.charset, dst, static_cast<std::size_t>(f.width));
  }
}

}  // namespace kex::table::dbf
