// DBF files checked against programs we did not write: our files read back
// by dbfread, dbffile and LibreOffice (through tests/tools/sheetread);
// files written by LibreOffice and by dbffile read by our engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/latin1.h"
#include "support/sheet_reader.h"
#include "support/test_support.h"
#include "table/dbf_file.h"
#include "table/dbf_writer.h"
#include "value_rows.h"

namespace kex::table {
namespace {

using namespace kex::literals;
using kex::test::readSheet;
using kex::test::runCommand;
using kex::test::TempDir;

// Quotes a word for the shell; the text itself must not contain a single quote.
std::string quote(const std::string& s) { return "'" + s + "'"; }

const Date kJuly1 = Date::fromCivil(2025, 7, 1);

// The fields and values the conformance run writes: accents, decimals,
// negative numbers, dates and an empty date, logicals, a 10-character name.
std::vector<Field> sampleFields() {
  return {{"NOMBRE", 'C', 20, 0},
          {"IMPORTE", 'N', 12, 2},
          {"NEG", 'N', 7, 0},
          {"FECHA_LOG1", 'D', 8, 0},
          {"ACTIVO", 'L', 1, 0}};
}

// The tests flag the third row (index 2) as deleted, so its values must not turn up in what the
// readers print.
test::ValueRows sampleRows() {
  return test::ValueRows(
      {{Value("Añejo ñandú ÜÇ"_l1), Value(1234.56), Value(-42), Value(kJuly1), Value(true)},
       {Value("  dos"), Value(-0.5), Value(0), Value(Date()), Value(false)},
       {Value("borrado"), Value(1.0), Value(1), Value(kJuly1), Value(true)}});
}

// Holds the heading and the first two sample rows only. The leading blanks of "  dos" stay, and
// the empty date is an empty cell without a type letter.
const char* const kExpected =
    "s:NOMBRE,s:IMPORTE,s:NEG,s:FECHA_LOG1,s:ACTIVO\n"
    "s:Añejo ñandú ÜÇ,n:1234.56,n:-42,d:2025-07-01,b:TRUE\n"
    "s:  dos,n:-0.5,n:0,,b:FALSE\n";

TEST(DbfConformance, OurFilesReadBackInOtherReaders) {
  for (const char* reader : {"dbfread", "dbffile", "libreoffice"}) KEX_REQUIRE_READER(reader);
  TempDir dir;
  const auto bulk = dir / "bulk.dbf";
  auto rows = sampleRows();
  // The same rows go through writeDbf() here and through DbfFile::append() below, and both files
  // must read back as the same text.
  writeDbf(bulk, sampleFields(), rows);
  {
    DbfFile t = DbfFile::open(bulk, OpenMode::kExclusive);
    t.setDeleted(2, true);  // readers leave deleted rows out
  }
  const auto appended = dir / "appended.dbf";
  {
    DbfFile t = DbfFile::create(appended, sampleFields());
    for (const auto& r : rows.rows()) t.append(r);
    t.setDeleted(2, true);
  }
  // dbffile ignores the code page mark (0x02, IBM 850): it is told.
  for (const auto& file : {bulk, appended}) {
    EXPECT_EQ(readSheet(file, "dbfread"), kExpected) << file;
    EXPECT_EQ(readSheet(file, "dbffile", "-t -e cp850"), kExpected) << file;
    EXPECT_EQ(readSheet(file, "libreoffice", "-t --plain"), kExpected) << file;
  }
  EXPECT_EQ(readSheet(bulk, "dbfread", "--fields"),
            "NOMBRE,C,20,0\nIMPORTE,N,12,2\nNEG,N,7,0\nFECHA_LOG1,D,8,0\nACTIVO,L,1,0\n");
}

TEST(DbfConformance, AddedFieldAndEmptiedTableStayReadable) {
  KEX_REQUIRE_READER("dbfread");
  KEX_REQUIRE_READER("dbffile");
  TempDir dir;
  const auto path = dir / "t.dbf";
  {
    DbfFile t = DbfFile::create(path, {{"COD", 'C', 3, 0}});
    t.append({Value("a")});
    t.addField({"SALDO", 'N', 8, 2});
    t.append({Value("b"), Value(-1.5)});
  }
  // Row "a" was appended before SALDO existed, and its new field reads as 0. Row "b" has a value
  // for both fields.
  EXPECT_EQ(readSheet(path, "dbfread"), "s:COD,s:SALDO\ns:a,n:0\ns:b,n:-1.5\n");
  // The temporary table object is gone at the end of this statement, before the reader opens the
  // file. After zap() only the field names are left.
  DbfFile::open(path, OpenMode::kExclusive).zap();
  EXPECT_EQ(readSheet(path, "dbffile"), "s:COD,s:SALDO\n");
}

TEST(DbfConformance, FoxProTypesReadBack) {
  KEX_REQUIRE_READER("dbfread");
  KEX_REQUIRE_READER("libreoffice");
  TempDir dir;
  const auto path = dir / "vfp.dbf";
  {
    DbfFile t = DbfFile::create(path, {{"ENTERO", 'I', 4, 0},
                                       {"MONEDA", 'Y', 8, 4},
                                       {"MOMENTO", 'T', 8, 0},
                                       {"DOBLE", 'B', 8, 2},
                                       {"TEXTO", 'C', 5, 0}});
    // 12.3456 uses all four decimals of the currency field.
    t.append(
        {Value(-7), Value(12.3456), Value(DateTime(kJuly1, 14, 5, 9)), Value(1.5), Value("ñu"_l1)});
    // A row without values: the numeric fields read back as 0, the date-time and the text as empty
    // cells.
    t.append({});
  }
  for (const char* reader : {"dbfread", "libreoffice"}) {
    EXPECT_EQ(readSheet(path, reader),
              "s:ENTERO,s:MONEDA,s:MOMENTO,s:DOBLE,s:TEXTO\n"
              "n:-7,n:12.3456,d:2025-07-01 14:05:09,n:1.5,s:ñu\n"
              "n:0,n:0,,n:0,\n")
        << reader;
  }
}

// Times that are not whole seconds, as FoxPro stores them: dbfread and our
// engine take the same second for each.
TEST(DbfConformance, StoredTimesBetweenSecondsReadAsDbfreadReadsThem) {
  KEX_REQUIRE_READER("dbfread");
  TempDir dir;
  const auto path = dir / "momentos.dbf";
  // Milliseconds since midnight, on either side of a half second. 499 goes down to 00:00:00;
  // 43200999 is 12:00:00.999 and goes up to 12:00:01; 50708501 is 14:05:08.501 and goes up to
  // 14:05:09.
  const std::uint32_t millis[] = {499, 43200999, 50708501};
  {
    DbfFile t = DbfFile::create(path, {{"MOMENTO", 'T', 8, 0}});
    for (std::size_t i = 0; i < std::size(millis); ++i)
      t.append({Value(DateTime(kJuly1, 0, 0, 0))});
  }
  {
    // Each record: the deletion flag, the day, then the milliseconds.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes = kex::test::readFile(path);
    // Bytes 8 and 9 of a DBF file hold the header length, low byte first; the records start there.
    const std::size_t header = static_cast<unsigned char>(bytes[8]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(bytes[9])) << 8;
    for (std::size_t i = 0; i < std::size(millis); ++i) {
      // A record has 9 bytes, the flag and the 8 of the field. Skipping the flag (1) and the day
      // (4) gives offset 5, so the time of record 1 lies at header + 14.
      f.seekp(static_cast<std::streamoff>(header + i * 9 + 5));
      // Writes the low byte first: 499 is 0x1F3 and becomes F3 01 00 00.
      for (int b = 0; b < 4; ++b) f.put(static_cast<char>(millis[i] >> (8 * b) & 0xFF));
    }
  }
  // The first time is midnight after rounding, which is printed as the date alone.
  EXPECT_EQ(readSheet(path, "dbfread"),
            "s:MOMENTO\nd:2025-07-01\nd:2025-07-01 12:00:01\nd:2025-07-01 14:05:09\n");
  DbfFile t = DbfFile::open(path);
  EXPECT_EQ(t.value(0, 0), Value(DateTime(kJuly1, 0, 0, 0)));
  EXPECT_EQ(t.value(1, 0), Value(DateTime(kJuly1, 12, 0, 1)));
  EXPECT_EQ(t.value(2, 0), Value(DateTime(kJuly1, 14, 5, 9)));
}

// Flags one record of a file as deleted, as a table program does: the first
// byte of the record becomes '*'.
void markDeleted(const std::filesystem::path& p, std::size_t record) {
  // Opened for reading and writing, because opening for output alone would empty the file.
  std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char h[12];
  f.read(reinterpret_cast<char*>(h), 12);
  // Both lengths are stored low byte first. With a header of 161 bytes and records of 32, record 2
  // starts at 161 + 2 * 32 = 225.
  const std::size_t header = h[8] | h[9] << 8, length = h[10] | h[11] << 8;
  // The seek is also what allows the stream to change from reading to writing.
  f.seekp(static_cast<std::streamoff>(header + record * length));
  f.put('*');
}

// Expects the same four rows from each foreign program, in the order Añejo, Beta, Gamma, Delta,
// and flags Gamma (record 2) as deleted before opening the table. A failed ASSERT leaves only this
// function, not the test that called it.
void checkForeignTable(const std::filesystem::path& p) {
  markDeleted(p, 2);
  DbfFile t = DbfFile::open(p);
  // The deleted record still counts here; it is select() that passes over it.
  ASSERT_EQ(t.recordCount(), 4u);
  ASSERT_EQ(t.fields().size(), 4u);
  EXPECT_EQ(t.fields()[0].name, "NOMBRE");
  EXPECT_EQ(t.fields()[2].type, 'D');
  // Deleted rows left out, condition applied.
  const auto hits = t.select("importe > 0 .AND. fecha >= {2025-01-01}");
  // Añejo (12.50, July 2025) and Delta (1.75, July 2025) match. Beta fails both conditions, and
  // Gamma would match if it were not deleted.
  ASSERT_EQ(hits, (std::vector<std::uint32_t>{0, 3}));
  std::vector<Value> row;
  t.read(0, row);
  // A character field is padded with blanks to its full width, so the padding is cut off before
  // the comparison.
  EXPECT_EQ(std::string(trimRight(row[0].text())), "Añejo"_l1);
  EXPECT_EQ(row[1], Value(12.5));
  EXPECT_EQ(row[2], Value(kJuly1));
  EXPECT_EQ(row[3], Value(true));
  t.read(1, row);
  EXPECT_EQ(row[1], Value(-3.25));
  EXPECT_EQ(row[3], Value(false));
  EXPECT_EQ(t.select("nombre = 'Ga'").size(), 0u);  // "Gamma" is deleted
  // Beta is the only row whose ACTIVO is false.
  EXPECT_EQ(t.select("NOT activo").size(), 1u);
}

TEST(DbfConformance, ReadsATableWrittenByLibreOffice) {
  KEX_REQUIRE_READER("libreoffice");
  TempDir dir;
  {
    std::ofstream csv(dir / "t.csv", std::ios::binary);
    csv << "NOMBRE,IMPORTE,FECHA,ACTIVO\n"
        << "\"Añejo\",12.50,2025-07-01,TRUE\n"
        << "\"Beta\",-3.25,2024-12-31,FALSE\n"
        << "\"Gamma\",7.00,2025-08-01,TRUE\n"
        << "\"Delta\",1.75,2025-07-02,TRUE\n";
  }
  std::string out;
  // A profile inside the test's folder keeps this run apart from the user's settings and from a
  // LibreOffice that is already open, which would otherwise take over the request. The cd makes
  // t.csv and out relative to that folder.
  const std::string cmd = "cd " + quote(dir.path().string()) +
                          " && soffice -env:UserInstallation=file://" + dir.path().string() +
                          "/profile --headless --infilter=CSV:44,34,76,1 "
                          "--convert-to dbf:dBase:ANSI t.csv --outdir out 2>&1";
  ASSERT_EQ(runCommand(cmd, &out), 0) << out;
  // Checked separately, since an exit status of 0 does not prove that a file was written.
  ASSERT_TRUE(std::filesystem::exists(dir / "out" / "t.dbf")) << out;
  checkForeignTable(dir / "out" / "t.dbf");
}

TEST(DbfConformance, ReadsATableWrittenByDbffile) {
  KEX_REQUIRE_READER("dbffile");
  TempDir dir;
  {
    std::ofstream js(dir / "write.js");
    js << R"(const { DBFFile } = require('dbffile');
(async () => {
  const dbf = await DBFFile.create(process.argv[2], [
    { name: 'NOMBRE', type: 'C', size: 12 }, { name: 'IMPORTE', type: 'N', size: 10, decimalPlaces: 2 },
    { name: 'FECHA', type: 'D', size: 8 }, { name: 'ACTIVO', type: 'L', size: 1 }]);
  await dbf.appendRecords([
    { NOMBRE: 'A\u00f1ejo', IMPORTE: 12.5, FECHA: new Date('2025-07-01'), ACTIVO: true },
    { NOMBRE: 'Beta', IMPORTE: -3.25, FECHA: new Date('2024-12-31'), ACTIVO: false },
    { NOMBRE: 'Gamma', IMPORTE: 7, FECHA: new Date('2025-08-01'), ACTIVO: true },
    { NOMBRE: 'Delta', IMPORTE: 1.75, FECHA: new Date('2025-07-02'), ACTIVO: true }]);
})().catch((e) => { console.error(e); process.exit(1); });
)";
  }
  const std::string modules = kex::test::readerNodeModules();
  std::string out;
  // JavaScript reads new Date('2025-07-01') as midnight UTC, which is still 30 June in zones west
  // of it; TZ=UTC makes the local day the same. NODE_PATH lets a script in a temporary folder find
  // the dbffile module.
  ASSERT_EQ(runCommand("TZ=UTC NODE_PATH=" + quote(modules) + " node " +
                           quote((dir / "write.js").string()) + " " +
                           quote((dir / "t.dbf").string()) + " 2>&1",
                       &out),
            0)
      << out;
  checkForeignTable(dir / "t.dbf");
}

}  // namespace
}  // namespace kex::table
