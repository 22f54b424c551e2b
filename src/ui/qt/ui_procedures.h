// The procedures of the Qt components, by name: the icon list (iniciarIconos,
// getImageList, getIconos, getIcono, existeIcono, overlay and loadimage),
// findFormByTag, convertPixelsToTwips, and the calls that let a script build
// a tree view, a chart and a kextimer and drive them.
//
// A component lives in a window of its own, held by the value the procedure
// returns: it goes when the last value holding it goes, or at
// releaseUiObjects, whichever comes first. Without a QApplication (a
// program in the terminal) a procedure that needs a window fails with its
// reason instead of aborting in Qt.
#pragma once

namespace kex::ui {

// The procedures are registered when this library's object file is linked
// in: a program that calls them by name (kex) calls this once so that the
// linker keeps it.
void linkUiProcedures();

// Deletes the windows and timers that scripts still hold and the icon list:
// Qt objects go before the QApplication does.
void releaseUiObjects();

}  // namespace kex::ui
