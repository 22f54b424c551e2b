#include "base/latin1.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.h"

namespace kex {
namespace {

using namespace kex::literals;

TEST(Latin1, LiteralsAreConvertedAtCompileTime) {
  constexpr std::string_view q = "¿Cancela"_l1;
  // Nine bytes in UTF-8, eight after the conversion.
  static_assert(q.size() == 8);
  // Split because C and a are hex digits and would be read as part of \xBF.
  EXPECT_EQ(q,
            "\xBF"
            "Cancela");
  EXPECT_EQ("Confirmación"_l1, "Confirmaci\xF3n");
}

TEST(Latin1, Utf8RoundTripAndBadInput) {
  const std::string all = [] {
    std::string s;
    for (int c = 1; c < 256; ++c) s.push_back(static_cast<char>(c));
    return s;
  }();
  EXPECT_EQ(utf8ToLatin1(latin1ToUtf8(all)), all);
  EXPECT_EQ(utf8ToLatin1("a\xE2\x82\xAC"
                         "b"),
            "a?b");                        // euro sign is not Latin-1
  EXPECT_EQ(utf8ToLatin1("a\xC3"), "a?");  // cut sequence
  EXPECT_EQ(utf8ToLatin1("\x80x"), "?x");  // stray continuation
}

// The edges of Latin-1 in UTF-8: the last two-byte sequences that are
// Latin-1 (U+0080, U+00FF) and the first that are not (U+0100, U+0152),
// overlong forms of ASCII, and longer sequences: each one character out.
TEST(Latin1, Utf8AtTheEdgesOfLatin1) {
  const struct {
    const char* utf8;
    const char* latin1;
  } cases[] = {
      {"\xC2\x80", "\x80"},
      {"\xC3\xBF", "\xFF"},
      {"\xC4\x80", "?"},    // U+0100, the first past Latin-1
      {"\xC5\x92x", "?x"},  // Œ
      {"\xDF\xBF", "?"},    // U+07FF, the last two-byte one
      {"\xC1\xBF", "?"},    // overlong DEL
      {"\xC0\x80"
       "a",
       "?a"},                 // overlong NUL
      {"\xEF\xBF\xBF", "?"},  // U+FFFF
      {"\xF0\x9F\x98\x80"
       "b",
       "?b"},           // an emoji
      {"\xC3", "?"},    // cut at the end
      {"\xC3x", "?x"},  // cut before an ASCII byte
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
}

// Upper and lower case of every Latin-1 byte as Python maps the character,
// where the mapping stays in Latin-1 and is one character: ß (capital SS),
// ÿ (Ÿ) and µ (Greek Μ) stay as they are, × and ÷ are no letters.
TEST(Latin1, CaseOfEveryByteAsPythonHasIt) {
  const std::string out = test::pythonOutput(R"(
def same_byte(b, mapped):
    return ord(mapped) if len(mapped) == 1 and ord(mapped) < 256 else b
print(*[same_byte(b, chr(b).upper()) for b in range(256)])
print(*[same_byte(b, chr(b).lower()) for b in range(256)])
)");
  std::istringstream in(out);
  for (const bool to_upper : {true, false}) {
    for (int b = 0; b < 256; ++b) {
      int want = -1;
      ASSERT_TRUE(in >> want) << out;
      const char c = static_cast<char>(b);
      const auto got = static_cast<unsigned char>(to_upper ? upperLatin1(c) : lowerLatin1(c));
      EXPECT_EQ(got, want) << (to_upper ? "upper" : "lower") << " of byte " << b;
    }
  }
}

TEST(Latin1, CaseMappingKeepsAccents) {
  // \xF7 and \xD7 lie 0x20 apart like a pair of letters but are signs, so neither changes.
  EXPECT_EQ(upper("ni\xF1o \xE1rbol \xF7"), "NI\xD1O \xC1RBOL \xF7");
  EXPECT_EQ(lower("NI\xD1O \xD7"), "ni\xF1o \xD7");
  EXPECT_TRUE(equalsNoCase("Cod_Prod", "COD_PROD"));
  EXPECT_FALSE(equalsNoCase("cod", "cod_prod"));
}

TEST(Latin1, TrimAndPad) {
  EXPECT_EQ(trim("  a b  "), "a b");
  EXPECT_EQ(trimRight("   "), "");
  EXPECT_EQ(padRight("abc", 5), "abc  ");
  // padRight cuts a text that is too long, while padLeft keeps it whole.
  EXPECT_EQ(padRight("abcdef", 3), "abc");
  EXPECT_EQ(padLeft("7", 3, '0'), "007");
  EXPECT_EQ(padLeft("1234", 3), "1234");
}

}  // namespace
}  // namespace kex
