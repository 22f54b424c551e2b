// Value: the one dynamically typed value of the suite.
//
// A Value is a text (Latin-1 bytes), a number (double), a date, a date-time,
// a logical, a shared object reference, null, or undefined. Kind letters, as
// the suite names them: C text, N number, D date, T date-time, L logical,
// O object, U undefined; null answers X, the letter the platform gives it.
//
// A default-constructed Value is logical false: it is what an argument left
// out and a cell never written hold. "Empty" means 0, the empty text (also
// one of blanks only), the empty date or date-time, false, or null.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "base/date.h"

namespace kex {

// Base of every object a Value can refer to (arrays, tokenizers, ranges...).
// Objects are shared, never copied, by the values that hold them.
class Object {
 public:
  virtual ~Object() = default;
  virtual std::string_view className() const = 0;
};

using ObjectRef = std::shared_ptr<Object>;

struct Null {
  friend constexpr bool operator==(Null, Null) { return true; }
};
struct Undefined {
  friend constexpr bool operator==(Undefined, Undefined) { return true; }
};

class Value {
 public:
  Value() : v_(false) {}
  Value(bool b) : v_(b) {}
  Value(double n) : v_(n) {}
  Value(int n) : v_(static_cast<double>(n)) {}
  Value(long n) : v_(static_cast<double>(n)) {}
  Value(long long n) : v_(static_cast<double>(n)) {}
  Value(unsigned n) : v_(static_cast<double>(n)) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(Date d) : v_(d) {}
  Value(DateTime t) : v_(t) {}
  Value(ObjectRef o) : v_(std::move(o)) {}
  Value(Null) : v_(Null{}) {}
  Value(Undefined) : v_(Undefined{}) {}

  static Value null() { return Value(Null{}); }
  static Value undefined() { return Value(Undefined{}); }
  // The empty value of a kind letter: "" for C, 0 for N, the empty date for
  // D and date-time for T, false for L; null for any other letter.
  static Value emptyOfKind(char kind);

  // C N D T L O U, or X for null.
  char kind() const;

  bool isText() const { return std::holds_alternative<std::string>(v_); }
  bool isNumber() const { return std::holds_alternative<double>(v_); }
  bool isDate() const { return std::holds_alternative<Date>(v_); }
  bool isDateTime() const { return std::holds_alternative<DateTime>(v_); }
  bool isLogical() const { return std::holds_alternative<bool>(v_); }
  bool isObject() const { return std::holds_alternative<ObjectRef>(v_); }
  bool isNull() const { return std::holds_alternative<Null>(v_); }
  bool isUndefined() const { return std::holds_alternative<Undefined>(v_); }

  // 0, "", blanks only, the empty date or date-time, false, null, undefined,
  // or a null object reference.
  bool empty() const;

  // The held value; the wrong kind gives the kind's empty value
  // (a text asked for a number gives 0, not its numeric reading).
  const std::string& text() const;
  double number() const;
  Date date() const;
  DateTime dateTime() const;
  bool logical() const;
  const ObjectRef& object() const;

  // The object as a given class, or null when it is none or another class.
  template <class T>
  std::shared_ptr<T> as() const {
    return isObject() ? std::dynamic_pointer_cast<T>(object()) : nullptr;
  }

  // Same kind and same content; objects compare by identity.
  friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

 private:
  std::variant<bool, double, std::string, Date, DateTime, ObjectRef, Null, Undefined> v_;
};

}  // namespace kex
