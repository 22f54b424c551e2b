// The progress-bar form barra_de_progreso: a small modeless window with one
// horizontal bar, centred on the screen when shown, with a title bar but no
// close, maximise or minimise button (the caller hides it), and the Qt form
// of the port's ProgressBar that drives it.
#pragma once

#include <QProgressBar>
#include <QWidget>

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

class QtProgressBar : public ProgressBar {
 public:
  QtProgressBar();
  barra_de_progreso& window() { return window_; }

 protected:
  void changed() override;

 private:
  barra_de_progreso window_;
};

}  // namespace kex::ui
