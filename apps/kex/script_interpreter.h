// Runs kex script lines against the procedure registry, keeping variables
// from line to line.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kex/script_parser.h"
#include "runtime/registry.h"

namespace kex::script {

class Interpreter {
 public:
  // Runs one procedure call; the program wraps every call in its error
  // handler this way.
  using CallWrapper = std::function<Value(const std::function<Value()>& call)>;

  // Printed values go to `out` as UTF-8.
  Interpreter(const Registry& registry, std::ostream& out);

  void setCallWrapper(CallWrapper wrapper) { wrapper_ = std::move(wrapper); }

  // Runs one Latin-1 line. A syntax error, an unknown procedure or variable,
  // or arguments that do not fit the procedure's signature throw kex::Error; a failing procedure's
  // exception passes on as it is. Nothing of a failing line is kept: neither its result nor what it
  // would have written into variables passed by reference.
  void runLine(std::string_view line);

  // Runs a script read as UTF-8 lines. Each failing line's error goes to
  // `err` as "source:line: message" and the run goes on; a FatalStop ends it
  // and passes on. Returns the number of lines that failed.
  int runScript(std::istream& in, std::string_view source, std::ostream& err);

  // `kex call`: one procedure with arguments written one to a Latin-1 word,
  // each read as a script argument when it is one (5, "5", {2025-07-01},
  // .T., _, @name) and taken as the text it is otherwise; an unquoted
  // number or date where the procedure's signature wants a text is that
  // text. Prints the result, then each by-reference argument as
  // "name = value".
  void call(std::string_view name, const std::vector<std::string>& words);

  // A variable's value, or null when there is no such variable.
  const Value* variable(std::string_view name) const;
  void setVariable(std::string_view name, Value value);

 private:
  Value evaluate(const Line& line);
  Value argumentValue(const Argument& a) const;
  void print(const Value& value);

  const Registry& registry_;
  std::ostream& out_;
  CallWrapper wrapper_;
  std::map<std::string, Value> variables_;  // by upper-case name
};

}  // namespace kex::script
