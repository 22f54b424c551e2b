// A clock that a test sets: the present instant stays where the test put it
// until the test moves it, so that a date boundary or a certificate's expiry
// is crossed exactly when the test says.
//
//   test::TimeZone zone("America/Montevideo");
//   test::FakeClock clock(test::utcInstant(2024, 3, 1, 2, 59, 59));
//   ...                        // platform::today() is 2024-02-29
//   clock.advance(std::chrono::seconds(1));
//   ...                        // platform::today() is 2024-03-01
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "support/test_support.h"

namespace kex::test {

// The instant of a civil date and time read as UTC.
std::chrono::system_clock::time_point utcInstant(int year, int month, int day, int hour = 0,
                                                 int minute = 0, int second = 0);

// Installed as the process's clock for its lifetime; the clock it replaced
// comes back at the end. Its steady time is the system's, moved on by what
// advance() added: a timeout that code waits out under this clock still
// falls, since nothing advances the clock while the test waits.
class FakeClock final : public platform::Clock {
 public:
  explicit FakeClock(std::chrono::system_clock::time_point at);
  ~FakeClock() override;
  FakeClock(const FakeClock&) = delete;
  FakeClock& operator=(const FakeClock&) = delete;

  void set(std::chrono::system_clock::time_point at) { now_ = at; }
  void advance(std::chrono::system_clock::duration by);

  std::chrono::system_clock::time_point now() const override { return now_; }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::now() + advanced_;
  }

 private:
  std::chrono::system_clock::time_point now_;
  std::chrono::steady_clock::duration advanced_{};
  const platform::Clock* replaced_;
};

// The time zone (TZ) set for its lifetime, the one before put back after;
// the C library is told at both ends (tzset).
class TimeZone {
 public:
  explicit TimeZone(const std::string& tz);
  ~TimeZone();
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<EnvSetTo> tz_;
};

}  // namespace kex::test
