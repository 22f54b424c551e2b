// The progress-bar window that a long-running procedure shows while it
// works, and the one process-wide instance that newBar, setTitle, setMax,
// setVal and hideBar drive.
//
// The window is modeless: the caller keeps running and sets the value
// between its own steps. Each adapter of the user-interface port draws it
// its own way (a window in Qt, a one-line text bar at a terminal); the
// state below is the same for all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kex::ui {

struct ProgressState {
  std::string title = "Form1";  // the caption until a title is set (Latin-1)
  int minimum = 0;
  int maximum = 100;
  int value = 0;
  bool visible = false;
};

// The form barra_de_progreso: created hidden.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;

  // The bar's value; 0 is shown as 1. A value outside the bar's range is
  // kept but drawn at the nearer end.
  void set_progress(double value);
  void set_max(double maximum);
  void set_title(std::string_view title);
  void show();
  void hide();

  const ProgressState& state() const { return state_; }
  // The value as drawn: inside minimum..maximum.
  int shownValue() const;
  // The share of the bar drawn, 0 to 1.
  double fraction() const;
  // The share in whole parts of a bar cut into `parts` (rounded down), 0 to
  // parts: share(100) is the percentage shown, share(width) the marks.
  int share(int parts) const;
  int percent() const { return share(100); }

  // The values that fill the same share as the present one, low <= v < high
  // (a value outside the range counts as the nearer end): an adapter that
  // keeps it tells a value that changes nothing shown by two comparisons.
  struct Values {
    std::int64_t low, high;
    bool hold(int v) const { return v >= low && v < high; }
  };
  Values sameShare(int parts) const;

 protected:
  // What a call changed.
  enum class Change { kValue, kRange, kTitle, kVisibility };
  // Called after a call that changed the state, so that an adapter redraws
  // what it shows; a call that leaves the state as it was calls nothing, so
  // a caller may set the same value as often as it likes.
  virtual void changed(Change /*what*/) {}

 private:
  void setVisible(bool visible);

  ProgressState state_;
};

// The process-wide instance (the global barra), or null before newBar.
ProgressBar* barra();

// Creates a new progress bar through the user-interface port in use,
// replacing any earlier one; it stays hidden.
void newBar();
void setTitle(std::string_view title);
// A maximum of 0 becomes 1.
void setMax(double maximum);
// setVal(0) also shows the window.
void setVal(double value);
// Hides the window; setVal(0) shows it again.
void hideBar();

}  // namespace kex::ui
