// A steady clock for timeouts that stands still until a file exists and
// then moves on a second at each look; the wall clock is the system's. A
// program under a timeout writes the file once it has started what it was
// to start, so the timeout falls only after that, however slow the machine.
// It is installed while it lives.
//
//   test::ClockStartedBy clock(dir / "ready");
//   start.timeout = std::chrono::seconds(5);  // five looks after "ready"
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/clock.h"

namespace kex::test {

class ClockStartedBy final : public platform::Clock {
 public:
  explicit ClockStartedBy(std::filesystem::path ready);
  ~ClockStartedBy() override;
  ClockStartedBy(const ClockStartedBy&) = delete;
  ClockStartedBy& operator=(const ClockStartedBy&) = delete;

  std::chrono::system_clock::time_point now() const override;
  std::chrono::steady_clock::time_point steadyNow() const override;

 private:
  std::filesystem::path ready_;
  mutable std::chrono::steady_clock::time_point steady_{};
  const platform::Clock* previous_;
};

}  // namespace kex::test
