// Base64 and hexadecimal texts at their edges: padding or none, line breaks
// inside the text, zero bytes, odd digit counts and digits that stop short.
#include "cfe/pki/codecs.h"

#include <gtest/gtest.h>

#include <string>

namespace kex::cfe {
namespace {

using namespace std::string_literals;

struct Case {
  std::string bytes;
  std::string text;
};

TEST(Codecs, Base64BothWays) {
  const Case cases[] = {
      {"", ""},
      {"\0"s, "AA=="},
      {"h", "aA=="},
      {"ho", "aG8="},
      {"hol", "aG9s"},
      {"hola", "aG9sYQ=="},
      {"hola1", "aG9sYTE="},
      {"\0\0\0"s, "AAAA"},
      {"\xFF\xFE\xFD", "//79"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64FromBytes(c.bytes), c.text);
    EXPECT_EQ(bytesFromBase64(c.text), c.bytes) << c.text;
  }
}

TEST(Codecs, Base64ReadSkipsLineBreaksAndRefusesBrokenTexts) {
  const Case cases[] = {
      {"hola", "aG9s\r\nYQ=="}, {"hola", " aG9s\tYQ==\n"},
      {"", "aG9sYQ"},  // an unpadded last group is refused, not guessed
      {"", "aG9sYQ="},          {"", "aG9s*Q=="},
  };
  for (const Case& c : cases) EXPECT_EQ(bytesFromBase64(c.text), c.bytes) << c.text;
}

TEST(Codecs, HexBothWays) {
  EXPECT_EQ(hexFromBytes(""), "");
  EXPECT_EQ(hexFromBytes("\x00\x0F\xF0"s), "000FF0");
  const Case cases[] = {
      {"", ""},   {"\x00\xFF"s, "00ff"}, {"\xAB", "abc"},  // the odd last digit is left out
      {"", "0"},  {"\x12", "12zz34"},  // decoding stops at the first pair that is not two digits
      {"", "1g"}, {"", " 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(bytesFromHex(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace kex::cfe
