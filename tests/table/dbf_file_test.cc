#include "table/dbf_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

#include "base/error.h"
#include "base/latin1.h"
#include "platform/clock.h"
#include "support/test_support.h"
#include "table/dbf_format.h"
#include "table/dbf_writer.h"
#include "value_rows.h"

namespace kex::table {
namespace {

using namespace kex::literals;
using kex::test::readFile;
using kex::test::TempDir;

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                    static_cast<unsigned char>(s[at + 1]) << 8);
}

// One field written with a value: the bytes the record holds and the value
// read back.
struct TypeCase {
  Field field;
  Value written;
  std::string bytes;
  Value read;
};

class DbfTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(DbfTypes, WritesTheBytesAndReadsTheValueBack) {
  const TypeCase& c = GetParam();
  TempDir dir;
  const auto path = dir / "t.dbf";
  {
    DbfFile t = DbfFile::create(path, {c.field});
    t.append({c.written});
  }
  const std::string file = readFile(path);
  const std::size_t header = le16(file, 8);
  ASSERT_EQ(file.size(), header + 1 + c.bytes.size() + 1);
  EXPECT_EQ(file.substr(header + 1, c.bytes.size()), c.bytes);
  EXPECT_EQ(file.back(), '\x1A');

  DbfFile t = DbfFile::open(path);
  ASSERT_EQ(t.recordCount(), 1u);
  EXPECT_EQ(t.value(0, 0), c.read) << c.field.type;
  EXPECT_EQ(t.fields()[0].width, c.field.width);
}

std::string le(std::uint64_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i, v >>= 8) s.push_back(static_cast<char>(v & 0xFF));
  return s;
}

const Date kJuly1 = Date::fromCivil(2025, 7, 1);

INSTANTIATE_TEST_SUITE_P(
    EveryType, DbfTypes,
    ::testing::Values(
        TypeCase{{"NOMBRE", 'C', 10, 0},
                 Value("Añejo"_l1),
                 "A\xA4"  // n with tilde in IBM 850
                 "ejo     ",
                 Value("Añejo     "_l1)},
        TypeCase{{"CORTO", 'C', 3, 0}, Value("abcdef"), "abc", Value("abc")},
        TypeCase{{"VACIO", 'C', 4, 0}, Value(), "    ", Value("    ")},
        TypeCase{{"IMPORTE", 'N', 10, 2}, Value(12.5), "     12.50", Value(12.5)},
        TypeCase{{"NEG", 'N', 7, 0}, Value(-42), "    -42", Value(-42.0)},
        TypeCase{{"REDONDEO", 'N', 6, 2}, Value(2.345678), "  2.35", Value(2.35)},
        TypeCase{{"CERONEG", 'N', 5, 2}, Value(-0.001), " 0.00", Value(0.0)},
        // Ties round half away from zero on the exact binary value; 0.285 is
        // stored as 0.28499999999999998 and stays below the tie.
        TypeCase{{"MITAD", 'N', 3, 0}, Value(-2.5), " -3", Value(-3.0)},
        TypeCase{{"OCTAVO", 'N', 5, 2}, Value(0.125), " 0.13", Value(0.13)},
        TypeCase{{"BINARIO", 'N', 5, 2}, Value(0.285), " 0.28", Value(0.28)},
        TypeCase{{"GRANDE", 'N', 20, 2}, Value(1e16 + 2), "10000000000000002.00", Value(1e16 + 2)},
        TypeCase{{"SINVALOR", 'N', 5, 0}, Value(), "     ", Value(0.0)},
        TypeCase{{"FLOTANTE", 'F', 12, 4}, Value(-3.14159), "     -3.1416", Value(-3.1416)},
        TypeCase{{"FECHA", 'D', 8, 0}, Value(kJuly1), "20250701", Value(kJuly1)},
        TypeCase{{"SINFECHA", 'D', 8, 0}, Value(Date()), "        ", Value(Date())},
        TypeCase{{"SI", 'L', 1, 0}, Value(true), "T", Value(true)},
        TypeCase{{"NO", 'L', 1, 0}, Value(false), "F", Value(false)},
        TypeCase{{"ENTERO", 'I', 4, 0}, Value(-7), le(0xFFFFFFF9u, 4), Value(-7.0)},
        TypeCase{{"MONEDA", 'Y', 8, 4}, Value(12.3456), le(123456, 8), Value(12.3456)},
        TypeCase{{"DOBLE", 'B', 8, 0}, Value(1.5), le(0x3FF8000000000000u, 8), Value(1.5)},
        TypeCase{{"MOMENTO", 'T', 8, 0},
                 Value(DateTime(Date::fromCivil(2000, 1, 1), 12, 0, 1)),
                 le(2451545, 4) + le(43201000, 4),
                 Value(DateTime(Date::fromCivil(2000, 1, 1), 12, 0, 1))},
        TypeCase{{"SINMOMENT", 'T', 8, 0}, Value(), le(0, 8), Value(DateTime())}));

// The fast number formatting against the C library's exactly rounded one,
// on values of every magnitude (exact ties, where the two round apart, are
// left out: the table above pins them).
TEST(DbfFile, NumbersFormatLikePrintfAwayFromTies) {
  std::mt19937_64 rng(20250701);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> exponent(-8, 14), places(0, 6);
  int compared = 0;
  for (int i = 0; i < 200000; ++i) {
    const int d = places(rng);
    double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    if (i % 3 == 0) v = std::round(v * std::pow(10.0, d + 1)) / std::pow(10.0, d + 1);  // near ties
    char wide[400];
    std::snprintf(wide, sizeof wide, "%.*f", d + 25, v);
    const std::string w(wide);
    if (w.substr(w.size() - 25) == "5000000000000000000000000") continue;
    char want[64];
    std::snprintf(want, sizeof want, "%20.*f", d, v);
    std::string expected(want);
    if (expected.find_first_not_of(" -0.") == std::string::npos) {  // "-0.00" is written as zero
      std::snprintf(want, sizeof want, "%20.*f", d, 0.0);
      expected = want;
    }
    if (expected.size() > 20) continue;
    char got[20];
    ASSERT_TRUE(dbf::formatNumber(v, 20, d, got)) << v;
    ASSERT_EQ(std::string(got, 20), expected) << std::setprecision(17) << v << " with " << d;
    ++compared;
  }
  EXPECT_GT(compared, 150000);
}

TEST(DbfFile, HeaderFollowsTheDbaseIiiLayout) {
  TempDir dir;
  const auto path = dir / "h.dbf";
  const Date before = platform::today();
  {
    DbfFile t = DbfFile::create(path, {{"cdocunro", 'N', 7, 0},
                                       {"des_prod", 'C', 30, 0},
                                       {"fecha_log1", 'D', 8, 0},
                                       {"ok", 'L', 1, 0}});
    t.append({Value(1), Value("a"), Value(kJuly1), Value(true)});
    t.append({Value(2)});
  }
  const std::string f = readFile(path);
  EXPECT_EQ(f[0], '\x03');
  // The date of the last write, years since 1900: the day the test began,
  // or the next one when midnight passed meanwhile.
  const Date after = platform::today();
  const Date stamped = Date::fromCivil(static_cast<unsigned char>(f[1]) + 1900, f[2], f[3]);
  EXPECT_TRUE(stamped == before || stamped == after) << stamped.iso();
  EXPECT_EQ(le32(f, 4), 2u);
  EXPECT_EQ(le16(f, 8), 32 + 4 * 32 + 1);
  EXPECT_EQ(le16(f, 10), 1 + 7 + 30 + 8 + 1);
  EXPECT_EQ(f[29], '\x02');  // IBM 850, which the plain open of LibreOffice reads
  EXPECT_EQ(f.substr(32, 11), std::string("CDOCUNRO\0\0\0", 11));
  EXPECT_EQ(f[32 + 11], 'N');
  EXPECT_EQ(f[32 + 16], 7);
  EXPECT_EQ(f.substr(96, 11), "FECHA_LOG1" + std::string(1, '\0'));  // 10 characters
  EXPECT_EQ(f[32 + 4 * 32], '\x0D');
  EXPECT_EQ(f.size(), 161u + 2 * 47 + 1);
  EXPECT_EQ(f.substr(161 + 47, 47), "       2" + std::string(30, ' ') + std::string(8, ' ') + "F");
}

TEST(DbfFile, BulkWriterGivesTheBytesOfAppendedRecords) {
  TempDir dir;
  const std::vector<Field> fields = {
      {"F", 'D', 8, 0}, {"C", 'C', 5, 0}, {"N", 'N', 9, 3}, {"L", 'L', 1, 0}};
  test::ValueRows rows({{Value(kJuly1), Value("xy"), Value(-1.25), Value(true)},
                        {Value(Date()), Value("ñandú"_l1), Value(1e4), Value(false)}});
  writeDbf(dir / "bulk.dbf", fields, rows);
  {
    DbfFile t = DbfFile::create(dir / "one.dbf", fields);
    for (const auto& r : rows.rows()) t.append(r);
  }
  EXPECT_EQ(readFile(dir / "bulk.dbf"), readFile(dir / "one.dbf"));

  // A field list: fields taken from other columns, in another order.
  writeDbf(dir / "part.dbf", {fields[2], fields[1]}, rows, {2, 1});
  DbfFile p = DbfFile::open(dir / "part.dbf");
  ASSERT_EQ(p.fields().size(), 2u);
  EXPECT_EQ(p.value(1, 0), Value(10000.0));
  EXPECT_EQ(p.value(1, 1), Value("ñandú"_l1));
}

TEST(DbfFile, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const auto path = dir / "keep.dbf";
  const std::vector<Field> fields = {{"N", 'N', 4, 1}};
  test::ValueRows good({{Value(1.5)}});
  writeDbf(path, fields, good);
  const std::string before = readFile(path);

  test::ValueRows bad({{Value(2.0)}, {Value(1234.5)}});  // 1234.5 needs 6 characters
  try {
    writeDbf(path, fields, bad);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kArgument);
    EXPECT_NE(std::string(e.what()).find("fila 2"), std::string::npos) << e.what();
  }
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

  // So does a failed append: nothing is written.
  DbfFile t = DbfFile::open(path, OpenMode::kExclusive);
  EXPECT_THROW(t.append({Value(99999.0)}), Error);
  EXPECT_THROW(t.append({Value("texto")}), Error);
  t.close();
  EXPECT_EQ(readFile(path), before);
}

TEST(DbfFile, AppendDeleteZapAndAddField) {
  TempDir dir;
  const auto path = dir / "t.dbf";
  {
    DbfFile t = DbfFile::create(path, {{"COD", 'N', 4, 0}, {"DES", 'C', 6, 0}});
    t.append({Value(1), Value("uno")});
    t.append({Value(2), Value("dos")});
    t.append({Value(3), Value("tres")});
    t.setDeleted(1, true);
    t.replace(2, 1, Value("TRES"));
  }
  {
    DbfFile t = DbfFile::open(path, OpenMode::kShared);
    EXPECT_EQ(t.recordCount(), 3u);
    EXPECT_TRUE(t.isDeleted(1));
    EXPECT_EQ(t.select(""), (std::vector<std::uint32_t>{0, 2}));
    EXPECT_EQ(t.value(2, 1), Value("TRES  "));
    // Emptying and widening need the table for oneself.
    EXPECT_THROW(t.zap(), Error);
    EXPECT_THROW(t.addField({"X", 'N', 3, 0}), Error);
    t.append({Value(4), Value("cuatro")});  // shared writers may append
  }
  {
    DbfFile t = DbfFile::open(path, OpenMode::kExclusive);
    EXPECT_EQ(t.recordCount(), 4u);
    t.addField({"saldo", 'N', 8, 2});
    EXPECT_THROW(t.addField({"SALDO", 'C', 2, 0}), Error);  // name taken
    ASSERT_EQ(t.fields().size(), 3u);
    EXPECT_EQ(t.value(3, 1), Value("cuatro"));
    EXPECT_EQ(t.value(0, 2), Value(0.0));
    EXPECT_TRUE(t.isDeleted(1));
    t.replace(0, 2, Value(-5.5));
    t.append({Value(5), Value("cinco"), Value(7.25)});
  }
  {
    DbfFile t = DbfFile::open(path, OpenMode::kExclusive);
    EXPECT_EQ(t.fields()[2], (Field{"SALDO", 'N', 8, 2}));
    EXPECT_EQ(t.value(0, 2), Value(-5.5));
    EXPECT_EQ(t.value(4, 2), Value(7.25));
    t.zap();
    EXPECT_EQ(t.recordCount(), 0u);
    t.append({Value(9)});
  }
  DbfFile t = DbfFile::open(path);
  EXPECT_EQ(t.recordCount(), 1u);
  EXPECT_EQ(t.value(0, 0), Value(9.0));
  const std::string bytes = readFile(path);
  EXPECT_EQ(bytes.size(), 32u + 3 * 32 + 1 + (1 + 4 + 6 + 8) + 1);
  EXPECT_EQ(bytes.back(), '\x1A');  // after zap and append alike
}

std::string descriptor(const char* name, char type, int width) {
  std::string d(32, '\0');
  d.replace(0, std::strlen(name), name);
  d[11] = type;
  d[16] = static_cast<char>(width);
  return d;
}

// A table file made by hand: header, descriptors, the Visual FoxPro
// backlink area for version 0x30, two records and the end-of-file byte.
std::string handMadeTable(std::uint8_t version, const std::string& descriptors,
                          std::size_t record_length, const std::string& records) {
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h[4] = 2;
  const std::size_t header =
      32 + descriptors.size() + 1 + (version == 0x30 ? dbf::kBacklinkSize : 0);
  h[8] = static_cast<char>(header & 0xFF);
  h[9] = static_cast<char>(header >> 8);
  h[10] = static_cast<char>(record_length);
  h[29] = 0x03;
  std::string file = h + descriptors + "\x0D";
  file.resize(header, '\0');
  return file + records + "\x1A";
}

const std::string kNullFlagsFields = descriptor("COD", 'C', 3) + descriptor("_NullFlags", '0', 1);

// Records longer than their visible fields: Visual FoxPro's hidden
// _NullFlags column, or slack a writer left after the last field. Adding a
// field rewrites every record with the visible fields only.
TEST(DbfFile, AddFieldToATableWhoseRecordsHoldMoreThanItsFields) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"nullflags.dbf", handMadeTable(0x30, kNullFlagsFields, 5, std::string(" abc\0 xyz\0", 10))},
      {"slack.dbf", handMadeTable(0x03, descriptor("COD", 'C', 3), 9, " abc      xyz     ")}};
  for (const Case& c : cases) {
    writeBytes(dir / c.name, c.bytes);
    {
      DbfFile t = DbfFile::open(dir / c.name, OpenMode::kExclusive);
      t.addField({"DES", 'C', 4, 0});
      t.addField({"SALDO", 'N', 2, 0});  // shorter than the old slack
    }
    DbfFile t = DbfFile::open(dir / c.name);
    ASSERT_EQ(t.recordCount(), 2u) << c.name;
    std::vector<Value> r;
    t.read(0, r);
    EXPECT_EQ(r, (std::vector<Value>{Value("abc"), Value("    "), Value(0.0)})) << c.name;
    t.read(1, r);
    EXPECT_EQ(r, (std::vector<Value>{Value("xyz"), Value("    "), Value(0.0)})) << c.name;
    const std::string bytes = readFile(dir / c.name);
    EXPECT_EQ(bytes.size(), le16(bytes, 8) + 2u * (1 + 3 + 4 + 2) + 1) << c.name;
    EXPECT_EQ(bytes.back(), '\x1A') << c.name;
  }
}

// A record we write gives every field a value, so its null flags are all
// clear; blanks there would mark fields null for Visual FoxPro.
TEST(DbfFile, WrittenRecordsClearTheNullFlags) {
  TempDir dir;
  const auto path = dir / "vfp.dbf";
  writeBytes(path, handMadeTable(0x30, kNullFlagsFields, 5, std::string(" abc\x01 xyz\0", 10)));
  {
    DbfFile t = DbfFile::open(path, OpenMode::kExclusive);
    t.write(0, {Value("new")});
    t.append({Value("add")});
  }
  const std::string bytes = readFile(path);
  const std::size_t header = le16(bytes, 8);
  EXPECT_EQ(bytes.substr(header, 15), std::string(" new\0 xyz\0 add\0", 15));
}

// Replacing one value of a nullable field clears that field's null bit and
// leaves the others.
TEST(DbfFile, ReplacedValuesAreNoLongerNull) {
  TempDir dir;
  const auto path = dir / "vfp.dbf";
  const auto nullable = [](std::string d) {
    d[18] = 0x02;
    return d;
  };
  const std::string fields = nullable(descriptor("COD", 'C', 3)) + descriptor("DES", 'C', 2) +
                             nullable(descriptor("NUM", 'C', 1)) + descriptor("_NullFlags", '0', 1);
  writeBytes(path, handMadeTable(0x30, fields, 8, std::string(" abcxyz\x03 abcxyz\x03", 16)));
  {
    DbfFile t = DbfFile::open(path, OpenMode::kExclusive);
    t.replace(0, 2, Value("q"));   // NUM: its bit, the second
    t.replace(0, 1, Value("zz"));  // DES is not nullable
    t.replace(1, 0, Value("new"));
  }
  const std::string bytes = readFile(path);
  EXPECT_EQ(bytes.substr(le16(bytes, 8), 16), std::string(" abczzq\x01 newxyz\x02", 16));
}

TEST(DbfFile, AppendsTheLinesOfAFixedWidthTextFile) {
  TempDir dir;
  const auto path = dir / "reloj.dbf";
  writeBytes(dir / "punch.txt",
             "01A20250701 12.5x\r\n"
             "02B20251399\n"            // no such date: empty; the rest of the line missing
             "\n"                       // an empty line is an empty record
             "03C           -7\xF1T\n"  // blank date, a Latin-1 byte in a text field
             "\x1A");
  DbfFile t = DbfFile::create(path, {{"PERSONA", 'C', 2, 0},
                                     {"CLAVE", 'C', 1, 0},
                                     {"FECHA", 'D', 8, 0},
                                     {"HORA", 'N', 5, 1},
                                     {"X", 'C', 1, 0},
                                     {"L", 'L', 1, 0}});
  EXPECT_EQ(t.appendFromText(dir / "punch.txt"), 4u);
  ASSERT_EQ(t.recordCount(), 4u);
  std::vector<Value> r;
  t.read(0, r);
  EXPECT_EQ(r, (std::vector<Value>{Value("01"), Value("A"), Value(kJuly1), Value(12.5), Value("x"),
                                   Value(false)}));
  t.read(1, r);
  EXPECT_EQ(r[2], Value(Date()));
  EXPECT_EQ(r[3], Value(0.0));
  t.read(2, r);
  EXPECT_EQ(r[0], Value("  "));
  t.read(3, r);
  EXPECT_EQ(r[3], Value(-7.0));
  EXPECT_EQ(r[4], Value("\xF1"));
  EXPECT_EQ(r[5], Value(true));

  // A value that does not fit names its line and adds nothing.
  writeBytes(dir / "bad.txt", "04D20250701  1.5\n05E2025070199999\n");
  try {
    t.appendFromText(dir / "bad.txt");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("2 de"), std::string::npos) << e.what();
  }
  EXPECT_EQ(t.recordCount(), 4u);
  EXPECT_THROW(t.appendFromText(dir / "missing.txt"), Error);
}

TEST(DbfFile, SelectAppliesAConditionAndLeavesDeletedRowsOut) {
  TempDir dir;
  const auto path = dir / "s.dbf";
  {
    DbfFile t =
        DbfFile::create(path, {{"NOMBRE", 'C', 10, 0}, {"SALDO", 'N', 8, 2}, {"FECHA", 'D', 8, 0}});
    t.append({Value("PEREZ"), Value(10.0), Value(kJuly1)});
    t.append({Value("PEREIRA"), Value(200.0), Value(kJuly1.addDays(1))});
    t.append({Value("GOMEZ"), Value(300.0), Value(Date())});
    t.append({Value("PEDRO"), Value(400.0), Value(kJuly1)});
    t.setDeleted(3, true);
  }
  DbfFile t = DbfFile::open(path);
  EXPECT_EQ(t.select("nombre = \"PE\""), (std::vector<std::uint32_t>{0, 1}));
  EXPECT_EQ(t.select("saldo > 100 .AND. fecha >= {2025-07-01}"), (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(t.select("EMPTY(fecha) OR nombre == \"PEREZ\""), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_THROW(t.select("saldo"), Error);           // not a condition
  EXPECT_THROW(t.select("apellido = 'X'"), Error);  // no such column
  // A condition compiled for other columns is refused, not run on this table.
  const Expression other = Expression::compileCondition("x > 1", {{"X", 'N', 3, 0}});
  EXPECT_THROW(t.select(other), Error);
}

TEST(DbfFile, OpenErrorsAreClear) {
  TempDir dir;
  const auto expectError = [](const std::filesystem::path& p, ErrorKind kind,
                              const std::string& part) {
    try {
      DbfFile::open(p);
      ADD_FAILURE() << "no error for " << p;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), kind) << e.what();
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  };
  expectError(dir / "missing.dbf", ErrorKind::kIo, "No existe");
  writeBytes(dir / "short.dbf", "\x03\x7d\x07");
  expectError(dir / "short.dbf", ErrorKind::kIo, "cabecera");
  std::string h(32, '\0');
  h[0] = 0x03;
  h[8] = 65;  // one field
  h[10] = 3;
  std::string d(32, '\0');
  d.replace(0, 4, "CAMP");
  d[11] = 'Q';
  d[16] = 2;
  writeBytes(dir / "type.dbf", h + d + "\x0D" + " ab" + "\x1A");
  expectError(dir / "type.dbf", ErrorKind::kIo, "'Q'");
  std::string bad = h + d + "\x0D";
  bad[0] = 0x04;  // dBASE 7: another descriptor layout
  writeBytes(dir / "v7.dbf", bad);
  expectError(dir / "v7.dbf", ErrorKind::kIo, "versi");
  d[11] = 'C';
  d[16] = 9;  // longer than the record
  writeBytes(dir / "long.dbf", h + d + "\x0D");
  expectError(dir / "long.dbf", ErrorKind::kIo, "registro");
  expectError(dir.path(), ErrorKind::kIo, "No se pudo abrir");
}

// Texts keep the character set of the table they go into: IBM 850 for a
// table marked 0x02 (ours), and for one marked Windows ANSI (0x03) the bytes
// as they are, but '?' for the five that cp1252 leaves undefined, which
// make readers refuse the whole table.
TEST(DbfFile, TextsFollowTheTablesCodePageMark) {
  TempDir dir;
  std::string h(32, '\0'), d(32, '\0');
  h[0] = 0x03;
  h[8] = 65;
  h[10] = 1 + 6;
  h[29] = 0x03;
  d.replace(0, 1, "T");
  d[11] = 'C';
  d[16] = 6;
  writeBytes(dir / "ansi.dbf", h + d + "\x0D\x1A");
  {
    DbfFile t = DbfFile::open(dir / "ansi.dbf", OpenMode::kExclusive);
    t.append({Value("\xF1\x81\x80\x9D")});
  }
  EXPECT_EQ(readFile(dir / "ansi.dbf").substr(65, 7), " \xF1?\x80?  ");
  {
    DbfFile t = DbfFile::create(dir / "ours.dbf", {{"T", 'C', 4, 0}});
    t.append({Value("\xF1\xC1\x81")});
  }
  EXPECT_EQ(readFile(dir / "ours.dbf").substr(65, 5), " \xA4\xB5? ");
  EXPECT_EQ(DbfFile::open(dir / "ours.dbf").value(0, 0).text(), "\xF1\xC1? ");
}

// A stored time is a Julian day and the milliseconds since midnight; FoxPro
// writes times that are not whole seconds (12:00:00.999), and a reader
// takes the nearest second, halves up, never past the day's last second.
TEST(DbfFile, StoredTimesRoundToTheNearestSecond) {
  const Date day = Date::fromCivil(2025, 7, 1);
  const std::string jdn =
      le(static_cast<std::uint64_t>(day.serial() + dbf::kJulianDayOfSerial0), 4);
  const struct {
    std::uint32_t ms;
    int h, m, s;
  } cases[] = {
      {0, 0, 0, 0},         {499, 0, 0, 0},       {500, 0, 0, 1},         {1499, 0, 0, 1},
      {43200999, 12, 0, 1}, {50708501, 14, 5, 9}, {86399499, 23, 59, 59}, {86399999, 23, 59, 59},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dbf::decodeDateTime((jdn + le(c.ms, 4)).data()), DateTime(day, c.h, c.m, c.s))
        << c.ms;
  }
}

// Texts of a table marked Windows ANSI are Latin-1 bytes but for the five
// that cp1252 leaves undefined, which make readers refuse the table: Python's
// cp1252 codec says which bytes those are.
TEST(DbfFile, AnsiTextsLeaveOutOnlyTheBytesCp1252LacksAsPythonHasThem) {
  const std::string out = kex::test::pythonCp1252Bytes();
  std::istringstream in(out);
  std::string bytes(256, '\0');
  for (int b = 0; b < 256; ++b) bytes[static_cast<std::size_t>(b)] = static_cast<char>(b);
  dbf::fromLatin1(dbf::Charset::kLatin1, bytes.data(), bytes.size());
  for (int b = 0; b < 256; ++b) {
    int want = -1;
    ASSERT_TRUE(in >> want) << out;
    EXPECT_EQ(static_cast<unsigned char>(bytes[static_cast<std::size_t>(b)]), want) << "byte " << b;
  }
}

// A table shorter than the records its header counts is damaged: reading
// the whole records there are would pass it off as complete.
TEST(DbfFile, ATableCutShortIsDamaged) {
  TempDir dir;
  {
    // Header 97 bytes, records of 60: 2 records end at 217, the EOF byte at 218.
    DbfFile t = DbfFile::create(dir / "dos.dbf", {{"NOMBRE", 'C', 39, 0}, {"N", 'N', 20, 0}});
    t.append({Value("uno"), Value(1)});
    t.append({Value("dos"), Value(2)});
  }
  const std::string whole = readFile(dir / "dos.dbf");
  ASSERT_EQ(whole.size(), 218u);
  std::string huge_records = whole;
  huge_records[10] = '\xFF';  // a record length of 65535
  huge_records[11] = '\xFF';
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {{"150", whole.substr(0, 150)},
                 {"170", whole.substr(0, 170)},
                 {"216", whole.substr(0, 216)},
                 {"65535", huge_records}};
  for (const auto& c : damaged) {
    writeBytes(dir / "t.dbf", c.bytes);
    try {
      DbfFile::open(dir / "t.dbf");
      ADD_FAILURE() << c.name << " opened";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kIo) << c.name;
      EXPECT_NE(std::string(e.what()).find("cuenta 2 registros"), std::string::npos) << e.what();
    }
  }
  // Without the end-of-file byte every record is still there.
  writeBytes(dir / "t.dbf", whole.substr(0, 217));
  EXPECT_EQ(DbfFile::open(dir / "t.dbf").recordCount(), 2u);
}

TEST(DbfFile, FieldChecksNameTheField) {
  TempDir dir;
  const std::vector<std::vector<Field>> bad = {
      {{"NOMBRELARGO", 'C', 5, 0}}, {{"1A", 'C', 5, 0}}, {{"A", 'C', 255, 0}},
      {{"A", 'N', 21, 0}},          {{"A", 'N', 5, 4}},  {{"A", 'D', 9, 0}},
      {{"A", 'X', 1, 0}},           {{"A", 'M', 10, 0}}, {{"A", 'C', 1, 0}, {"a", 'N', 1, 0}}};
  for (const auto& fields : bad) {
    try {
      DbfFile::create(dir / "x.dbf", fields);
      ADD_FAILURE() << fields[0].name;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kArgument);
      EXPECT_NE(std::string(e.what()).find(fields.back().name), std::string::npos) << e.what();
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "x.dbf"));
}

// Tables written by the suite's DOS programs carry code page 850.
TEST(DbfFile, TextsOfAnIbmCodePageReadAsLatin1) {
  TempDir dir;
  std::string h(32, '\0');
  h[0] = 0x03;
  h[4] = 1;
  h[8] = 65;
  h[10] = 5;
  h[29] = 0x02;  // cp850
  std::string d(32, '\0');
  d.replace(0, 3, "DES");
  d[11] = 'C';
  d[16] = 4;
  writeBytes(dir / "dos.dbf", h + d + "\x0D" +
                                  " \xA4\xA0\x82"
                                  "a" +
                                  "\x1A");  // ñáéa
  DbfFile t = DbfFile::open(dir / "dos.dbf", OpenMode::kExclusive);
  EXPECT_EQ(t.value(0, 0), Value("ñáéa"_l1));
  EXPECT_EQ(t.select("des = \"ñá\""_l1).size(), 1u);
  t.append({Value("Ñu"_l1)});
  t.close();
  EXPECT_EQ(readFile(dir / "dos.dbf").substr(65 + 5, 5), " \xA5u  ");
}

// Code pages 437 and 850 share the letters above; they differ in others.
// 0x9B is ¢ in 437 and ø in 850; Á is 0xB5 in 850 and missing from 437.
TEST(DbfFile, EachIbmCodePageHasItsOwnLetters) {
  struct Case {
    char mark;
    const char* read;
    const char* written;
  } cases[] = {{0x01, "¢", "?\x9B"}, {0x02, "ø", "\xB5\xBD"}};
  for (const Case& c : cases) {
    TempDir dir;
    std::string h(32, '\0');
    h[0] = 0x03;
    h[4] = 1;
    h[8] = 65;
    h[10] = 3;
    h[29] = c.mark;
    std::string d(32, '\0');
    d.replace(0, 3, "DES");
    d[11] = 'C';
    d[16] = 2;
    writeBytes(dir / "dos.dbf", h + d + "\x0D" + " \x9B " + "\x1A");
    DbfFile t = DbfFile::open(dir / "dos.dbf", OpenMode::kExclusive);
    EXPECT_EQ(t.value(0, 0), Value(utf8ToLatin1(c.read) + " ")) << int(c.mark);
    t.append({Value("Á¢"_l1)});
    t.close();
    EXPECT_EQ(readFile(dir / "dos.dbf").substr(65 + 3 + 1, 2), c.written) << int(c.mark);
  }
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16 & 0xFF),
          static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)};
}

TEST(DbfFile, MemoFieldsReadFromFptAndDbt) {
  TempDir dir;
  std::string d(32, '\0');
  d.replace(0, 4, "NOTA");
  d[11] = 'M';
  d[16] = 10;
  std::string h(32, '\0');
  h[4] = 2;
  h[8] = 65;
  h[10] = 11;
  h[29] = 0x03;
  const auto records = [](const char* block) {
    return std::string(" ") + block + " " + "          " + "\x1A";
  };

  h[0] = static_cast<char>(0xF5);  // FoxPro with memo
  writeBytes(dir / "fox.dbf", h + d + "\x0D" + records("         8"));
  std::string fpt(512, '\0');
  fpt[7] = 64;  // block size, big-endian at 6; block 8 is the first after the header
  fpt += be32(1) + be32(6) + std::string("Año 1\n"_l1);
  fpt.resize(512 + 64, '\0');
  writeBytes(dir / "FOX.FPT", fpt);
  DbfFile fox = DbfFile::open(dir / "fox.dbf");
  EXPECT_EQ(fox.value(0, 0), Value("Año 1\n"_l1));
  EXPECT_EQ(fox.value(1, 0), Value(""));
  EXPECT_FALSE(fox.writable());
  EXPECT_THROW(fox.append({}), Error);

  h[0] = static_cast<char>(0x83);  // dBASE III with memo
  writeBytes(dir / "db3.dbf", h + d + "\x0D" + records("         1"));
  std::string dbt(512, '\0');
  dbt += std::string("línea\x1A\x1A"_l1);
  dbt.resize(1024, '\0');
  writeBytes(dir / "db3.dbt", dbt);
  EXPECT_EQ(DbfFile::open(dir / "db3.dbf").value(0, 0), Value("línea"_l1));

  // A block number beyond the memo file is a clear error, not a wild read.
  writeBytes(dir / "db3.dbf", h + d + "\x0D" + records("     99999"));
  EXPECT_THROW(DbfFile::open(dir / "db3.dbf").value(0, 0), Error);
  std::filesystem::remove(dir / "db3.dbt");
  EXPECT_THROW(DbfFile::open(dir / "db3.dbf"), Error);
}

}  // namespace
}  // namespace kex::table
