// The clock, behind one seam: the rest of the library asks here for the
// time, so that a test can set it (a certificate's expiry, a date boundary)
// by installing a clock of its own.
//
//   const DateTime t = kex::platform::localNow();    // the wall clock, local time
//   kex::platform::Clock* was = kex::platform::setClock(&fake);   // a test
#pragma once

#include <chrono>
#include <ctime>

#include "base/date.h"

namespace kex::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // The present instant (UTC, as the system keeps it).
  virtual std::chrono::system_clock::time_point now() const = 0;
  // A clock that never goes back, for timeouts.
  virtual std::chrono::steady_clock::time_point steadyNow() const = 0;
};

// The process's clock: the system's, unless a test installed another.
const Clock& clock();
// Installs `clock` (nullptr: the system's again) and returns the one it
// replaces, so that a test can put it back.
const Clock* setClock(const Clock* clock);

// The present instant of the installed clock, and its steady time.
inline std::chrono::system_clock::time_point now() { return clock().now(); }
inline std::chrono::steady_clock::time_point steadyNow() { return clock().steadyNow(); }

// An instant broken down in the local time zone (tm_gmtoff set), and in UTC.
std::tm localTime(std::chrono::system_clock::time_point instant);
std::tm utcTime(std::chrono::system_clock::time_point instant);
// Seconds since 1970, as a file's times are stamped, broken down in the
// local time zone: a file's time may lie beyond the years that a time_point
// of nanoseconds holds (1677 to 2262).
std::tm localTime(std::time_t seconds);

// The present local date and time, to the second, and the local date.
DateTime localNow();
Date today();

}  // namespace kex::platform
