#include "worktable/wk1_writer.h"

#include "worktable/lotus_sheet.h"
#include "worktable/output_file.h"

namespace kex::worktable {
namespace {

// Release 2: BOF 0x0406, date format D4 (long international, 0xF9).
const LotusRelease kRelease2{"WK1 (Lotus 1-2-3 2.x)", 0x0406, kWk1MaxSheetRows, 0xF9};

}  // namespace

std::string wk1Bytes(const ExportView& view) { return lotusBytes(view, kRelease2); }

void writeWk1(const ExportView& view, const std::filesystem::path& file) {
  writeWholeFile(file, wk1Bytes(view));
}

}  // namespace kex::worktable
