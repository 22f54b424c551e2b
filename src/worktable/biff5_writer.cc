/*
 * Writes a one-sheet BIFF5 workbook in memory and then stores it as the stream of a compound file.
 * Biff5Book first plans the number formats and cell XFs, so that every index is known, and then
 * emits the records front to back into one shared stream: the workbook globals followed by the
 * sheet. The lists filled while planning are read again by the FORMAT and XF loops and by the cell
 * writers, so their order fixes the indexes in the file. A book serves one build(), which moves
 * the finished bytes out.
 */
#include "worktable/biff5_writer.h"

#include <vector>

#include "base/latin1.h"
#include "worktable/biff2_writer.h"
#include "worktable/ole2_compound_file.h"
#include "worktable/output_file.h"
#include "worktable/record_stream.h"
#include "worktable/sheet_cells.h"

namespace kex::worktable {
namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kCodepage = 0x0042;
constexpr std::uint16_t kWindow1 = 0x003D;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kFont = 0x0031;
constexpr std::uint16_t kFormat = 0x041E;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kStyle = 0x0293;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kColInfo = 0x007D;
constexpr std::uint16_t kDimensions = 0x0200;
constexpr std::uint16_t kBlank = 0x0201;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kBoolErr = 0x0205;
constexpr std::uint16_t kWindow2 = 0x023E;

constexpr std::uint16_t kFirstOwnFormat = 164;
constexpr std::uint16_t kFirstCellXf = 15;  // XF 0-14 are style XFs

// Number formats that BIFF5 knows by index without a FORMAT record.
int builtInFormat(const std::string& code) {
  // The comparison is exact. -1 means that the code needs a FORMAT record of its own, as "0.000"
  // does.
  if (code == "General") return 0;
  if (code == "0") return 1;
  if (code == "0.00") return 2;
  if (code == "#,##0") return 3;
  if (code == "#,##0.00") return 4;
  return -1;
}

struct CellXf {
  std::uint16_t font;
  std::uint16_t format;
};

class Biff5Book {
 public:
  Biff5Book(const ExportView& view, std::string_view sheet_name)
      : view_(view), sheet_name_(sheet_name) {
    toCp1252(sheet_name_);
  }

  std::string build() {
    // Checked before any record is written, because the 16-bit casts of row and column numbers
    // below rely on these limits.
    checkSheetLimits(view_, "XL5 (Excel 5.0)", kBiffMaxSheetRows, kBiffMaxColumns);
    // Must precede the FORMAT and XF loops, which write out what is collected here.
    planStyles();
    bof(0x0005);
    out_.begin(kCodepage);
    out_.u16(kExcelCodePage);
    out_.end();
    window1();
    out_.begin(kDateMode);
    out_.u16(0);
    out_.end();
    // Font 4 does not exist: the fifth FONT record is font 5.
    font(false);
    font(true);  // font 1: the headings
    font(false);
    font(false);
    font(false);
    for (std::size_t i = 0; i < own_formats_.size(); ++i) {
      out_.begin(kFormat);
      // The same sum as in formatIndex(): the entry at position i is known to the XFs as 164 + i.
      out_.u16(static_cast<std::uint16_t>(kFirstOwnFormat + i));
      out_.str8(own_formats_[i]);
      out_.end();
    }
    // These fill XF 0 to 14, so the first entry of xfs_ lands on XF 15, where xfIndex() starts
    // counting.
    for (int i = 0; i < kFirstCellXf; ++i) xf(0, 0, true);
    for (const auto& x : xfs_) xf(x.font, x.format, false);
    out_.begin(kStyle);
    out_.u16(0x8000);
    out_.u8(0);
    out_.u8(0xFF);
    out_.end();
    out_.begin(kBoundSheet);
    // The sheet's position is not known yet. A zero holds its place, and this offset remembers
    // where to patch it.
    const std::size_t offset_at = out_.size();
    out_.u32(0);
    out_.u8(0);
    out_.u8(0);
    out_.str8(sheet_name_);
    out_.end();
    out_.empty(kEof);

    // The sheet's BOF comes directly after the EOF of the globals, so the present size is its
    // offset in the stream. Nothing may be written between this line and sheet().
    out_.patchU32(offset_at, static_cast<std::uint32_t>(out_.size()));
    sheet();
    return std::move(out_.bytes());
  }

 private:
  // Gives a format code its index and registers an unknown one on first use. The first own code
  // gets 164, the next different one 165, and a repeated code gets its earlier index back.
  std::uint16_t formatIndex(const std::string& code) {
    const int built_in = builtInFormat(code);
    if (built_in >= 0) return static_cast<std::uint16_t>(built_in);
    for (std::size_t i = 0; i < own_formats_.size(); ++i) {
      if (own_formats_[i] == code) return static_cast<std::uint16_t>(kFirstOwnFormat + i);
    }
    own_formats_.push_back(code);
    return static_cast<std::uint16_t>(kFirstOwnFormat + own_formats_.size() - 1);
  }

  // Cells with the same format and font share one XF. After General in font 0 (XF 15) and in font
  // 1 (XF 16), a first "#,##0.00" column gets XF 17, a second one gets 17 again, and a General
  // column gets 15.
  std::uint16_t xfIndex(const std::string& code, std::uint16_t font_index) {
    const std::uint16_t f = formatIndex(code);
    for (std::size_t i = 0; i < xfs_.size(); ++i) {
      if (xfs_[i].format == f && xfs_[i].font == font_index) {
        return static_cast<std::uint16_t>(kFirstCellXf + i);
      }
    }
    xfs_.push_back(CellXf{font_index, f});
    return static_cast<std::uint16_t>(kFirstCellXf + xfs_.size() - 1);
  }

  void planStyles() {
    general_ = xfIndex("General", 0);
    heading_ = xfIndex("General", 1);
    // column_xfs_ runs parallel to the view's columns; dataRow() looks it up by the same position.
    for (const auto& c : view_.columns()) column_xfs_.push_back(xfIndex(sheetFormat(c), 0));
  }

  void bof(std::uint16_t type) {
    out_.begin(kBof);
    out_.u16(0x0500);
    out_.u16(type);
    out_.u16(0x096C);  // build
    out_.u16(0x07C9);  // year
    out_.end();
  }

  void window1() {
    out_.begin(kWindow1);
    out_.u16(0);
    out_.u16(0);
    out_.u16(0x3A98);  // width and height in twips
    out_.u16(0x2328);
    out_.u16(0x0038);
    out_.u16(0);  // active sheet
    out_.u16(0);  // first visible tab
    out_.u16(1);  // selected sheets
    out_.u16(600);
    out_.end();
  }

  void font(bool bold) {
    out_.begin(kFont);
    out_.u16(200);
    out_.u16(bold ? 0x0001 : 0x0000);
    out_.u16(0x7FFF);  // automatic colour
    out_.u16(bold ? 700 : 400);
    out_.u16(0);  // escapement
    out_.u8(0);   // underline
    out_.u8(0);   // family
    out_.u8(0);   // character set
    out_.u8(0);
    out_.str8("Arial");
    out_.end();
  }

  void xf(std::uint16_t font_index, std::uint16_t format, bool style) {
    out_.begin(kXf);
    out_.u16(font_index);
    out_.u16(format);
    out_.u16(style ? 0xFFF5 : 0x0001);  // style XF: parent 0xFFF, locked
    out_.u8(0x20);                      // bottom-aligned
    out_.u8(style ? 0x00 : 0xFC);       // a cell XF uses its own attributes
    out_.u32(0x000020C0);               // no fill
    out_.u32(0);
    out_.end();
  }

  // Opens a cell record and leaves it open: the caller appends the value, if there is one, and
  // must call out_.end().
  void cellStart(std::uint16_t type, std::uint16_t row, std::size_t col, std::uint16_t xf_index) {
    out_.begin(type);
    out_.u16(row);
    out_.u16(static_cast<std::uint16_t>(col));
    out_.u16(xf_index);
  }

  // A label of at most 255 characters, the BIFF5 limit of a cell's text.
  void label(std::uint16_t row, std::size_t col, std::string_view text, std::uint16_t xf_index) {
    // Headings come here without passing through cutLabel(), so the limit is applied here as well.
    // The member buffer keeps its capacity from one label to the next.
    text_.assign(text.substr(0, kBiffMaxLabel));
    toCp1252(text_);
    cellStart(kLabel, row, col, xf_index);
    out_.str16(text_);
    out_.end();
  }

  void number(std::uint16_t row, std::size_t col, double v, std::uint16_t xf_index) {
    cellStart(kNumber, row, col, xf_index);
    out_.f64(v);
    out_.end();
  }

  void blank(std::uint16_t row, std::size_t col, std::uint16_t xf_index) {
    cellStart(kBlank, row, col, xf_index);
    out_.end();
  }

  void sheet() {
    bof(0x0010);
    const auto& columns = view_.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      out_.begin(kColInfo);
      out_.u16(static_cast<std::uint16_t>(i));
      out_.u16(static_cast<std::uint16_t>(i));
      // COLINFO counts widths in 1/256 of a character: a width of 10 is stored as 2560.
      out_.u16(static_cast<std::uint16_t>(displayWidth(columns[i]) * 256));
      out_.u16(general_);
      out_.u16(0);
      out_.u16(0);
      out_.end();
    }
    out_.begin(kDimensions);
    out_.u16(0);
    // The end of the range is exclusive. With 3 data rows the sheet uses rows 0 to 3, and 4 is
    // written.
    out_.u16(static_cast<std::uint16_t>(view_.rowCount() + 1));
    out_.u16(0);
    out_.u16(static_cast<std::uint16_t>(columns.size()));
    out_.u16(0);
    out_.end();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      label(0, i, columns[i].column->name(), heading_);
    }
    // Counts sheet rows from below the heading, while r names the work-table row that the view
    // delivers; the two need not run alike.
    std::uint16_t row = 1;
    view_.forEachRow([&](std::size_t r) { dataRow(row++, r); });
    out_.begin(kWindow2);
    out_.u16(0x06B6);
    out_.u16(0);
    out_.u16(0);
    out_.u32(0);
    out_.end();
    out_.empty(kEof);
  }

  void dataRow(std::uint16_t row, std::size_t r) {
    const auto& columns = view_.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const SheetCell cell = sheetCell(*columns[i].column, r);
      const std::uint16_t x = column_xfs_[i];
      switch (cell.kind) {
        case SheetCell::Kind::kNone:
          // No record at all, in contrast to kBlank, which writes an empty cell that carries the
          // column's format.
          break;
        case SheetCell::Kind::kText:
          label(row, i, cutLabel(view_, i, cell.label(), kBiffMaxLabel), x);
          break;
        case SheetCell::Kind::kNumber:
        // A date is a plain number in the sheet; only the number format in the column's XF shows
        // it as a date.
        case SheetCell::Kind::kDate:
          number(row, i, cell.number, x);
          break;
        case SheetCell::Kind::kBlank:
          blank(row, i, x);
          break;
        case SheetCell::Kind::kLogical:
          cellStart(kBoolErr, row, i, x);
          out_.u8(cell.logical ? 1 : 0);
          out_.u8(0);  // a boolean, not an error code
          out_.end();
          break;
      }
    }
  }

  // Held by reference, so the view must outlive the book.
  const ExportView& view_;
  std::string sheet_name_;
  RecordStream out_;
  std::string text_;  // the label being written
  std::vector<std::string> own_formats_;
  std::vector<CellXf> xfs_;
  std::vector<std::uint16_t> column_xfs_;
  std::uint16_t general_ = 0;
  std::uint16_t heading_ = 0;
};

// A sheet name from the file name: at most 31 characters, none of : \ / ? * [ ].
std::string sheetName(const std::filesystem::path& file) {
  // Converted to Latin-1 before the cut, so that 31 counts characters and no UTF-8 sequence is
  // split. "sales[1].xls" gives "sales1"; a name with nothing left falls back to "Hoja1".
  std::string name = utf8ToLatin1(file.stem().string());
  std::string out;
  for (char ch : name) {
    if (std::string_view(":\\/?*[]").find(ch) == std::string_view::npos) out.push_back(ch);
  }
  if (out.size() > 31) out.resize(31);
  return out.empty() ? "Hoja1" : out;
}

}  // namespace

std::string biff5Stream(const ExportView& view, std::string_view sheet_name) {
  return Biff5Book(view, sheet_name).build();
}

void writeBiff5(const ExportView& view, const std::filesystem::path& file) {
  // The stream is complete before the output file object exists, so a table beyond the limits
  // throws before the output is touched.
  const std::string stream = biff5Stream(view, sheetName(file));
  OutputFile out(file);
  writeCompoundFile(out, "Book", stream);
  out.commit();
}

}  // namespace kex::worktable
