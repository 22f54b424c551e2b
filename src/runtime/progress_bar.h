// The progress-bar window that a long-running procedure shows while it
// works, and the one process-wide instance that newBar, setTitle, setMax,
// setVal and hideBar drive.
//
// The window is modeless: the caller keeps running and sets the value
// between its own steps. Each adapter of the user-interface port draws it
// its own way (a window in Qt, a one-line text bar at a terminal); the
// state below is the same for all.
#pragma once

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

 protected:
  // Called after every change, so that an adapter redraws.
  virtual void changed() {}

 private:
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
