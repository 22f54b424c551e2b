/*
 * A frameless label that stays on top, and resizes and centres itself again with each new line. It
 * marks itself for key capture, so keys pressed while it is active still reach the buffer.
 */
#include "ui/qt/message_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "ui/qt/key_capture.h"

namespace kex::ui {

MessageWindow::MessageWindow(const QString& text)
    : QLabel(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("messageWindow");
  setTextFormat(Qt::PlainText);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setAutoFillBackground(true);
  KeyCapture::captureKeysOf(this);
  setLine(text);
}

void MessageWindow::setLine(const QString& text) {
  setText(text);
  fitAndCentre();
}

void MessageWindow::fitAndCentre() {
  const QFontMetrics metrics = fontMetrics();
  const int frame = 2 * frameWidth();
  // A 200-pixel text with an average character of 10 and a frame width of 1 gives 200 + 40 + 2 =
  // 242.
  const int width = metrics.horizontalAdvance(text()) + 4 * metrics.averageCharWidth() + frame;
  const int height = metrics.height() + frame;
  setFixedSize(width, height);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the size is still set and only the move is skipped.
  if (screen) {
    QRect box(0, 0, width, height);
    box.moveCenter(screen->geometry().center());
    move(box.topLeft());
  }
}

}  // namespace kex::ui
