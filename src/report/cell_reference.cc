/*
 * Turns row and column numbers into A1 text; cells and ranges both get their letters from
 * appendColumnLetters.
 */
#include "report/cell_reference.h"

#include <algorithm>

namespace kex::report {

void appendColumnLetters(std::string& out, int column) {
  char letters[4];
  int n = 0;
  while (column > 0 && n < 4) {
    // Letters count from 1 with no zero digit, hence the minus 1. Column 28 gives B, leaves 1,
    // gives A: last letter first, so the buffer is emptied backwards into "AB".
    const int d = (column - 1) % 26;
    letters[n++] = static_cast<char>('A' + d);
    column = (column - 1) / 26;
  }
  while (n > 0) out.push_back(letters[--n]);
}

std::string columnLetters(int column) {
  std::string s;
  appendColumnLetters(s, column);
  return s;
}

std::string cellReference(int row, int column) {
  return columnLetters(column) + std::to_string(row);
}

std::string rangeReference(int first_row, int first_column, int last_row, int last_column,
                           bool absolute) {
  const std::string d = absolute ? "$" : "";
  return d + columnLetters(first_column) + d + std::to_string(first_row) + ":" + d +
         columnLetters(last_column) + d + std::to_string(last_row);
}

}  // namespace kex::report
