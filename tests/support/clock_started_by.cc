/*
 * Steady time here counts looks instead of measuring: steadyNow() is const, so the count sits in a
 * mutable member.
 */
#include "support/clock_started_by.h"

namespace kex::test {

ClockStartedBy::ClockStartedBy(std::filesystem::path ready)
    : ready_(std::move(ready)), previous_(platform::setClock(this)) {}

ClockStartedBy::~ClockStartedBy() { (void)platform::setClock(previous_); }

std::chrono::system_clock::time_point ClockStartedBy::now() const {
  return std::chrono::system_clock::now();
}

std::chrono::steady_clock::time_point ClockStartedBy::steadyNow() const {
  // The look that first finds the file already counts, returning 1 s.
  if (std::filesystem::exists(ready_)) steady_ += std::chrono::seconds(1);
  return steady_;
}

}  // namespace kex::test
