// A1 references of SpreadsheetML: column letters, cells and ranges, with
// rows and columns counted from 1.
#pragma once

#include <string>

namespace kex::report {

// The most rows and columns a sheet has (ECMA-376 Part 1, 18.3.1.73 and
// 18.3.1.13: 1,048,576 rows, 16,384 columns, A to XFD).
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxColumns = 16384;

// "A", "Z", "AA", ... for column 1, 26, 27, ...
std::string columnLetters(int column);
void appendColumnLetters(std::string& out, int column);
// "B12"
std::string cellReference(int row, int column);
// "A1:C5"; "$A$1:$C$5" when absolute.
std::string rangeReference(int first_row, int first_column, int last_row, int last_column,
                           bool absolute = false);

}  // namespace kex::report
