#include "ui/qt/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "ui/qt/key_capture.h"
#include "ui/qt/latin1_text.h"

namespace kex::ui {

barra_de_progreso::barra_de_progreso(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      barra_(new QProgressBar(this)) {
  setObjectName("barra_de_progreso");
  setWindowTitle("Form1");
  // The caller goes on working while the window is up: it must not take
  // the keyboard from the window the user types in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  KeyCapture::captureKeysOf(this);
  barra_->setObjectName("barra");
  barra_->setOrientation(Qt::Horizontal);
  barra_->setRange(0, 100);
  barra_->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(barra_);
  // Sized by the font, so that the window keeps its shape at any scale.
  const int em = fontMetrics().height();
  setFixedSize(em * 24, em * 3);
}

void barra_de_progreso::closeEvent(QCloseEvent* event) { event->ignore(); }

void barra_de_progreso::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

QtProgressBar::QtProgressBar() {
  flush_.setSingleShot(true);
  flush_.setInterval(0);
  flush_.callOnTimeout([this] { draw(); });
}

void QtProgressBar::changed(Change what) {
  const ProgressState& s = state();
  switch (what) {
    case Change::kTitle:
      window_.setWindowTitle(fromLatin1(s.title));
      break;
    case Change::kRange:
    case Change::kValue:
      if (what == Change::kValue && shown_values_.hold(s.value)) break;
      if (!s.visible) {
        showValue();  // nothing to paint while hidden
        return;
      }
      pending_ = true;
      break;
    case Change::kVisibility:
      window_.setVisible(s.visible);
      // Shown: painted now, as the caller goes on with its work at once.
      if (s.visible) turnEventLoop();
      return;
  }
  if (!s.visible) return;
  if (platform::steadyNow() - last_turn_ >= kEventTurn) {
    turnEventLoop();
  } else if (pending_ && !flush_.isActive()) {
    flush_.start();  // shown when the event loop next runs, whoever runs it
  }
}

void QtProgressBar::showValue() {
  const ProgressState& s = state();
  QProgressBar& bar = *window_.barra();
  // QProgressBar paints itself from setValue when it thinks the change
  // shows, and not always when the text changes: held updates stop that,
  // and draw() paints it once.
  bar.setUpdatesEnabled(false);
  bar.setRange(s.minimum, std::max(s.minimum, s.maximum));
  bar.setValue(shownValue());
  bar.setUpdatesEnabled(true);
  shown_values_ = sameShare(100);
}

void QtProgressBar::draw() {
  flush_.stop();
  pending_ = false;
  showValue();
  // Painted now: the update that letting the updates go asked for finds
  // nothing left to paint.
  window_.barra()->repaint();
}

void QtProgressBar::turnEventLoop() {
  if (pending_) draw();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Counted from the end of the turn, so that a slow turn (a timer's
  // handler) still leaves the caller its share of the time.
  last_turn_ = platform::steadyNow();
}

}  // namespace kex::ui
