#include "runtime/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "base/error.h"
#include "runtime/registry.h"
#include "runtime/ui.h"

namespace kex::ui {
namespace {

std::unique_ptr<ProgressBar>& slot() {
  static std::unique_ptr<ProgressBar> bar;
  return bar;
}

// A number as a bar position: whole, inside int's range, NaN as 0.
int position(double n) {
  // A caller counting its steps passes whole numbers: those need no rounding.
  if (n > -2e9 && n < 2e9 && static_cast<double>(static_cast<int>(n)) == n) {
    return static_cast<int>(n);
  }
  if (std::isnan(n)) return 0;
  constexpr double kLow = std::numeric_limits<int>::min();
  constexpr double kHigh = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::round(n), kLow, kHigh));
}

// The instance that the procedures act on. They are called after newBar;
// before it, the first call makes the bar, so that nothing is lost and no
// call fails on a missing window.
ProgressBar& instance() {
  if (!slot()) newBar();
  return *slot();
}

}  // namespace

void ProgressBar::set_progress(double value) {
  const int v = position(value);
  const int shown = v == 0 ? 1 : v;
  if (shown == state_.value) return;
  state_.value = shown;
  changed(Change::kValue);
}

void ProgressBar::set_max(double maximum) {
  const int m = position(maximum);
  if (m == state_.maximum) return;
  state_.maximum = m;
  changed(Change::kRange);
}

void ProgressBar::set_title(std::string_view title) {
  if (title == state_.title) return;
  state_.title = std::string(title);
  changed(Change::kTitle);
}

void ProgressBar::show() { setVisible(true); }

void ProgressBar::hide() { setVisible(false); }

void ProgressBar::setVisible(bool visible) {
  if (visible == state_.visible) return;
  state_.visible = visible;
  changed(Change::kVisibility);
}

int ProgressBar::shownValue() const {
  return std::clamp(state_.value, state_.minimum, std::max(state_.minimum, state_.maximum));
}

double ProgressBar::fraction() const {
  const double span = static_cast<double>(state_.maximum) - state_.minimum;
  if (span <= 0) return 1.0;
  return (static_cast<double>(shownValue()) - state_.minimum) / span;
}

int ProgressBar::share(int parts) const {
  const std::int64_t span = std::int64_t{state_.maximum} - state_.minimum;
  if (span <= 0) return parts;
  return static_cast<int>((std::int64_t{shownValue()} - state_.minimum) * parts / span);
}

ProgressBar::Values ProgressBar::sameShare(int parts) const {
  constexpr std::int64_t kBelowAll = std::numeric_limits<int>::min();
  constexpr std::int64_t kAboveAll = std::int64_t{std::numeric_limits<int>::max()} + 1;
  const std::int64_t span = std::int64_t{state_.maximum} - state_.minimum;
  if (span <= 0) return {kBelowAll, kAboveAll};
  // Part k holds the values v with k * span <= (v - minimum) * parts <
  // (k + 1) * span; the ends hold the values beyond them too.
  const std::int64_t k = share(parts);
  const auto firstOf = [&](std::int64_t part) {
    return state_.minimum + (part * span + parts - 1) / parts;
  };
  return {k == 0 ? kBelowAll : firstOf(k), k >= parts ? kAboveAll : firstOf(k + 1)};
}

ProgressBar* barra() { return slot().get(); }

void newBar() {
  // The earlier window goes first, so that a console bar ends its line
  // before the new one starts.
  slot().reset();
  slot() = current().newProgressBar();
}

void setTitle(std::string_view title) { instance().set_title(title); }

void setMax(double maximum) { instance().set_max(position(maximum) == 0 ? 1 : maximum); }

void setVal(double value) {
  ProgressBar& bar = instance();
  bar.set_progress(value);
  // 0 is kept as 1: what shows the bar is a value that rounds to 0.
  if (std::isnan(value) || std::fabs(value) < 0.5) bar.show();
}

void hideBar() { instance().hide(); }

}  // namespace kex::ui

namespace kex {

KEX_PROCEDURE(newBar, "", "Creates the progress-bar window, hidden, replacing any earlier one.") {
  ui::newBar();
  return Value();
}

KEX_PROCEDURE(setTitle, "title C", "Sets the caption of the progress-bar window.") {
  ui::setTitle(args[0].isText() ? args[0].text() : std::string());
  return Value();
}

KEX_PROCEDURE(setMax, "maximum N", "Sets the maximum of the progress bar (0 becomes 1).") {
  ui::setMax(args[0].number());
  return Value();
}

KEX_PROCEDURE(setVal, "value N",
              "Sets the progress bar's value; 0 shows the window (drawn as 1).") {
  ui::setVal(args[0].number());
  return Value();
}

KEX_PROCEDURE(hideBar, "", "Hides the progress-bar window; setVal 0 shows it again.") {
  ui::hideBar();
  return Value();
}

}  // namespace kex
