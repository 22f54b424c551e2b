/*
 * Turns signature texts into parameter lists, files procedures under their upper-cased names, and
 * runs them by name. add() parses a signature once and stores it in the Entry; later lookups all
 * go through entry(), so case never matters. Checking and running are separate steps: call() does
 * not look at the signature, so a caller that wants checked arguments runs checkArguments() first.
 * Args serves both, holding the inputs and the slots that results are written into.
 */
#include "runtime/registry.h"

#include <algorithm>
#include <cctype>

#include "base/error.h"
#include "base/latin1.h"

namespace kex {

namespace {

constexpr std::string_view kKindLetters = "CNDTLOUX";
constexpr std::string_view kRepeat = "...";

// One or more kind letters, each once; X (any value) only alone.
bool validKinds(std::string_view kinds) {
  if (kinds.empty()) return false;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (kKindLetters.find(kinds[i]) == std::string_view::npos) return false;
    if (kinds.find(kinds[i], i + 1) != std::string_view::npos) return false;
  }
  return kinds == "X" || kinds.find('X') == std::string_view::npos;
}

bool validName(std::string_view name) {
  if (name.empty() || std::isalpha(static_cast<unsigned char>(name[0])) == 0) return false;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
  }
  return true;
}

// One argument: "name KIND", "[name KIND]", "@name KIND", "name KIND...".
std::optional<Parameter> parseParameter(std::string_view text, std::string& error) {
  Parameter p;
  text = trim(text);
  // The marks come off from the outside in: brackets, then @, then the dots. "[@name C...]" is
  // therefore read in full, while "[name C]..." fails because its last character is not the
  // bracket.
  if (!text.empty() && text.front() == '[') {
    if (text.back() != ']') {
      error = "'[' without its ']' in \"" + std::string(text) + "\"";
      return std::nullopt;
    }
    p.optional = true;
    // A lone "[" has failed the test above, so the size is at least 2 here and the subtraction
    // cannot wrap.
    text = trim(text.substr(1, text.size() - 2));
  }
  if (!text.empty() && text.front() == '@') {
    p.by_reference = true;
    text.remove_prefix(1);
  }
  if (text.ends_with(kRepeat)) {
    p.repeated = true;
    text.remove_suffix(kRepeat.size());
  }
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) {
    error = "no kind after the name in \"" + std::string(text) + "\"";
    return std::nullopt;
  }
  p.name = std::string(text.substr(0, blank));
  p.kinds = std::string(trim(text.substr(blank + 1)));
  if (!validName(p.name)) {
    error = "not an argument name: \"" + p.name + "\"";
    return std::nullopt;
  }
  if (!validKinds(p.kinds)) {
    error = "not a kind: \"" + p.kinds + "\" (letters C N D T L O U, or X)";
    return std::nullopt;
  }
  return p;
}

// "a number", "a text", ...: what a value given to a procedure is.
std::string givenKind(const Value& v) {
  // A null has the kind letter X, which kindName() would word as "any value", so it is named here
  // first.
  if (v.isNull()) return "null (.NULL.)";
  return std::string(kindName(v.kind())) + " (" + std::string(1, v.kind()) + ")";
}

// "a date or a date-time (DT)".
std::string wantedKinds(std::string_view kinds) {
  std::string out;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    if (i > 0) out += " or ";
    out += kindName(kinds[i]);
  }
  return out + " (" + std::string(kinds) + ")";
}

}  // namespace

std::string_view kindName(char kind) {
  switch (kind) {
    case 'C':
      return "a text";
    case 'N':
      return "a number";
    case 'D':
      return "a date";
    case 'T':
      return "a date-time";
    case 'L':
      return "a logical";
    case 'O':
      return "an object";
    case 'U':
      return "undefined";
    case 'X':
      return "any value";
    default:
      return "an unknown kind";
  }
}

std::optional<Signature> Signature::parse(std::string_view text, std::string* error) {
  std::string why;
  const auto fail = [&](std::string message) -> std::optional<Signature> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  Signature s;
  std::string_view arguments = trim(text);
  // The result is split off before the commas are looked at: "key N -> L" leaves "key N" for the
  // loop. With nothing before the arrow the loop is skipped.
  if (const std::size_t arrow = arguments.find("->"); arrow != std::string_view::npos) {
    s.result = std::string(trim(arguments.substr(arrow + 2)));
    arguments = trim(arguments.substr(0, arrow));
    if (!validKinds(s.result)) return fail("not a result kind: \"" + s.result + "\"");
  }
  while (!arguments.empty()) {
    const std::size_t comma = arguments.find(',');
    auto p = parseParameter(arguments.substr(0, comma), why);
    if (!p) return fail(why);
    // Tested before the push, so back() is still the argument before this one; a repeated argument
    // passes when it comes last.
    if (!s.parameters.empty() && s.parameters.back().repeated) {
      return fail("only the last argument can repeat (\"...\")");
    }
    s.parameters.push_back(std::move(*p));
    // The loop must end before the next line: npos + 1 wraps to 0, which would remove nothing and
    // read the same argument again.
    if (comma == std::string_view::npos) break;
    arguments.remove_prefix(comma + 1);
    if (trim(arguments).empty()) return fail("a comma without an argument after it");
  }
  return s;
}

std::optional<std::string> Signature::mismatch(const Args& args) const {
  const bool open_ended = !parameters.empty() && parameters.back().repeated;
  if (!open_ended && args.size() > parameters.size()) {
    return "too many arguments: " + std::to_string(args.size()) + " given, at most " +
           std::to_string(parameters.size());
  }
  // The longer of the two lists sets the count, so that both missing arguments and extra repeated
  // ones are seen. With "a C, b N..." and four values, the third and fourth are checked against b.
  // Without parameters the count is 0 here, so size() - 1 below never wraps.
  const std::size_t count = std::max(args.size(), parameters.size());
  for (std::size_t i = 0; i < count; ++i) {
    // An argument past the list is one more of the repeated last one.
    const bool beyond = i >= parameters.size();
    const Parameter& p = parameters[beyond ? parameters.size() - 1 : i];
    const bool may_be_left_out = p.optional || beyond;
    const std::string which = "argument " + std::to_string(i + 1) + " (" + p.name + ")";
    if (!args.given(i)) {
      if (may_be_left_out) continue;
      return which + " is missing";
    }
    // Only the kind test is waived: a by-reference argument that is not optional must still be
    // given, as tested above.
    if (p.by_reference || p.kinds == "X") continue;
    const Value& v = args[i];
    if (p.kinds.find(v.kind()) != std::string::npos) continue;
    // Logical false is what an argument left out holds.
    if (may_be_left_out && v.isLogical() && !v.logical()) continue;
    return which + " must be " + wantedKinds(p.kinds) + ", not " + givenKind(v);
  }
  return std::nullopt;
}

const Value& Args::operator[](std::size_t i) const {
  // One shared value stands for every argument left out, so a read past the end leaves the list's
  // size unchanged.
  static const Value kLeftOut;
  if (i >= values_.size() || values_[i].isUndefined()) return kLeftOut;
  return values_[i];
}

Value& Args::ref(std::size_t i) {
  // Growing can move the values in memory, so a reference taken earlier from ref() or operator[]
  // must not be used afterwards.
  if (i >= values_.size()) values_.resize(i + 1);
  return values_[i];
}

Registry& Registry::global() {
  // Built on first use, so registrars in different source files can run in any order during static
  // initialization.
  static Registry registry;
  return registry;
}

void Registry::add(std::string_view name, Procedure procedure, ProcedureDoc doc) {
  // Without its line of help a procedure counts as undocumented: its empty
  // signature says nothing, rather than "no arguments".
  std::optional<Signature> signature;
  if (!doc.summary.empty()) signature = Signature::parse(doc.signature);
  // The doc holds only views, so its texts must outlive the registry, as string literals do. A
  // name differing only in case replaces the earlier entry, registered spelling included.
  by_upper_name_[upper(name)] =
      Entry{std::string(name), std::move(procedure), doc, std::move(signature)};
}

const Registry::Entry* Registry::entry(std::string_view name) const {
  const auto it = by_upper_name_.find(upper(name));
  return it == by_upper_name_.end() ? nullptr : &it->second;
}

ProcedureDoc Registry::doc(std::string_view name) const {
  const Entry* e = entry(name);
  return e ? e->doc : ProcedureDoc{};
}

const Signature* Registry::signature(std::string_view name) const {
  const Entry* e = entry(name);
  return e && e->signature ? &*e->signature : nullptr;
}

const Procedure* Registry::find(std::string_view name) const {
  const Entry* e = entry(name);
  return e ? &e->procedure : nullptr;
}

Value Registry::call(std::string_view name, Args& args) const {
  const Procedure* p = find(name);
  if (!p) throw Error(ErrorKind::kArgument, "unknown procedure: " + std::string(name));
  return (*p)(args);
}

void Registry::checkArguments(std::string_view name, const Args& args) const {
  const Entry* e = entry(name);
  if (!e) throw Error(ErrorKind::kArgument, "unknown procedure: " + std::string(name));
  if (!e->signature) return;
  const auto why = e->signature->mismatch(args);
  if (!why) return;
  throw Error(ErrorKind::kArgument, e->name + ": " + *why + "\n  usage: " + usage(name) + "\n  " +
                                        std::string(e->doc.summary));
}

std::string Registry::usage(std::string_view name) const {
  const Entry* e = entry(name);
  if (!e) throw Error(ErrorKind::kArgument, "unknown procedure: " + std::string(name));
  const std::string_view signature = trim(e->doc.signature);
  return signature.empty() ? e->name : e->name + " " + std::string(signature);
}

std::vector<std::string> Registry::names() const {
  std::vector<std::string> out;
  out.reserve(by_upper_name_.size());
  // The order is that of the upper-cased keys: getLocals comes before HL2, although a plain
  // comparison would put the capital first.
  for (const auto& [key, entry] : by_upper_name_) out.push_back(entry.name);
  return out;
}

}  // namespace kex
