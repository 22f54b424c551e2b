/*
 * Builds a whole worksheet in memory as a run of typed records and returns its bytes. The limits
 * are checked first, then one format byte per column is chosen, and the header records, the
 * headings and the data rows follow in file order. Cells come from the shared sheet conversion,
 * and texts pass through a character table built once on first use. Rows and columns are numbered
 * from zero, with the headings in row 0.
 */
#include "worktable/lotus_sheet.h"

#include <cmath>

#include "base/code_page.h"
#include "base/latin1.h"
#include "table/accents.h"
#include "worktable/record_stream.h"
#include "worktable/sheet_cells.h"

namespace kex::worktable {
namespace {

constexpr std::uint16_t kBof = 0x0000;
constexpr std::uint16_t kEof = 0x0001;
constexpr std::uint16_t kRange = 0x0006;
constexpr std::uint16_t kColumnWidth = 0x0008;
constexpr std::uint16_t kBlank = 0x000C;
constexpr std::uint16_t kInteger = 0x000D;
constexpr std::uint16_t kNumber = 0x000E;
constexpr std::uint16_t kLabel = 0x000F;
constexpr std::size_t kMaxColumns = 256;

// Format bytes: bit 7 protected, bits 4-6 the type, bits 0-3 decimals or the
// special code.
constexpr std::uint8_t kFixed = 0x80;
constexpr std::uint8_t kComma = 0xC0;
constexpr std::uint8_t kGeneral = 0xF1;
constexpr std::uint8_t kDefault = 0xFF;

// The cap of 15 keeps the decimals inside the low four bits, so that they can't spill into the
// type bits. With two decimals, a format with a comma gives 0xC2 and one without gives 0x82; no
// format gives 0xF1 whatever the decimals.
std::uint8_t numberFormatByte(const ExportColumn& c) {
  const auto decimals = static_cast<std::uint8_t>(std::min(c.column->decimals(), 15));
  if (c.format.empty()) return kGeneral;
  if (c.format.find(',') != std::string::npos) return kComma | decimals;
  return kFixed | decimals;
}

class LotusSheet {
 public:
  LotusSheet(const ExportView& view, const LotusRelease& release)
      : view_(view), release_(release) {}

  std::string build() {
    // Must come before any record: the 16-bit casts of row and column numbers below rely on these
    // limits.
    checkSheetLimits(view_, release_.format_name, release_.max_sheet_rows, kMaxColumns);
    const auto& columns = view_.columns();
    for (const auto& c : columns) {
      switch (c.column->kind()) {
        case CellKind::kNumber:
          formats_.push_back(numberFormatByte(c));
          break;
        case CellKind::kDate:
        case CellKind::kDateTime:
          formats_.push_back(release_.date_format);
          break;
        case CellKind::kLogical:
          formats_.push_back(kFixed);
          break;
        default:
          formats_.push_back(kDefault);
      }
    }
    out_.begin(kBof);
    out_.u16(release_.bof_version);
    out_.end();
    out_.begin(kRange);
    out_.u16(0);
    out_.u16(0);
    out_.u16(static_cast<std::uint16_t>(columns.empty() ? 0 : columns.size() - 1));
    // The last row is the row count itself, not one less, since the heading takes row 0: 10 table
    // rows end at row 10.
    out_.u16(static_cast<std::uint16_t>(view_.rowCount()));
    out_.end();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      out_.begin(kColumnWidth);
      out_.u16(static_cast<std::uint16_t>(i));
      out_.u8(static_cast<std::uint8_t>(displayWidth(columns[i])));
      out_.end();
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      label(i, 0, columns[i].column->name());
    }
    std::uint16_t row = 1;
    view_.forEachRow([&](std::size_t r) { dataRow(row++, r); });
    out_.empty(kEof);
    return std::move(out_.bytes());
  }

 private:
  void cellStart(std::uint16_t type, std::uint8_t format, std::size_t col, std::uint16_t row) {
    out_.begin(type);
    out_.u8(format);
    out_.u16(static_cast<std::uint16_t>(col));
    out_.u16(row);
  }

  // The apostrophe is the left-align prefix and the zero byte ends the text. Data texts arrive
  // already cut by cutLabel(); the cut here matters for the column names, which skip that call and
  // so leave no note in the view.
  void label(std::size_t col, std::uint16_t row, std::string_view text) {
    const auto& charset = lotusCharset();
    cellStart(kLabel, kDefault, col, row);
    out_.u8('\'');
    for (char ch : text.substr(0, kLotusMaxLabel)) out_.u8(charset[static_cast<std::uint8_t>(ch)]);
    out_.u8(0);
    out_.end();
  }

  void number(std::size_t col, std::uint16_t row, double v, std::uint8_t format) {
    // NaN fails the first test and infinities the range test, so both become NUMBER cells and the
    // cast to 16 bits sees only values that fit. 1234 becomes an INTEGER; 40000 and 2.5 become
    // NUMBERs.
    if (v == std::trunc(v) && v >= -32768 && v <= 32767) {
      cellStart(kInteger, format, col, row);
      out_.u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    } else {
      cellStart(kNumber, format, col, row);
      out_.f64(v);
    }
    out_.end();
  }

  void dataRow(std::uint16_t row, std::size_t r) {
    const auto& columns = view_.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const SheetCell cell = sheetCell(*columns[i].column, r);
      switch (cell.kind) {
        case SheetCell::Kind::kNone:
          break;
        case SheetCell::Kind::kText:
          label(i, row, cutLabel(view_, i, cell.label(), kLotusMaxLabel));
          break;
        case SheetCell::Kind::kNumber:
          number(i, row, cell.number, formats_[i]);
          break;
        case SheetCell::Kind::kDate:
          cellStart(kNumber, formats_[i], i, row);  // serials of today exceed an INTEGER
          out_.f64(cell.number);
          out_.end();
          break;
        case SheetCell::Kind::kBlank:
          cellStart(kBlank, formats_[i], i, row);
          out_.end();
          break;
        case SheetCell::Kind::kLogical:
          number(i, row, cell.logical ? 1 : 0, formats_[i]);
          break;
      }
    }
  }

  const ExportView& view_;
  const LotusRelease& release_;
  RecordStream out_;
  std::vector<std::uint8_t> formats_;
};

}  // namespace

const std::array<std::uint8_t, 256>& lotusCharset() {
  static const std::array<std::uint8_t, 256> bytes = [] {
    const auto& cp437 = codePageOfLatin1(CodePage::kCp437);
    const auto& cp850 = codePageOfLatin1(CodePage::kCp850);
    std::array<std::uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      const auto i = static_cast<std::size_t>(b);
      // A '?' in both tables does not count as agreement. é (0xE9) is 0x82 in both pages and is
      // kept; Á (0xC1) has no place in 437, so it goes on to its base letter.
      if (b < 0x80 || (cp437[i] == cp850[i] && cp437[i] != '?')) {
        t[i] = cp437[i];
        continue;
      }
      const auto base = static_cast<std::uint8_t>(table::baseLetter(static_cast<char>(b)));
      t[i] = base < 0x80 ? base : '?';
    }
    return t;
  }();
  return bytes;
}

std::string lotusBytes(const ExportView& view, const LotusRelease& release) {
  return LotusSheet(view, release).build();
}

}  // namespace kex::worktable
