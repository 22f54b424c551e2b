// The error handler's message window: one line high, centred on the screen,
// as wide as its text plus 4 characters. While it is open the status line
// writes into it.
#pragma once

#include <QLabel>
#include <QPointer>

namespace kex::ui {

class MessageWindow : public QLabel {
 public:
  explicit MessageWindow(const QString& text);

  // Replaces the text, fits the width to it and centres the window again.
  void setLine(const QString& text);

 private:
  void fitAndCentre();
};

}  // namespace kex::ui
