// The kex script line reader on arbitrary bytes: it either reads a line or
// throws kex::Error(kSyntax), and whatever it reads is well formed. A line
// that reads is also run against two procedures, to reach the interpreter's
// variables, references and left-out arguments, and the check of a call
// against a signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "base/error.h"
#include "kex/script_interpreter.h"
#include "kex/script_parser.h"

namespace {

using kex::script::Argument;

void check(bool condition) {
  if (!condition) std::abort();
}

void checkArgument(const Argument& a) {
  if (a.kind == Argument::Kind::kVariable || a.kind == Argument::Kind::kReference) {
    check(kex::script::isName(a.name));
  }
}

const kex::Registry& registry() {
  static const kex::Registry r = [] {
    kex::Registry reg;
    reg.add("f", [](kex::Args& args) {
      args.ref(1) = kex::Value(static_cast<double>(args.size()));
      return args[0];
    });
    // One with a signature: every call is checked against it first.
    reg.add("g", [](kex::Args& args) { return args[0]; },
            {"x N, [y CD], @z C, [rest X...] -> X", "Gives back its first argument."});
    return reg;
  }();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  kex::script::Line line;
  try {
    line = kex::script::parseLine(text);
  } catch (const kex::Error& e) {
    check(e.kind() == kex::ErrorKind::kSyntax);
    return 0;
  }
  if (!line.empty) {
    check(line.target.empty() || kex::script::isName(line.target));
    check(line.head.kind == Argument::Kind::kVariable ||
          line.head.kind == Argument::Kind::kLiteral);
    check(line.head.kind != Argument::Kind::kLiteral || line.args.empty());
    checkArgument(line.head);
    for (const Argument& a : line.args) checkArgument(a);
  }
  if (const auto a = kex::script::parseArgument(text)) checkArgument(*a);

  std::ostringstream out;
  kex::script::Interpreter interpreter(registry(), out);
  interpreter.setVariable("a", kex::Value(1));
  try {
    interpreter.runLine(text);
  } catch (const kex::Error&) {
  }
  return 0;
}
