/*
 * Checks a tokenizer that walks through a text once and hands out its pieces. nextToken() moves on
 * and returns the kind, 1 for text, 2 for a number and kNoToken at the end; sToken() and nToken()
 * then describe the token just read. Options for numbers and separators are switched on before
 * reading starts. xtoken, tested near the end, picks a single token by its position without a
 * tokenizer in the caller's hands.
 */
#include "texts/string_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/registry.h"
#include "support/procedure_call.h"

namespace kex::util {
namespace {

using test::callProcedure;

// Equality covers all three fields, so a text token must also report the number 0.
struct Token {
  int kind;
  std::string text;
  double number;
  friend bool operator==(const Token&, const Token&) = default;
};

// Lets gtest print a readable token when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Token& t) {
  return os << "{" << t.kind << ", \"" << t.text << "\", " << t.number << "}";
}

// Reads up to the end of the text. The token's text and number are taken before the next
// nextToken() call, since they belong to the latest token only.
std::vector<Token> tokens(StringTokenizer& t) {
  std::vector<Token> out;
  for (int kind; (kind = t.nextToken()) != StringTokenizer::kNoToken;)
    out.push_back({kind, t.sToken(), t.nToken()});
  return out;
}

// With both options on, a returned separator can have kind 2 with the number 0, so the kind alone
// does not tell it from a number. Without number parsing it has kind 1.
TEST(StringTokenizer, SplitsAsDescribed) {
  const struct {
    const char* what;
    std::string text;
    std::string seps;
    bool numbers, separators;
    std::vector<Token> expected;
  } cases[] = {
      {"default tab, space stays inside",
       "ab cd\tef",
       "\t",
       false,
       false,
       {{1, "ab cd", 0}, {1, "ef", 0}}},
      {"numbers", "12,x", ",", true, false, {{2, "12", 12}, {1, "x", 0}}},
      {"numbers and separators",
       "12,x",
       ",",
       true,
       true,
       {{2, "12", 12}, {2, ",", 0}, {1, "x", 0}}},
      {"separators as text tokens",
       "a,,b",
       ",",
       false,
       true,
       {{1, "a", 0}, {1, ",", 0}, {1, ",", 0}, {1, "b", 0}}},
      {"runs of separators", "a;b;;c;", ";", false, false, {{1, "a", 0}, {1, "b", 0}, {1, "c", 0}}},
      {"leading blanks skipped, trailing kept",
       "  a  ;\x01 b",
       ";",
       false,
       false,
       {{1, "a  ", 0}, {1, "b", 0}}},
      {"control character ends a token",
       "ab\x02"
       "cd",
       ";",
       false,
       false,
       {{1, "ab", 0}, {1, "cd", 0}}},
      {"byte 0 stays inside a token",
       std::string("a\0b", 3),
       ";",
       false,
       false,
       {{1, std::string("a\0b", 3), 0}}},
      {"quotes removed",
       "'abc';\"x y\";'",
       ";",
       false,
       false,
       {{1, "abc", 0}, {1, "x y", 0}, {1, "'", 0}}},
      {"quotes do not protect separators",
       "\"a,b\"",
       ",",
       false,
       false,
       {{1, "\"a", 0}, {1, "b\"", 0}}},
      {"mixed quotes stay", "'ab\"", ";", false, false, {{1, "'ab\"", 0}}},
      {"a number stops at the first non-digit", "12x3", ";", true, false, {{1, "12x3", 12}}},
      {"blank separators are skipped even when returned",
       "a\tb",
       "\t",
       false,
       true,
       {{1, "a", 0}, {1, "b", 0}}},
      {"latin-1 letters are no blanks", "\xe1\xf1o", ";", false, false, {{1, "\xe1\xf1o", 0}}},
      {"empty text", "", ",", true, true, {}},
      {"only separators", ",,,", ",", false, false, {}},
  };
  for (const auto& c : cases) {
    StringTokenizer t(c.text, c.seps);
    if (c.numbers) t.parseNumbers();
    if (c.separators) t.returnSeparators();
    EXPECT_EQ(tokens(t), c.expected) << c.what;
    // Asking again after the end must keep giving kNoToken.
    EXPECT_EQ(t.nextToken(), StringTokenizer::kNoToken) << c.what;
    EXPECT_FALSE(t.hasMoreTokens()) << c.what;
  }
}

TEST(StringTokenizer, SeparatorsThatAreNoTextLeaveTheTab) {
  StringTokenizer t;
  // 5 is not a text, so the tab stays the separator and the comma remains inside the first token.
  t.init(Value("a,b\tc"), Value(5));
  EXPECT_EQ(tokens(t), (std::vector<Token>{{1, "a,b", 0}, {1, "c", 0}}));
}

TEST(StringTokenizer, HasMoreTokensSkipsWhatPrecedes) {
  StringTokenizer t("a ,  , b", ",");
  ASSERT_TRUE(t.hasMoreTokens());
  t.nextToken();
  EXPECT_EQ(t.sToken(), "a ");
  EXPECT_TRUE(t.hasMoreTokens());
  // hasMoreTokens() moves past separators and blanks to the next token. Positions count from 1, so
  // the b at index 7 is at 8.
  EXPECT_EQ(t.position(), 8u);  // on the b
  t.nextToken();
  EXPECT_FALSE(t.hasMoreTokens());
}

// Tokens count from 1 and runs of separators leave no empty tokens, so c is the third in "a;b;;c".
// A fraction is dropped (2.9 picks the second), and a number outside the list gives an empty text;
// 1e300 fits no integer type, so it cannot simply be converted.
TEST(Xtoken, NthToken) {
  const struct {
    std::string text, seps;
    double n;
    std::string expected;
  } cases[] = {
      {"a;b;;c", ";", 3, "c"}, {"a;b", ";", 3, ""},      {"a;b", ";", 1, "a"},
      {"a;b", ";", 2, "b"},    {"a;b", ";", 0, ""},      {"a;b", ";", -1, ""},
      {"", ";", 1, ""},        {"x\ty", "\t", 2, "y"},   {"a;'b';c", ";", 2, "b"},
      {"a;b", ";", 1e300, ""}, {"a;b;c", ";", 2.9, "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(xtoken(c.text, c.seps, c.n), c.expected) << c.text;
}

TEST(StringTokenizer, Procedures) {
  // The Value refers to one tokenizer, so options and reading position carry over from call to
  // call.
  const Value t = callProcedure("tokenizer", {"12,x", ","});
  callProcedure("parseNumbers", {t});
  callProcedure("returnSeparators", {t});
  EXPECT_EQ(callProcedure("hasMoreTokens", {t}), Value(true));
  EXPECT_EQ(callProcedure("nextToken", {t}), Value(2));
  EXPECT_EQ(callProcedure("nToken", {t}), Value(12));
  EXPECT_EQ(callProcedure("nextToken", {t}), Value(2));
  EXPECT_EQ(callProcedure("sToken", {t}), Value(","));
  EXPECT_EQ(callProcedure("nextToken", {t}), Value(1));
  EXPECT_EQ(callProcedure("sToken", {t}), Value("x"));
  // The end of the text reaches callers of the procedure as -1.
  EXPECT_EQ(callProcedure("nextToken", {t}), Value(-1));
  EXPECT_EQ(callProcedure("xtoken", {"a;b;;c", ";", 3}), Value("c"));
  // An empty Value for the separators means the tab.
  EXPECT_EQ(callProcedure("xtoken", {"a\tb", Value(), 2}), Value("b"));
}

}  // namespace
}  // namespace kex::util
