/*
 * Runs parsed script lines against the procedure registry. Both runScript, by way of runLine, and
 * call build a Line and hand it to evaluate, which turns the written arguments into values, checks
 * them, runs the procedure through the wrapper when one is set, and then stores the by-reference
 * results. The variable table is the state that lines share, so a later line reads what an earlier
 * one stored.
 */
#include "kex/script_interpreter.h"

#include <istream>
#include <ostream>

#include "base/error.h"
#include "base/latin1.h"
#include "runtime/value_text.h"

namespace kex::script {

namespace {

// Whether a word that reads as a number or a date stands for its own
// text: the argument in that place takes a text and not the word's kind, and
// the word is not written in quotes (kex call xEAN13B 7790001000019).
bool wantsTextFor(const Signature& signature, std::size_t index, std::string_view word,
                  const Argument& a) {
  if (a.kind != Argument::Kind::kLiteral || word.starts_with('"')) return false;
  // Only numbers and dates can fall back to their text: .T. and .NULL. keep their kind even where
  // a text is wanted.
  if (!a.literal.isNumber() && !a.literal.isDate() && !a.literal.isDateTime()) return false;
  if (signature.parameters.empty()) return false;
  // Arguments past the declared ones are judged by the last parameter if it is repeated: with two
  // parameters, the second repeated, index 4 looks at parameters[1].
  const bool beyond = index >= signature.parameters.size();
  if (beyond && !signature.parameters.back().repeated) return false;
  const Parameter& p = signature.parameters[beyond ? signature.parameters.size() - 1 : index];
  if (p.by_reference) return false;
  // A parameter that takes both a text and the literal's own kind leaves the literal as it was
  // read.
  return p.kinds.find('C') != std::string::npos &&
         p.kinds.find(a.literal.kind()) == std::string::npos;
}

}  // namespace

Interpreter::Interpreter(const Registry& registry, std::ostream& out)
    : registry_(registry), out_(out) {}

const Value* Interpreter::variable(std::string_view name) const {
  // The key is upper-cased here and in setVariable, so total and TOTAL are one variable.
  const auto it = variables_.find(upper(name));
  return it == variables_.end() ? nullptr : &it->second;
}

void Interpreter::setVariable(std::string_view name, Value value) {
  variables_[upper(name)] = std::move(value);
}

Value Interpreter::argumentValue(const Argument& a) const {
  switch (a.kind) {
    case Argument::Kind::kLiteral:
      return a.literal;
    case Argument::Kind::kLeftOut:
      return Value::undefined();
    case Argument::Kind::kReference: {
      const Value* v = variable(a.name);
      return v ? *v : Value();  // a new variable starts as false, like a left-out argument
    }
    case Argument::Kind::kVariable: {
      const Value* v = variable(a.name);
      if (!v) throw Error(ErrorKind::kArgument, "unknown variable: " + a.name);
      return *v;
    }
  }
  return Value();
}

Value Interpreter::evaluate(const Line& line) {
  if (line.head.kind == Argument::Kind::kLiteral) return line.head.literal;
  const std::string& name = line.head.name;
  // A bare name is looked up as a variable first, so a variable hides a procedure of the same name
  // unless the line has arguments.
  if (line.args.empty()) {
    if (const Value* v = variable(name)) return *v;
  }
  const Procedure* procedure = registry_.find(name);
  if (!procedure) {
    throw Error(
        ErrorKind::kArgument,
        (line.args.empty() ? "unknown procedure or variable: " : "unknown procedure: ") + name);
  }

  std::vector<Value> values;
  values.reserve(line.args.size());
  for (const Argument& a : line.args) values.push_back(argumentValue(a));
  // Checked before the wrapper is entered, so arguments that do not fit go straight to the caller
  // and the error handler never gets to repeat them.
  registry_.checkArguments(name, Args(values));
  // Each attempt starts from the arguments as written: the error handler
  // may repeat a call that failed half-way through its by-reference results.
  Args args;
  const auto run = [&] {
    args = Args(values);
    return (*procedure)(args);
  };
  Value result = wrapper_ ? wrapper_(run) : run();

  // An exception skips this loop, which keeps the variables of a failed line unchanged. When one
  // name is passed twice, the later argument's value stays.
  for (std::size_t i = 0; i < line.args.size(); ++i) {
    if (line.args[i].kind != Argument::Kind::kReference) continue;
    setVariable(line.args[i].name, i < args.values().size() ? args.values()[i] : Value());
  }
  return result;
}

void Interpreter::print(const Value& value) {
  out_ << latin1ToUtf8(valueText(value, ValueTextForm::kPrinted)) << '\n';
}

void Interpreter::runLine(std::string_view text) {
  const Line line = parseLine(text);
  if (line.empty) return;
  Value result = evaluate(line);
  if (line.print) print(result);
  // Comes after the by-reference results, so in "a = P @a" the result replaces what P wrote into
  // a.
  if (!line.target.empty()) setVariable(line.target, std::move(result));
}

int Interpreter::runScript(std::istream& in, std::string_view source, std::ostream& err) {
  int failed = 0;
  int number = 0;
  std::string text;
  while (std::getline(in, text)) {
    ++number;
    // getline strips only the line feed; this drops the carriage return of a CR LF script.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // UTF-8 byte-order mark
    try {
      runLine(utf8ToLatin1(text));
    } catch (const FatalStop&) {
      out_.flush();
      throw;
    } catch (const std::exception& e) {
      ++failed;
      // Sends out the results printed so far, so that the message follows them when both streams
      // reach the same terminal.
      out_.flush();
      err << source << ':' << number << ": " << latin1ToUtf8(e.what()) << '\n';
    }
  }
  return failed;
}

void Interpreter::call(std::string_view name, const std::vector<std::string>& words) {
  Line line;
  line.empty = false;
  line.head.kind = Argument::Kind::kVariable;
  line.head.name = std::string(name);
  if (!isName(name)) throw Error(ErrorKind::kSyntax, "not a procedure name: " + line.head.name);
  std::vector<std::string> references;
  const Signature* signature = registry_.signature(name);
  for (const std::string& word : words) {
    auto a = parseArgument(word);
    // A word the parser refuses and a bare name both become text: FC is passed as "FC". The size
    // of line.args is the index of the argument being built.
    if (!a || a->kind == Argument::Kind::kVariable ||
        (signature && wantsTextFor(*signature, line.args.size(), word, *a))) {
      a = Argument{Argument::Kind::kLiteral, Value(word), {}};
    }
    if (a->kind == Argument::Kind::kReference) references.push_back(a->name);
    line.args.push_back(std::move(*a));
  }
  // No variables exist in a single call: a bare name is a procedure.
  const Procedure* procedure = registry_.find(name);
  // Looked up ahead of evaluate, whose message for a name without arguments would also speak of
  // variables.
  if (!procedure) throw Error(ErrorKind::kArgument, "unknown procedure: " + line.head.name);
  print(evaluate(line));
  for (const std::string& ref : references) {
    // evaluate has stored every reference by now, so variable cannot return null here.
    out_ << ref << " = " << latin1ToUtf8(valueText(*variable(ref), ValueTextForm::kPrinted))
         << '\n';
  }
}

}  // namespace kex::script
