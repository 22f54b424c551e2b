/*
 * Reads the variant a Value holds without changing it. The kind letter and the emptiness test
 * visit it with one overload per alternative, so a new alternative needs its own in both; the
 * typed getters probe it with get_if, so a wrong kind yields an empty value instead of an
 * exception.
 */
#include "base/value.h"

namespace kex {

char Value::kind() const {
  struct Letter {
    char operator()(bool) const { return 'L'; }
    char operator()(double) const { return 'N'; }
    char operator()(const std::string&) const { return 'C'; }
    char operator()(Date) const { return 'D'; }
    char operator()(DateTime) const { return 'T'; }
    char operator()(const ObjectRef&) const { return 'O'; }
    char operator()(Null) const { return 'X'; }
    char operator()(Undefined) const { return 'U'; }
  };
  return std::visit(Letter{}, v_);
}

Value Value::emptyOfKind(char kind) {
  switch (kind) {
    case 'C':
      return Value(std::string());
    case 'N':
      return Value(0.0);
    case 'D':
      return Value(Date());
    case 'T':
      return Value(DateTime());
    case 'L':
      return Value(false);
    // O, U, X and lower-case letters end here, so the letter of an undefined value gives null.
    default:
      return null();
  }
}

bool Value::empty() const {
  struct IsEmpty {
    bool operator()(bool b) const { return !b; }
    bool operator()(double n) const { return n == 0; }
    bool operator()(const std::string& s) const {
      // Only blanks are skipped: a text holding a tab or a line break is not empty.
      return s.find_first_not_of(' ') == std::string::npos;
    }
    bool operator()(Date d) const { return d.empty(); }
    bool operator()(DateTime t) const { return t.empty(); }
    bool operator()(const ObjectRef& o) const { return !o; }
    bool operator()(Null) const { return true; }
    bool operator()(Undefined) const { return true; }
  };
  return std::visit(IsEmpty{}, v_);
}

const std::string& Value::text() const {
  // Static because a reference is returned: the fallback has to outlive the call.
  static const std::string kEmpty;
  const auto* s = std::get_if<std::string>(&v_);
  return s ? *s : kEmpty;
}

double Value::number() const {
  const auto* n = std::get_if<double>(&v_);
  return n ? *n : 0.0;
}

Date Value::date() const {
  if (const auto* d = std::get_if<Date>(&v_)) return *d;
  return {};
}

DateTime Value::dateTime() const {
  if (const auto* t = std::get_if<DateTime>(&v_)) return *t;
  return {};
}

bool Value::logical() const {
  const auto* b = std::get_if<bool>(&v_);
  return b && *b;
}

const ObjectRef& Value::object() const {
  // A null reference that outlives the call, so callers test the result before using it.
  static const ObjectRef kNone;
  const auto* o = std::get_if<ObjectRef>(&v_);
  return o ? *o : kNone;
}

}  // namespace kex
