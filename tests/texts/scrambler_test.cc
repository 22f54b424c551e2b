/*
 * Checks a character mapping that is its own inverse, so applying it twice gives the text back.
 */
#include "texts/scrambler.h"

#include <gtest/gtest.h>

#include <string>

namespace kex {
namespace {

TEST(Scrambler, EveryCodeMapsBackToItself) {
  for (int code = 0; code <= 255; ++code) {
    const char c = static_cast<char>(code);
    const char once = scrambleChar(c);
    EXPECT_EQ(scrambleChar(once), c) << code;
    // Codes below 32 only have to map back; they may stay unchanged.
    if (code >= 32) {
      EXPECT_NE(once, c) << code;
      EXPECT_GE(static_cast<unsigned char>(once), 32) << code;  // stays printable Latin-1
    }
  }
}

TEST(Scrambler, TextForms) {
  std::string all;
  for (int code = 32; code <= 255; ++code) all += static_cast<char>(code);
  EXPECT_EQ(xencripta(xencripta(all)), all);
  EXPECT_EQ(xencripta("clave").size(), 5u);
  // encripta works on exactly ten characters: shorter texts are padded with blanks, longer ones
  // cut.
  EXPECT_EQ(encripta("clave").size(), 10u);
  EXPECT_EQ(xencripta(encripta("clave")), "clave     ");
  EXPECT_EQ(xencripta(encripta("una clave larga")), "una clave ");
  EXPECT_EQ(xencripta("A"), std::string(1, static_cast<char>('A' + kScrambleOffset)));
}

}  // namespace
}  // namespace kex
