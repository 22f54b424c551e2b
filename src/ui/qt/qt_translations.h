// Qt's own texts (the file picker's "Look in" and "Cancel", the print
// dialog, the buttons of the standard dialogs) in the language of the rest
// of the program: Qt's translations (qtbase_<language>.qm, Debian's
// qt6-translations-l10n) for the locale, Spanish when the locale names no
// language (C or POSIX, as a service or a test runs).
#pragma once

#include <QLocale>

namespace kex::ui {

// The locale whose translations Qt's texts take.
QLocale translationLocale(const QLocale& own);

// Loads Qt's translations for the locale into the running QApplication,
// replacing those an earlier call loaded. False when Qt has no translation
// file for it (English stays).
bool installQtTranslations(const QLocale& locale);
// The same for the translation locale of the user's own locale.
bool installQtTranslations();

}  // namespace kex::ui
