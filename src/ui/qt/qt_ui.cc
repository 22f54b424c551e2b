/*
 * Serves the program's user-interface calls with Qt widgets, on the application's own thread. The
 * dialogs made here are local objects, parented to the window that dialogParent finds and run with
 * exec, so the caller is held until the user has answered. Latin-1 texts become Unicode on the way
 * in, and typed or picked texts go back as Latin-1. Between dialogs, events are served by the
 * processEvents calls of the status, message-window and key functions. While the message window is
 * open, status texts go to it instead of the main window.
 */
#include "ui/qt/qt_ui.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <array>
#include <utility>

#include "base/error.h"
#include "base/latin1.h"
#include "ui/qt/app_grid.h"
#include "ui/qt/browse_window.h"
#include "ui/qt/export_dialog.h"
#include "ui/qt/format_editor_window.h"
#include "ui/qt/key_question.h"
#include "ui/qt/latin1_text.h"
#include "ui/qt/line_printer.h"
#include "ui/qt/progress_window.h"
#include "ui/qt/qt_translations.h"
#include "ui/qt/row_picker.h"

namespace kex::ui {
namespace {

// File names are UTF-8 on Linux; texts inside are Latin-1.
QString fileNameOf(std::string_view latin1_path) {
  return QString::fromStdString(latin1ToUtf8(latin1_path));
}

QMessageBox::Icon qtIcon(Icon icon) {
  switch (icon) {
    case Icon::kStop:
      return QMessageBox::Critical;
    case Icon::kQuestion:
      return QMessageBox::Question;
    case Icon::kExclamation:
      return QMessageBox::Warning;
    case Icon::kInformation:
      return QMessageBox::Information;
    case Icon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

// Ties the answer handed back to the caller to the Qt button that gives it.
struct ButtonSpec {
  Answer answer;
  QMessageBox::StandardButton standard;
  const char* caption;  // the Spanish caption of the platform's message texts (UTF-8)
};

// The order within a list matters: message counts default_button along it. The last return serves
// a value outside the enumeration.
std::vector<ButtonSpec> buttonsOf(Buttons buttons) {
  static constexpr ButtonSpec kOk{Answer::kOk, QMessageBox::Ok, "Aceptar"};
  static constexpr ButtonSpec kCancel{Answer::kCancel, QMessageBox::Cancel, "Cancelar"};
  static constexpr ButtonSpec kYes{Answer::kYes, QMessageBox::Yes, "Sí"};
  static constexpr ButtonSpec kNo{Answer::kNo, QMessageBox::No, "No"};
  static constexpr ButtonSpec kRetry{Answer::kRetry, QMessageBox::Retry, "Reintentar"};
  static constexpr ButtonSpec kAbort{Answer::kAbort, QMessageBox::Abort, "Anular"};
  static constexpr ButtonSpec kIgnore{Answer::kIgnore, QMessageBox::Ignore, "Omitir"};
  switch (buttons) {
    case Buttons::kOk:
      return {kOk};
    case Buttons::kOkCancel:
      return {kOk, kCancel};
    case Buttons::kYesNo:
      return {kYes, kNo};
    case Buttons::kYesNoCancel:
      return {kYes, kNo, kCancel};
    case Buttons::kRetryCancel:
      return {kRetry, kCancel};
    case Buttons::kAbortRetryIgnore:
      return {kAbort, kRetry, kIgnore};
  }
  return {kOk};
}

}  // namespace

QtUi::QtUi() {
  // Tested before the main window is made, as Qt ends the process when a widget is built without a
  // QApplication. The cast also refuses a plain QCoreApplication.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    throw Error(ErrorKind::kOther, "the Qt user interface needs a QApplication");
  }
  // Without Qt's translation file its own dialogs stay in English: the
  // program still works.
  installQtTranslations();
  main_ = std::make_unique<MainWindow>();
  KeyCapture::captureKeysOf(main_.get());
}

QtUi::~QtUi() = default;

void QtUi::showMainWindow() {
  const QString picture = QDir::current().filePath(QString::fromLatin1(kBackgroundPicture));
  if (QFileInfo::exists(picture)) main_->setBackgroundPicture(picture);
  main_->maximise();
  QCoreApplication::processEvents();
}

void QtUi::showStatus(std::string_view text) {
  if (message_window_) {
    message_window_->setLine(QLatin1Char(' ') + fromLatin1(text));
  } else {
    main_->setStatusText(fromLatin1(text));
  }
  // Painted now, as the caller may work on for a while before events are served again.
  QCoreApplication::processEvents();
}

std::optional<int> QtUi::pollKey() {
  // The program is single-threaded: the poll is where the window gets to
  // repaint and the key presses get queued.
  QCoreApplication::processEvents();
  return keys_.take();
}

std::optional<int> QtUi::waitKey(std::chrono::milliseconds timeout) {
  QCoreApplication::processEvents();
  // A key already queued is taken at once, and a timeout of zero or less makes this a plain poll.
  if (!keys_.empty() || timeout.count() <= 0) return keys_.take();
  QEventLoop loop;
  keys_.setOnKey([&loop] { loop.quit(); });
  // Whichever comes first, key or timer, ends the loop. The timer is bound to the loop, so one
  // that has not fired yet is dropped with it.
  QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
  loop.exec();
  // The hook refers to the local loop and must be gone before the loop is.
  keys_.setOnKey(nullptr);
  return keys_.take();
}

QWidget* QtUi::dialogParent() const {
  QWidget* active = QApplication::activeWindow();
  // The message window is passed over: closeMessageWindow destroys it, and a Qt parent deletes its
  // children, which here would be a dialog still running.
  if (active && active != message_window_.get()) return active;
  return main_.get();
}

std::string QtUi::activeCaption() const { return toLatin1(dialogParent()->windowTitle()); }

Answer QtUi::message(const MessageBox& box) {
  QMessageBox dialog(dialogParent());
  dialog.setWindowTitle(fromLatin1(box.title.empty() ? activeCaption() : box.title));
  dialog.setText(fromLatin1(box.text));
  // Left to itself, Qt guesses the format, and a text with angle brackets could be taken for rich
  // text.
  dialog.setTextFormat(Qt::PlainText);
  dialog.setIcon(qtIcon(box.icon));
  const std::vector<ButtonSpec> choices = buttonsOf(box.buttons);
  // Filled in the order of choices, so that one index serves both lists.
  std::vector<std::pair<QAbstractButton*, Answer>> shown;
  for (const ButtonSpec& choice : choices) {
    QPushButton* button = dialog.addButton(choice.standard);
    button->setText(QString::fromUtf8(choice.caption));
    shown.emplace_back(button, choice.answer);
  }
  // default_button counts from 1. With Sí, No and Cancelar, 3 gives index 2, Cancelar; 0 wraps
  // round to a huge index, and this, like a number past the end, falls back to the first button.
  const auto default_index = static_cast<std::size_t>(box.default_button - 1);
  const std::size_t chosen = default_index < choices.size() ? default_index : 0;
  dialog.setDefaultButton(static_cast<QPushButton*>(shown[chosen].first));
  dialog.exec();
  for (const auto& [button, answer] : shown) {
    if (dialog.clickedButton() == button) return answer;
  }
  // Closed without a button: the answer of Esc, Cancel where there is one.
  for (const ButtonSpec& choice : choices) {
    if (choice.answer == Answer::kCancel) return Answer::kCancel;
  }
  // Neither a click nor a Cancel button: the default button's answer stands in, so that the caller
  // still gets one of the answers it offered.
  return shown[chosen].second;
}

void QtUi::openMessageWindow(std::string_view text) {
  if (message_window_) {
    message_window_->setLine(fromLatin1(text));
  } else {
    // Read before the message window is activated and becomes the active one itself. The QPointer
    // turns null if that window is deleted in the meantime.
    before_message_window_ = QApplication::activeWindow();
    message_window_ = std::make_unique<MessageWindow>(fromLatin1(text));
    message_window_->show();
    message_window_->raise();
    message_window_->activateWindow();
  }
  QCoreApplication::processEvents();
}

void QtUi::closeMessageWindow() {
  if (!message_window_) return;
  message_window_.reset();
  // The main window takes over when no window was active at the opening or the one that was has
  // since gone.
  QWidget* previous = before_message_window_ ? before_message_window_.data() : main_.get();
  previous->activateWindow();
  QCoreApplication::processEvents();
}

std::optional<std::size_t> QtUi::pickRow(const BrowseRequest& request) {
  return pickRowInBrowse(request, dialogParent());
}

std::optional<int> QtUi::askKey(std::string_view prompt) {
  KeyQuestion question(prompt, dialogParent());
  question.exec();
  return question.key();
}

// The result is true whatever the user did in the editor, so it does not tell whether anything was
// changed.
bool QtUi::editFile(const EditRequest& request) {
  FormatEditorWindow window(request, dialogParent());
  window.exec();
  return true;
}

std::optional<std::string> QtUi::choose(const ChoiceRequest& request) {
  QStringList items;
  for (const auto& choice : request.choices) items << fromLatin1(choice);
  bool ok = false;
  const QString text =
      QInputDialog::getItem(dialogParent(), fromLatin1(request.title), fromLatin1(request.prompt),
                            items, 0, request.editable, &ok);
  // A blank text counts as giving up, even when accepted with OK.
  if (!ok || text.trimmed().isEmpty()) return std::nullopt;
  return toLatin1(text.trimmed());
}

std::optional<std::string> QtUi::pickFile(const FilePickRequest& request) {
  QFileDialog dialog(dialogParent(), fromLatin1(request.title));
  dialog.setObjectName("filePicker");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // This mode also accepts a name that does not exist yet; the caller has to check for the file.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setLabelText(QFileDialog::FileName, "Archivo");
  dialog.setLabelText(QFileDialog::Accept, "Seleccionar");
  QStringList filters;
  for (const FileType& t : request.types) {
    const QString ext = fromLatin1(t.extension);
    // With the description "Tablas" and the extension "dbf" the filter reads "Tablas (*.dbf
    // *.DBF)", the form in which Qt expects its patterns.
    filters << fromLatin1(t.description) + " (*." + ext.toLower() + " *." + ext.toUpper() + ")";
  }
  dialog.setNameFilters(filters);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return utf8ToLatin1(dialog.selectedFiles().front().toStdString());
}

std::optional<ExportDialogResult> QtUi::exportDialog(const ExportDialogRequest& request) {
  ExportDialog dialog(request, dialogParent());
  dialog.exec();
  return dialog.result();
}

std::optional<GridContents> QtUi::activeFormGrid() {
  // Asks for the active window itself, not dialogParent: the main window does not stand in when no
  // window is active.
  AppGrid* grid = AppGrid::firstOf(QApplication::activeWindow());
  if (!grid) return std::nullopt;
  return grid->contents();
}

std::optional<std::size_t> QtUi::popupMenu(const std::vector<std::string>& entries) {
  QMenu menu(dialogParent());
  menu.setObjectName("shortcutMenu");
  std::vector<QAction*> actions;
  for (const std::string& e : entries) actions.push_back(menu.addAction(fromLatin1(e)));
  // The entry's work reads the active form (the grid it exports, say). Some
  // platforms hand the activation to the pop-up and give it back only
  // later, from the event queue: the form the menu came from is made active
  // again before the entry runs.
  const QPointer<QWidget> form = QApplication::activeWindow();
  QAction* chosen = menu.exec(QCursor::pos());
  // The menu runs an event loop of its own, in which the form may be deleted; the QPointer is then
  // null and nothing is activated.
  if (form && QApplication::activeWindow() != form) QApplication::setActiveWindow(form);
  // Compared by action, not by caption, so that two entries with the same text stay apart. A
  // dismissed menu returns null, which matches none of them.
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (actions[i] == chosen) return i;
  }
  return std::nullopt;
}

void QtUi::browse(const BrowseRequest& request) {
  BrowseWindow window(request, dialogParent());
  window.exec();
}

std::optional<PrinterChoice> QtUi::printDialog() {
  QPrinter printer;
  QPrintDialog dialog(&printer, dialogParent());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // The name is what passes from here to printLines, which makes a new QPrinter from it.
  return PrinterChoice{utf8ToLatin1(printer.printerName().toStdString())};
}

bool QtUi::printLines(const PrinterChoice& choice, const std::vector<std::string>& lines) {
  QPrinter printer;
  // An empty name leaves the default printer that QPrinter chose for itself.
  if (!choice.name.empty()) printer.setPrinterName(fileNameOf(choice.name));
  if (!printer.isValid()) return false;
  return printTextLines(printer, lines);
}

bool QtUi::openDocument(const std::string& path, std::string_view) {
  // The desktop's opener takes a file, not a topic inside it: the document
  // opens at its start.
  const QFileInfo file(fileNameOf(path));
  if (!file.exists()) return false;
  // A file URL needs a full path, so a relative one is completed first. True means that the
  // desktop took the request, not that the document is already on the screen.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

std::unique_ptr<ProgressBar> QtUi::newProgressBar() { return std::make_unique<QtProgressBar>(); }

}  // namespace kex::ui
