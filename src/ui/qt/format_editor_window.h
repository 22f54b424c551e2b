// The modal plain-text editor of format files: the file's bytes as Latin-1
// text, F4 typing what the request's hook gives at the cursor, Ctrl+S (or
// "Guardar") writing the file back whole, and a question before closing
// with changes not saved.
#pragma once

#include <QDialog>

#include "runtime/ui.h"

class QPlainTextEdit;

namespace kex::ui {

class FormatEditorWindow : public QDialog {
 public:
  // The request must outlive the window.
  FormatEditorWindow(const EditRequest& request, QWidget* parent);
  QPlainTextEdit* editor() const { return editor_; }
  // Writes the text as Latin-1 to the file (a new file replaces the old one
  // only when it is written whole); false when it cannot be written.
  bool save();

 protected:
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const EditRequest& request_;
  QPlainTextEdit* editor_;
};

}  // namespace kex::ui
