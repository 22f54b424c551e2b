/*
 * Checks rounding, number-to-text conversion, picture masks, the EAN-13 check digit and the
 * reading of little-endian buffers. The functions are independent and keep no state between calls
 * here, so each test is a list of inputs with results worked out beforehand. Several cases sit on
 * the edges of binary doubles, where a small change in the arithmetic would alter the last digit.
 */
#include "texts/number_functions.h"

#include <gtest/gtest.h>

#include <string>

namespace kex {
namespace {

TEST(NumberFunctions, RoundAndTruncateAsDoublesDo) {
  // xround keeps four decimals and xtrunc two; xtrunc cuts towards zero, so -2.349 becomes -2.34.
  EXPECT_DOUBLE_EQ(xround(1.23456), 1.2346);
  EXPECT_DOUBLE_EQ(xround(-1.23456), -1.2346);
  EXPECT_DOUBLE_EQ(xround(2.5), 2.5);
  EXPECT_DOUBLE_EQ(xround(0.00005), 0.0001);  // half away from zero
  EXPECT_DOUBLE_EQ(xround(-0.00005), -0.0001);
  EXPECT_DOUBLE_EQ(xtrunc(2.349), 2.34);
  EXPECT_DOUBLE_EQ(xtrunc(-2.349), -2.34);
  EXPECT_DOUBLE_EQ(xtrunc(1.15), 1.14);  // 1.15 * 100 is just below 115
  EXPECT_DOUBLE_EQ(xtrunc(2.0), 2.0);
}

// The result has no leading blanks and no trailing decimal zeros, so 12 with two decimals is "12".
// Zeros before the decimal point must stay, as in "120", and a value that rounds to zero loses its
// sign.
TEST(NumberFunctions, Strx) {
  struct Case {
    double n;
    int width, decimals;
    const char* text;
  } cases[] = {
      {12.5, 10, 2, "12.5"},
      {12, 10, 2, "12"},
      {120, 10, 2, "120"},
      {3, 2, 0, "3"},
      {100, 10, 0, "100"},
      {12.345, 10, 2, "12.35"},
      {0.125, 10, 2, "0.13"},
      {-12.5, 10, 2, "-12.5"},
      {-0.001, 10, 2, "0"},
      {1200, 4, 2, "1200"},  // too narrow: widened, never cut to "12"
      {2.5, 10, 0, "3"},
      {0.5, 10, 3, "0.5"},
      // More places than a double carries: the same text, without writing
      // two thousand million zeros first.
      {1.5, 10, 2000000000, "1.5"},
      {2, 10, 40, "2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(strx(c.n, c.width, c.decimals), c.text) << c.n << " " << c.decimals;
  }
}

// Masks are written with a comma for thousands and a point for decimals, and the output swaps
// them. A number that does not fit turns every 9 into an asterisk while the marks stay; a minus
// sign needs a free position too, so -1234 fits "99,999" but not "9,999".
TEST(NumberFunctions, PictureMask) {
  struct Case {
    double n;
    const char* mask;
    const char* text;
  } cases[] = {
      {1234.5, "999,999.99", "  1.234,50"},
      {12.5, "999,999.99", "     12,50"},
      {0.5, "999.99", "  0,50"},
      {123456, "999,999", "123.456"},
      {1234567, "9,999,999.99", "1.234.567,00"},
      {-12.5, "999,999.99", "    -12,50"},
      {-1234, "99,999", "-1.234"},
      {-1234, "9,999", "*.***"},  // no position left for the sign
      {-123, "9,999", " -123"},
      {12.345, "99.99", "12,35"},
      {12.344, "99.99", "12,34"},
      {7, "999", "  7"},
      {0.25, ".99", ",25"},
      {1234, "999", "***"},
      {1234.5, "9,999.9", "1.234,5"},
      {12345.5, "9,999.9", "*.***,*"},
      {-123, "999", "***"},
      {5, "$999", "$  5"},
  };
  for (const auto& c : cases) {
    const std::string got = xtransform(c.n, c.mask);
    EXPECT_EQ(got, c.text) << c.n << " on " << c.mask;
    EXPECT_EQ(got.size(), std::string(c.mask).size());
  }
  EXPECT_EQ(xtransform(1234.5, ""), "1234,5");
}

TEST(NumberFunctions, Ean13CheckDigit) {
  // Digits are weighted 1 and 3 in turn from the left: 20 + 3 * 23 = 89, and 1 more reaches the
  // next multiple of ten.
  EXPECT_EQ(xEAN13B("400638133393"), 1);
  EXPECT_EQ(xEAN13B("590123412345"), 7);
  EXPECT_EQ(xEAN13B("000000000000"), 0);
  EXPECT_EQ(xEAN13B("4006381333x3"), xEAN13B("400638133303"));  // non-digit counts as 0
  EXPECT_EQ(xEAN13B(""), 0);
}

TEST(NumberFunctions, LittleEndianBuffers) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes; a plain literal turned into a string would end at the first
  // of them.
  EXPECT_EQ(buf2dword("\xB4\0\0\0"s), 180);
  EXPECT_EQ(buf2dword("\0\1\0\0"s), 256);
  EXPECT_EQ(buf2dword("\1\2\3\4"s), 1 + 2 * 256 + 3 * 65536 + 4 * 16777216.0);
  EXPECT_EQ(buf2dword("\xff\xff\xff\xff"s), 4294967295.0);  // read unsigned
  EXPECT_EQ(buf2dword("\x10"s), 16);                        // short buffer
  // Only the first two bytes count; the third is ignored.
  EXPECT_EQ(buf2word("\x34\x12\xff"s), 0x1234);
  EXPECT_EQ(buf2word("\xff\xff"s), 65535);
}

}  // namespace
}  // namespace kex
