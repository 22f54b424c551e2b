#include "ui/qt/kex_timer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <optional>

#include "ui/qt/latin1_text.h"

namespace kex::ui {
namespace {

// A key named in braces, or none when Qt knows no key of that name.
std::optional<QKeyCombination> namedKey(const QString& name) {
  // {Enter} is the main Enter key, which Qt calls Return (its Enter is the
  // keypad's).
  if (name.compare("enter", Qt::CaseInsensitive) == 0) return QKeyCombination(Qt::Key_Return);
  const QKeySequence sequence = QKeySequence::fromString(name, QKeySequence::PortableText);
  if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown) return std::nullopt;
  return sequence[0];
}

TypedKey character(QChar c) {
  return {QKeyCombination(static_cast<Qt::Key>(c.toUpper().unicode())), QString(c)};
}

}  // namespace

std::vector<TypedKey> parseKeys(std::string_view latin1) {
  const QString text = fromLatin1(latin1);
  std::vector<TypedKey> keys;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      const qsizetype close = text.indexOf('}', i + 2);  // "{}}" names the brace
      if (close > i + 1) {
        if (const auto key = namedKey(text.mid(i + 1, close - i - 1))) {
          const bool plain = key->keyboardModifiers() == Qt::NoModifier &&
                             close - i - 1 == 1;  // "{a}": the character itself
          keys.push_back({*key, plain ? text.mid(i + 1, 1) : QString()});
          i = close;
          continue;
        }
      }
    }
    keys.push_back(character(text[i]));
  }
  return keys;
}

kextimer::kextimer() {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { fire(); });
}

void kextimer::start(std::string_view keys, int milliseconds) {
  teclas = std::string(keys);
  estado = 1;
  armed_ = true;
  timer_.start(std::max(milliseconds, 0));
}

void kextimer::stop() {
  timer_.stop();
  armed_ = false;
  estado = 0;
}

void kextimer::fire() {
  if (!armed_) return;
  stop();  // once per start, also when typing opens a dialog
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) return;
  for (const TypedKey& k : parseKeys(teclas)) {
    QCoreApplication::postEvent(
        target, new QKeyEvent(QEvent::KeyPress, k.key.key(), k.key.keyboardModifiers(), k.text));
    QCoreApplication::postEvent(
        target, new QKeyEvent(QEvent::KeyRelease, k.key.key(), k.key.keyboardModifiers(), k.text));
  }
}

}  // namespace kex::ui
