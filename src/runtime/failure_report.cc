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
  if (!status.ok()) reportFailure(status.reason());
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
