// Reading tab-delimited text as a spreadsheet application opens it: one
// record per line (CR LF, LF or CR), fields separated by one TAB each
// (consecutive TABs are not merged: an empty field lies between them), a
// field in double quotes is a text in which a doubled quote stands for one.
// A quote inside that is not followed by a TAB or the end of the line is
// kept as written, and so is a doubled quote right before them (the "TXT"
// export writes inner quotes unchanged: "a""<TAB> is the text a"), and a
// field whose quote never closes on its line is taken as written, quote
// included. Records do not span lines.
//
// An unquoted field is recognised as a number (sign, digits with the
// environment's thousands separator between groups of three, the
// environment's decimal point, an exponent), a date day/month/year in the
// environment's order ("/" or "-" between the fields, two-digit years
// through the century window) optionally followed by a time hh:mm[:ss]
// [AM|PM], a date written as eight digits YYYYMMDD (as the "TXT" export
// writes dates), or else a text.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace kex::worktable {

struct TabField {
  std::string text;  // without the quotes
  bool quoted = false;
  friend bool operator==(const TabField&, const TabField&) = default;
};

using TabRecord = std::vector<TabField>;

// The most of one line that is kept: 256 fields of 4 KiB. The rest of a
// longer line is skipped, so that memory stays bounded by what is kept.
inline constexpr std::size_t kMaxTabLineBytes = std::size_t{1} << 20;

// Reads records one line at a time from a stream, at most max_fields fields
// each (the rest of a longer line is skipped). A NUL byte is never part of
// delimited text: the reader stops there, and binary() says so; a failed
// read stops it too, and readError() says so.
class TabRecordReader {
 public:
  TabRecordReader(std::istream& in, std::size_t max_fields) : in_(in), max_fields_(max_fields) {}
  // The next record; none at the end of the stream, at a NUL byte or after
  // a failed read.
  std::optional<TabRecord> next();
  bool binary() const { return binary_; }
  // The system's error number of a failed read, which ends the records; 0
  // when none failed.
  int readError() const { return read_error_; }
  // The number of the line next() gave last (1 for the first).
  std::size_t lineNumber() const { return line_number_; }

 private:
  std::istream& in_;
  std::size_t max_fields_;
  std::size_t line_number_ = 0;
  bool binary_ = false;
  int read_error_ = 0;
  std::string line_;

  // The next line into line_, without its line end; false at the end of
  // the stream or at a NUL byte.
  bool readLine();
};

// Splits the bytes into records, at most max_records of them and at most
// max_fields fields each (the rest of a longer line is skipped); stops at a
// NUL byte.
std::vector<TabRecord> readTabRecords(std::string_view bytes, std::size_t max_records,
                                      std::size_t max_fields);

// What the field holds: a text, a number, a date or a date-time.
Value tabFieldValue(const TabField& field);

}  // namespace kex::worktable
