// Procedure signatures: how they are read, how a call is checked against
// them, and that every registered procedure carries one with its line of
// help.
#include <gtest/gtest.h>

#include <set>

#include "base/error.h"
#include "runtime/registry.h"

namespace kex {
namespace {

// Follows a signature from its text to its use. Signature::parse turns the text into parameters
// and a result, or gives nothing and a reason; mismatch then compares a call's Args with them and
// returns a message when they do not fit. Registry::checkArguments throws that message with the
// usage and the line of help added. Kinds are single letters, and several together, as in DT,
// admit any one of them. The last test walks the global registry, so it covers whatever procedures
// are linked into the test program.
TEST(Signature, ReadsArgumentsAndResult) {
  const auto s = Signature::parse("text C, [width N], @result C, from DT -> C");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->parameters.size(), 4u);
  EXPECT_EQ(s->parameters[0].name, "text");
  EXPECT_EQ(s->parameters[0].kinds, "C");
  EXPECT_FALSE(s->parameters[0].optional);
  EXPECT_TRUE(s->parameters[1].optional);
  EXPECT_EQ(s->parameters[1].name, "width");
  EXPECT_TRUE(s->parameters[2].by_reference);
  EXPECT_EQ(s->parameters[2].name, "result");
  EXPECT_EQ(s->parameters[3].kinds, "DT");
  EXPECT_EQ(s->result, "C");

  const auto open = Signature::parse("array O, [value X...]");
  ASSERT_TRUE(open);
  EXPECT_TRUE(open->parameters[1].repeated);
  EXPECT_TRUE(open->parameters[1].optional);
  EXPECT_TRUE(open->result.empty());

  const auto none = Signature::parse("");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->parameters.empty());
  EXPECT_TRUE(none->result.empty());
}

TEST(Signature, RefusesWhatIsNoSignature) {
  // Among these are a missing kind, an unknown or lower-case letter, an open bracket, a missing
  // name, a name starting with a digit and stray commas. CC repeats a letter, XC adds a kind to X,
  // which already admits everything, and a repeated parameter may only come last, since nothing
  // would mark where it ends.
  for (const char* text : {"text", "text Q", "text c", "[text C", "@ C", "1st C", "a C, ", "a CC",
                           "a XC", "a C..., b N", "-> ", "-> Z", "a C -> N, b C", ", a C"}) {
    // Made anew for each text, so a reason left from the one before cannot satisfy the check.
    std::string why;
    EXPECT_FALSE(Signature::parse(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
}

TEST(Signature, ChecksTheNumberAndKindsOfTheArguments) {
  // Stands for an argument that was not given: accepted where the parameter is optional, reported
  // as missing where it is required.
  const Value nothing = Value::undefined();
  // Positions in the messages count from 1. A repeated parameter without brackets needs at least
  // one value, so a single argument for "row N, value N..." leaves argument 2 missing, while the
  // bracketed form accepts none. Values after the first are checked under the same name but with
  // their own position, as in argument 3 (value).
  const struct {
    const char* signature;
    std::vector<Value> args;
    const char* mismatch;  // "" when the arguments fit
  } cases[] = {
      {"text C, [width N] -> C", {Value("a")}, ""},
      {"text C, [width N] -> C", {Value("a"), Value(3)}, ""},
      {"text C, [width N] -> C", {Value("a"), nothing}, ""},
      // Logical false is what an argument left out holds.
      {"text C, [width N] -> C", {Value("a"), Value(false)}, ""},
      {"text C, [width N] -> C",
       {Value("a"), Value(true)},
       "argument 2 (width) must be a number (N), not a logical (L)"},
      {"text C, [width N] -> C", {}, "argument 1 (text) is missing"},
      {"text C, [width N] -> C", {nothing}, "argument 1 (text) is missing"},
      {"text C, [width N] -> C",
       {Value(5)},
       "argument 1 (text) must be a text (C), not a number (N)"},
      {"text C, [width N] -> C",
       {Value("a"), Value(1), Value(2)},
       "too many arguments: 3 given, at most 2"},
      {"", {Value(1)}, "too many arguments: 1 given, at most 0"},
      {"day DT", {Value(DateTime(Date::fromCivil(2025, 7, 1), 9, 0, 0))}, ""},
      {"day DT",
       {Value::null()},
       "argument 1 (day) must be a date or a date-time (DT), not null (.NULL.)"},
      {"value X", {Value::null()}, ""},
      // What goes in by reference is not looked at.
      {"amount N, @words C", {Value(5), Value(false)}, ""},
      {"amount N, @words C", {Value(5)}, "argument 2 (words) is missing"},
      {"array O, row N, [value X...]",
       {Value(), Value(1)},
       "argument 1 (array) must be an object (O), not a logical (L)"},
      {"row N, [value X...]", {Value(1), Value("a"), Value(2), Value(true)}, ""},
      {"row N, value N...", {Value(1)}, "argument 2 (value) is missing"},
      {"row N, value N...",
       {Value(1), Value(2), Value("x")},
       "argument 3 (value) must be a number (N), not a text (C)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    // Parsed inside the loop, so a signature that cannot be read stops the test here and does not
    // show up as a wrong message.
    const auto s = Signature::parse(c.signature);
    ASSERT_TRUE(s);
    const auto why = s->mismatch(Args(c.args));
    // mismatch returns nothing when the arguments fit, which value_or turns into the empty text
    // the table uses for that case.
    EXPECT_EQ(why.value_or(""), c.mismatch);
  }
}

TEST(Registry, ACallThatDoesNotFitShowsTheUsageAndTheLineOfHelp) {
  // A registry of its own, so the two test procedures do not get into the global one that the last
  // test inspects.
  Registry r;
  r.add("pad", [](Args&) { return Value(); }, {"text C, [width N] -> C", "Pads a text."});
  r.add("loose", [](Args&) { return Value(); });
  try {
    // Looked up as PAD but reported as pad: the case of the call does not matter and the message
    // uses the registered name.
    r.checkArguments("PAD", Args({Value(1)}));
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test, so
    // the catch below does not swallow it.
    FAIL() << "no mismatch";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "pad: argument 1 (text) must be a text (C), not a number (N)\n"
              "  usage: pad text C, [width N] -> C\n"
              "  Pads a text.");
  }
  EXPECT_NO_THROW(r.checkArguments("pad", Args({Value("x")})));
  // Registered without its line of help: nothing is known, nothing checked.
  EXPECT_EQ(r.signature("loose"), nullptr);
  EXPECT_NO_THROW(r.checkArguments("loose", Args({Value(1), Value(2)})));
  // A name that is not registered is an error, unlike one that is registered without a signature.
  EXPECT_THROW(r.checkArguments("nosuch", Args()), Error);
}

// Every procedure of the library, those added later included, must say
// what it takes, what it gives and what it does.
TEST(Registry, EveryProcedureHasASignatureAndOneLineOfHelp) {
  const Registry& registry = Registry::global();
  // Without this check an empty registry would pass, as the loop would have nothing to look at.
  ASSERT_NE(registry.find("xarray"), nullptr) << "the library's procedures are not linked";
  for (const std::string& name : registry.names()) {
    SCOPED_TRACE(name);
    const ProcedureDoc doc = registry.doc(name);
    EXPECT_FALSE(doc.summary.empty()) << "registered without its line of help";
    EXPECT_EQ(doc.summary.find('\n'), std::string_view::npos) << "more than one line";
    std::string why;
    const auto s = Signature::parse(doc.signature, &why);
    // Stops the whole test at the first signature that cannot be read, because s is dereferenced
    // below; the other checks record a failure and go on.
    ASSERT_TRUE(s) << "signature \"" << doc.signature << "\": " << why;
    std::set<std::string> seen;
    for (const Parameter& p : s->parameters) {
      // insert reports false for a name already in the set. Messages and help refer to arguments
      // by name, so two alike in one signature could not be told apart.
      EXPECT_TRUE(seen.insert(p.name).second) << "argument name twice: " << p.name;
    }
  }
}

}  // namespace
}  // namespace kex
