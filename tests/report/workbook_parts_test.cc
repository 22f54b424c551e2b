// The parts of our workbooks, each compared whole with the XML that
// ECMA-376 Part 1 prescribes for a small input: the worksheet (18.3) with
// its panes, the styles (18.8), the shared strings (18.4), the pivot cache
// definition and records and the pivot table definition (18.10). Readers
// pass over details they do not use (a pane's split, a count attribute);
// an exact comparison does not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "report/part_stream.h"
#include "report/report_export.h"
#include "report/report_fixture.h"
#include "report/spool_deflater.h"
#include "report/worksheet_part.h"
#include "support/procedure_call.h"
#include "support/test_support.h"

namespace kex::report {
namespace {

using kex::test::callProcedure;
namespace fs = std::filesystem;

// The comparisons further down are of exact text, so the line break after the declaration counts
// as much as the attributes do. A change in how the writer opens a part shows up in each test that
// builds on this constant.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// One part of the package as the file holds it.
std::string partOf(const fs::path& package, const std::string& part) {
  // unzip -p sends the member's bytes to standard output with no heading, so the string can be
  // compared byte for byte. On failure the exit code and part name come back in place of the XML,
  // and the mismatch then says what went wrong. unzip reads the name as a pattern, so square
  // brackets or asterisks in it would not be taken literally.
  std::string out;
  const int rc = kex::test::runCommand("unzip -p '" + package.string() + "' '" + part + "'", &out);
  return rc == 0 ? out : "unzip failed (" + std::to_string(rc) + ") for " + part;
}

// Numbers in the shortest form that reads back as the same double, whole
// ones among them on either side of where the exponent form gets shorter.
TEST(PartStreamTest, NumbersInTheirShortestForm) {
  // The shorter of plain and exponent form is expected: 99999 has five characters and stays plain,
  // 100000 has six and gives way to the five of 1e+05, while 123456 stays plain because
  // 1.23456e+05 is longer. Negative zero keeps its sign, and a NaN, which XML numbers cannot carry
  // here, is written as 0.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},           {-0.0, "-0"},       {1, "1"},           {45658, "45658"},
      {99999, "99999"},   {-99999, "-99999"}, {100000, "1e+05"},  {-100000, "-1e+05"},
      {123456, "123456"}, {0.1, "0.1"},       {5.44, "5.44"},     {99999.5, "99999.5"},
      {1e21, "1e+21"},    {1e-7, "1e-07"},    {std::nan(""), "0"}};
  // A new stream for each case, so that the body holds one number alone. It is read after
  // finish(), and the failure message names the input value.
  for (const auto& [value, expected] : cases) {
    PartStream part;
    part.number(value);
    part.finish();
    EXPECT_EQ(part.body(), expected) << value;
  }
}

// Python's zlib on a deflated part as the archive stores it (its deflated
// head, then its spool file): "inflated" when the raw deflate stream ends
// where the bytes do and gives `expected`, then whether its CRC-32 is `crc`.
std::string pythonInflates(const std::string& head, const fs::path& body, const fs::path& expected,
                           std::uint32_t crc) {
  {
    // The head goes into a file beside the body so that Python can join the two. The inner block
    // closes the stream, which puts the bytes in the file before Python opens it.
    std::ofstream out(body.string() + ".head", std::ios::binary);
    out << head;
  }
  // The window argument -15 means raw deflate, without zlib's header and checksum, which is how a
  // ZIP entry holds it. eof is true once a block marked final has been read, and unused_data would
  // hold bytes after it. So the head must not end the stream, the body must, and nothing may
  // follow. The CRC goes into the script as a decimal number, since crc32 gives an unsigned one in
  // Python 3.
  return kex::test::pythonOutput(
      "import zlib\n"
      "data = open('" +
      body.string() + ".head', 'rb').read() + open('" + body.string() +
      "', 'rb').read()\n"
      "d = zlib.decompressobj(-15)\n"
      "text = d.decompress(data) + d.flush()\n"
      "want = open('" +
      expected.string() +
      "', 'rb').read()\n"
      "print('inflated' if d.eof and not d.unused_data and text == want else 'wrong',\n"
      "      zlib.crc32(text) == " +
      std::to_string(crc) + ")\n");
}

// A part that outgrows its buffer is deflated while written; with or
// without a head, and with a head under the body's first buffer or over
// several, its stored bytes inflate to head and body with their CRC-32.
TEST(PartStreamTest, DeflatedPartsInflateToHeadAndBody) {
  // A row takes about 40 bytes, so the smallest body, 27000 rows, comes to a little over a million
  // bytes. That is already enough for a deflated part, as the assertion on deflated() requires.
  // Fewer rows could leave the part in plain form and the test without its subject.
  kex::test::TempDir dir;
  const struct {
    std::size_t head_size, body_rows;
  } cases[] = {{0, 40000}, {300, 40000}, {3 << 20, 70000}, {10, 27000}};
  for (const auto& c : cases) {
    const fs::path spool = dir / "part.xml";
    PartStream part(spool);
    std::string written;
    for (std::size_t i = 0; i < c.body_rows; ++i) {
      // The multiplier and the prime modulus have no common factor, so the values do not repeat
      // within these row counts: row 1 gives 7919 and row 13 gives 102947 - 100003 = 2944. The
      // deflater thus gets text that varies from row to row.
      const std::string row = "<row r=\"" + std::to_string(i) + "\"><c><v>" +
                              std::to_string(i * 7919 % 100003) + "</v></c></row>";
      part.raw(row);
      // A plain copy of all that was written, kept apart from the stream, is what the inflated
      // text is measured against.
      written += row;
    }
    std::string head;
    // Squares joined by commas, cut to the exact size: for 10 the loop stops at \"0,1,4,9,16,\",
    // which has 11 characters, and the resize drops the last comma. For size 0 the loop does not
    // run and the head stays empty.
    for (std::size_t i = 0; head.size() < c.head_size; ++i) head += std::to_string(i * i) + ",";
    head.resize(c.head_size);
    // The head is set after the body has been written, yet comes before it in the finished part.
    // It has to be in place before finish(), after which the sizes and the CRC are read.
    part.head() = head;
    part.finish();
    // An assertion that stops the test, because the deflated head and the spool file compared
    // below have their meaning just for a deflated part.
    ASSERT_TRUE(part.deflated()) << c.body_rows;
    // size() counts the plain bytes of head and body together. deflatedSize() counts the stored
    // ones, which lie in two places: the deflated head in memory and the body in the spool file.
    EXPECT_EQ(part.size(), head.size() + written.size());
    EXPECT_EQ(part.deflatedSize(), part.deflatedHead().size() + fs::file_size(spool));
    {
      std::ofstream out(dir / "expected", std::ios::binary);
      out << head << written;
    }
    // A single CRC has to cover the head followed by the body, although the body was deflated
    // first. Python computes it over the joined text, so a CRC of the body alone would give
    // \"inflated False\" in the cases that have a head.
    EXPECT_EQ(pythonInflates(part.deflatedHead(), spool, dir / "expected", part.crc()),
              "inflated True\n")
        << c.head_size << " " << c.body_rows;
  }
}

// A body given nothing still ends its deflate stream, after a head alone.
TEST(PartStreamTest, EmptyDeflatedBodyAfterAHead) {
  kex::test::TempDir dir;
  const fs::path spool = dir / "body";
  // The test owns this descriptor: it opens it here and closes it below, after the inner block has
  // ended the deflater that writes through it.
  const int fd = ::open(spool.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  DeflatedBody body;
  {
    // finish() is called with no data given before it, so whatever the spool file holds is the
    // ending of the deflate stream.
    SpoolDeflater deflater(fd, spool, kLargePartLevel);
    body = deflater.finish();
  }
  ::close(fd);
  // No plain bytes and the CRC-32 of nothing, which is 0. The compressed size is still compared
  // with the file, since even an empty deflate stream needs a final block.
  EXPECT_EQ(body.size, 0u);
  EXPECT_EQ(body.crc, 0u);
  EXPECT_EQ(body.compressed_size, fs::file_size(spool));
  std::uint32_t head_crc = 0;
  // The head's CRC comes back through head_crc. As the body is empty, it is also the CRC of the
  // whole part, and it goes to Python below without being combined with another.
  const std::string head = deflateHead("<worksheet>", kLargePartLevel, head_crc, spool);
  {
    std::ofstream out(dir / "expected", std::ios::binary);
    out << "<worksheet>";
  }
  EXPECT_EQ(pythonInflates(head, spool, dir / "expected", head_crc), "inflated True\n");
}

// Linux lists one entry per thread in /proc/self/task and one per open descriptor in
// /proc/self/fd. Reading the latter opens a descriptor of its own, which is counted too. It is
// there in each count alike, so comparing two counts cancels it out.
std::size_t entriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// However a deflated part ends (finished, the writer throwing while the
// worker still has a buffer, the worker failing on a full disk), its worker
// thread is gone and its descriptor closed once the part is.
TEST(PartStreamTest, DeflatingWorkerEndsOnEveryPath) {
  kex::test::TempDir dir;
  const std::string row(1000, 'x');
  const auto fill = [&](PartStream& part) {
    // Four million bytes, well above the smallest body that the test of deflated parts expects to
    // be deflated, so the worker is running when each case reaches its end.
    for (int i = 0; i < 4000; ++i) part.raw(row);
  };
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"finished",
       [&] {
         PartStream part(dir / "a.xml");
         fill(part);
         part.finish();
       }},
      {"writer throws",
       [&] {
         // finish() is never reached here. The exception unwinds the stack, and the destructor of
         // the part alone has to end the worker and close the descriptor.
         PartStream part(dir / "b.xml");
         fill(part);
         throw std::runtime_error("pivot pass");
       }},
      {"disk full", [&] {
         // Linux lets /dev/full be opened, but each write to it fails as if no space were left, so
         // the failure arises while the deflated bytes are being written.
         PartStream part("/dev/full");
         fill(part);
         part.finish();
       }}};
  // Both counts are taken before the first case and serve as the measure for all three, so a
  // thread or descriptor left behind by one case would show in the later ones as well.
  const std::size_t threads = entriesIn("/proc/self/task");
  const std::size_t descriptors = entriesIn("/proc/self/fd");
  for (const auto& [name, run] : cases) {
    // Leaving run(), by return or by exception, destroys the part inside it. The counts below are
    // therefore taken when its lifetime is over.
    try {
      run();
    } catch (const std::exception&) {
    }
    EXPECT_EQ(entriesIn("/proc/self/task"), threads) << name;
    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptors) << name;
  }
}

// A worksheet part of one cell with frozen panes at (row, column): the pane
// splits the rows above and the columns left of that cell (18.3.1.66), its
// active quarter and the selection in it (18.3.1.78) follow from which
// splits there are.
TEST(WorksheetPartXmlTest, FrozenPanes) {
  // The expected text breaks off inside the sheetView element, the place where each case puts its
  // pane and selection; the closing text goes on from there.
  const std::string open =
      std::string(kHead) + "<worksheet xmlns=\"" + kMain + "\" xmlns:r=\"" + kRel +
      "\"><dimension ref=\"A1:A1\"/><sheetViews><sheetView workbookViewId=\"0\">";
  const std::string close =
      "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"12.75\"/><sheetData><row "
      "r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData><pageMargins left=\"0.75\" "
      "right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" footer=\"0.5\"/></worksheet>";
  // A split counts the rows or columns before the cell, one less than its own number: (7, 4) is
  // D7, with 6 rows above and 3 columns to its left. Rows alone make the bottom left quarter
  // active, columns alone the top right, and both together the bottom right.
  const struct {
    int row, column;
    const char* view;
  } cases[] = {
      {11, 1,
       "<pane ySplit=\"10\" topLeftCell=\"A11\" activePane=\"bottomLeft\" state=\"frozen\"/>"
       "<selection pane=\"bottomLeft\" activeCell=\"A11\" sqref=\"A11\"/>"},
      {1, 3,
       "<pane xSplit=\"2\" topLeftCell=\"C1\" activePane=\"topRight\" state=\"frozen\"/>"
       "<selection pane=\"topRight\" activeCell=\"C1\" sqref=\"C1\"/>"},
      {7, 4,
       "<pane xSplit=\"3\" ySplit=\"6\" topLeftCell=\"D7\" activePane=\"bottomRight\" "
       "state=\"frozen\"/><selection pane=\"bottomRight\" activeCell=\"D7\" sqref=\"D7\"/>"},
      // Nothing to freeze at A1: no pane, only the selection.
      {1, 1, "<selection activeCell=\"A1\" sqref=\"A1\"/>"},
  };
  kex::test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    // Strings and styles are declared before the sheet that is given them, so they outlive it. New
    // ones for each case keep the cases independent.
    SharedStrings strings;
    StylesPart styles;
    WorksheetPart sheet(dir / "sheet.xml", strings, styles);
    sheet.beginRow(1);
    sheet.number(1, 1, 0);
    sheet.endRow();
    // The panes are set after the cells although the view stands before sheetData in the XML. This
    // works because the text ahead of the rows is kept as the stream's head and does not go into
    // the spool file with them.
    sheet.freezePanes(c.row, c.column);
    sheet.finish();
    // The file holds the body alone, so the head has to be put in front to get the whole part. A
    // part this small lies there as plain XML.
    EXPECT_EQ(sheet.stream().head() + kex::test::readFile(dir / "sheet.xml"),
              open + c.view + close);
  }
}

class WorkbookPartsTest : public ::testing::Test {
 protected:
  // What the tests declare is kept behind the registered procedures and not in the fixture, so it
  // would outlast the test. xuse is also the call with which declareSales begins.
  void TearDown() override { callProcedure("xuse"); }
  // Writes whatever has been declared up to this moment, so a test has to finish its declarations
  // before calling it.
  fs::path build() {
    const fs::path file = dir_ / "libro.xlsx";
    writeReportWorkbook(file, "Reporte");
    return file;
  }
  kex::test::TempDir dir_;
};

// Two rows with the totals below them, a header repeated as the footer (a
// text referred to twice) and a name with a leading blank (kept only with
// xml:space="preserve"): the report sheet, its styles and its strings.
class ReportPartsTest : public WorkbookPartsTest {
 protected:
  void SetUp() override {
    // The name holds an a with acute accent as the single byte E1, which has to come out as the
    // UTF-8 pair C3 A1, and an ampersand that needs escaping. The hex escape ends before the s
    // because that is no hex digit; a letter from a to f there would be drawn into it. The second
    // row has no date, which gives a cell with a style and no value.
    test::declareSales(
        {{"uno", 10.5, 3, Date::fromCivil(2025, 7, 1)}, {" dos & m\xE1s", 1000, 5, Date()}},
        Value("P"));
    callProcedure("xheader", {"Cabecera"});
    callProcedure("xfoot", {"Cabecera"});
  }
};

TEST_F(ReportPartsTest, Worksheet) {
  // The header is in row 1, the headings in row 3, the data in rows 4 and 5, the totals in row 6
  // and the footer in row 8; the blank rows 2 and 7 get no element. The filter ends at row 5,
  // leaving the totals out. They are 10.5 + 1000 = 1010.5 and (3 + 5) / 2 = 4. The s attributes
  // are positions in the cellXfs list of the styles test, so a style added or moved there changes
  // this text too.
  const std::string expected =
      std::string(kHead) + "<worksheet " + "xmlns=\"" + kMain + "\"" + " " + "xmlns:r=\"" + kRel +
      "\"" + ">" + "<dimension ref=\"A1:D8\"/><sheetViews>" +
      "<sheetView tabSelected=\"1\" workbookViewId=\"0\">" +
      "<pane ySplit=\"3\" topLeftCell=\"A4\" activePane=\"bottomLeft\" state=\"frozen\"/>" +
      "<selection pane=\"bottomLeft\" activeCell=\"A4\" sqref=\"A4\"/></sheetView>" +
      "</sheetViews><sheetFormatPr defaultRowHeight=\"12.75\"/><cols>" +
      "<col min=\"1\" max=\"1\" width=\"10.351562\" customWidth=\"1\"/>" +
      "<col min=\"2\" max=\"2\" width=\"10.078125\" customWidth=\"1\"/>" +
      "<col min=\"3\" max=\"3\" width=\"6.5\" customWidth=\"1\"/>" +
      "<col min=\"4\" max=\"4\" width=\"11\" customWidth=\"1\"/></cols><sheetData><row r=\"1\">" +
      "<c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"3\"><c r=\"A3\" s=\"1\" t=\"s\"><v>1</v>" +
      "</c><c r=\"B3\" s=\"1\" t=\"s\"><v>2</v></c><c r=\"C3\" s=\"1\" t=\"s\"><v>3</v></c>" +
      "<c r=\"D3\" s=\"1\" t=\"s\"><v>4</v></c></row><row r=\"4\"><c r=\"A4\" s=\"5\" "
      "t=\"s\"><v>5" +
      "</v></c><c r=\"B4\" s=\"6\"><v>10.5</v></c><c r=\"C4\" s=\"7\"><v>3</v></c>" +
      "<c r=\"D4\" s=\"8\"><v>45839</v></c></row><row r=\"5\"><c r=\"A5\" s=\"9\" t=\"s\"><v>6" +
      "</v></c><c r=\"B5\" s=\"10\"><v>1000</v></c><c r=\"C5\" s=\"11\"><v>5</v></c>" +
      "<c r=\"D5\" s=\"9\"/></row><row r=\"6\"><c r=\"A6\" s=\"2\"/><c r=\"B6\" s=\"3\">" +
      "<f>SUBTOTAL(9,B4:B5)</f><v>1010.5</v></c><c r=\"C6\" "
      "s=\"4\"><f>SUBTOTAL(1,C4:C5)</f><v>4</v></c>" +
      "<c r=\"D6\" s=\"2\"/></row><row r=\"8\"><c r=\"A8\" t=\"s\"><v>0</v></c></row>" +
      "</sheetData><autoFilter ref=\"A3:D5\"/>" +
      "<pageMargins left=\"0.75\" right=\"0.75\" top=\"1\" bottom=\"1\" header=\"0.5\" "
      "footer=\"0.5\"/>" +
      "</worksheet>";
  EXPECT_EQ(partOf(build(), "xl/worksheets/sheet1.xml"), expected);
}

TEST_F(ReportPartsTest, Styles) {
  // The first two fills, none and gray125, are reserved by the format, so the black one has index
  // 2. Number formats 1 and 4 are built in, and 164 is the first number free for a custom one,
  // here the date. Of the twelve cell formats, 0 is the default, 1 the headings, 2 to 4 the
  // totals, 5 to 8 the first data row and 9 to 11 the last, with its medium line. The empty date
  // in D5 shares format 9 with the name beside it.
  const std::string expected =
      std::string(kHead) + "<styleSheet " + "xmlns=\"" + kMain + "\"" + ">" +
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>" +
      "<fonts count=\"2\"><font><sz val=\"10\"/><color rgb=\"FF000000\"/>" +
      "<name val=\"Arial\"/><family val=\"2\"/></font><font><b/><sz val=\"10\"/>" +
      "<color rgb=\"FFFFFFFF\"/><name val=\"Arial\"/><family val=\"2\"/></font></fonts>" +
      "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill>" +
      "<patternFill patternType=\"gray125\"/></fill><fill>" +
      "<patternFill patternType=\"solid\"><fgColor rgb=\"FF000000\"/>" +
      "<bgColor indexed=\"64\"/></patternFill></fill></fills><borders count=\"3\">" +
      "<border><left/><right/><top/><bottom/><diagonal/></border><border><left/>" +
      "<right/><top style=\"medium\"><color rgb=\"FF000000\"/></top><bottom style=\"thin\">" +
      "<color rgb=\"FF000000\"/></bottom><diagonal/></border><border><left/><right/>" +
      "<top/><bottom style=\"medium\"><color rgb=\"FF000000\"/></bottom><diagonal/>" +
      "</border></borders><cellStyleXfs count=\"1\">" +
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>" +
      "<cellXfs count=\"12\">" +
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" +
      "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"1\" xfId=\"0\" applyFont=\"1\" "
      "applyFill=\"1\" applyBorder=\"1\"/>" +
      "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" applyFont=\"1\" "
      "applyFill=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"left\"/></xf>" +
      "<xf numFmtId=\"4\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"right\"/></xf>" +
      "<xf numFmtId=\"1\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\" applyFont=\"1\" applyFill=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"right\"/></xf>" +
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyAlignment=\"1\">" +
      "<alignment horizontal=\"left\"/></xf>" +
      "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"right\"/></xf>" +
      "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"right\"/></xf>" +
      "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
      "applyNumberFormat=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"left\"/></xf>" +
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"2\" xfId=\"0\" applyBorder=\"1\" "
      "applyAlignment=\"1\">" +
      "<alignment horizontal=\"left\"/></xf>" +
      "<xf numFmtId=\"4\" fontId=\"0\" fillId=\"0\" borderId=\"2\" xfId=\"0\" "
      "applyNumberFormat=\"1\" applyBorder=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"right\"/></xf>" +
      "<xf numFmtId=\"1\" fontId=\"0\" fillId=\"0\" borderId=\"2\" xfId=\"0\" "
      "applyNumberFormat=\"1\" applyBorder=\"1\" applyAlignment=\"1\">" +
      "<alignment horizontal=\"right\"/></xf></cellXfs><cellStyles count=\"1\">" +
      "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles></styleSheet>";
  EXPECT_EQ(partOf(build(), "xl/styles.xml"), expected);
}

TEST_F(ReportPartsTest, SharedStrings) {
  // count is the number of cells that refer to a string: two for the header and footer, four
  // headings and two names make 8. uniqueCount is 7, because the header and footer share entry 0.
  const std::string expected =
      std::string(kHead) + "<sst " + "xmlns=\"" + kMain + "\"" + " count=\"8\" uniqueCount=\"7\">" +
      "<si><t>Cabecera</t></si><si><t>NOMBRE</t></si><si><t>IMPORTE</t></si><si>" +
      "<t>CANT</t></si><si><t>FECHA</t></si><si><t>uno</t></si><si>" +
      "<t xml:space=\"preserve\"> dos &amp; m\xC3"
      "\xA1"
      "s</t></si></sst>";
  EXPECT_EQ(partOf(build(), "xl/sharedStrings.xml"), expected);
}

// One pivot table over three rows: sums of IMPORTE by NOMBRE.
class PivotPartsTest : public WorkbookPartsTest {
 protected:
  void SetUp() override {
    // The table must be declared before the pivot, whose fields name its columns. xBeginTable then
    // comes ahead of the row and data fields that belong to it.
    test::declareSales(test::threeRows());
    callProcedure("xBeginTable", {"P"});
    callProcedure("xRowField", {"nombre"});
    callProcedure("xDataField", {"importe"});
  }
};

TEST_F(PivotPartsTest, CacheDefinition) {
  // NOMBRE, the row field, lists its distinct values in the order of the rows, and the records
  // point into that list. The other columns give just their kinds and limits, even those the pivot
  // does not use. IMPORTE lacks containsInteger because of 10.5 and -2.25. The upper date limit is
  // the day after the latest date, 2 July for 1 July, and the row without a date brings in
  // containsBlank.
  const std::string expected =
      std::string(kHead) + "<pivotCacheDefinition " + "xmlns=\"" + kMain + "\"" + " " +
      "xmlns:r=\"" + kRel + "\"" +
      " r:id=\"rId1\" refreshOnLoad=\"1\" createdVersion=\"3\" refreshedVersion=\"3\" "
      "minRefreshableVersion=\"3\" recordCount=\"3\">" +
      "<cacheSource type=\"worksheet\"><worksheetSource name=\"rango_tabla\"/>" +
      "</cacheSource><cacheFields count=\"4\"><cacheField name=\"NOMBRE\" numFmtId=\"0\">" +
      "<sharedItems count=\"3\"><s v=\"uno\"/><s v=\"dos\"/><s v=\"tres\"/></sharedItems>" +
      "</cacheField><cacheField name=\"IMPORTE\" numFmtId=\"0\">" +
      "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" "
      "minValue=\"-2.25\" maxValue=\"1000\"/>" +
      "</cacheField><cacheField name=\"CANT\" numFmtId=\"0\">" +
      "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsNumber=\"1\" "
      "containsInteger=\"1\" minValue=\"3\" maxValue=\"7\"/>" +
      "</cacheField><cacheField name=\"FECHA\" numFmtId=\"0\">" +
      "<sharedItems containsSemiMixedTypes=\"0\" containsString=\"0\" containsDate=\"1\" "
      "containsNonDate=\"0\" containsBlank=\"1\" containsMixedTypes=\"1\" "
      "minDate=\"1999-12-31T00:00:00\" maxDate=\"2025-07-02T00:00:00\"/>" +
      "</cacheField></cacheFields></pivotCacheDefinition>";
  EXPECT_EQ(partOf(build(), "xl/pivotCache/pivotCacheDefinition1.xml"), expected);
}

TEST_F(PivotPartsTest, CacheRecords) {
  // An x element is an index into the shared items of the cache definition, so 0, 1 and 2 stand
  // for uno, dos and tres. Numbers and dates are written out in the record, and the empty date
  // becomes an m element.
  const std::string expected =
      std::string(kHead) + "<pivotCacheRecords " + "xmlns=\"" + kMain + "\"" + " " + "xmlns:r=\"" +
      kRel + "\"" + " count=\"3\">" +
      "<r><x v=\"0\"/><n v=\"10.5\"/><n v=\"3\"/><d v=\"2025-07-01T00:00:00\"/></r><r>" +
      "<x v=\"1\"/><n v=\"1000\"/><n v=\"5\"/><m/></r><r><x v=\"2\"/><n v=\"-2.25\"/><n v=\"7\"/>" +
      "<d v=\"1999-12-31T00:00:00\"/></r></pivotCacheRecords>";
  EXPECT_EQ(partOf(build(), "xl/pivotCache/pivotCacheRecords1.xml"), expected);
}

TEST_F(PivotPartsTest, TableDefinition) {
  // The items are in alphabetical order, dos, tres, uno, given as their cache indexes 1, 2 and 0.
  // The rowItems count positions in that sorted list instead, and an x without v means 0. The
  // location A3:B6 is one heading row and three names, with no row for a grand total. fld=\"1\" is
  // IMPORTE, counting the cache fields from 0.
  const std::string expected =
      std::string(kHead) + "<pivotTableDefinition " + "xmlns=\"" + kMain + "\"" +
      " name=\"P\" cacheId=\"1\" applyNumberFormats=\"0\" applyBorderFormats=\"0\" "
      "applyFontFormats=\"0\" applyPatternFormats=\"0\" applyAlignmentFormats=\"0\" "
      "applyWidthHeightFormats=\"1\" dataCaption=\"Datos\" updatedVersion=\"3\" "
      "minRefreshableVersion=\"3\" createdVersion=\"3\" itemPrintTitles=\"1\" indent=\"0\" "
      "outline=\"0\" outlineData=\"0\" compact=\"0\" compactData=\"0\" multipleFieldFilters=\"0\" "
      "rowGrandTotals=\"0\" colGrandTotals=\"0\">" +
      "<location ref=\"A3:B6\" firstHeaderRow=\"1\" firstDataRow=\"1\" firstDataCol=\"1\"/>" +
      "<pivotFields count=\"4\">" +
      "<pivotField axis=\"axisRow\" compact=\"0\" outline=\"0\" showAll=\"0\" "
      "defaultSubtotal=\"0\">" +
      "<items count=\"3\"><item x=\"1\"/><item x=\"2\"/><item x=\"0\"/></items></pivotField>" +
      "<pivotField dataField=\"1\" compact=\"0\" outline=\"0\" showAll=\"0\"/>" +
      "<pivotField compact=\"0\" outline=\"0\" showAll=\"0\"/>" +
      "<pivotField compact=\"0\" outline=\"0\" showAll=\"0\"/></pivotFields>" +
      "<rowFields count=\"1\"><field x=\"0\"/></rowFields><rowItems count=\"3\"><i><x/></i>" +
      "<i><x v=\"1\"/></i><i><x v=\"2\"/></i></rowItems><colItems count=\"1\"><i><x/></i>" +
      "</colItems><dataFields count=\"1\">" +
      "<dataField name=\"Suma de IMPORTE\" fld=\"1\" subtotal=\"sum\" baseField=\"0\" "
      "baseItem=\"0\"/>" +
      "</dataFields>" +
      "<pivotTableStyleInfo showRowHeaders=\"1\" showColHeaders=\"1\" showRowStripes=\"0\" "
      "showColStripes=\"0\" showLastColumn=\"1\"/>" +
      "</pivotTableDefinition>";
  EXPECT_EQ(partOf(build(), "xl/pivotTables/pivotTable1.xml"), expected);
}

}  // namespace
}  // namespace kex::report
