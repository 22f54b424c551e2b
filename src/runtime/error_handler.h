// The program's error handler for its own operations on files, records and
// the printer. An operation runs inside withErrorHandler; when it throws a
// kex::Error the handler acts by the error's kind and usually repeats it:
//
// - busy file or record (Error::isBusy): the error's text in the message
//   window, up to 2 seconds' wait for a key; Esc ends the program
//   (kex::FatalStop with exit status 1, stopped by the user), anything else
//   or no key repeats the operation. A busy file is thus tried every 2
//   seconds until it is free or the user gives up.
// - printer not ready: "Impresora no esta lista. Reintentar/Abortar?" the
//   same way, on the screen; "a" or "A" ends the program, anything else
//   repeats.
// - a table's index file missing: repeated without a message, at most
//   ErrorHandlerOptions::index_repeats times (an index that never comes back
//   would otherwise loop for ever); then it is reported as below.
// - with no keyboard (a batch run without a terminal) no one can give up
//   on a busy file or a printer: an error that repeating cannot mend (a
//   read-only file system, no permission, no space: Error::repeatCanMend()
//   false) is reported as below at once, any other after
//   ErrorHandlerOptions::unattended_retries repeats, instead of waiting
//   for ever. With a keyboard the user still chooses.
// - any other error: repeated once with the handler off (a handler nested
//   in the operation lets errors through meanwhile); a second failure gets
//   the standard error report: a message box with the error's text (stop
//   icon, OK), then ReportedError is thrown to the caller.
//
// The handler is back in force after each repeat. FatalStop and exceptions
// that are no kex::Error pass through untouched.
#pragma once

#include <chrono>
#include <functional>
#include <string_view>

#include "base/error.h"

namespace kex {

inline constexpr std::string_view kPrinterNotReady = "Impresora no esta lista. Reintentar/Abortar?";

// An error already shown by the standard error report. Outer handlers let
// it through without repeating the operation again.
class ReportedError : public Error {
 public:
  explicit ReportedError(const Error& e) : Error(e.kind(), e.what()) {}
};

struct ErrorHandlerOptions {
  // How long the message of a busy file or a printer waits for a key.
  std::chrono::milliseconds wait{2000};
  // How often a missing index is repeated silently.
  int index_repeats = 3;
  // How often a busy file or a printer is retried when no one can press a
  // key (5 minutes at 2 seconds a try).
  int unattended_retries = 150;
};

// The process-wide options (tests shorten the wait).
ErrorHandlerOptions& errorHandlerOptions();

// Runs the operation under the error handler.
void withErrorHandler(const std::function<void()>& operation);

// True while the handler is in force (false during the repeat of an
// unclassified error).
bool errorHandlerActive();

}  // namespace kex
