// A small wait window with a question, closed by the first key pressed.
#pragma once

#include <QDialog>
#include <optional>
#include <string_view>

namespace kex::ui {

class KeyQuestion : public QDialog {
 public:
  KeyQuestion(std::string_view prompt, QWidget* parent);
  // The key that closed the window: its Latin-1 character, 27 for Esc;
  // none when it was closed otherwise.
  std::optional<int> key() const { return key_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::optional<int> key_;
};

}  // namespace kex::ui
