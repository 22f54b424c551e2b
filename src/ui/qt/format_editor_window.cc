#include "ui/qt/format_editor_window.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "ui/qt/latin1_text.h"

namespace kex::ui {

FormatEditorWindow::FormatEditorWindow(const EditRequest& request, QWidget* parent)
    : QDialog(parent), request_(request), editor_(new QPlainTextEdit(this)) {
  setObjectName("formatEditor");
  setWindowTitle(fromLatin1(request.title));
  setSizeGripEnabled(true);
  editor_->setObjectName("formatText");
  editor_->setFont(QFont("Courier New", 9));
  editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFile file(QString::fromStdString(request.path));
  // A file that cannot be opened leaves the editor empty.
  if (file.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = file.readAll();
    editor_->setPlainText(QString::fromLatin1(bytes));
  }
  // Loading must not count as a change, or closing at once would ask about saving.
  editor_->document()->setModified(false);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* save_button =
      buttons->addButton(QString::fromUtf8("Guardar"), QDialogButtonBox::AcceptRole);
  save_button->setObjectName("saveButton");
  QPushButton* close_button =
      buttons->addButton(QString::fromUtf8("Cerrar"), QDialogButtonBox::RejectRole);
  close_button->setObjectName("closeButton");
  connect(save_button, &QPushButton::clicked, this, [this] { save(); });
  connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
  // A button box would accept the dialog on Guardar; saving keeps it open.
  disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);

  // The keys are taken from the editor itself, so that they work whichever
  // window the system thinks active.
  editor_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(editor_);
  layout->addWidget(buttons);
  resize(800, 600);
}

bool FormatEditorWindow::save() {
  QSaveFile file(QString::fromStdString(request_.path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Every character the editor can hold came from Latin-1 or was typed; one
  // outside Latin-1 is written as "?".
  file.write(editor_->toPlainText().toLatin1());
  if (!file.commit()) {
    // The file name is the caller's: shown as plain text, never as markup.
    QMessageBox box(
        QMessageBox::Warning, windowTitle(),
        QString::fromUtf8("No se pudo guardar el archivo ") + QString::fromStdString(request_.path),
        QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
  }
  editor_->document()->setModified(false);
  return true;
}

bool FormatEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == editor_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) {
      if (request_.on_f4) {
        // The hook may return nothing, and then the text is left as it is. Inserted text replaces
        // a selection, as typing would.
        if (const auto text = request_.on_f4()) editor_->insertPlainText(fromLatin1(*text));
      }
      // The hook may have opened a window of its own, so the focus is put back.
      editor_->setFocus();
      return true;
    }
    if (key->matches(QKeySequence::Save)) {
      save();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// The close button, Esc and the window's own close control all arrive here through reject.
void FormatEditorWindow::done(int result) {
  if (editor_->document()->isModified()) {
    const auto answer = QMessageBox::question(
        this, windowTitle(), QString::fromUtf8("¿Guarda los cambios?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Cancel) return;
    // A failed save keeps the dialog open, so the changes are not lost. Answering No falls through
    // and drops them.
    if (answer == QMessageBox::Yes && !save()) return;
  }
  QDialog::done(result);
}

}  // namespace kex::ui
