// Errors that reach the program's error handler.
//
// Routines of the library report through their results. Where an operation
// fails in a way the error handler must act on (a busy file, a missing
// index, a printer that is not ready, a wrong argument), it throws
// kex::Error with the kind the handler branches on. A fatal database stop
// unwinds to the program's top with kex::FatalStop after its message.
#pragma once

#include <cerrno>
#include <stdexcept>
#include <string>

namespace kex {

enum class ErrorKind {
  kFileInUse,       // file in use, also by another user
  kRecordInUse,     // record in use by another user
  kFileCannotOpen,  // file cannot be opened
  kFileCannotLock,  // file cannot be locked
  kAccessDenied,    // file access denied
  kPrinterNotReady,
  kIndexMissing,  // a table's index file is missing
  kSyntax,        // a malformed expression, script line or format code
  kArgument,      // a wrong argument: unknown column, wrong kind, too large
  kFormatLimit,   // a table too large for a file format
  kIo,            // any other input/output failure
  kOther,
};

// Whether repeating the failed operation can mend the error by itself.
enum class Mends {
  kMaybe,  // a busy file, a printer, a lost network: it may pass
  kNever,  // a read-only file system, no permission, no space: it stays
           // until someone acts
};

// The system errors that repeating never mends.
inline bool neverMends(int err) {
  return err == EROFS || err == EACCES || err == EPERM || err == ENOSPC || err == EDQUOT;
}

class Error : public std::runtime_error {
 public:
  Error(ErrorKind kind, const std::string& message, Mends mends = Mends::kMaybe)
      : std::runtime_error(message), kind_(kind), mends_(mends) {}
  ErrorKind kind() const { return kind_; }
  // False when repeating cannot help (see Mends).
  bool repeatCanMend() const { return mends_ == Mends::kMaybe; }
  // Busy file or record: the handler retries every 2 seconds.
  bool isBusy() const {
    return kind_ == ErrorKind::kFileInUse || kind_ == ErrorKind::kRecordInUse ||
           kind_ == ErrorKind::kFileCannotOpen || kind_ == ErrorKind::kFileCannotLock ||
           kind_ == ErrorKind::kAccessDenied;
  }

 private:
  ErrorKind kind_;
  Mends mends_;
};

// Thrown after the fatal stop has shown its message and ended the
// data-access layer without a commit; the program's main returns
// exit_status (never 0).
class FatalStop : public std::exception {
 public:
  explicit FatalStop(std::string message, int exit_status = 2)
      : message_(std::move(message)), exit_status_(exit_status) {}
  const char* what() const noexcept override { return message_.c_str(); }
  int exitStatus() const { return exit_status_; }

 private:
  std::string message_;
  int exit_status_;
};

}  // namespace kex
