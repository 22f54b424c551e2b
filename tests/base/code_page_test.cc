/*
 * Checks the tables between Latin-1 and two DOS code pages, first with known letters and then by
 * sending every byte there and back.
 */
#include "base/code_page.h"

#include <gtest/gtest.h>

namespace kex {
namespace {

TEST(CodePage, KnownLettersBothWays) {
  struct Case {
    CodePage page;
    std::uint8_t code, latin1;
  } cases[] = {
      {CodePage::kCp437, 0xA4, 0xF1},  // ñ
      {CodePage::kCp850, 0xA4, 0xF1},
      {CodePage::kCp850, 0xB5, 0xC1},  // Á, which 437 lacks
      {CodePage::kCp850, 0xFF, 0xA0},  // no-break space
  };
  for (const auto& c : cases) {
    // This table starts at 0x80, so code 0xA4 is entry 0x24; the reverse table is indexed by the
    // whole byte.
    EXPECT_EQ(latin1OfCodePage(c.page)[c.code - 0x80], c.latin1) << int(c.code);
    EXPECT_EQ(codePageOfLatin1(c.page)[c.latin1], c.code) << int(c.latin1);
  }
  EXPECT_EQ(codePageOfLatin1(CodePage::kCp437)[0xC1], '?');
  EXPECT_EQ(codePageOfLatin1(CodePage::kCp850)[0x85], '?');  // a C1 control
}

TEST(CodePage, EveryMappedByteComesBack) {
  for (CodePage page : {CodePage::kCp437, CodePage::kCp850}) {
    for (int b = 0; b < 256; ++b) {
      const std::uint8_t code = codePageOfLatin1(page)[static_cast<std::size_t>(b)];
      // '?' marks a byte the page lacks, which cannot come back; the question mark itself is still
      // checked.
      if (code == '?' && b != '?') continue;
      const std::uint8_t back = code < 0x80 ? code : latin1OfCodePage(page)[code - 0x80u];
      EXPECT_EQ(back, b) << "byte " << b;
    }
  }
}

}  // namespace
}  // namespace kex
