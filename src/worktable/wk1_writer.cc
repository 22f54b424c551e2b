#include "worktable/wk1_writer.h"

#include "worktable/lotus_sheet.h"
#include "worktable/output_file.h"

namespace kex::worktable {
namespace {

// Latin-1 to LICS: the same bytes from 0xA0 on; the C1 controls have no
// LICS character and become '?'.
std::array<std::uint8_t, 256> licsTable() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    t[static_cast<std::size_t>(b)] = (b >= 0x80 && b < 0xA0) ? '?' : static_cast<std::uint8_t>(b);
  }
  return t;
}

const std::array<std::uint8_t, 256> kLics = licsTable();

// Release 2: BOF 0x0406, date format D4 (long international, 0xF9).
const LotusRelease kRelease2{"WK1 (Lotus 1-2-3 2.x)", 0x0406, kWk1MaxSheetRows, 0xF9, &kLics};

}  // namespace

std::string wk1Bytes(const ExportView& view) { return lotusBytes(view, kRelease2); }

void writeWk1(const ExportView& view, const std::filesystem::path& file) {
  writeWholeFile(file, wk1Bytes(view));
}

}  // namespace kex::worktable
