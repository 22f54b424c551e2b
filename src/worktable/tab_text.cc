#include "worktable/tab_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "base/date.h"
#include "base/latin1.h"
#include "runtime/environment.h"

namespace kex::worktable {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The fields of one line (without its line break).
TabRecord splitLine(std::string_view line, std::size_t max_fields) {
  TabRecord record;
  std::size_t i = 0;
  // Both branches leave i on the TAB that ends the field or at the line's end. A line ending in a
  // TAB therefore gets one more, empty field, and an empty line is a record of one empty field.
  while (record.size() < max_fields) {
    TabField field;
    if (i < line.size() && line[i] == '"') {
      // Find the closing quote: a quote followed by a TAB or the line's end,
      // skipping doubled quotes.
      std::size_t j = i + 1;
      std::string text;
      bool closed = false;
      while (j < line.size()) {
        const char c = line[j];
        // A TAB before the closing quote is part of the text.
        if (c != '"') {
          text.push_back(c);
          ++j;
        } else if (j + 1 == line.size() || line[j + 1] == '\t') {
          closed = true;
          ++j;
          break;
        } else if (line[j + 1] == '"') {
          // A doubled quote is one; right before the field's end it is also
          // the last character of a text that ended in a quote, written
          // unchanged.
          text.push_back('"');
          j += 2;
          if (j == line.size() || line[j] == '\t') {
            closed = true;
            break;
          }
        } else {
          // A lone inner quote stays in the text: "a"b" gives a"b.
          text.push_back('"');
          ++j;
        }
      }
      if (closed) {
        field.text = std::move(text);
        field.quoted = true;
        i = j;
      } else {
        // No closing quote on the line: the field up to the next TAB, as
        // written.
        const std::size_t tab = line.find('\t', i);
        const std::size_t end = tab == std::string_view::npos ? line.size() : tab;
        field.text.assign(line.substr(i, end - i));
        i = end;
      }
    } else {
      const std::size_t tab = line.find('\t', i);
      const std::size_t end = tab == std::string_view::npos ? line.size() : tab;
      field.text.assign(line.substr(i, end - i));
      i = end;
    }
    record.push_back(std::move(field));
    if (i >= line.size()) break;
    ++i;  // the TAB
  }
  return record;
}

// A run of digits at text[i...]; its value and length (at most `max` digits).
std::optional<int> digits(std::string_view s, std::size_t& i, std::size_t min, std::size_t max) {
  // A run longer than max is refused as a whole, not cut: 12345 with max 4 gives none. i moves
  // only on success.
  std::size_t n = 0;
  int v = 0;
  while (i + n < s.size() && isDigit(s[i + n]) && n < max) {
    v = v * 10 + (s[i + n] - '0');
    ++n;
  }
  if (n < min || (i + n < s.size() && isDigit(s[i + n]))) return std::nullopt;
  i += n;
  return v;
}

// A number in the environment's separators; none when the text is no number.
std::optional<double> numberValue(std::string_view s) {
  // Copies the text into plain without the grouping and with a point for the decimals, then lets
  // from_chars convert it. With comma and point as separators, -1,234.5 becomes -1234.5.
  const Environment& env = environment();
  std::string plain;  // in C form for from_chars
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    // from_chars accepts no leading plus, so a plus is skipped here.
    if (s[i] == '-') plain.push_back('-');
    ++i;
  }
  std::size_t int_digits = 0;
  std::size_t group = 0;  // digits since the last thousands separator
  bool grouped = false;
  // The first thousands separator needs one to three digits before it, each later one exactly
  // three. With a comma as that separator, 1,234,567 passes, while 1234,567 stops the loop at the
  // comma and fails the end-of-text check.
  while (i < s.size()) {
    if (isDigit(s[i])) {
      plain.push_back(s[i]);
      ++int_digits;
      ++group;
      ++i;
    } else if (s[i] == env.thousands_separator && env.thousands_separator != env.decimal_point &&
               int_digits > 0 && (!grouped || group == 3) && (grouped || group <= 3)) {
      grouped = true;
      group = 0;
      ++i;
    } else {
      break;
    }
  }
  // The last group must be full too, so 1,23 is no number.
  if (grouped && group != 3) return std::nullopt;
  std::size_t frac_digits = 0;
  if (i < s.size() && s[i] == env.decimal_point) {
    plain.push_back('.');
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      plain.push_back(s[i++]);
      ++frac_digits;
    }
  }
  // Rejects a lone sign or decimal point, while 5. and .5 pass.
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '-' || s[j] == '+')) exponent.push_back(s[j++]);
    const std::size_t start = j;
    while (j < s.size() && isDigit(s[j])) exponent.push_back(s[j++]);
    if (j == start) return std::nullopt;
    plain += exponent;
    i = j;
  }
  if (i != s.size()) return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  // An overflowing exponent such as 1e999 fails here, and the field stays a text.
  if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A date day/month/year (in the environment's order) at the start of s;
// i moves past it.
std::optional<Date> datePart(std::string_view s, std::size_t& i) {
  const Environment& env = environment();
  int f[3] = {};
  std::size_t len[3] = {};
  char separator = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (i >= s.size()) return std::nullopt;
      const char c = s[i];
      if (c != '/' && c != '-') return std::nullopt;
      // Mixed separators such as 1/2-2024 are no date.
      if (separator && c != separator) return std::nullopt;
      separator = c;
      ++i;
    }
    const std::size_t start = i;
    const auto v = digits(s, i, 1, 4);
    if (!v) return std::nullopt;
    f[k] = *v;
    len[k] = i - start;
  }
  int year_at = 2, month_at = 1, day_at = 0;
  if (env.date_order == DateOrder::kMonthDayYear) {
    month_at = 0;
    day_at = 1;
  } else if (env.date_order == DateOrder::kYearMonthDay) {
    year_at = 0;
    day_at = 2;
  }
  for (int k = 0; k < 3; ++k) {
    if (k != year_at && len[k] > 2) return std::nullopt;
  }
  // A year has one, two or four digits; the two short forms go through the century window.
  if (len[year_at] == 3) return std::nullopt;
  int year = f[year_at];
  if (len[year_at] <= 2) year = expandTwoDigitYear(year, env.base_century, env.rollover);
  const Date d = Date::fromCivil(year, f[month_at], f[day_at]);
  if (d.empty()) return std::nullopt;
  return d;
}

// A time hh:mm[:ss] [AM|PM] filling the rest of s; seconds of the day.
std::optional<int> timePart(std::string_view s, std::size_t i) {
  const auto h = digits(s, i, 1, 2);
  if (!h || i >= s.size() || s[i] != ':') return std::nullopt;
  ++i;
  const auto m = digits(s, i, 2, 2);
  if (!m) return std::nullopt;
  int sec = 0;
  if (i < s.size() && s[i] == ':') {
    ++i;
    const auto v = digits(s, i, 2, 2);
    if (!v) return std::nullopt;
    sec = *v;
  }
  int hour = *h;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i < s.size()) {
    const std::string meridiem = upper(s.substr(i));
    if (meridiem != "AM" && meridiem != "PM") return std::nullopt;
    if (hour < 1 || hour > 12) return std::nullopt;
    // 12 counts as 0 before the offset: 12 AM is hour 0, 12 PM hour 12 and 1 PM hour 13.
    hour = hour % 12 + (meridiem == "PM" ? 12 : 0);
  }
  if (hour > 23 || *m > 59 || sec > 59) return std::nullopt;
  return hour * 3600 + *m * 60 + sec;
}

std::optional<Value> dateValue(std::string_view s) {
  // Eight digits YYYYMMDD.
  if (s.size() == 8 && s.find_first_not_of("0123456789") == std::string_view::npos) {
    const int v = std::atoi(std::string(s).c_str());
    const Date d = Date::fromCivil(v / 10000, v / 100 % 100, v % 100);
    // Eight digits that form no such date, as in 12345678 with its month 56, are left for
    // numberValue().
    if (!d.empty() && d.year() >= 1000) return Value(d);
    return std::nullopt;
  }
  std::size_t i = 0;
  const auto d = datePart(s, i);
  if (!d) return std::nullopt;
  if (i == s.size()) return Value(*d);
  if (s[i] != ' ') return std::nullopt;
  while (i < s.size() && s[i] == ' ') ++i;
  const auto t = timePart(s, i);
  if (!t) return std::nullopt;
  // For 1:05 PM the 47100 seconds split into 13, 5 and 0.
  return Value(DateTime(*d, *t / 3600, *t / 60 % 60, *t % 60));
}

}  // namespace

std::optional<TabRecord> TabRecordReader::next() {
  if (binary_ || read_error_ != 0) return std::nullopt;
  try {
    if (!readLine()) return std::nullopt;
  } catch (const std::ios_base::failure&) {
    // A file stream's buffer throws on a failed read(2): the text read so
    // far is not the whole file, so no record is given.
    read_error_ = errno != 0 ? errno : EIO;
    return std::nullopt;
  }
  ++line_number_;
  return splitLine(line_, max_fields_);
}

bool TabRecordReader::readLine() {
  std::streambuf& in = *in_.rdbuf();
  constexpr auto kEnd = std::char_traits<char>::eof();
  line_.clear();
  int c = in.sbumpc();
  if (c == kEnd) return false;
  for (; c != kEnd && c != '\r' && c != '\n'; c = in.sbumpc()) {
    if (c == '\0') {
      binary_ = true;
      return false;
    }
    if (line_.size() < kMaxTabLineBytes) line_.push_back(static_cast<char>(c));
  }
  if (c == '\r' && in.sgetc() == '\n') in.sbumpc();  // CR LF is one line end
  return true;
}

std::vector<TabRecord> readTabRecords(std::string_view bytes, std::size_t max_records,
                                      std::size_t max_fields) {
  std::istringstream in{std::string(bytes)};
  TabRecordReader reader(in, max_fields);
  std::vector<TabRecord> records;
  while (records.size() < max_records) {
    std::optional<TabRecord> record = reader.next();
    if (!record) break;
    records.push_back(std::move(*record));
  }
  return records;
}

Value tabFieldValue(const TabField& field) {
  // Quotes force a text: "123" is not read as a number.
  if (field.quoted) return Value(field.text);
  const std::string_view s = trim(field.text);
  if (s.empty()) return Value(field.text);
  // Dates come first because 20240131 would also pass as a number.
  if (auto d = dateValue(s)) return *d;
  if (auto n = numberValue(s)) return Value(*n);
  // The text goes back untrimmed, with its outer blanks.
  return Value(field.text);
}

}  // namespace kex::worktable
