// What the progress bar costs a caller that sets its value at every step of
// a fast loop: STEPS steps of a fixed small computation (about half a
// microsecond), run three ways:
//   - with no bar;
//   - with the Qt bar (offscreen platform), driven as a program does:
//     newBar, setTitle, setMax(STEPS), setVal(0), setVal(i) after each step,
//     hideBar;
//   - with the console bar, the same calls, drawing as at a terminal into
//     /dev/null (the path that builds and writes the line).
// The three run by turns, round after round (bench/common). Each round gives the ratios
// bar / no bar of its own runs; their median and range are printed with the
// goals: the Qt bar at most 1.1 times the loop without a bar, the console
// bar at most 1.05.
//
//   progress_bench [STEPS] [--pairs N]   (default 100000 steps)
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "paired.h"
#include "runtime/console_ui.h"
#include "runtime/progress_bar.h"
#include "runtime/text_progress_bar.h"
#include "ui/qt/qt_ui.h"

namespace {

using kex::ui::install;
using kex::ui::Ui;

// The caller's own work for one step: a chain of multiplications the
// compiler cannot fold or skip. Each step starts from the one before, so
// that the processor cannot overlap the steps of the loop without a bar
// (which it could when nothing stands between them) and the loops differ
// only by the calls.
std::uint64_t work(std::uint64_t seed) {
  std::uint64_t x = seed | 1;
  for (int i = 0; i < 330; ++i) {
    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    x ^= x >> 29;
  }
  return x;
}

volatile std::uint64_t sink;

long runWithoutBar(int steps) {
  std::uint64_t acc = 0;
  for (int i = 1; i <= steps; ++i) acc = work(acc + static_cast<std::uint64_t>(i));
  sink = acc;
  return steps;
}

// The loop as a program writes it, through the procedures and whichever
// user interface is installed.
long runWithBar(int steps) {
  kex::ui::newBar();
  kex::ui::setTitle("Actualizando l\xEDneas");
  kex::ui::setMax(steps);
  kex::ui::setVal(0);
  std::uint64_t acc = 0;
  for (int i = 1; i <= steps; ++i) {
    acc = work(acc + static_cast<std::uint64_t>(i));
    kex::ui::setVal(i);
  }
  kex::ui::hideBar();
  sink = acc;
  return steps;
}

// The console with its bar drawn as at a terminal, into /dev/null.
class DevNullConsole : public kex::ui::ConsoleUi {
 public:
  explicit DevNullConsole(int fd) : ConsoleUi(fd, fd, fd), fd_(fd) {}
  std::unique_ptr<kex::ui::ProgressBar> newProgressBar() override {
    return std::make_unique<kex::ui::TextProgressBar>(fd_, true);
  }

 private:
  int fd_;
};

}  // namespace

int main(int argc, char** argv) {
  const int pairs = kex::bench::takePairs(argc, argv);
  const int steps = argc > 1 ? std::atoi(argv[1]) : 100000;
  if (steps <= 0) {
    std::fprintf(stderr, "usage: progress_bench [STEPS] [--pairs N]\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  const int dev_null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (dev_null < 0) {
    std::perror("/dev/null");
    return 1;
  }
  auto qt = std::make_unique<kex::ui::QtUi>();
  qt->showMainWindow();  // the bar over the main window, as in a program
  std::unique_ptr<Ui> qt_ui = std::move(qt);
  std::unique_ptr<Ui> console = std::make_unique<DevNullConsole>(dev_null);

  // Each adapter is installed for its own runs; install() hands back the one
  // it replaces.
  const auto runUnder = [&](std::unique_ptr<Ui>& ui) {
    std::unique_ptr<Ui> previous = install(std::move(ui));
    const long result = runWithBar(steps);
    kex::ui::newBar();  // the bar goes with the adapter that made it
    ui = install(std::move(previous));
    return result;
  };
  runWithoutBar(steps);  // a first run of each way, not counted
  runUnder(qt_ui);
  runUnder(console);

  kex::bench::Rounds rounds;
  rounds.add("none", [&] { return kex::bench::timed([&] { return runWithoutBar(steps); }); });
  rounds.add("qt", [&] { return kex::bench::timed([&] { return runUnder(qt_ui); }); });
  rounds.add("console", [&] { return kex::bench::timed([&] { return runUnder(console); }); });
  rounds.run(pairs);
  const double none = rounds.medianSeconds("none");
  const double per_step = 1e6 / steps;
  std::printf(
      "%d steps, medians: no bar %.1f ms (the work %.3f us a step), Qt bar %.1f ms, console bar "
      "%.1f ms; setVal adds %.4f us (Qt), %.4f us (console)\n",
      steps, none * 1e3, none * per_step, rounds.medianSeconds("qt") * 1e3,
      rounds.medianSeconds("console") * 1e3, (rounds.medianSeconds("qt") - none) * per_step,
      (rounds.medianSeconds("console") - none) * per_step);
  bool met = kex::bench::printGoal("Qt bar / no bar", rounds.timeRatio("qt", "none"), 1.1);
  met &= kex::bench::printGoal("console bar / no bar", rounds.timeRatio("console", "none"), 1.05);
  ::close(dev_null);
  return met ? 0 : 1;
}
