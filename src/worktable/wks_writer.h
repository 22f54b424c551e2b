// Lotus 1-2-3 release 1A worksheet files ("WKS"): 2048 rows by 256
// columns. Release 1A predates LICS and took the PC's own code page; texts
// are written in IBM 850, the code page of the suite's DOS machines, which
// holds every Latin-1 letter.
#pragma once

#include <filesystem>
#include <string>

#include "worktable/export_view.h"

namespace kex::worktable {

inline constexpr std::size_t kWksMaxSheetRows = 2048;

std::string wksBytes(const ExportView& view);
void writeWks(const ExportView& view, const std::filesystem::path& file);

}  // namespace kex::worktable
