/*
 * Loads Qt's qtbase translation file for a locale and keeps at most one such translator installed;
 * the form without a locale first passes the default one through translationLocale.
 */
#include "ui/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace kex::ui {

QLocale translationLocale(const QLocale& own) {
  if (own.language() == QLocale::C) return QLocale(QLocale::Spanish);
  return own;
}

bool installQtTranslations(const QLocale& locale) {
  static QPointer<QTranslator> installed;
  auto* translator = new QTranslator(QCoreApplication::instance());
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    delete translator;
    return false;
  }
  // The old translator goes only once the new file has loaded: a failed load leaves the earlier
  // texts in place.
  if (installed) {
    QCoreApplication::removeTranslator(installed);
    delete installed.data();
  }
  QCoreApplication::installTranslator(translator);
  installed = translator;
  return true;
}

bool installQtTranslations() {
  const QLocale own;  // the default locale: the user's, unless the program set one
  return installQtTranslations(translationLocale(own));
}

}  // namespace kex::ui
