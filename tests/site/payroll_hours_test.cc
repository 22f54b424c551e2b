/*
 * Tests the two imports of payroll hours and the parser of a single text line. The procedures are
 * called by name through the registry: xintrlj reads lines of hliq.txt and xIntHRl reads the table
 * Halmo.dbf. Both write into the last three slots of their arguments the rows, their count and a
 * flag that is 1 when the file is missing and 0 when it was read.
 */
#include "site/payroll_hours.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/clock.h"
#include "runtime/registry.h"
#include "site/site_fixture.h"
#include "support/sheet_reader.h"
#include "values/array.h"

namespace kex::site {
namespace {

using test::SiteTest;
using Payroll = SiteTest;

// One call of the procedure as kex makes it, with the by-reference slots.
Args call(std::string_view name, std::vector<Value> in) {
  // The procedure writes its results into this same object, so the caller gets inputs and results
  // back together.
  Args args(std::move(in));
  Registry::global().call(name, args);
  return args;
}

// The four cells of a result row, counted from 1: date, employee number, hour type and hours.
std::vector<Value> row(const Value& rows, long r) {
  auto a = rows.as<util::Array>();
  return {a->get(Value(r), Value(1)), a->get(Value(r), Value(2)), a->get(Value(r), Value(3)),
          a->get(Value(r), Value(4))};
}

TEST(PayrollLine, FieldsByPosition) {
  // The employee takes 6 characters, the type 3 and the hours up to 9. The last case therefore
  // splits into "abc123", "00x" and "123456789", and only the third gives a number.
  struct Case {
    const char* line;
    double employee, type, hours;
  } cases[] = {{"000123004    8.50", 123, 4, 8.5},
               {"   45  7      12 trailing ignored", 45, 7, 12},
               {"000077", 77, 0, 0},  // too short: the missing fields are 0
               {"", 0, 0, 0},
               {"abc12300x123456789", 0, 0, 123456789}};  // no digits at a field's start: 0
  for (const Case& c : cases) {
    const PayrollLine p = parsePayrollLine(c.line);
    EXPECT_EQ(p.employee, c.employee) << c.line;
    EXPECT_EQ(p.hour_type, c.type) << c.line;
    EXPECT_EQ(p.hours, c.hours) << c.line;
  }
}

TEST_F(Payroll, MissingTextFileOnDriveDIsSaidAndFlagged) {
  // The rows and count slots come in as "keep" and -5 so that a write to either would show.
  const Args args = call("xintrlj", {Value(Date::fromCivil(2025, 7, 1)), Value(1), Value(999),
                                     Value("D"), Value("keep"), Value(-5), Value(0)});
  ASSERT_EQ(ui().messages().size(), 1u);
  EXPECT_EQ(ui().messages()[0].box.text, "No existe el archivo D:\\hliq.txt");
  EXPECT_EQ(ui().messages()[0].box.title, "KEX");
  EXPECT_EQ(ui().messages()[0].box.icon, ui::Icon::kInformation);
  EXPECT_EQ(args[6], Value(1));
  EXPECT_EQ(args[4], Value("keep"));  // rows and count are not touched
  EXPECT_EQ(args[5], Value(-5));
}

TEST_F(Payroll, TextLinesOfTheRangeGrowTheArrayPast500) {
  std::string text;
  for (int i = 0; i < 620; ++i) {
    char line[32];
    // For i = 1 this gives employee 101, type 5 and 1.25 hours. Employees run from 100 to 109 and
    // each line has 18 characters before its line end.
    std::snprintf(line, sizeof line, "%06d%03d%9.2f\r\n", 100 + i % 10, 4 + i % 2, 1.25 * (i % 4));
    text += line;
  }
  writeFile("HLIQ.TXT", text);  // named in lower case
  const Date day = Date::fromCivil(2025, 7, 1);
  const Args args =
      call("xintrlj", {Value(day), Value(101), Value(108), Value("D"), Value(), Value(), Value()});
  EXPECT_EQ(args[6], Value(0));
  // 62 groups of ten lines give 62 * 8 = 496. Lines with 0 hours count as well, such as i = 4 for
  // employee 104.
  EXPECT_EQ(args[5], Value(496));  // 8 of every 10 lines
  EXPECT_GE(args[4].as<util::Array>()->rows(), 500);
  EXPECT_EQ(row(args[4], 1), (std::vector<Value>{Value(day), Value(101), Value(5), Value(1.25)}));
  EXPECT_EQ(row(args[4], 496)[1], Value(108));
}

TEST_F(Payroll, HalmoTableGivesType4ThenType5ForPositiveHours) {
  KEX_REQUIRE_READER("dbffile");
  runNode(R"(  const dbf = await DBFFile.create(process.argv[2] + '/HALMO.DBF', [
    { name: 'FCHDESDE', type: 'D', size: 8 }, { name: 'NUMERO', type: 'C', size: 8 },
    { name: 'H_4', type: 'N', size: 8, decimalPlaces: 2 },
    { name: 'H_5', type: 'N', size: 8, decimalPlaces: 2 }]);
  await dbf.appendRecords([
    { FCHDESDE: new Date('2025-07-01'), NUMERO: '  123', H_4: 0, H_5: 3.5 },
    { FCHDESDE: new Date('2025-07-02'), NUMERO: '124.7', H_4: 8, H_5: 2 },
    { FCHDESDE: new Date('2025-07-03'), NUMERO: '900', H_4: 8, H_5: 0 },
    { FCHDESDE: new Date('2025-08-01'), NUMERO: '123', H_4: 8, H_5: 1 },
    { FCHDESDE: new Date('2025-07-31'), NUMERO: '125', H_4: 0, H_5: 0 }]);)");
  const Date first = Date::fromCivil(2025, 7, 1), last = Date::fromCivil(2025, 7, 31);
  // Two dates bound this range where xintrlj takes one day, so the result slots move up by one:
  // rows in 5, count in 6, flag in 7.
  const Args args = call("xIntHRl", {Value(first), Value(last), Value(100), Value(200), Value("D"),
                                     Value(), Value(), Value()});
  EXPECT_EQ(args[7], Value(0));
  // The first record gives one row and the second gives two. Number 900 and the August date are
  // out of range, and the last record has no hours.
  ASSERT_EQ(args[6], Value(3));
  EXPECT_EQ(row(args[5], 1), (std::vector<Value>{Value(first), Value(123), Value(5), Value(3.5)}));
  // NUMERO is text in the table: "124.7" comes out as 124, without its fraction.
  EXPECT_EQ(row(args[5], 2), (std::vector<Value>{Value(Date::fromCivil(2025, 7, 2)), Value(124),
                                                 Value(4), Value(8)}));
  EXPECT_EQ(row(args[5], 3)[2], Value(5));
}

TEST_F(Payroll, MissingHalmoTableIsFlaggedSilently) {
  const Args args = call("xIntHRl", {Value(Date()), Value(platform::today()), Value(0), Value(9),
                                     Value("D"), Value(), Value(), Value()});
  EXPECT_EQ(args[7], Value(1));
  // Where xintrlj opens a message box for its missing file, this procedure only names the table on
  // the status line.
  EXPECT_TRUE(ui().messages().empty());
  ASSERT_FALSE(ui().statuses().empty());
  EXPECT_NE(ui().statuses().back().find("Halmo.dbf"), std::string::npos) << ui().statuses().back();
}

}  // namespace
}  // namespace kex::site
