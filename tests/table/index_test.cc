/*
 * Checks an in-memory index that holds row numbers sorted by a compiled key expression. Each test
 * compiles an expression over a schema, builds the index from rows held in a test row source, and
 * compares the resulting order or the row found by a seek. One test sets the order against an
 * independent stable sort of the same keys. The last one changes the rows first and then tells the
 * index, which reads the new key from the row it is handed.
 */
#include "table/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/error.h"
#include "value_rows.h"

namespace kex::table {
namespace {

const std::vector<Field> kSchema = {{"APE", 'C', 6, 0}, {"NOM", 'C', 4, 0}, {"N", 'N', 6, 1}};

// Texts are padded to the widths 6 and 4, so "ape + nom" gives keys of ten characters. Rows 1 and
// 4 have the same joined key; rows 0 and 2 share the surname and the number.
test::ValueRows people() {
  return test::ValueRows({{Value("GOMEZ "), Value("ANA "), Value(3.0)},
                          {Value("ABAD  "), Value("LUIS"), Value(-1.0)},
                          {Value("GOMEZ "), Value("ALBA"), Value(3.0)},
                          {Value("PEREZ "), Value("JUAN"), Value(10.0)},
                          {Value("ABAD  "), Value("LUIS"), Value(2.0)}});
}

TEST(Index, OrdersByAJoinedTextKeyAscendingAndDescending) {
  auto rows = people();
  Index up(Expression::compile("ape + nom", kSchema));
  up.build(rows);
  // Equal keys (rows 1 and 4) keep insertion order.
  EXPECT_EQ(up.order(), (std::vector<std::uint32_t>{1, 4, 2, 0, 3}));
  Index down(Expression::compile("ape + nom", kSchema), true);
  down.build(rows);
  // Not the ascending order reversed: the tied rows 1 and 4 keep their row order in this direction
  // too.
  EXPECT_EQ(down.order(), (std::vector<std::uint32_t>{3, 0, 2, 1, 4}));
}

TEST(Index, SeeksTextKeysByPrefix) {
  auto rows = people();
  for (const bool descending : {false, true}) {
    Index idx(Expression::compile("ape + nom", kSchema), descending);
    idx.build(rows);
    // Turns the position found into a row number, with -1 for no match.
    const auto at = [&](const char* key) {
      const std::size_t p = idx.seek(Value(key));
      return p == Index::npos ? -1 : static_cast<int>(idx.order()[p]);
    };
    EXPECT_EQ(at("GOMEZ AL"), 2);
    // Rows 2 (ALBA) and 0 (ANA) both start with "GOMEZ". The seek gives the first in index order,
    // which is 2 ascending and 0 descending.
    EXPECT_EQ(at("GOMEZ"), descending ? 0 : 2);
    EXPECT_EQ(at("ABAD  LUIS"), 1);
    EXPECT_EQ(at("G"), descending ? 0 : 2);
    // No key starts this way, and the seek must report that instead of stopping at the next key.
    EXPECT_EQ(at("GOMEZ B"), -1);
    EXPECT_EQ(at("ZZ"), -1);
    EXPECT_EQ(at("ABAD  LUISX"), -1);  // longer than the key
    EXPECT_EQ(at(""), static_cast<int>(idx.order()[0]));
  }
}

// The index order against a plain stable sort of the same keys, on many
// rows with long common prefixes, ties, keys of several lengths (TRIM) and
// number keys, in both directions.
TEST(Index, OrderIsThatOfAStableSortOfTheKeys) {
  const std::vector<Field> schema = {{"T", 'C', 30, 0}, {"N", 'N', 8, 2}};
  // The fixed seed gives the same rows on every run.
  std::mt19937 rng(7);
  std::vector<std::vector<Value>> data;
  for (int i = 0; i < 6000; ++i) {
    std::string t = "PRODUCTO ";  // a common prefix longer than 8 bytes
    const int len = static_cast<int>(rng() % 22);
    // \xF1 is above 0x7F, so an index comparing signed characters would sort it before the letters
    // and fail here.
    for (int k = 0; k < len; ++k) t.push_back("AB \xF1"[rng() % 4]);
    // The cast to int comes before the subtraction, which would wrap in unsigned arithmetic.
    // Values run from -25 to 24.75 in quarters: 200 values over 6000 rows, so ties are certain.
    data.push_back({Value(t), Value(static_cast<double>(static_cast<int>(rng() % 200) - 100) / 4)});
  }
  test::ValueRows rows(data);
  for (const char* text : {"t", "TRIM(t)", "n", "TRIM(t) + STR(n, 8, 2)"}) {
    for (const bool descending : {false, true}) {
      Index idx(Expression::compile(text, schema), descending);
      idx.build(rows);
      std::vector<std::string> keys(data.size());
      // The key bytes come from the index's own key, so this test judges the sorting and not how a
      // key is encoded.
      for (std::size_t r = 0; r < data.size(); ++r) idx.key().appendKey(rows.row(r), keys[r]);
      std::vector<std::uint32_t> want(data.size());
      for (std::uint32_t r = 0; r < want.size(); ++r) want[r] = r;
      std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto x = reinterpret_cast<const unsigned char*>(keys[a].data());
        const auto y = reinterpret_cast<const unsigned char*>(keys[b].data());
        const bool less =
            std::lexicographical_compare(x, x + keys[a].size(), y, y + keys[b].size());
        const bool more =
            std::lexicographical_compare(y, y + keys[b].size(), x, x + keys[a].size());
        // Descending swaps the comparison and doesn't reverse the result, so that equal keys stay
        // in row order.
        return descending ? more : less;
      });
      EXPECT_EQ(idx.order(), want) << text << (descending ? " descending" : "");
    }
  }
}

TEST(Index, NumberKeysSeekWholeValues) {
  auto rows = people();
  Index idx(Expression::compile("n", kSchema));
  idx.build(rows);
  EXPECT_EQ(idx.order(), (std::vector<std::uint32_t>{1, 4, 0, 2, 3}));
  EXPECT_EQ(idx.order()[idx.seek(Value(3.0))], 0u);
  // A number must match whole: 3.5 finds nothing, and a text key on a number index throws.
  EXPECT_EQ(idx.seek(Value(3.5)), Index::npos);
  EXPECT_THROW(idx.seek(Value("3")), Error);
}

TEST(Index, StaysInOrderAsRowsAreAddedAndChanged) {
  auto rows = people();
  Index idx(Expression::compile("ape", kSchema));
  idx.build(rows);
  rows.rows().push_back({Value("BENITO"), Value(""), Value(0.0)});
  // The row is already in the source as number 5 when the index hears of it. BENITO belongs
  // between ABAD and GOMEZ, at position 2.
  idx.insert(5, rows.row(5));
  EXPECT_EQ(idx.order(), (std::vector<std::uint32_t>{1, 4, 5, 0, 2, 3}));
  rows.rows()[3][0] = Value("AAA   ");
  idx.update(3, rows.row(3));
  rows.rows()[1][0] = Value("ZZZZZZZZ");  // a longer key
  // Eight characters where the keys so far had six; the row goes from position 1 to the last, 5.
  idx.update(1, rows.row(1));
  EXPECT_EQ(idx.order(), (std::vector<std::uint32_t>{3, 4, 5, 0, 2, 1}));
  EXPECT_EQ(idx.positionOf(1), 5u);
  EXPECT_EQ(idx.order()[idx.seek(Value("B"))], 5u);
}

}  // namespace
}  // namespace kex::table
