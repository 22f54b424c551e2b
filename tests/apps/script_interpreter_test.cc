/*
 * Runs single lines, whole scripts and direct calls through an interpreter over a small registry
 * made here, and checks what is printed and which variables are left. A line may print, keep its
 * result in a variable or pass variables by reference; results and written references reach the
 * variables only when the call succeeds. Each test has its own registry, output and interpreter,
 * while variables last from one line to the next within a test.
 */
#include "kex/script_interpreter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/error.h"

namespace kex::script {
namespace {

struct Counter : Object {
  int count = 0;
  std::string_view className() const override { return "counter"; }
};

// A few procedures of the test's own, in a registry of its own.
Registry testRegistry() {
  Registry r;
  r.add("add", [](Args& a) { return Value(a[0].number() + a[1].number()); });
  // Text is held in Latin-1, so a letter such as \xF1 counts as 1 although the script writes it in
  // two UTF-8 bytes.
  r.add("len", [](Args& a) { return Value(static_cast<double>(a[0].text().size())); });
  // The kind letter of an argument as it arrived, before Args maps "left out".
  r.add("kindOf",
        [](Args& a) { return Value(std::string(1, a.size() > 0 ? a.values()[0].kind() : '-')); });
  r.add("count", [](Args& a) { return Value(static_cast<double>(a.size())); });
  // By reference: writes the word of 5 into its second argument; 0 finds
  // nothing and leaves it untouched.
  r.add("letter", [](Args& a) {
    if (a[0].number() == 5) a.ref(1) = Value("cinco");
    return Value(a[0].number() == 5);
  });
  r.add("box", [](Args&) { return Value(ObjectRef(std::make_shared<Counter>())); });
  r.add("bump", [](Args& a) {
    auto c = a[0].as<Counter>();
    if (!c) throw Error(ErrorKind::kArgument, "bump: not a counter");
    return Value(++c->count);
  });
  r.add("fail", [](Args& a) -> Value {
    // Written before the throw so that a test can see the change being dropped with the failed
    // line.
    a.ref(0) = Value("half-done");
    throw Error(ErrorKind::kIo, "disco lleno en la unidad C:");
  });
  return r;
}

class InterpreterTest : public testing::Test {
 protected:
  // Runs lines one by one and gives what they printed.
  std::string run(std::initializer_list<const char*> lines) {
    // Emptied first so that the result holds this call's output alone; the variables of earlier
    // calls stay.
    out_.str("");
    for (const char* line : lines) interpreter_.runLine(line);
    return out_.str();
  }

  // Stands with out_ before interpreter_, which is built on both and so must be made after them.
  // Procedures that a test adds here later are found too.
  Registry registry_ = testRegistry();
  std::ostringstream out_;
  Interpreter interpreter_{registry_, out_};
};

TEST_F(InterpreterTest, PrintedLinesInTheDefaultTextForm) {
  const struct {
    const char* line;
    const char* printed;
  } cases[] = {
      {"? \"hola\"", "hola\n"},
      {"? \"dice \"\"s\xED\"\"\"", "dice \"s\xC3\xAD\"\n"},  // Latin-1 inside, UTF-8 out
      {"? 12.50", "12.5\n"},
      {"? -0.25", "-0.25\n"},
      {"? 1e3", "1000\n"},
      {"? {2025-07-01}", "01/07/25\n"},
      {"? {}", "  /  /  \n"},
      {"? {2025-07-01T14:05:09}", "01/07/25 14:05:09\n"},
      {"? .T.", ".T.\n"},
      {"? .f.", ".F.\n"},
      {"? .NULL.", ".NULL.\n"},
      {"? add 2 3", "5\n"},
      {"? ADD 0.1 0.2", "0.30000000000000004\n"},
      {"? add 2", "2\n"},  // the argument left out reads as empty
      {"? kindOf _", "U\n"},
      {"? kindOf 5", "N\n"},
      {"? kindOf {}", "D\n"},
      {"? count 1 _ 3", "3\n"},
      {"add 2 3", ""},
      {"   # a comment", ""},
      {"", ""},
      {"? add 1 2   # with a comment", "3\n"},
      {"? box", "(counter)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run({c.line}), c.printed) << c.line;
}

TEST_F(InterpreterTest, VariablesKeepResultsAndPassTheirValues) {
  // "?A" shows that names ignore case and that the blank after ? may be missing. An assignment
  // prints nothing.
  EXPECT_EQ(run({"a = add 1 1", "? a", "?A", "? add a a", "x = \"texto\"", "? x", "? len x"}),
            "2\n2\n4\ntexto\n5\n");
  // A bare name with arguments is always a procedure.
  EXPECT_THROW(run({"? a 1"}), Error);
}

TEST_F(InterpreterTest, ByReference) {
  EXPECT_EQ(interpreter_.variable("s"), nullptr);
  EXPECT_EQ(run({"? letter 5 @s", "? s"}), ".T.\ncinco\n");            // made by the call
  EXPECT_EQ(run({"t = \"antes\"", "letter 0 @t", "? t"}), "antes\n");  // nothing found
  EXPECT_EQ(run({"letter 0 @u", "? u"}), ".F.\n");                     // made as false, left so
  // v holds 5 when the call starts; it is read as the first argument and replaced through the
  // second.
  EXPECT_EQ(run({"v = add 4 1", "letter v @v", "? v"}), "cinco\n");
}

TEST_F(InterpreterTest, ObjectsKeptInVariablesAreShared) {
  // Two silent bumps, then the printed one gives 3; the bump through c makes 4 and the next
  // through b gives 5, as both names hold one object.
  EXPECT_EQ(run({"b = box", "bump b", "bump b", "? bump b", "c = b", "bump c", "? bump b", "? c"}),
            "3\n5\n(counter)\n");
  EXPECT_EQ(interpreter_.variable("B")->as<Counter>()->count, 5);
}

TEST_F(InterpreterTest, AFailingLineKeepsNothing) {
  interpreter_.setVariable("r", Value("intact"));
  EXPECT_THROW(run({"k = fail @r"}), Error);
  EXPECT_EQ(*interpreter_.variable("r"), Value("intact"));
  EXPECT_EQ(interpreter_.variable("k"), nullptr);
}

TEST_F(InterpreterTest, ScriptErrorsCarryTheirLineAndTheRunGoesOn) {
  std::istringstream script(
      "? add 1 2\r\n"
      "nosuch 1\n"
      "? \"unterminated\n"
      "fail\n"
      "? add y 1\n"
      "? y\n"
      "\n"
      "? \"a\xC3\xB1o\"\n"
      "? len \"a\xC3\xB1o\"\n");
  std::ostringstream err;
  // The result is the number of failed lines, here 2 to 6. The \r of the first line does no harm.
  EXPECT_EQ(interpreter_.runScript(script, "t.kex", err), 5);
  EXPECT_EQ(out_.str(), "3\na\xC3\xB1o\n3\n");
  EXPECT_EQ(err.str(),
            "t.kex:2: unknown procedure: nosuch\n"
            "t.kex:3: column 3: text without its closing quote\n"
            "t.kex:4: disco lleno en la unidad C:\n"
            "t.kex:5: unknown variable: y\n"
            "t.kex:6: unknown procedure or variable: y\n");
}

TEST_F(InterpreterTest, AFatalStopEndsTheScript) {
  registry_.add("stop", [](Args&) -> Value { throw FatalStop("Error: -243 Aborting.", 3); });
  std::istringstream script("? 1\nstop\n? 2\n");
  std::ostringstream err;
  // Unlike an Error, a FatalStop is not counted and passed over: it leaves runScript, and "? 2"
  // does not run.
  EXPECT_THROW(interpreter_.runScript(script, "t.kex", err), FatalStop);
  EXPECT_EQ(out_.str(), "1\n");
}

TEST_F(InterpreterTest, EveryProcedureCallGoesThroughTheWrapper) {
  int wrapped = 0;
  interpreter_.setCallWrapper([&](const std::function<Value()>& call) {
    ++wrapped;
    return call();
  });
  EXPECT_EQ(run({"a = add 1 2", "? a", "? 7", "? add a 1"}), "3\n7\n4\n");
  // Only the two lines with add count; printing a variable or a literal calls no procedure.
  EXPECT_EQ(wrapped, 2);
}

TEST_F(InterpreterTest, ARepeatedCallStartsFromTheArgumentsAsWritten) {
  registry_.add("grow", [](Args& a) {
    a.ref(0) = Value(a[0].text() + "x");
    return Value();
  });
  interpreter_.setCallWrapper([](const std::function<Value()>& call) {
    call();  // as the error handler repeats a failed operation
    return call();
  });
  // If the second run saw the write of the first, s would end as axx.
  EXPECT_EQ(run({"s = \"a\"", "grow @s", "? s"}), "ax\n");
}

TEST_F(InterpreterTest, CallTakesWordsAsArgumentsOrAsText) {
  EXPECT_EQ(
      [&] {
        // call prints the result by itself, with no ? needed.
        interpreter_.call("add", {"2", "3"});
        return out_.str();
      }(),
      "5\n");
  out_.str("");
  interpreter_.call("len", {"hola mundo"});  // no single argument: the text
  interpreter_.call("len", {"x"});           // a bare name: the text, no variable
  interpreter_.call("len", {"\"5\""});       // a quoted text
  interpreter_.call("kindOf", {"{2025-07-01}"});
  interpreter_.call("kindOf", {"_"});
  interpreter_.call("letter", {"5", "@s"});  // by reference: printed after the result
  EXPECT_EQ(out_.str(), "10\n1\n1\nD\nU\n.T.\ns = cinco\n");
  EXPECT_THROW(interpreter_.call("nosuch", {}), Error);
}

}  // namespace
}  // namespace kex::script
