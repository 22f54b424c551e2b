/*
 * Wall time is held in a field, while steady time is the system's plus an offset; advance() moves
 * both, set() only the wall time.
 */
#include "support/fake_clock.h"

#include <ctime>

namespace kex::test {

std::chrono::system_clock::time_point utcInstant(int year, int month, int day, int hour, int minute,
                                                 int second) {
  const std::chrono::sys_days date = std::chrono::year_month_day(
      std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
      std::chrono::day(static_cast<unsigned>(day)));
  return date + std::chrono::hours(hour) + std::chrono::minutes(minute) +
         std::chrono::seconds(second);
}

FakeClock::FakeClock(std::chrono::system_clock::time_point at)
    : now_(at), replaced_(platform::setClock(this)) {}

FakeClock::~FakeClock() { platform::setClock(replaced_); }

void FakeClock::advance(std::chrono::system_clock::duration by) {
  now_ += by;
  // The cast drops whatever part of the step is finer than a steady tick.
  advanced_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by);
}

TimeZone::TimeZone(const std::string& tz) : tz_(std::in_place, "TZ", tz) { tzset(); }

TimeZone::~TimeZone() {
  // TZ must be put back before tzset() reads it; the member's own destruction would come after
  // this body.
  tz_.reset();
  tzset();
}

}  // namespace kex::test
