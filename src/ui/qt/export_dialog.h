// The export dialog "Exportación a un archivo" in Qt: the file name field
// (40 characters, its whole text selected when it gets the focus), the
// format list, the picture buttons Seleccionar, Confirmar, Cerrar and Ayuda,
// the hidden id panel, the menu bar Acciones / Ver / Ayuda and the keys
// F1 help, F2 id panel, F4 pick the file, F5 show again, Alt+C confirm,
// Esc close; F7, F8 and the record keys have no effect. Leaving the format
// list with Tab or Enter confirms.
//
// Pictures are read from the working folder when they are there
// (confgra.bmp, adv.ico, elegir.bmp, Confirma.bmp, Cerrar.bmp, Ayuda.bmp);
// a button without its picture shows its text.
#pragma once

#include <QDialog>
#include <optional>

#include "runtime/ui.h"

class QComboBox;
class QLineEdit;

namespace kex::ui {

class ExportDialog : public QDialog {
 public:
  ExportDialog(const ExportDialogRequest& request, QWidget* parent);

  // The outcome once exec() has returned; none unless confirmed.
  const std::optional<ExportDialogResult>& result() const { return result_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void confirm();
  void pickFile();
  void toggleIdPanel();
  void showHelp();

  const ExportDialogRequest& request_;
  QLineEdit* file_ = nullptr;
  QComboBox* formats_ = nullptr;
  QLineEdit* id_panel_ = nullptr;
  bool file_had_focus_last_ = true;
  std::optional<ExportDialogResult> result_;
};

}  // namespace kex::ui
