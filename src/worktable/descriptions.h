// The descriptions that go with the work table: per column its definition
// and display attributes, per table its layout texts, totals position and
// value-pair mode. They exist from xbegin to xuse; the export writers and
// the spreadsheet report read them through WorkSession::descriptions().
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kex::worktable {

// One row of _miarray: name, type code, width, decimals (0 when not given).
struct ColumnDefinition {
  std::string name;
  std::string type;
  int width = 0;
  int decimals = 0;
};

// One row of _miarrayx: aggregate operation code ("" when not set; "S" sum,
// "P" average, any other code sum), freeze flag, display number format
// (N columns only, "" for the others).
struct ColumnAttributes {
  std::string operation;
  bool freeze = false;
  std::string format;
};

struct Descriptions {
  int mitope = 0;                         // number of declared columns
  std::vector<ColumnDefinition> miarray;  // mitope rows (may hold more, see begin())
  std::vector<ColumnAttributes> miarrayx;
  std::string micab;      // header
  std::string mitit;      // title
  std::string mitxt;      // comment, may hold line breaks
  std::string mitxtcell;  // comment on one cell
  int mirow = 0;          // 1-based row and column of that cell, 0 when not given
  int micol = 0;
  std::string mipie;                 // footer
  std::optional<std::string> mitot;  // totals position "C", "P", "" or not set
  bool magic = false;                // value-pair mode

  // The declared columns: the first mitope rows of miarray / miarrayx.
  const ColumnDefinition& definition(int i) const { return miarray[static_cast<std::size_t>(i)]; }
  const ColumnAttributes& attributes(int i) const { return miarrayx[static_cast<std::size_t>(i)]; }
  // The aggregate of a column for a totals row: 'S' sum, 'P' average, or 0
  // for none (operation codes compare without regard to case).
  char aggregate(int i) const;
  // The totals position upper-cased: 'C' above the headings, 'P' below the
  // last row, or 0 for no totals row.
  char totalsPosition() const;
};

// The display number format of an N column: "0" when the decimals were not
// given, "#,##0" for 0 decimals, "#,##0." and one zero per decimal.
std::string numberFormat(std::optional<int> decimals);

}  // namespace kex::worktable
