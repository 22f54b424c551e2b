/*
 * Stores a text as a dynamic property on a window and finds the first top-level window whose
 * property begins with a wanted text.
 */
#include "ui/qt/form_tag.h"

#include <QApplication>
#include <QVariant>

#include "ui/qt/latin1_text.h"

namespace kex::ui {

void setFormTag(QWidget& form, std::string_view tag) { form.setProperty("tag", fromLatin1(tag)); }

QWidget* findFormByTag(std::string_view tag) {
  const QString wanted = fromLatin1(tag);
  for (QWidget* form : QApplication::topLevelWidgets()) {
    const QVariant own = form->property("tag");
    // A window without the property would read as an empty text and match an empty search, hence
    // the validity test.
    if (own.isValid() && own.toString().startsWith(wanted)) return form;
  }
  return nullptr;
}

}  // namespace kex::ui
