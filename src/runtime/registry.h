// The procedure registry: every public procedure of the library under its
// name, callable with Value arguments.
//
// Names are found without regard to case, as the suite calls them. A
// procedure keeps the positional contract: an argument left out reads as
// logical false (empty); a by-reference result is written into its argument
// slot, which the caller (the kex script, for one) copies back to its
// variable. Each subsystem registers its own procedures at load time:
//
//   KEX_PROCEDURE(msgnw, "text C -> L", "Shows a message without waiting.") {
//     return msgnw(args[0]);
//   }
//
// registers "msgnw" with a body that sees `Args& args`, its signature and one
// line of help. The signature lists the arguments, separated by commas, each
// as `name KIND` (KIND: a Value kind letter C N D T L O U, or X for any);
// `[name KIND]` is optional, `@name KIND` is by reference; `-> KIND` gives
// the result. `kex help NAME` prints both.
#pragma once

#include <functional>
#include <map>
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

class Registry {
 public:
  // The process-wide registry that KEX_PROCEDURE fills.
  static Registry& global();

  // Adds or replaces a procedure.
  void add(std::string_view name, Procedure procedure, ProcedureDoc doc = {});
  // The documentation registered with a procedure (empty texts when none).
  ProcedureDoc doc(std::string_view name) const;
  // The procedure of that name (any case), or nullptr.
  const Procedure* find(std::string_view name) const;
  // Calls a procedure; throws kex::Error(kArgument) for an unknown name.
  Value call(std::string_view name, Args& args) const;
  // Every registered name, in the case it was registered with, sorted.
  std::vector<std::string> names() const;

 private:
  struct Entry {
    std::string name;
    Procedure procedure;
    ProcedureDoc doc;
  };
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
