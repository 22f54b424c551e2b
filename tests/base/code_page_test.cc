#include "base/code_page.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/test_support.h"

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

// Python's codecs, which we did not write, give every byte of both pages:
// the Latin-1 byte of each page byte, and the page byte of each Latin-1
// byte (63, '?', where the other side has no such character). A table
// entry swapped, or taken from the other page where 437 and 850 differ
// (0x9B is ¢ in one and ø in the other), shows here.
std::vector<int> pythonTable(const char* codec) {
  const std::string out = test::pythonOutput(std::string("codec = '") + codec + R"('
def latin1_of(b):
    c = bytes([b]).decode(codec)
    return ord(c) if ord(c) < 256 else 63
def page_of(b):
    try:
        return chr(b).encode(codec)[0]
    except UnicodeEncodeError:
        return 63
print(*[latin1_of(b) for b in range(128, 256)], *[page_of(b) for b in range(256)])
)");
  std::istringstream in(out);
  std::vector<int> table;
  for (int v; in >> v;) table.push_back(v);
  EXPECT_EQ(table.size(), 128u + 256u) << out;
  table.resize(128 + 256);
  return table;
}

TEST(CodePage, EveryByteAsPythonsCodecsHaveIt) {
  const struct {
    CodePage page;
    const char* codec;
  } pages[] = {{CodePage::kCp437, "cp437"}, {CodePage::kCp850, "cp850"}};
  for (const auto& p : pages) {
    const std::vector<int> python = pythonTable(p.codec);
    for (std::size_t b = 0x80; b < 0x100; ++b) {
      EXPECT_EQ(latin1OfCodePage(p.page)[b - 0x80], python[b - 0x80])
          << p.codec << " byte " << b << " to Latin-1";
    }
    for (std::size_t b = 0; b < 0x100; ++b) {
      EXPECT_EQ(codePageOfLatin1(p.page)[b], python[128 + b])
          << "Latin-1 byte " << b << " to " << p.codec;
    }
  }
}

}  // namespace
}  // namespace kex
