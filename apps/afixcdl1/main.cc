// afixcdl1: the log-date repair program, started with no arguments.
//
// With a display it shows the main window "Korvane" (maximised, the status
// line at its foot, the final message box); without one (no DISPLAY nor
// WAYLAND_DISPLAY), or with --console, it runs in the terminal. The run is
// the same in both; only the user-interface adapter differs.
//
// Exit status: 0 after the commit; the fatal stop's status after a fatal
// database error (nothing committed); 1 when the list of repaired lines
// could not be written or another failure ended the run (nothing
// committed); 2 for a wrong argument.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/error.h"
#include "base/latin1.h"
#include "data/connection_string.h"
#include "data/data_access.h"
#include "repair/afixcdl1.h"
#include "runtime/console_ui.h"
#include "runtime/error_handler.h"
#include "runtime/ui.h"

#ifdef KEX_WITH_QT
#include <QApplication>

#include "ui/qt/qt_ui.h"
#endif

namespace {

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

int runRepair() {
  try {
    kex::repair::afixCdl1();
    return 0;
  } catch (const kex::FatalStop& stop) {
    return stop.exitStatus();
  } catch (const kex::ReportedError&) {
    return 1;
  } catch (const std::exception& e) {
    // Any other failure: reported instead of an abort; nothing committed.
    std::fprintf(stderr, "afixcdl1: %s\n",
                 kex::latin1ToUtf8(kex::data::scrubSecrets(e.what())).c_str());
    return 1;
  }
}

int runInConsole() {
  kex::ui::install(std::make_unique<kex::ui::ConsoleUi>());
  const int status = runRepair();
  kex::ui::install(nullptr);  // gives the terminal its own mode back
  return status;
}

#ifdef KEX_WITH_QT
int runInWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  auto qt = std::make_unique<kex::ui::QtUi>();
  kex::ui::QtUi& ui = *qt;
  kex::ui::install(std::move(qt));
  // Closing the main window ends the program; the run's changes are not
  // committed.
  ui.mainWindow().setCloseHandler([] {
    kex::data::endDataAccess();
    std::_Exit(3);
  });
  ui.showMainWindow();
  const int status = runRepair();
  kex::ui::install(nullptr);
  return status;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  bool console = !hasDisplay();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--console") == 0) {
      console = true;
    } else {
      std::fprintf(stderr, "usage: afixcdl1 [--console]\n");
      return 2;
    }
  }
#ifdef KEX_WITH_QT
  if (!console) return runInWindow(argc, argv);
#else
  (void)console;  // built without the Qt adapters: the terminal only
#endif
  return runInConsole();
}
