// kextimer: a one-shot timer that types a key sequence after a delay, as if
// the user had typed it (a screen closes itself a moment after it opened,
// for one).
//
// The keys are plain characters and key names in braces, such as {Ctrl+W},
// {Enter}, {F4} or {Esc} (Qt's portable key names); a brace that names no
// key is typed as it stands. The keys go to the widget with the keyboard
// focus, or to the active window when none has it.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QTimer>
#include <string>
#include <string_view>
#include <vector>

namespace kex::ui {

class kextimer : public QObject {
 public:
  kextimer();

  // Arms the timer: the keys are typed once, `milliseconds` from now. A
  // start while armed starts again with the new keys.
  void start(std::string_view keys, int milliseconds);
  // Disarms it: nothing is typed.
  void stop();
  // The timer's interval; 0 when idle.
  int interval() const { return armed_ ? timer_.interval() : 0; }

  int estado = 0;      // 1 while armed, 0 when idle
  std::string teclas;  // the keys to type (Latin-1)
  double tiempo = 0;   // kept for callers that read it; the delay is the interval

 private:
  void fire();

  QTimer timer_;
  bool armed_ = false;
};

// One key of a sequence: a key with its modifiers, or a character.
struct TypedKey {
  QKeyCombination key;
  QString text;  // what the key types; empty for a special key
};

// The keys of a sequence, in order.
std::vector<TypedKey> parseKeys(std::string_view latin1);

}  // namespace kex::ui
