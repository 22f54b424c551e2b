// Catches key presses for the keyboard buffer of the user-interface port.
//
// Installed on the application, it takes the keys pressed in the windows
// that ask for it (the main window, the error handler's message window, a
// progress window) while no modal dialog or popup menu is up, and queues
// their codes so that the cancel poll can take one without waiting. Other
// windows, and dialogs, keep their own keys: Esc closes a message box.
#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace kex::ui {

// Keys without a character of their own (arrows, function keys) are queued
// as this base plus the low 16 bits of their Qt key number.
inline constexpr int kKeyNoCharacterBase = 0x100;

// The buffer code of a key press: Esc 27, Enter 13, a character its Latin-1
// code; none for a modifier pressed alone.
std::optional<int> keyCodeOf(const QKeyEvent& event);

class KeyCapture : public QObject {
 public:
  // Marks a top-level window whose key presses go to the buffer.
  static void captureKeysOf(QWidget* window);

  KeyCapture();
  ~KeyCapture() override;

  std::optional<int> take();
  bool empty() const { return keys_.empty(); }
  // Called after a key was queued (the wait for a key ends on it).
  void setOnKey(std::function<void()> on_key) { on_key_ = std::move(on_key); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::deque<int> keys_;
  std::function<void()> on_key_;
};

}  // namespace kex::ui
