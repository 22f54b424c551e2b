// The progress-bar form barra_de_progreso: a small modeless window with one
// horizontal bar, centred on the screen when shown, with a title bar but no
// close, maximise or minimise button (the caller hides it), and the Qt form
// of the port's ProgressBar that drives it. A key pressed in the window goes
// to the keyboard buffer, as in the main window, so that Esc reaches the
// cancel poll when the user has clicked the bar.
#pragma once

#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <chrono>

#include "runtime/progress_bar.h"

namespace kex::ui {

class barra_de_progreso : public QWidget {
 public:
  explicit barra_de_progreso(QWidget* parent = nullptr);

  // The bar itself, minimum 0.
  QProgressBar* barra() const { return barra_; }

 protected:
  // Only the caller closes the window: a close from the window manager is
  // refused, as the form has no close button.
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QProgressBar* barra_;
};

// The program runs on the one thread and sets the value between its own
// steps, often many thousand times a second. A new value costs a comparison
// and a look at the clock unless the percentage shown changes; the bar is
// painted when it does, at the next turn of the event loop. setVal lets the
// event loop run (user input excluded: that waits for the cancel poll) at
// most once per kEventTurn, so that the window is painted and answers the
// window system during a long run; a change made between turns is shown
// when the event loop next runs, whoever runs it.
class QtProgressBar : public ProgressBar {
 public:
  static constexpr std::chrono::milliseconds kEventTurn{30};

  QtProgressBar();
  barra_de_progreso& window() { return window_; }

 protected:
  void changed(Change what) override;

 private:
  // Hands the range and value to the bar, without painting it.
  void showValue();
  // Hands them over and paints the bar.
  void draw();
  void turnEventLoop();

  barra_de_progreso window_;
  QTimer flush_;               // draws a pending change when the event loop runs
  bool pending_ = false;       // a change not yet drawn
  Values shown_values_{0, 0};  // the values of the percentage the bar holds
  std::chrono::steady_clock::time_point last_turn_{};
};

}  // namespace kex::ui
