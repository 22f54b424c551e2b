#include "runtime/failure_report.h"

#include "runtime/ui.h"

namespace kex {
namespace {

std::string& lastReason() {
  static std::string reason;
  return reason;
}

}  // namespace

void reportFailure(const Status& status) {
  if (status.ok()) return;
  // A failure always replaces the last one, also one whose routine gave no
  // words: xLastError must not name an earlier, unrelated failure.
  reportFailure(status.reason().empty() ? std::string("fallo sin motivo indicado")
                                        : status.reason());
}

void reportFailure(const std::string& reason) {
  if (reason.empty()) return;
  keepLastError(reason);
  ui::current().showStatus(reason);
}

void keepLastError(const std::string& reason) {
  if (!reason.empty()) lastReason() = reason;
}

const std::string& lastFailure() { return lastReason(); }

void forgetLastFailure() { lastReason().clear(); }

}  // namespace kex
