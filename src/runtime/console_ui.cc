#include "runtime/console_ui.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "base/latin1.h"
#include "runtime/console_browse.h"
#include "runtime/console_dialogs.h"
#include "runtime/console_output.h"
#include "runtime/console_print_dialog.h"
#include "runtime/console_programs.h"
#include "runtime/cups_printer.h"
#include "runtime/terminal_input.h"
#include "runtime/text_progress_bar.h"

namespace kex::ui {

ConsoleUi::ConsoleUi(int keys_fd, int status_fd, int page_fd)
    : keys_(std::make_unique<TerminalInput>(keys_fd)),
      status_(std::make_unique<StatusStream>(status_fd)),
      page_fd_(page_fd) {}

ConsoleUi::~ConsoleUi() {
  // The status line ends before the terminal gets its own mode back (when
  // keys_ goes).
  status_->endLine();
}

ConsoleIo ConsoleUi::io() const { return {*keys_, *status_}; }

bool ConsoleUi::interactive() const { return keys_->isTerminal(); }

std::unique_ptr<ProgressBar> ConsoleUi::newProgressBar() {
  // The bar takes the status line's place.
  status_->endLine();
  return std::make_unique<TextProgressBar>(status_->fd(), status_->isTerminal());
}

void ConsoleUi::showStatus(std::string_view text) {
  status_->rewriteLine(window_open_ ? " " + std::string(text) : std::string(text));
}

void ConsoleUi::openMessageWindow(std::string_view text) {
  status_->endLine();
  window_open_ = true;
  status_->rewriteLine(text);
}

void ConsoleUi::closeMessageWindow() {
  if (!window_open_) return;
  window_open_ = false;
  status_->clearLine();
}

std::optional<int> ConsoleUi::pollKey() {
  if (!interactive()) return std::nullopt;
  keys_->enterRawMode();
  return keys_->readKey(0);
}

std::optional<int> ConsoleUi::waitKey(std::chrono::milliseconds timeout) {
  if (!interactive()) {
    // No keyboard: the wait still paces whoever retries after it.
    std::this_thread::sleep_for(timeout);
    return std::nullopt;
  }
  keys_->enterRawMode();
  return keys_->readKey(static_cast<int>(std::min<std::chrono::milliseconds::rep>(
      timeout.count(), std::chrono::milliseconds::rep{INT32_MAX})));
}

std::string_view ConsoleUi::label(Answer answer) { return buttonLabel(answer); }

std::optional<Answer> ConsoleUi::answerOf(std::string_view typed, const MessageBox& box) {
  return answerTyped(typed, box);
}

Answer ConsoleUi::message(const MessageBox& box) { return askMessageBox(io(), box, caption_); }

std::optional<std::string> ConsoleUi::choose(const ChoiceRequest& request) {
  return askChoice(io(), request);
}

std::optional<std::string> ConsoleUi::pickFile(const FilePickRequest& request) {
  return askFilePath(io(), request);
}

std::optional<ExportDialogResult> ConsoleUi::exportDialog(const ExportDialogRequest& request) {
  return askExport(io(), request);
}

std::optional<std::size_t> ConsoleUi::popupMenu(const std::vector<std::string>& entries) {
  return askMenuEntry(io(), entries);
}

void ConsoleUi::browse(const BrowseRequest& request) { pageTable(io(), page_fd_, request); }

std::optional<PrinterChoice> ConsoleUi::printDialog() { return askPrinter(io(), caption_); }

// The name goes back to UTF-8, reversing the conversion in printDialog; the lines are handed on
// unconverted.
bool ConsoleUi::printLines(const PrinterChoice& printer, const std::vector<std::string>& lines) {
  return cupsPrintLines(latin1ToUtf8(printer.name), caption_, lines);
}

bool ConsoleUi::editFile(const EditRequest& request) {
  if (!interactive()) return false;
  status_->endLine();
  return editInTerminal(request.path);
}

bool ConsoleUi::openDocument(const std::string& path, std::string_view /*topic*/) {
  // The desktop's opener takes a file, not a topic inside it.
  return openWithDesktop(path);
}

}  // namespace kex::ui
