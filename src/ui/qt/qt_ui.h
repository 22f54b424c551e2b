// The Qt adapter of the user-interface port.
//
// One thread: the program runs its batch work on the thread of the
// QApplication, and Qt's events are served whenever the port is asked for
// a key (the cancel poll) and by the modal dialogs. The adapter only shows
// texts and delivers keys; what a text says and what a key means is the
// runtime's business.
//
//   QApplication app(argc, argv);
//   auto qt = std::make_unique<kex::ui::QtUi>();
//   kex::ui::QtUi& ui = *qt;
//   kex::ui::install(std::move(qt));
//   ui.showMainWindow();
#pragma once

#include <memory>

#include "runtime/ui.h"
#include "ui/qt/key_capture.h"
#include "ui/qt/main_window.h"
#include "ui/qt/message_window.h"

namespace kex::ui {

class QtUi : public Ui {
 public:
  // Needs a QApplication; makes the main window without showing it.
  QtUi();
  ~QtUi() override;
  QtUi(const QtUi&) = delete;
  QtUi& operator=(const QtUi&) = delete;

  MainWindow& mainWindow() { return *main_; }
  // Shows the main window maximised, with the background picture
  // "kexlogo8.gif" of the working folder when there is one.
  void showMainWindow();
  // The error handler's message window while it is open, else null.
  MessageWindow* messageWindow() const { return message_window_.get(); }

  void showStatus(std::string_view text) override;
  std::optional<int> pollKey() override;
  std::optional<int> waitKey(std::chrono::milliseconds timeout) override;
  Answer message(const MessageBox& box) override;
  std::string activeCaption() const override;
  void openMessageWindow(std::string_view text) override;
  void closeMessageWindow() override;
  bool messageWindowOpen() const override { return message_window_ != nullptr; }
  void browse(const BrowseRequest& request) override;
  std::optional<PrinterChoice> printDialog() override;
  bool printLines(const PrinterChoice& printer, const std::vector<std::string>& lines) override;
  bool openDocument(const std::string& path, std::string_view topic) override;
  std::optional<std::size_t> pickRow(const BrowseRequest& request) override;
  std::optional<int> askKey(std::string_view prompt) override;
  bool editFile(const EditRequest& request) override;
  std::optional<std::string> choose(const ChoiceRequest& request) override;
  // The file dialog (Qt's own, so that its texts are ours): "Archivo" for
  // the name, "Seleccionar" to open.
  std::optional<std::string> pickFile(const FilePickRequest& request) override;
  std::optional<ExportDialogResult> exportDialog(const ExportDialogRequest& request) override;
  // The first AppGrid among the own controls of the active window.
  std::optional<GridContents> activeFormGrid() override;
  // A QMenu at the mouse position.
  std::optional<std::size_t> popupMenu(const std::vector<std::string>& entries) override;
  // A barra_de_progreso window (QtProgressBar).
  std::unique_ptr<ProgressBar> newProgressBar() override;

 private:
  QWidget* dialogParent() const;

  std::unique_ptr<MainWindow> main_;
  KeyCapture keys_;
  std::unique_ptr<MessageWindow> message_window_;
  QPointer<QWidget> before_message_window_;
};

}  // namespace kex::ui
