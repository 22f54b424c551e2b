/*
 * Checks how single lines of a script are read, without running a procedure. parseLine splits a
 * line into an optional target, a print flag, a head and its arguments; parseArgument reads a lone
 * word. One table of words goes through both, so a word is of the same kind inside a line and
 * alone. They differ on bad input: parseLine throws a syntax error whose message can name the
 * column, while parseArgument gives back an empty result.
 */
#include "kex/script_parser.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace kex::script {
namespace {

using Kind = Argument::Kind;

TEST(ScriptParser, LineShapes) {
  const Line call = parseLine("  xnewatt \"cantidad\" \"N\" 10 3   # a column");
  EXPECT_FALSE(call.empty);
  EXPECT_FALSE(call.print);
  EXPECT_EQ(call.target, "");
  // A procedure's name stands in the head as kVariable, the same kind as a variable among the
  // arguments (the a of ?xget below).
  EXPECT_EQ(call.head.kind, Kind::kVariable);
  EXPECT_EQ(call.head.name, "xnewatt");
  ASSERT_EQ(call.args.size(), 4u);
  EXPECT_EQ(call.args[0].literal, Value("cantidad"));
  EXPECT_EQ(call.args[3].literal, Value(3));

  // Neither = nor the ? below needs a blank beside it.
  const Line kept = parseLine("a=xarray 3 2");
  EXPECT_EQ(kept.target, "a");
  EXPECT_EQ(kept.head.name, "xarray");
  EXPECT_EQ(kept.args.size(), 2u);

  const Line printed = parseLine("?xget a 1 1");
  EXPECT_TRUE(printed.print);
  EXPECT_EQ(printed.head.name, "xget");
  EXPECT_EQ(printed.args[0].kind, Kind::kVariable);

  const Line literal = parseLine("? \"hola\"");
  EXPECT_EQ(literal.head.kind, Kind::kLiteral);
  EXPECT_EQ(literal.head.literal, Value("hola"));

  EXPECT_TRUE(parseLine("").empty);
  // The # ends the reading, so the open quote after it is no error.
  EXPECT_TRUE(parseLine(" \t # only a comment \"unclosed").empty);
}

TEST(ScriptParser, ArgumentLiterals) {
  const struct {
    const char* word;
    Kind kind;
    // Compared for literals alone; the other kinds hold an empty Value here.
    Value value;
  } cases[] = {
      {"\"text\"", Kind::kLiteral, Value("text")},
      {"\"dice \"\"s\xED\"\"\"", Kind::kLiteral, Value("dice \"s\xED\"")},
      {"\"\"", Kind::kLiteral, Value("")},
      {"\"# no comment\"", Kind::kLiteral, Value("# no comment")},
      // $"..." takes the shell's escapes; a plain text keeps its backslashes.
      {R"($"CR LF\r\n")", Kind::kLiteral, Value("CR LF\r\n")},
      {R"($"a\tb\\c \"d\"")", Kind::kLiteral, Value("a\tb\\c \"d\"")},
      {R"($"")", Kind::kLiteral, Value("")},
      {"$\"s\xED # no comment\"", Kind::kLiteral, Value("s\xED # no comment")},
      {R"("\r\n")", Kind::kLiteral, Value(R"(\r\n)")},
      {"12", Kind::kLiteral, Value(12)},
      {"-0.25", Kind::kLiteral, Value(-0.25)},
      {"+.5", Kind::kLiteral, Value(0.5)},
      {"1e3", Kind::kLiteral, Value(1000)},
      {"{2025-07-01}", Kind::kLiteral, Value(Date::fromCivil(2025, 7, 1))},
      {"{}", Kind::kLiteral, Value(Date())},
      {"{ }", Kind::kLiteral, Value(Date())},
      {"{2025-07-01T14:05:09}", Kind::kLiteral,
       Value(DateTime(Date::fromCivil(2025, 7, 1), 14, 5, 9))},
      {".T.", Kind::kLiteral, Value(true)},
      {".f.", Kind::kLiteral, Value(false)},
      {".null.", Kind::kLiteral, Value::null()},
      {"_", Kind::kLeftOut, Value()},
      {"@s", Kind::kReference, Value()},
      {"_tmp1", Kind::kVariable, Value()},
  };
  for (const auto& c : cases) {
    // The f stands as the procedure, which makes the word its one argument; { } stays one despite
    // its blank.
    const Line line = parseLine(std::string("f ") + c.word);
    ASSERT_EQ(line.args.size(), 1u) << c.word;
    EXPECT_EQ(line.args[0].kind, c.kind) << c.word;
    if (c.kind == Kind::kLiteral) {
      EXPECT_EQ(line.args[0].literal, c.value) << c.word;
    }
    const auto alone = parseArgument(c.word);
    ASSERT_TRUE(alone) << c.word;
    EXPECT_EQ(alone->kind, c.kind) << c.word;
  }
  // The name is kept without its @.
  EXPECT_EQ(parseLine("f @s").args[0].name, "s");
}

TEST(ScriptParser, MalformedLinesSayWhere) {
  const struct {
    const char* line;
    // A part of the expected message. Columns count from 1: in f $"a"b the $ is column 3 and the b
    // that touches the closing quote column 7.
    const char* message;
  } cases[] = {
      {"f \"open", "column 3: text without its closing quote"},
      {R"(f $"open\")", "column 3: text without its closing quote"},
      {R"(f $"open\)", "column 3: text without its closing quote"},
      {R"(f $"\x41")", R"(column 5: unknown escape \x)"},
      {R"(f $"a"b)", "column 7: a blank is missing here"},
      {"f \"a\"b", "column 6: a blank is missing here"},
      {"f a\"b\"", "column 4: a blank is missing before this"},
      {"f {2025-07-01", "column 3: date without its closing brace"},
      {"f {2025-13-01}", "column 3: not a date: {2025-13-01}"},
      {"f {2025-02-29}", "not a date"},
      {"f {2025-07-01T24:00:00}", "not a date"},
      {"f {01/07/25}", "not a date"},
      {"f 12abc", "column 3: cannot read: 12abc"},
      {"f 1e999", "cannot read: 1e999"},
      {"f @", "cannot read: @"},
      {"f @1a", "cannot read: @1a"},
      {"f x=3", "unexpected ="},
      {"a =", "a procedure name is missing"},
      {"= f", "unexpected ="},
      {"5 = f", "a variable name must stand before ="},
      {"? a = f", "a printed line cannot keep its result"},
      {"?", "nothing to print"},
      {"_", "a procedure name is missing"},
      {"@x 1", "a procedure name is missing"},
      {"5 6", "column 3: a value takes no arguments"},
  };
  for (const auto& c : cases) {
    try {
      parseLine(c.line);
      // Reached when parseLine accepts the line; ADD_FAILURE records that and the loop goes on to
      // the next case.
      ADD_FAILURE() << "no error for: " << c.line;
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kSyntax);
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.line << " gave: " << e.what();
    }
  }
}

TEST(ScriptParser, WordsThatAreNoSingleArgument) {
  // Two words, none at all, a comment, an assignment and malformed literals: each gives an empty
  // result, not an exception.
  for (const char* word : {"hola mundo", "12abc", "\"a\" \"b\"", "", "# x", "x=1", "{x}"}) {
    EXPECT_FALSE(parseArgument(word)) << word;
  }
}

}  // namespace
}  // namespace kex::script
