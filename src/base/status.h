// The outcome of an operation below the suite's procedures: success, or a
// failure with its kind and its reason.
//
// The reason is Latin-1 text in Spanish that names what failed (the file
// and its line, the endpoint, the printer, the server's reply) and never a
// password or a key. Only the procedure that gives the suite's contract
// turns a failure into its failure value ("", 0, -1, " ", .NULL.) and
// reports the reason (runtime/failure_report.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kex {

enum class FailureKind {
  kNotFound,     // a file, an object, a setting that is not there
  kInvalid,      // the input or a setting is wrong: a malformed document, a bad port
  kRefused,      // the peer said no: a reply code, a SOAP fault, a denied access
  kTimeout,      // no answer within the time allowed
  kNetwork,      // no connection: a refused port, an unknown host, a reset
  kSecurity,     // a certificate not trusted or for another host, a key that does not open
  kIo,           // the system failed a read or a write: a full disk, no permission
  kDatabase,     // the database refused the statement (its SQLSTATE and message)
  kUnsupported,  // the operation cannot be done here: no printer system, no display
};

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  Status(FailureKind kind, std::string reason)
      : failed_(true), kind_(kind), reason_(std::move(reason)) {}

  bool ok() const { return !failed_; }
  // Meaningful only on a failure.
  FailureKind kind() const { return kind_; }
  // "" on success.
  const std::string& reason() const { return reason_; }

  // The same failure with `context` in front ("context: reason"); success
  // stays success.
  Status within(std::string_view context) const {
    if (ok()) return *this;
    return Status(kind_, std::string(context) + ": " + reason_);
  }

 private:
  bool failed_ = false;
  FailureKind kind_ = FailureKind::kInvalid;
  std::string reason_;
};

// A value, or the failure that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  // A success given here is a caller's fault: it is kept as a failure, so
  // that no Result says ok() without a value.
  Result(Status failure)  // NOLINT: a failure
      : failure_(failure.ok() ? Status(FailureKind::kInvalid, "fallo sin motivo indicado")
                              : std::move(failure)) {}
  Result(FailureKind kind, std::string reason) : failure_(kind, std::move(reason)) {}

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Only on success.
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return *std::move(value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

  // Success, or the failure.
  const Status& status() const { return failure_; }
  // "" on success.
  const std::string& reason() const { return failure_.reason(); }

 private:
  std::optional<T> value_;
  Status failure_;  // success while value_ holds the value
};

}  // namespace kex
