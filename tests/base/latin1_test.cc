/*
 * Checks conversion between UTF-8 and Latin-1, case mapping, trimming and padding. Input that has
 * no Latin-1 form gives ? instead of failing.
 */
#include "base/latin1.h"

#include <gtest/gtest.h>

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
