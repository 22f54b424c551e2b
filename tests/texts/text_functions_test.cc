/*
 * Checks shortening, left padding and word wrap of texts. Word wrap returns the number of lines
 * and writes them into a list owned by the caller, which may be longer than that number.
 */
#include "texts/text_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kex {
namespace {

// Blanks at both ends go first, then the length is compared. Dots appear only from a width of 6
// up, where three characters of text still fit before them; narrower results are plainly cut.
TEST(TextFunctions, Truncx) {
  EXPECT_EQ(truncx("abcdefghij", 8), "abcde...");
  EXPECT_EQ(truncx("abcdefghij", 4), "abcd");
  EXPECT_EQ(truncx("abcdefghij", 5), "abcde");
  EXPECT_EQ(truncx("abcdefghij", 6), "abc...");
  EXPECT_EQ(truncx("  abc  ", 8), "abc");
  EXPECT_EQ(truncx("  abcdefghij  ", 10), "abcdefghij");
  EXPECT_EQ(truncx("abc", 0), "");
  EXPECT_EQ(truncx("abc", -2), "");
}

TEST(TextFunctions, PadLeft) {
  EXPECT_EQ(xPadL("42", 6, '0'), "000042");
  EXPECT_EQ(xPadL("42", 4), "  42");
  EXPECT_EQ(xPadL("12345", 3, '0'), "12345");  // never cut
}

// A word longer than the width is cut into pieces, but starts on a new line: "ab cdefghij" at 5
// gives "ab", not "ab cd".
TEST(TextFunctions, WordWrap) {
  struct Case {
    const char* text;
    int max;
    std::vector<std::string> lines;
  } cases[] = {
      {"uno dos tres", 7, {"uno dos", "tres"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"  uno   dos  ", 3, {"uno", "dos"}},
      {"uno dos tres", 5, {"uno", "dos", "tres"}},
      {"uno\tdos", 3, {"uno", "dos"}},
      {"uno dos tres", 100, {"uno dos tres"}},
      {"ab cdefghij", 5, {"ab", "cdefg", "hij"}},
      {"", 5, {}},
      {"   ", 5, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    EXPECT_EQ(applyWordWrap(c.text, c.max, lines), static_cast<int>(c.lines.size())) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// Lines past the returned count are left over from before, so callers must go by the count and not
// by the list's size.
TEST(TextFunctions, WordWrapListGrowsButNeverShrinks) {
  std::vector<std::string> lines = {"a", "b", "c", "d"};
  EXPECT_EQ(applyWordWrap("uno dos", 3, lines), 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"uno", "dos", "c", "d"}));
  EXPECT_EQ(applyWordWrap("x y z w v", 1, lines), 5);
  EXPECT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4], "v");
  EXPECT_EQ(applyWordWrap("uno", 0, lines), 0);  // no width: nothing touched
  EXPECT_EQ(lines[0], "x");
}

}  // namespace
}  // namespace kex
