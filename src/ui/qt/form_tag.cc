#include "ui/qt/form_tag.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QVariant>

#include "ui/qt/latin1_text.h"

namespace kex::ui {
namespace {

// Qt's close() only hides a window that does not delete itself, so a closed
// form stays among the top-level widgets. This watcher marks a tagged form
// closed when it hides in answer to an accepted close, and open again when
// it is shown: a form hidden by hide() stays open, as the suite's forms do.
// A filter sees the close before the form accepts or ignores it; an accepted
// close hides the form before the event loop turns again, so the mark of a
// close in progress is dropped at the next turn, and a form that refused to
// close and is hidden later stays open.
class CloseWatcher : public QObject {
 public:
  using QObject::QObject;

  static CloseWatcher& instance() {
    static auto* watcher = new CloseWatcher(QCoreApplication::instance());
    return *watcher;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Close:
        watched->setProperty(kClosing, true);
        QMetaObject::invokeMethod(
            watched, [watched] { watched->setProperty(kClosing, QVariant()); },
            Qt::QueuedConnection);
        break;
      case QEvent::Hide:
        if (watched->property(kClosing).toBool()) watched->setProperty(kClosed, true);
        watched->setProperty(kClosing, QVariant());
        break;
      case QEvent::Show:
        watched->setProperty(kClosing, QVariant());
        watched->setProperty(kClosed, QVariant());
        break;
      default:
        break;
    }
    return false;
  }

 public:
  static constexpr const char* kClosing = "kexClosing";
  static constexpr const char* kClosed = "kexClosed";
};

}  // namespace

void setFormTag(QWidget& form, std::string_view tag) {
  form.setProperty("tag", fromLatin1(tag));
  form.removeEventFilter(&CloseWatcher::instance());
  form.installEventFilter(&CloseWatcher::instance());
}

bool formClosed(const QWidget& form) { return form.property(CloseWatcher::kClosed).toBool(); }

QWidget* findFormByTag(std::string_view tag) {
  const QString wanted = fromLatin1(tag);
  for (QWidget* form : QApplication::topLevelWidgets()) {
    const QVariant own = form->property("tag");
    if (own.isValid() && !formClosed(*form) && own.toString().startsWith(wanted)) return form;
  }
  return nullptr;
}

}  // namespace kex::ui
