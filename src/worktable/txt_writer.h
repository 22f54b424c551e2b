// Delimited text files ("TXT" tab, "TXB" blank).
//
// No heading line; one line per row ending in CR LF; fields in column order
// separated by exactly one separator byte. Texts in double quotes without
// their trailing blanks (a quote inside is written unchanged); numbers bare
// with the column's decimals; dates as YYYYMMDD (an empty date as an empty
// field); logical values T or F. No end-of-file byte (26) follows the last
// line.
#pragma once

#include <filesystem>

#include "worktable/export_view.h"

namespace kex::worktable {

void writeDelimitedText(const ExportView& view, const std::filesystem::path& file, char separator);

}  // namespace kex::worktable
