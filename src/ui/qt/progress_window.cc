#include "ui/qt/progress_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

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

QtProgressBar::QtProgressBar() = default;

void QtProgressBar::changed() {
  const ProgressState& s = state();
  window_.setWindowTitle(fromLatin1(s.title));
  window_.barra()->setRange(s.minimum, std::max(s.minimum, s.maximum));
  window_.barra()->setValue(shownValue());
  if (s.visible != window_.isVisible()) window_.setVisible(s.visible);
  // One thread: the caller is busy between its steps, so the window is
  // painted now rather than when the caller next lets events through.
  if (s.visible) {
    window_.barra()->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

}  // namespace kex::ui
