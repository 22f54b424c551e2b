#include "platform/clock.h"

namespace kex::platform {
namespace {

class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::now();
  }
};

const SystemClock kSystemClock;
const Clock* installed = &kSystemClock;

}  // namespace

const Clock& clock() { return *installed; }

const Clock* setClock(const Clock* clock) {
  const Clock* previous = installed;
  installed = clock ? clock : &kSystemClock;
  return previous;
}

std::tm localTime(std::chrono::system_clock::time_point instant) {
  return localTime(std::chrono::system_clock::to_time_t(instant));
}

std::tm localTime(std::time_t seconds) {
  std::tm tm{};
  localtime_r(&seconds, &tm);
  return tm;
}

std::tm utcTime(std::chrono::system_clock::time_point instant) {
  const std::time_t t = std::chrono::system_clock::to_time_t(instant);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

DateTime localNow() {
  const std::tm tm = localTime(now());
  return DateTime(Date::fromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
}

Date today() { return localNow().date(); }

}  // namespace kex::platform
