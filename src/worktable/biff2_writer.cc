/*
 * Turns an export view into one BIFF2 worksheet, built wholly in memory as a sequence of records
 * and then returned or written to a file. The styles are planned first, because the format and XF
 * tables precede the cells and each cell refers to them by index. Headings fill sheet row 0 and
 * data rows follow from 1. Every cell goes through a shared opening step that leaves its record
 * open, so whoever adds the value must also end the record.
 */
#include "worktable/biff2_writer.h"

#include <map>
#include <vector>

#include "base/latin1.h"
#include "worktable/output_file.h"
#include "worktable/record_stream.h"
#include "worktable/sheet_cells.h"

namespace kex::worktable {
namespace {

constexpr std::uint16_t kBof = 0x0009;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kFormatCount = 0x001F;
constexpr std::uint16_t kFormat = 0x001E;
constexpr std::uint16_t kXf = 0x0043;
constexpr std::uint16_t kColWidth = 0x0024;
constexpr std::uint16_t kDimensions = 0x0000;
constexpr std::uint16_t kBlank = 0x0001;
constexpr std::uint16_t kNumber = 0x0003;
constexpr std::uint16_t kLabel = 0x0004;
constexpr std::uint16_t kBoolErr = 0x0005;
constexpr std::uint16_t kEof = 0x000A;

// One cell style: an XF with its font and number format. BIFF2 cells carry
// the XF index and repeat its format and font in their attribute bytes.
struct Style {
  std::uint8_t xf;
  std::uint8_t format;
  std::uint8_t font;
};

class Biff2Sheet {
 public:
  explicit Biff2Sheet(const ExportView& view) : view_(view) {}

  // Good for one call per object: planStyles appends to the style lists, and the finished bytes
  // are moved out at the end.
  std::string build() {
    checkSheetLimits(view_, "XLS (Excel 2.x)", kBiffMaxSheetRows, kBiffMaxColumns);
    planStyles();
    out_.reserve(64 + view_.rowCount() * view_.columns().size() * 16);
    out_.begin(kBof);
    out_.u16(0x0002);
    out_.u16(0x0010);
    out_.end();
    out_.begin(kCodepage);
    out_.u16(kExcelCodePage);
    out_.end();
    // Fonts are numbered by the order they are written, so these two calls must match the indexes
    // 0 and 1 that planStyles uses.
    font(200, 0, "Arial");
    font(200, 1, "Arial");  // bold, for the headings
    out_.begin(kFormatCount);
    out_.u16(static_cast<std::uint16_t>(formats_.size()));
    out_.end();
    for (const auto& f : formats_) {
      out_.begin(kFormat);
      out_.str8(f);
      out_.end();
    }
    for (const auto& s : xfs_) {
      out_.begin(kXf);
      out_.u8(s.font);
      out_.u8(0);
      out_.u8(static_cast<std::uint8_t>(s.format | 0x40));  // locked
      out_.u8(0);
      out_.end();
    }
    widths();
    out_.begin(kDimensions);
    out_.u16(0);
    out_.u16(lastRowPlusOne());
    out_.u16(0);
    out_.u16(static_cast<std::uint16_t>(view_.columns().size()));
    out_.end();
    headings();
    std::uint16_t row = 1;
    // The sheet row advances by one per call whatever r is, so the sheet has no gaps between data
    // rows.
    view_.forEachRow([&](std::size_t r) { dataRow(row++, r); });
    out_.empty(kEof);
    return std::move(out_.bytes());
  }

 private:
  // Rows count from 0 with the headings in row 0: 3 data rows fill rows 0 to 3, giving 4. The
  // narrowing cast relies on checkSheetLimits having run.
  std::uint16_t lastRowPlusOne() const { return static_cast<std::uint16_t>(view_.rowCount() + 1); }

  std::uint8_t formatIndex(const std::string& code) {
    for (std::size_t i = 0; i < formats_.size(); ++i) {
      if (formats_[i] == code) return static_cast<std::uint8_t>(i);
    }
    formats_.push_back(code);
    return static_cast<std::uint8_t>(formats_.size() - 1);
  }

  // Reuses an XF with the same format and font, otherwise appends one whose index is its position
  // in xfs_. After planStyles has made XF 0 and 1, a "General" column gets XF 0 again, while the
  // first column with another format gets format 1 and XF 2. Returning a copy keeps the result
  // valid when xfs_ grows.
  Style style(const std::string& format_code, std::uint8_t font_index) {
    const std::uint8_t f = formatIndex(format_code);
    for (const auto& s : xfs_) {
      if (s.format == f && s.font == font_index) return s;
    }
    xfs_.push_back(Style{static_cast<std::uint8_t>(xfs_.size()), f, font_index});
    return xfs_.back();
  }

  void planStyles() {
    general_ = style("General", 0);
    heading_ = style("General", 1);
    for (const auto& c : view_.columns()) column_styles_.push_back(style(sheetFormat(c), 0));
  }

  void font(std::uint16_t height, std::uint16_t flags, std::string_view name) {
    out_.begin(kFont);
    out_.u16(height);
    out_.u16(flags);
    out_.str8(name);
    out_.end();
  }

  void widths() {
    for (std::size_t i = 0; i < view_.columns().size(); ++i) {
      out_.begin(kColWidth);
      out_.u8(static_cast<std::uint8_t>(i));
      out_.u8(static_cast<std::uint8_t>(i));
      // Widths are stored in 1/256 of a character, so 10 characters become 2560.
      out_.u16(static_cast<std::uint16_t>(displayWidth(view_.columns()[i]) * 256));
      out_.end();
    }
  }

  void cellStart(std::uint16_t type, std::uint16_t row, std::size_t col, const Style& s) {
    out_.begin(type);
    out_.u16(row);
    out_.u16(static_cast<std::uint16_t>(col));
    out_.u8(static_cast<std::uint8_t>(s.xf | 0x40));
    // The format index sits in the low six bits and the font index in the top two: a heading,
    // format 0 with font 1, gives 0x40.
    out_.u8(static_cast<std::uint8_t>(s.format | (s.font << 6)));
    out_.u8(0);
  }

  // A label of at most 255 characters (its length is one byte).
  void label(std::uint16_t row, std::size_t col, std::string_view text, const Style& s) {
    // Works on a copy because the conversion changes the text in place. Headings are cut only
    // here; data text has already passed cutLabel with the same limit.
    text_.assign(text.substr(0, kBiffMaxLabel));
    toCp1252(text_);
    cellStart(kLabel, row, col, s);
    out_.str8(text_);
    out_.end();
  }

  void headings() {
    for (std::size_t i = 0; i < view_.columns().size(); ++i) {
      label(0, i, view_.columns()[i].column->name(), heading_);
    }
  }

  void dataRow(std::uint16_t row, std::size_t r) {
    const auto& columns = view_.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const SheetCell cell = sheetCell(*columns[i].column, r);
      const Style& s = column_styles_[i];
      switch (cell.kind) {
        case SheetCell::Kind::kNone:
          // No record is written, so the cell is simply absent from the sheet.
          continue;
        case SheetCell::Kind::kText:
          label(row, i, cutLabel(view_, i, cell.label(), kBiffMaxLabel), s);
          // label() ends its own record, so this skips the shared end() below the switch.
          continue;
        case SheetCell::Kind::kNumber:
        // Dates are stored as plain numbers; only the column's format makes them show as dates.
        case SheetCell::Kind::kDate:
          cellStart(kNumber, row, i, s);
          out_.f64(cell.number);
          break;
        case SheetCell::Kind::kBlank:
          cellStart(kBlank, row, i, s);
          break;
        case SheetCell::Kind::kLogical:
          cellStart(kBoolErr, row, i, s);
          out_.u8(cell.logical ? 1 : 0);
          out_.u8(0);  // a boolean, not an error code
          break;
      }
      out_.end();
    }
  }

  const ExportView& view_;
  RecordStream out_;
  std::string text_;  // the label being written
  std::vector<std::string> formats_;
  std::vector<Style> xfs_;
  std::vector<Style> column_styles_;
  Style general_{};
  Style heading_{};
};

}  // namespace

std::string biff2Bytes(const ExportView& view) { return Biff2Sheet(view).build(); }

void writeBiff2(const ExportView& view, const std::filesystem::path& file) {
  // Built completely before the file is touched, so an exception while building means
  // writeWholeFile is never called.
  const std::string bytes = biff2Bytes(view);
  writeWholeFile(file, bytes);
}

}  // namespace kex::worktable
