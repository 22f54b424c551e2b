#include "worktable/wks_writer.h"

#include "worktable/lotus_sheet.h"
#include "worktable/output_file.h"

namespace kex::worktable {
namespace {

// Release 1A: BOF 0x0404, date format D1 (DD-MMM-YY, 0xF2), the only date
// formats that release knows being D1 to D3.
const LotusRelease kRelease1A{"WKS (Lotus 1-2-3 1A)", 0x0404, kWksMaxSheetRows, 0xF2};

}  // namespace

std::string wksBytes(const ExportView& view) { return lotusBytes(view, kRelease1A); }

void writeWks(const ExportView& view, const std::filesystem::path& file) {
  writeWholeFile(file, wksBytes(view));
}

}  // namespace kex::worktable
