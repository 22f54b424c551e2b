// The console adapter of the user-interface port: a terminal, or no
// terminal at all (a batch run with its output in a log).
//
// - The status line is one rewritten line of stderr at a terminal, one line
//   per message otherwise; texts are written as UTF-8.
// - Message boxes are printed; at a terminal the question is answered there
//   (the first letter of a button, Enter for the default button); without a
//   terminal the default button answers.
// - Keys are read from the terminal in raw mode without echo (termios), so
//   that the cancel poll sees Esc as soon as it is pressed; the terminal's
//   own mode comes back when the adapter ends, at exit and on the signals
//   that end or stop the program.
// - A browse is a read-only pager on stdout.
// - A progress bar is one line of the status stream, redrawn in place at a
//   terminal; without one only its last state is printed (TextProgressBar).
// - Printing goes through CUPS: the default printer, or one chosen at the
//   terminal; lines are spooled as plain text.
#pragma once

#include <memory>
#include <string>

#include "runtime/ui.h"

namespace kex::ui {

class StatusStream;
class TerminalInput;
struct ConsoleIo;

class ConsoleUi : public Ui {
 public:
  // keys_fd: where keys and answers come from; status_fd: the status line
  // and the message boxes; page_fd: browses.
  explicit ConsoleUi(int keys_fd = 0, int status_fd = 2, int page_fd = 1);
  ~ConsoleUi() override;
  ConsoleUi(const ConsoleUi&) = delete;
  ConsoleUi& operator=(const ConsoleUi&) = delete;

  void showStatus(std::string_view text) override;
  std::optional<int> pollKey() override;
  std::optional<int> waitKey(std::chrono::milliseconds timeout) override;
  Answer message(const MessageBox& box) override;
  std::string activeCaption() const override { return caption_; }
  bool hasKeyboard() const override { return interactive(); }
  void openMessageWindow(std::string_view text) override;
  void closeMessageWindow() override;
  bool messageWindowOpen() const override { return window_open_; }
  void browse(const BrowseRequest& request) override;
  std::optional<PrinterChoice> printDialog() override;
  bool printLines(const PrinterChoice& printer, const std::vector<std::string>& lines) override;
  bool openDocument(const std::string& path, std::string_view topic = {}) override;
  // The choices numbered, then a prompt: a number picks one, other text is
  // taken as typed (when editable), an empty line cancels.
  std::optional<std::string> choose(const ChoiceRequest& request) override;
  // A path typed at the terminal (the types listed first); an empty line
  // cancels.
  std::optional<std::string> pickFile(const FilePickRequest& request) override;
  // The export dialog as prompts: the file name (Enter keeps what the field
  // holds, at first nothing; Esc and Enter closes), then, unless the format
  // is fixed, the format by number or code (Enter keeps the chosen one).
  // When confirming does not close (No to the overwrite question), the name
  // is asked again with the completed name in the field.
  std::optional<ExportDialogResult> exportDialog(const ExportDialogRequest& request) override;
  // The entries numbered; a number picks one, an empty line dismisses.
  std::optional<std::size_t> popupMenu(const std::vector<std::string>& entries) override;
  // The terminal's editor ($VISUAL, else $EDITOR, else vi) on the file; F4
  // has no meaning there. False without a terminal or when it cannot start.
  bool editFile(const EditRequest& request) override;
  std::unique_ptr<ProgressBar> newProgressBar() override;

  void setCaption(std::string caption) { caption_ = std::move(caption); }
  // True when keys and answers come from a terminal.
  bool interactive() const;

  // The Spanish label of a button ("Aceptar", "Sí"...), Latin-1.
  static std::string_view label(Answer answer);
  // The answer a line typed at the terminal gives among a box's buttons:
  // the button whose label begins with its first letter (any case); a blank
  // line gives the default button; none for a letter of no button.
  static std::optional<Answer> answerOf(std::string_view typed, const MessageBox& box);

 private:
  ConsoleIo io() const;

  std::unique_ptr<TerminalInput> keys_;
  std::unique_ptr<StatusStream> status_;
  int page_fd_;
  bool window_open_ = false;
  std::string caption_ = "Korvane";
};

}  // namespace kex::ui
