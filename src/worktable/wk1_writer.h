// Lotus 1-2-3 release 2 worksheet files ("WK1"): 8192 rows by 256 columns.
// Texts are written in LICS, the Lotus International Character Set, whose
// upper half matches ISO-8859-1 for the letters the suite's texts use.
#pragma once

#include <filesystem>
#include <string>

#include "worktable/export_view.h"

namespace kex::worktable {

inline constexpr std::size_t kWk1MaxSheetRows = 8192;

std::string wk1Bytes(const ExportView& view);
void writeWk1(const ExportView& view, const std::filesystem::path& file);

}  // namespace kex::worktable
