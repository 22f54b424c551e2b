// The worksheet writers byte for byte: a small table in, every record out,
// each field compared with the published layouts of the formats (Excel 2.x
// and 5.0 BIFF records, the OLE2 compound file, Lotus 1-2-3 WKS and WK1).
// A failure names the first differing offset and the field there. What
// outside readers make of the same files is in conformance_test.cc.
#include <gtest/gtest.h>

#include <bit>

#include "base/latin1.h"
#include "expected_bytes.h"
#include "support/test_support.h"
#include "worktable/biff2_writer.h"
#include "worktable/biff5_writer.h"
#include "worktable/ole2_compound_file.h"
#include "worktable/record_stream.h"
#include "worktable/wk1_writer.h"
#include "worktable/wks_writer.h"

namespace kex::worktable {
namespace {

using namespace kex::literals;
using test::ExpectedBytes;

static_assert(std::endian::native == std::endian::little);

// nombre C 6, importe N 9.2, fecha D, activo L; two rows:
//   "Ñ¢Áxyz", -1234.5, 2025-07-01, true
//   "",       0.25,    (empty),    false
// The text fills its column and holds letters whose codes differ between
// the character sets (¢ and Á are A2 and C1 in Latin-1, BD and B5 in IBM
// 850, 9B and none in IBM 437). Without descriptions the number column
// takes the format #,##0.00.
WorkTable smallTable() {
  WorkTable t(
      {{"nombre", 'C', 6, 0}, {"importe", 'N', 9, 2}, {"fecha", 'D', 8, 0}, {"activo", 'L', 1, 0}});
  const std::size_t a = t.append();
  t.set(a, 0, Value("Ñ¢Áxyz"_l1));
  t.set(a, 1, Value(-1234.5));
  t.set(a, 2, Value(Date::fromCivil(2025, 7, 1)));
  t.set(a, 3, Value(true));
  const std::size_t b = t.append();
  t.set(b, 1, Value(0.25));
  t.set(b, 3, Value(false));
  return t;
}

constexpr double kJuly1Serial = 45839;  // 2025-07-01 in the 1900 date system
const char* const kNames[] = {"nombre", "importe", "fecha", "activo"};
// Shown widths: the wider of the name and the data (a comma format adds a
// third for the separators; a date is 10), plus one.
constexpr std::uint8_t kWidths[] = {7, 13, 11, 7};

#define EXPECT_BYTES(expected, actual) \
  EXPECT_EQ((expected).firstDifference(actual), "") << "size " << (actual).size()

TEST(RecordStream, FramesRecordsLittleEndian) {
  RecordStream s;
  s.begin(0x0203);
  s.u8(0x01);
  s.u16(0x0302);
  s.u32(0x07060504);
  s.f64(1.0);
  s.f64(-1234.5);
  s.end();
  s.empty(0x000A);
  s.begin(0x0004);
  s.str8(std::string(300, 'x'));  // cut to 255
  s.end();
  // 1.0 is 3FF0000000000000 and -1234.5 C0934A0000000000, low byte first.
  const std::string head(
      "\x03\x02\x17\x00\x01\x02\x03\x04\x05\x06\x07"
      "\x00\x00\x00\x00\x00\x00\xF0\x3F"
      "\x00\x00\x00\x00\x00\x4A\x93\xC0"
      "\x0A\x00\x00\x00"
      "\x04\x00\x00\x01\xFF",
      36);
  EXPECT_EQ(s.bytes().substr(0, head.size()), head);
  EXPECT_EQ(s.size(), head.size() + 255);
  s.patchU32(4, 0xA1B2C3D4);
  EXPECT_EQ(s.bytes().substr(4, 4), "\xD4\xC3\xB2\xA1");
}

TEST(Biff2Bytes, SmallTableRecordByRecord) {
  WorkTable t = smallTable();
  ExpectedBytes e;
  e.record("BOF", 0x0009, 4).u16("BOF version", 0x0002).u16("BOF type: worksheet", 0x0010);
  e.record("CODEPAGE", 0x0042, 2).u16("CODEPAGE", 1252);
  for (int bold = 0; bold < 2; ++bold) {
    e.record("FONT", 0x0031, 10).u16("FONT height", 200);
    e.u16("FONT flags", static_cast<std::uint16_t>(bold));
    e.u8("FONT name length", 5).bytes("FONT name", "Arial");
  }
  // Formats 0 General, 1 #,##0.00, 2 dd/mm/yyyy; XF 0 General, XF 1 the
  // bold headings, XF 2 the numbers, XF 3 the dates.
  e.record("FORMATCOUNT", 0x001F, 2).u16("FORMATCOUNT", 3);
  for (std::string_view f : {"General", "#,##0.00", "dd/mm/yyyy"}) {
    e.record("FORMAT", 0x001E, static_cast<std::uint16_t>(1 + f.size()));
    e.u8("FORMAT length", static_cast<std::uint8_t>(f.size())).bytes("FORMAT code", f);
  }
  const std::uint8_t xf_font[] = {0, 1, 0, 0}, xf_format[] = {0, 0, 1, 2};
  for (int x = 0; x < 4; ++x) {
    e.record("XF", 0x0043, 4).u8("XF font", xf_font[x]).u8("XF unused", 0);
    e.u8("XF format | locked", static_cast<std::uint8_t>(xf_format[x] | 0x40)).u8("XF align", 0);
  }
  for (std::uint8_t c = 0; c < 4; ++c) {
    e.record("COLWIDTH", 0x0024, 4).u8("COLWIDTH first", c).u8("COLWIDTH last", c);
    e.u16("COLWIDTH width/256", static_cast<std::uint16_t>(kWidths[c] * 256));
  }
  e.record("DIMENSIONS", 0x0000, 8).u16("first row", 0).u16("last row + 1", 3);
  e.u16("first column", 0).u16("last column + 1", 4);
  // Cell records: row, column, 3 attribute bytes (XF | locked; format |
  // font << 6; alignment), then the value.
  const auto cell = [&](const char* name, std::uint16_t type, std::uint16_t length,
                        std::uint16_t row, std::uint16_t col, std::uint8_t xf) {
    e.record(name, type, length).u16("row", row).u16("column", col);
    e.u8("attribute: XF | locked", static_cast<std::uint8_t>(xf | 0x40));
    e.u8("attribute: format | font", static_cast<std::uint8_t>(xf_format[xf] | xf_font[xf] << 6));
    e.u8("attribute: alignment", 0);
  };
  for (std::uint16_t c = 0; c < 4; ++c) {
    const std::string_view name = kNames[c];
    cell("LABEL heading", 0x0004, static_cast<std::uint16_t>(8 + name.size()), 0, c, 1);
    e.u8("LABEL length", static_cast<std::uint8_t>(name.size())).bytes("LABEL text", name);
  }
  cell("LABEL", 0x0004, 14, 1, 0, 0);
  e.u8("LABEL length", 6).bytes("LABEL text (cp1252)", "\xD1\xA2\xC1xyz");
  cell("NUMBER", 0x0003, 15, 1, 1, 2);
  e.f64("NUMBER value", -1234.5);
  cell("NUMBER date", 0x0003, 15, 1, 2, 3);
  e.f64("NUMBER date serial", kJuly1Serial);
  cell("BOOLERR", 0x0005, 9, 1, 3, 0);
  e.u8("BOOLERR value", 1).u8("BOOLERR is error", 0);
  cell("NUMBER", 0x0003, 15, 2, 1, 2);
  e.f64("NUMBER value", 0.25);
  cell("BLANK empty date", 0x0001, 7, 2, 2, 3);
  cell("BOOLERR", 0x0005, 9, 2, 3, 0);
  e.u8("BOOLERR value", 0).u8("BOOLERR is error", 0);
  e.record("EOF", 0x000A, 0);

  EXPECT_BYTES(e, biff2Bytes(ExportView(t, nullptr, "")));
}

// The globals and the worksheet of an Excel 5.0 workbook stream.
TEST(Biff5Bytes, SmallTableRecordByRecord) {
  WorkTable t = smallTable();
  ExpectedBytes e;
  const auto bof = [&](std::uint16_t type) {
    e.record("BOF", 0x0809, 8).u16("BOF version", 0x0500).u16("BOF type", type);
    e.u16("BOF build", 0x096C).u16("BOF year", 0x07C9);
  };
  bof(0x0005);
  e.record("CODEPAGE", 0x0042, 2).u16("CODEPAGE", 1252);
  e.record("WINDOW1", 0x003D, 18).u16("x", 0).u16("y", 0).u16("width", 0x3A98);
  e.u16("height", 0x2328).u16("flags", 0x0038).u16("active sheet", 0);
  e.u16("first tab", 0).u16("selected", 1).u16("tab bar width", 600);
  e.record("DATEMODE", 0x0022, 2).u16("DATEMODE 1900", 0);
  for (int f = 0; f < 5; ++f) {  // fonts 0, 1 (bold), 2, 3, 5: there is no font 4
    const bool bold = f == 1;
    e.record("FONT", 0x0031, 20).u16("FONT height", 200).u16("FONT flags", bold ? 1 : 0);
    e.u16("FONT colour", 0x7FFF).u16("FONT weight", bold ? 700 : 400).u16("escapement", 0);
    e.u8("underline", 0).u8("family", 0).u8("charset", 0).u8("unused", 0);
    e.u8("FONT name length", 5).bytes("FONT name", "Arial");
  }
  // #,##0.00 is built-in format 4; dd/mm/yyyy the first own format, 164.
  e.record("FORMAT", 0x041E, 13).u16("FORMAT index", 164).u8("FORMAT length", 10);
  e.bytes("FORMAT code", "dd/mm/yyyy");
  const auto xf = [&](std::uint16_t font, std::uint16_t format, bool style) {
    e.record("XF", 0x00E0, 16).u16("XF font", font).u16("XF format", format);
    e.u16("XF type and parent", style ? 0xFFF5 : 0x0001).u8("XF alignment", 0x20);
    e.u8("XF used attributes", style ? 0 : 0xFC).u32("XF no fill", 0x20C0).u32("XF borders", 0);
  };
  for (int i = 0; i < 15; ++i) xf(0, 0, true);
  // Cell XFs 15 General, 16 bold headings, 17 numbers, 18 dates.
  xf(0, 0, false);
  xf(1, 0, false);
  xf(0, 4, false);
  xf(0, 164, false);
  e.record("STYLE", 0x0293, 4).u16("STYLE XF | built-in", 0x8000).u8("STYLE Normal", 0);
  e.u8("STYLE level", 0xFF);
  e.record("BOUNDSHEET", 0x0085, 11);
  const std::size_t offset_at = e.size();
  e.u32("BOUNDSHEET offset of the sheet's BOF", 0).u8("visibility", 0).u8("sheet type", 0);
  e.u8("name length", 4).bytes("name", "Hoja");
  e.record("EOF", 0x000A, 0);
  e.patchU32(offset_at, static_cast<std::uint32_t>(e.size()));

  bof(0x0010);
  for (std::uint16_t c = 0; c < 4; ++c) {
    e.record("COLINFO", 0x007D, 12).u16("first", c).u16("last", c);
    e.u16("width/256", static_cast<std::uint16_t>(kWidths[c] * 256)).u16("XF", 15);
    e.u16("options", 0).u16("reserved", 0);
  }
  e.record("DIMENSIONS", 0x0200, 10).u16("first row", 0).u16("last row + 1", 3);
  e.u16("first column", 0).u16("last column + 1", 4).u16("reserved", 0);
  const auto cell = [&](const char* name, std::uint16_t type, std::uint16_t length,
                        std::uint16_t row, std::uint16_t col, std::uint16_t x) {
    e.record(name, type, length).u16("row", row).u16("column", col).u16("XF", x);
  };
  for (std::uint16_t c = 0; c < 4; ++c) {
    const std::string_view name = kNames[c];
    cell("LABEL heading", 0x0204, static_cast<std::uint16_t>(8 + name.size()), 0, c, 16);
    e.u16("LABEL length", static_cast<std::uint16_t>(name.size())).bytes("LABEL text", name);
  }
  cell("LABEL", 0x0204, 14, 1, 0, 15);
  e.u16("LABEL length", 6).bytes("LABEL text (cp1252)", "\xD1\xA2\xC1xyz");
  cell("NUMBER", 0x0203, 14, 1, 1, 17);
  e.f64("NUMBER value", -1234.5);
  cell("NUMBER date", 0x0203, 14, 1, 2, 18);
  e.f64("NUMBER date serial", kJuly1Serial);
  cell("BOOLERR", 0x0205, 8, 1, 3, 15);
  e.u8("BOOLERR value", 1).u8("BOOLERR is error", 0);
  cell("NUMBER", 0x0203, 14, 2, 1, 17);
  e.f64("NUMBER value", 0.25);
  cell("BLANK empty date", 0x0201, 6, 2, 2, 18);
  cell("BOOLERR", 0x0205, 8, 2, 3, 15);
  e.u8("BOOLERR value", 0).u8("BOOLERR is error", 0);
  e.record("WINDOW2", 0x023E, 10).u16("flags", 0x06B6).u16("top row", 0);
  e.u16("left column", 0).u32("grid colour", 0);
  e.record("EOF", 0x000A, 0);

  EXPECT_BYTES(e, biff5Stream(ExportView(t, nullptr, ""), "Hoja"));
}

// The compound file around a stream: header, directory, FAT (and DIFAT),
// then the stream in whole sectors, padded to the mini-stream cutoff.
struct CompoundCase {
  std::size_t stream_bytes;
  std::uint32_t fat_sectors, difat_sectors, stream_sectors;
};

ExpectedBytes compoundFile(const CompoundCase& c, const std::string& stream) {
  constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE;
  const std::uint32_t first_difat = 1 + c.fat_sectors;
  const std::uint32_t first_stream = first_difat + c.difat_sectors;
  ExpectedBytes e;
  e.bytes("signature", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1").zeros("CLSID", 16);
  e.u16("minor version", 0x003E).u16("major version", 3).u16("byte order", 0xFFFE);
  e.u16("sector shift", 9).u16("mini sector shift", 6).zeros("reserved", 6);
  e.u32("directory sectors", 0).u32("FAT sectors", c.fat_sectors).u32("first directory sector", 0);
  e.u32("transaction", 0).u32("mini stream cutoff", 4096).u32("first mini FAT", kEnd);
  e.u32("mini FAT sectors", 0).u32("first DIFAT", c.difat_sectors ? first_difat : kEnd);
  e.u32("DIFAT sectors", c.difat_sectors);
  for (std::uint32_t i = 0; i < 109; ++i) {
    e.u32("header DIFAT slot " + std::to_string(i), i < c.fat_sectors ? 1 + i : kFree);
  }
  const auto entry = [&](std::string_view name, std::uint8_t type, std::uint32_t child,
                         std::uint32_t start, std::uint32_t size) {
    std::string utf16;
    for (char ch : name) utf16 += std::string{ch, '\0'};
    if (!name.empty()) utf16 += std::string(2, '\0');
    e.bytes("entry name", utf16).zeros("entry name padding", 64 - utf16.size());
    e.u16("entry name length", static_cast<std::uint16_t>(utf16.size()));
    e.u8("entry type", type).u8("entry colour", type ? 1 : 0);
    e.u32("left sibling", kFree).u32("right sibling", kFree).u32("child", child);
    e.zeros("CLSID, state, times", 36).u32("first sector", start).u32("size", size);
    e.u32("size high", 0);
  };
  const auto padded = static_cast<std::uint32_t>(std::max<std::size_t>(c.stream_bytes, 4096));
  entry("Root Entry", 5, 1, kEnd, 0);
  entry("Book", 2, kFree, first_stream, padded);
  entry("", 0, kFree, 0, 0);
  entry("", 0, kFree, 0, 0);
  e.u32("FAT: directory", kEnd);
  for (std::uint32_t i = 0; i < c.fat_sectors; ++i) e.u32("FAT: a FAT sector", 0xFFFFFFFD);
  for (std::uint32_t i = 0; i < c.difat_sectors; ++i) e.u32("FAT: a DIFAT sector", 0xFFFFFFFC);
  for (std::uint32_t i = 0; i < c.stream_sectors; ++i) {
    e.u32("FAT: stream chain", i + 1 < c.stream_sectors ? first_stream + i + 1 : kEnd);
  }
  const std::uint32_t used = 1 + c.fat_sectors + c.difat_sectors + c.stream_sectors;
  for (std::uint32_t i = used; i < c.fat_sectors * 128; ++i) e.u32("FAT: free", kFree);
  for (std::uint32_t s = 0, fat = 109; s < c.difat_sectors; ++s) {
    for (int i = 0; i < 127; ++i, ++fat) {
      e.u32("DIFAT: FAT sector", fat < c.fat_sectors ? 1 + fat : kFree);
    }
    e.u32("DIFAT: next", s + 1 < c.difat_sectors ? first_difat + s + 1 : kEnd);
  }
  e.bytes("stream", stream).zeros("padding", c.stream_sectors * 512 - stream.size());
  return e;
}

TEST(CompoundFileBytes, HeaderDirectoryFatAndStream) {
  // 100 bytes: padded to 4096, 8 sectors. 5000 bytes: 10 sectors. 13900
  // sectors of stream, with the directory, the FAT and a DIFAT sector, take
  // 110 FAT sectors of 128 entries: one more than the header's 109 slots.
  for (const CompoundCase& c : {CompoundCase{100, 1, 0, 8}, CompoundCase{5000, 1, 0, 10},
                                CompoundCase{13900 * 512, 110, 1, 13900}}) {
    std::string stream(c.stream_bytes, '\0');
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<char>(i * 7 + 1);
    test::TempDir dir;
    {
      OutputFile out(dir / "book.xls");
      writeCompoundFile(out, "Book", stream);
      out.commit();
    }
    const ExpectedBytes e = compoundFile(c, stream);
    EXPECT_BYTES(e, test::readFile(dir / "book.xls")) << " stream of " << c.stream_bytes;
  }
}

// The Lotus body the two releases share, with the release's BOF version,
// date format byte and character set.
ExpectedBytes lotusSheet(std::uint16_t version, std::uint8_t date_format, std::string_view text) {
  ExpectedBytes e;
  e.record("BOF", 0x0000, 2).u16("BOF version", version);
  e.record("RANGE", 0x0006, 8).u16("first column", 0).u16("first row", 0);
  e.u16("last column", 3).u16("last row", 2);
  for (std::uint16_t c = 0; c < 4; ++c) {
    e.record("COLW1", 0x0008, 3).u16("column", c).u8("width", kWidths[c]);
  }
  // Cells give the format byte, then the column before the row.
  const auto cell = [&](const char* name, std::uint16_t type, std::uint16_t length,
                        std::uint8_t format, std::uint16_t col, std::uint16_t row) {
    e.record(name, type, length).u8("format", format).u16("column", col).u16("row", row);
  };
  const auto label = [&](std::uint16_t col, std::uint16_t row, std::string_view s) {
    cell("LABEL", 0x000F, static_cast<std::uint16_t>(7 + s.size()), 0xFF, col, row);
    e.u8("LABEL prefix", '\'').bytes("LABEL text", s).u8("LABEL NUL", 0);
  };
  for (std::uint16_t c = 0; c < 4; ++c) label(c, 0, kNames[c]);
  label(0, 1, text);
  // Formats: comma with 2 decimals (0xC2), fixed 0 decimals (0x80) for the
  // logical values, held as 1 and 0.
  cell("NUMBER", 0x000E, 13, 0xC2, 1, 1);
  e.f64("NUMBER value", -1234.5);
  cell("NUMBER date", 0x000E, 13, date_format, 2, 1);
  e.f64("NUMBER date serial", kJuly1Serial);
  cell("INTEGER", 0x000D, 7, 0x80, 3, 1);
  e.u16("INTEGER true", 1);
  cell("NUMBER", 0x000E, 13, 0xC2, 1, 2);
  e.f64("NUMBER value", 0.25);
  cell("BLANK empty date", 0x000C, 5, date_format, 2, 2);
  cell("INTEGER", 0x000D, 7, 0x80, 3, 2);
  e.u16("INTEGER false", 0);
  e.record("EOF", 0x0001, 0);
  return e;
}

TEST(LotusBytes, Wk1AndWksSmallTableRecordByRecord) {
  WorkTable t = smallTable();
  const ExportView view(t, nullptr, "");
  // Texts in the bytes that IBM 437 and 850 share: Ñ is A5 in both, ¢ has
  // no common byte ('?'), Á exists in 850 only and falls back to A.
  // WK1: release 2 (0x0406), date format D4 (0xF9).
  EXPECT_BYTES(lotusSheet(0x0406, 0xF9, "\xA5?Axyz"), wk1Bytes(view)) << " WK1";
  // WKS: release 1A (0x0404), date format D1 (0xF2).
  EXPECT_BYTES(lotusSheet(0x0404, 0xF2, "\xA5?Axyz"), wksBytes(view)) << " WKS";
}

// Lotus INTEGER cells hold whole numbers of 16 bits; anything else, the
// edges just outside included, must be a NUMBER.
TEST(LotusBytes, IntegerCellsUpToTheEdgesOfSixteenBits) {
  const double values[] = {32767, 32768, -32768, -32769, 0.5, -0.5, 0};
  WorkTable t({{"n", 'N', 8, 1}});
  for (double v : values) t.set(t.append(), 0, Value(v));
  for (const std::string& bytes :
       {wk1Bytes(ExportView(t, nullptr, "")), wksBytes(ExportView(t, nullptr, ""))}) {
    // The number cells, in row order (the heading is a LABEL).
    std::vector<std::pair<std::uint16_t, std::string>> cells;
    for (std::size_t at = 0; at + 4 <= bytes.size();) {
      const auto type = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                                   static_cast<unsigned char>(bytes[at + 1]) << 8);
      const std::size_t length = static_cast<unsigned char>(bytes[at + 2]) |
                                 static_cast<unsigned char>(bytes[at + 3]) << 8;
      const std::string body = bytes.substr(at + 4, length);
      if (type == 0x000D || type == 0x000E) cells.emplace_back(type, body);
      at += 4 + length;
    }
    ASSERT_EQ(cells.size(), std::size(values));
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const double v = values[i];
      const bool integer = v == 32767 || v == -32768 || v == 0;
      ExpectedBytes e;
      e.u8("format", 0xC1).u16("column", 0).u16("row", static_cast<std::uint16_t>(i + 1));
      if (integer) {
        e.u16("INTEGER", static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
      } else {
        e.f64("NUMBER", v);
      }
      EXPECT_EQ(cells[i].first, integer ? 0x000D : 0x000E) << v;
      EXPECT_BYTES(e, cells[i].second) << " value " << v;
    }
  }
}

}  // namespace
}  // namespace kex::worktable
