// The procedure registry: every public procedure of the library under its
// name, callable with Value arguments.
//
// Names are found without regard to case, as the suite calls them. A
// procedure keeps the positional contract: an argument left out reads as
// logical false (empty); a by-reference result is written into its argument
// slot, which the caller (the kex script, for one) copies back to its
// variable. Each subsystem registers its own procedures at load time:
//
//   KEX_PROCEDURE(msgnw, "value X -> N", "Shows the value on the status line.") {
//     return msgnw(args[0]);
//   }
//
// registers "msgnw" with a body that sees `Args& args`, its signature and one
// line of help. The signature lists the arguments, separated by commas, each
// as `name KIND`:
//
//   KIND        one or more kind letters C N D T L O U, any of which is
//               accepted ("DT": a date or a date-time), or X for any value
//   [name KIND] optional: may be left out (or given as .F., the value of an
//               argument left out)
//   @name KIND  by reference: KIND is what the procedure writes back; what
//               the caller passes in is not checked
//   name KIND...  (last argument only) this one and any number more of the
//               kind; [name KIND...] zero or more
//   -> KIND     the result; without it the procedure returns nothing
//
// An empty signature is a procedure without arguments or result. `kex help
// NAME` prints the signature and the line; `kex` checks every call against
// the signature before it runs the procedure. Every procedure must carry
// both: a test over the registry fails on one without them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace kex {

// The arguments of one call. Reading past the last one gives logical false;
// ref() grows the list so that a by-reference result always has its slot.
class Args {
 public:
  Args() = default;
  explicit Args(std::vector<Value> values) : values_(std::move(values)) {}

  std::size_t size() const { return values_.size(); }
  const Value& operator[](std::size_t i) const;
  Value& ref(std::size_t i);
  // True when the argument was given and is not written as "left out".
  bool given(std::size_t i) const { return i < values_.size() && !values_[i].isUndefined(); }

  std::vector<Value>& values() { return values_; }

 private:
  std::vector<Value> values_;
};

using Procedure = std::function<Value(Args&)>;

// What `kex help` shows of a procedure: its signature and one line.
struct ProcedureDoc {
  std::string_view signature;
  std::string_view summary;
};

// One argument of a signature.
struct Parameter {
  std::string name;
  std::string kinds;  // the kind letters accepted; "X" any value
  bool optional = false;
  bool by_reference = false;
  bool repeated = false;  // stands for any number of arguments of its kind
};

// A signature read from its text.
struct Signature {
  std::vector<Parameter> parameters;
  std::string result;  // the result's kind letters; empty: no result

  // The signature of the text, or none when the text is not one (the
  // message says where).
  static std::optional<Signature> parse(std::string_view text, std::string* error = nullptr);

  // Why the arguments do not fit (the wrong number, or an argument of the
  // wrong kind), or none when they fit.
  std::optional<std::string> mismatch(const Args& args) const;
};

// What a kind letter stands for: "a text", "a number", ... ("any value" for X).
std::string_view kindName(char kind);

class Registry {
 public:
  // The process-wide registry that KEX_PROCEDURE fills.
  static Registry& global();

  // Adds or replaces a procedure.
  void add(std::string_view name, Procedure procedure, ProcedureDoc doc = {});
  // The documentation registered with a procedure (empty texts when none).
  ProcedureDoc doc(std::string_view name) const;
  // The procedure's signature as read at registration; null for an unknown
  // name, a procedure registered without its line of help, or a signature
  // that could not be read.
  const Signature* signature(std::string_view name) const;
  // The procedure of that name (any case), or nullptr.
  const Procedure* find(std::string_view name) const;
  // Calls a procedure; throws kex::Error(kArgument) for an unknown name.
  // The arguments are not checked: the library's callers keep the
  // positional contract.
  Value call(std::string_view name, Args& args) const;
  // Throws kex::Error(kArgument) when the arguments do not fit the
  // procedure's signature: the mismatch, then the usage and help lines. A
  // procedure without a signature (see signature()) is not checked.
  void checkArguments(std::string_view name, const Args& args) const;
  // "NAME SIGNATURE", with the name as registered: the usage line.
  std::string usage(std::string_view name) const;
  // Every registered name, in the case it was registered with, sorted.
  std::vector<std::string> names() const;

 private:
  struct Entry {
    std::string name;
    Procedure procedure;
    ProcedureDoc doc;
    std::optional<Signature> signature;
  };
  const Entry* entry(std::string_view name) const;
  std::map<std::string, Entry> by_upper_name_;
};

struct ProcedureRegistrar {
  ProcedureRegistrar(std::string_view name, Procedure procedure, ProcedureDoc doc = {}) {
    Registry::global().add(name, std::move(procedure), doc);
  }
};

}  // namespace kex

#define KEX_PROCEDURE_CONCAT2(a, b) a##b
#define KEX_PROCEDURE_CONCAT(a, b) KEX_PROCEDURE_CONCAT2(a, b)
// Defines and registers a procedure under the given name, optionally with its
// signature and one line of help: KEX_PROCEDURE(name, "signature", "help").
#define KEX_PROCEDURE(name, ...)                                                             \
  static ::kex::Value KEX_PROCEDURE_CONCAT(kexProc_, name)(::kex::Args & args);              \
  static const ::kex::ProcedureRegistrar KEX_PROCEDURE_CONCAT(kexReg_, name)(                \
      #name,                                                                                 \
      &KEX_PROCEDURE_CONCAT(kexProc_, name) __VA_OPT__(, ::kex::ProcedureDoc{__VA_ARGS__})); \
  static ::kex::Value KEX_PROCEDURE_CONCAT(kexProc_, name)([[maybe_unused]] ::kex::Args & args)
