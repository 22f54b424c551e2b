#include "ui/qt/key_capture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "runtime/ui.h"

namespace kex::ui {
namespace {
constexpr const char* kCaptureProperty = "kexCapturesKeys";
}  // namespace

static_assert(kKeyNoCharacterBase + (Qt::Key_F1 & 0xFFFF) == kKeyF1,
              "F1 reaches the runtime with the code it looks for");

std::optional<int> keyCodeOf(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Escape:
      return kKeyEsc;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
      return std::nullopt;
    default:
      break;
  }
  const QString text = event.text();
  if (!text.isEmpty() && text.at(0).unicode() < 0x100) return text.at(0).unicode();
  return kKeyNoCharacterBase + (event.key() & 0xFFFF);
}

void KeyCapture::captureKeysOf(QWidget* window) { window->setProperty(kCaptureProperty, true); }

KeyCapture::KeyCapture() { qApp->installEventFilter(this); }

KeyCapture::~KeyCapture() {
  if (qApp) qApp->removeEventFilter(this);
}

std::optional<int> KeyCapture::take() {
  if (keys_.empty()) return std::nullopt;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

bool KeyCapture::eventFilter(QObject* watched, QEvent* event) {
  // A key press reaches the window first and then the widget with the
  // focus; taking it at the widget counts it once, and eating it there stops
  // it from being handed on to the widget's parents.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  const QWidget* window = static_cast<QWidget*>(watched)->window();
  if (!window->property(kCaptureProperty).toBool()) return false;
  const auto code = keyCodeOf(*static_cast<QKeyEvent*>(event));
  if (!code) return false;
  keys_.push_back(*code);
  if (on_key_) on_key_();
  return true;
}

}  // namespace kex::ui
