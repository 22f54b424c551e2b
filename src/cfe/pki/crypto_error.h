// The last failure of the certificate, key and cipher operations of this
// folder, kept in one place so that the procedures above them can say why an
// operation gave nothing (OpenSSL's own reason included) and keep it as the
// process's last error.
#pragma once

#include <string>

#include "base/status.h"

namespace kex::cfe {

// The last failure recorded here, at most 511 characters (empty when none
// failed yet).
std::string lastError();
// The text of an OpenSSL error code, at most 127 characters.
std::string errorText(unsigned long code);

// Records a failure: our own words, then OpenSSL's reason when it has one.
// OpenSSL's error queue is cleared, so that the next failure names its own.
void recordFailure(std::string what);
// Records a failure found by our own checks, as written.
void recordError(std::string text);

// recordFailure() of `what`, given back as a failure of that kind with the
// reason recorded (our words in Spanish, then OpenSSL's own).
Status pkiFailure(FailureKind kind, std::string what);
// Records a failure found outside OpenSSL (a missing file) and gives it
// back as it is.
Status recorded(Status failure);

}  // namespace kex::cfe
