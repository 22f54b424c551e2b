/*
 * Tests the import of a structure description from two text files into two arrays. The CSV file
 * holds keys with their products and the TXT file holds rows of fields, with notes on lines of
 * their own; parseStructureLines joins each row to a product by key prefix. xestruct does the
 * whole import and returns 1, or 0 after saying why and leaving the arrays as they were.
 */
#include "site/structure_import.h"

#include <gtest/gtest.h>

#include "site/site_fixture.h"
#include "values/array.h"

namespace kex::site {
namespace {

using test::SiteTest;

TEST(StructureLines, KeyLinesSplitAtTheFirstSemicolonUpToTheFirstEmptyLine) {
  const auto keys = parseKeyLines({"A;B;C", ";X", "SOLO", "", "after;empty"});
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].key, "A");
  EXPECT_EQ(keys[0].product, "B;C");
  EXPECT_EQ(keys[1].key, "");
  EXPECT_EQ(keys[1].product, "X");
  EXPECT_EQ(keys[2].key, "SOLO");  // no ";": a key without product
  EXPECT_EQ(keys[2].product, "");
}

TEST(StructureLines, LineLimitsAndTheLongLineThatContinues) {
  // The 1200 lines reach both limits, and what goes beyond a limit is dropped without an error.
  std::vector<std::string> many(1200, "\"K\",1,2,3,\"x\"");
  EXPECT_EQ(parseKeyLines(many).size(), kMaxKeyLines);
  EXPECT_EQ(parseStructureLines(many, {}).size(), kMaxStructureLines);

  // The 1001 letters are cut into a line of 1000 and a line of 1. With "b", the empty line and
  // "c", which needs no line end, that makes 5.
  const auto lines = textLines(std::string(1001, 'a') + "\r\nb\n\nc");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].size(), 1000u);
  EXPECT_EQ(lines[1], "a");
  EXPECT_EQ(lines[2], "b");
  EXPECT_EQ(lines[3], "");
}

TEST(StructureLines, FieldsNotesMarkersAndTheJoinByKeyPrefix) {
  const std::vector<KeyRow> keys = parseKeyLines({"AB;first", "ABC;second", "Z;none"});
  const auto rows = parseStructureLines(
      {"\"ABCD\",\"**\",12.5,.T.,\"rest, \"with\" commas\"", "\"**\",\"note one\"",
       "\"**\",\"note two\"", "\"AX\",\"t\"", "\"Q\",1,2,3,\"\"", "", "\"LOST\",1,2,3,x"},
      keys);
  // The rows are ABCD, AX and Q. A line that starts with "**" is a note for the row above it, and
  // the empty line ends the reading before LOST.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].fields[0], Value("ABCD"));
  EXPECT_FALSE(rows[0].fields[1].has_value());  // the marker leaves the column unset
  EXPECT_EQ(rows[0].fields[2], Value(12.5));
  EXPECT_EQ(rows[0].fields[3], Value(true));
  // Everything after the fourth comma is one field: only its outer quotes go, while inner quotes
  // and commas stay.
  EXPECT_EQ(rows[0].rest, "rest, \"with\" commas");
  EXPECT_EQ(rows[0].note, "note two");        // a later note replaces the first
  EXPECT_EQ(rows[0].product, "second");       // the last matching key wins
  EXPECT_EQ(rows[1].fields[1], Value("t"));   // fewer commas: the fields it has
  EXPECT_FALSE(rows[1].product.has_value());  // no key is a prefix of AX
  EXPECT_EQ(rows[2].rest, "");

  // An empty key is a prefix of every text, so its product goes to both rows.
  const auto empty_key =
      parseStructureLines({"\"AX\",1,2,3,\"r\"", "\"B\",1,2,3,\"r\""}, parseKeyLines({";X"}));
  EXPECT_EQ(empty_key[0].product, "X");
  EXPECT_EQ(empty_key[1].product, "X");
  // With no row above it, the note has nothing to belong to and is dropped.
  EXPECT_TRUE(parseStructureLines({"\"**\",\"a note before any row\""}, {}).empty());
}

class StructureImport : public SiteTest {
 protected:
  std::shared_ptr<util::Array> keys_ = util::makeArray(Value(5), Value(2));
  // Columns 1 to 4 take the fields, 5 the rest of the line, 6 the product and 7 the note.
  std::shared_ptr<util::Array> rows_ = util::makeArray(Value(5), Value(7));
  Value run(const std::string& base) {
    return xestruct((dir() / base).string(), Value(ObjectRef(keys_)), Value(ObjectRef(rows_)));
  }
};

TEST_F(StructureImport, FillsBothArraysWithTheirTerminatorRows) {
  writeFile("FMT.CSV", "CL;Clientes\r\nPR;Proveedores\r\n");  // found as fmt.CSV
  writeFile("Fmt.txt",
            "\"CLNOM\",\"C\",30,0,\"Nombre\"\r\n\"**\",\"Nombre del cliente\"\r\n"
            "\"PRCOD\",\"N\",6,\"**\",\"Codigo\"\r\n");
  EXPECT_EQ(run("fmt"), Value(1));
  EXPECT_EQ(keys_->get(Value(2), Value(2)), Value("Proveedores"));
  // Two keys were read, so row 3 is the terminator, marked by 0 in its first column.
  EXPECT_EQ(keys_->get(Value(3), Value(1)), Value(0));
  EXPECT_EQ(rows_->get(Value(1), Value(3)), Value(30));
  EXPECT_EQ(rows_->get(Value(1), Value(5)), Value("Nombre"));
  EXPECT_EQ(rows_->get(Value(1), Value(6)), Value("Clientes"));
  EXPECT_EQ(rows_->get(Value(1), Value(7)), Value("Nombre del cliente"));
  EXPECT_EQ(rows_->get(Value(2), Value(4)), Value(false));  // marker: the array's empty cell
  EXPECT_EQ(rows_->get(Value(2), Value(6)), Value("Proveedores"));
  EXPECT_EQ(rows_->get(Value(3), Value(1)), Value(0));
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(StructureImport, FailuresSayWhyInOrderAndLeaveTheArraysAlone) {
  // With both files absent only the TXT is reported, since it is looked for first; the CSV is
  // named once a TXT exists.
  EXPECT_EQ(run("none"), Value(0));
  writeFile("half.TXT", "\"A\",1,2,3,\"x\"\n");
  EXPECT_EQ(run("half"), Value(0));
  ASSERT_EQ(ui().messages().size(), 2u);
  EXPECT_EQ(ui().messages()[0].box.text, "No se encontr\xF3 TXT");
  EXPECT_EQ(ui().messages()[1].box.text, "No se encontr\xF3 CSV");
  EXPECT_EQ(ui().messages()[1].box.icon, ui::Icon::kNone);

  writeFile("empty.CSV", "A;B\n");
  writeFile("empty.TXT", "");
  EXPECT_EQ(run("empty"), Value(0));
  // An empty TXT is reported in a message window, not in a message box like the two failures
  // before it.
  ASSERT_EQ(ui().messageWindowTexts().size(), 1u);
  // The literal is split after \xA0 because the "e" that follows is a hex digit and would be read
  // as part of the escape.
  EXPECT_EQ(ui().messageWindowTexts()[0],
            "El archivo\xA0"
            "est\xE1 vac\xEDo");
  EXPECT_EQ(keys_->tope(), 0);
  EXPECT_EQ(rows_->get(Value(1), Value(1)), Value(false));
}

}  // namespace
}  // namespace kex::site
