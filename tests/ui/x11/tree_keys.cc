// A tree view in a window of its own whose keypress hook prints each key
// code it receives, one a line; it ends at the first Enter (13). The X11
// scenario types into it through the X server.
#include <QApplication>
#include <cstdio>

#include "ui/qt/tree_view.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kex::ui::treeview tree;
  tree.add(0, "", "Activo", "");
  tree.add(1, "", "Caja", "");
  tree.add(0, "", "Pasivo", "");
  tree.expand(1);
  tree.keypress = [](int code) {
    std::printf("%d\n", code);
    std::fflush(stdout);
    if (code == 13) QCoreApplication::quit();
  };
  tree.setWindowTitle("Cuentas");
  tree.resize(320, 400);
  tree.show();
  return app.exec();
}
