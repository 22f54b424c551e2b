/*
 * Turns a failure into one process-wide text, adding OpenSSL's newest queued reason when there is
 * one; the text stays until the next failure overwrites it.
 */
#include "cfe/pki/crypto_error.h"

#include <openssl/err.h>

#include <utility>

namespace kex::cfe {
namespace {

std::string& lastErrorSlot() {
  static std::string text;
  return text;
}

}  // namespace

std::string lastError() { return lastErrorSlot(); }

std::string errorText(unsigned long code) {
  char buffer[128];
  ERR_error_string_n(code, buffer, sizeof buffer);
  return buffer;
}

void recordFailure(std::string what) {
  if (const unsigned long code = ERR_peek_last_error(); code != 0) {
    what += ": " + errorText(code);
  }
  ERR_clear_error();
  if (what.size() > 511) what.resize(511);
  lastErrorSlot() = std::move(what);
}

void recordError(std::string text) { lastErrorSlot() = std::move(text); }

Status pkiFailure(FailureKind kind, std::string what) {
  recordFailure(std::move(what));
  // The reason is read back from the slot because `what` was moved away and lacked OpenSSL's part.
  return Status(kind, lastErrorSlot());
}

Status recorded(Status failure) {
  recordError(failure.reason());
  return failure;
}

}  // namespace kex::cfe
