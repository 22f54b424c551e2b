// How a procedure reports a failure it turns into the suite's failure value:
// the reason goes on the status line (standard error in the terminal
// interface) and is kept as the process's last error, which xLastError
// returns.
#pragma once

#include <string>

#include "base/status.h"

namespace kex {

// Shows the failure's reason on the status line and keeps it as the last
// error. A success reports nothing.
void reportFailure(const Status& status);
// The same for a reason built by the caller.
void reportFailure(const std::string& reason);
// Keeps the reason as the last error without showing it: for a reason the
// procedure has already shown in its own words (a message box).
void keepLastError(const std::string& reason);

// The reason of the latest failure reported in this process, "" when none
// has been. Reading it changes nothing.
const std::string& lastFailure();
// Forgets the last failure (for tests that start from none).
void forgetLastFailure();

}  // namespace kex
