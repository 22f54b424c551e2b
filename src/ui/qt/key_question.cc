#include "ui/qt/key_question.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "runtime/ui.h"
#include "ui/qt/latin1_text.h"

namespace kex::ui {

KeyQuestion::KeyQuestion(std::string_view prompt, QWidget* parent) : QDialog(parent) {
  setObjectName("keyQuestion");
  setWindowTitle(fromLatin1(prompt));
  auto* label = new QLabel(fromLatin1(prompt), this);
  label->setObjectName("keyQuestionText");
  // The prompt is the caller's text: a leading "<" is a character, not a tag.
  label->setTextFormat(Qt::PlainText);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
}

void KeyQuestion::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    key_ = kKeyEsc;
  } else {
    const QString text = event->text();
    // Returning before accept() leaves the window open and key_ unset.
    if (text.isEmpty() || text[0].unicode() > 0xFF) return;  // a modifier, or no Latin-1 key
    key_ = text[0].unicode();
  }
  accept();
}

}  // namespace kex::ui
