// The user-interface port: everything the runtime and the library ask of a
// screen. Three adapters implement it: the console (a terminal, or no
// terminal at all), Qt (src/ui/qt) and a scripted one for tests.
//
// All texts crossing the port are Latin-1; an adapter converts at its own
// boundary (UTF-8 for the terminal and for Qt).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace kex::ui {

enum class Icon { kNone, kStop, kQuestion, kExclamation, kInformation };
enum class Buttons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel, kAbortRetryIgnore };

// Answers carry the platform's message-box result numbers, which callers
// such as askYN return as they are.
enum class Answer { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

struct MessageBox {
  std::string text;
  std::string title;  // empty: the caption of the active window
  Icon icon = Icon::kNone;
  Buttons buttons = Buttons::kOk;
  int default_button = 1;  // 1-based position among the buttons
};

inline constexpr int kKeyEsc = 27;
// F1: a key without a character of its own, 0x100 plus the low bits of its
// Qt key number (0x30), in every adapter.
inline constexpr int kKeyF1 = 0x130;

// The answers of a box's buttons, in their order on the box.
std::span<const Answer> buttonAnswers(Buttons buttons);
// The answer of a box's default button (the first one when default_button
// names none).
Answer defaultAnswer(const MessageBox& box);

// A read-only table shown by a browse window or a printed listing.
struct TableView {
  std::vector<std::string> headings;
  std::size_t row_count = 0;
  // The shown text of one cell.
  std::function<std::string(std::size_t row, std::size_t column)> cell;
  // When set, the cells can be changed: the text the user typed into a
  // cell; false when the table refuses it.
  std::function<bool(std::size_t row, std::size_t column, const std::string& text)> set_cell;
};

struct BrowseRequest {
  std::string title;  // "Reporte"
  std::string font = "Courier New";
  int point_size = 9;
  TableView table;
};

// A question whose answer is one of a few texts, or one the user types: the
// mail logon's choice of a profile, for one.
struct ChoiceRequest {
  std::string title;
  std::string prompt;
  std::vector<std::string> choices;
  bool editable = true;  // the user may type a text that is not among the choices
};

// A modal plain-text editor on a file. Its F4 key calls on_f4, which may
// return a text to type at the cursor (the picker of format placeholders).
struct EditRequest {
  std::string path;   // the file, as the operating system names it (UTF-8)
  std::string title;  // Latin-1
  std::function<std::optional<std::string>()> on_f4;
};

// The file picker: a title and the file types offered, each a description
// and an extension ("Microsoft Excel worksheet", "XLS").
struct FileType {
  std::string description;
  std::string extension;
};
struct FilePickRequest {
  std::string title = "Seleccionar archivo";
  std::vector<FileType> types;
};

// The export dialog "Exportación a un archivo": a file name typed or picked
// and a format chosen from a list. The adapter shows it; what confirming
// means (completing the name, the overwrite question) is the caller's.
struct ExportFormat {
  std::string code;  // "XLS"
  std::string text;  // "Microsoft Excel worksheet"
};
// What confirming gave: the completed name, which the field shows from now
// on, and whether the dialog closes with it.
struct ExportConfirmation {
  std::string name;
  bool close = false;
};
struct ExportDialogRequest {
  std::string caption;
  std::vector<ExportFormat> formats;
  std::size_t chosen = 0;    // index in formats chosen at opening
  bool fixed = false;        // the format cannot be changed
  FilePickRequest picker;    // what "Seleccionar" (F4) offers
  std::string program_name;  // shown in the id panel
  std::function<ExportConfirmation(const std::string& typed, const std::string& code)> confirm;
  std::function<void()> help;  // F1, "Ayuda"
};
struct ExportDialogResult {
  std::string file;
  std::string code;
};

// What a grid of an application form shows: its column headings and its
// rows, cell by cell, in the grid's order.
struct GridContents {
  std::vector<std::string> headings;
  std::vector<std::vector<Value>> rows;
};

// A printer chosen in the print dialog; empty name: the default printer.
struct PrinterChoice {
  std::string name;
};

class ProgressBar;  // runtime/progress_bar.h

class Ui {
 public:
  virtual ~Ui() = default;

  // The status line (already turned into text, trailing blanks removed).
  // While the message window is open the text goes into it instead,
  // preceded by one blank.
  virtual void showStatus(std::string_view text) = 0;
  // One key from the keyboard buffer without waiting, or none.
  virtual std::optional<int> pollKey() = 0;
  // Waits up to `timeout` for one key.
  virtual std::optional<int> waitKey(std::chrono::milliseconds timeout) = 0;
  // A modal message box; returns when the user answers.
  virtual Answer message(const MessageBox& box) = 0;
  // The caption of the active window ("Korvane" in a batch run).
  virtual std::string activeCaption() const = 0;
  // False when no one can press a key (a console without a terminal), so
  // that whoever waits for a key to give up knows no key will come.
  virtual bool hasKeyboard() const { return true; }

  // The one-line message window of the error handler, centred; while it is
  // open the status line writes into it.
  virtual void openMessageWindow(std::string_view text) = 0;
  virtual void closeMessageWindow() = 0;
  virtual bool messageWindowOpen() const = 0;

  // A read-only browse that holds the caller until the user closes it.
  // When the table has set_cell, the user may change cells through it.
  virtual void browse(const BrowseRequest& request) = 0;
  // A read-only browse in which Enter picks the current row; none for Esc
  // (or when no one can answer, the default).
  virtual std::optional<std::size_t> pickRow(const BrowseRequest& /*request*/) {
    return std::nullopt;
  }
  // Shows the prompt in a small wait window and returns the next key
  // pressed; none when no key can come. By default the message window and
  // waitKey do it.
  virtual std::optional<int> askKey(std::string_view prompt);
  // Opens the editor and holds the caller until the user closes it; false
  // when there is no editor to open (the default).
  virtual bool editFile(const EditRequest& /*request*/) { return false; }
  // The file picker; the full path (Latin-1) of the file picked, none when
  // the user cancels or no one can answer (the default).
  virtual std::optional<std::string> pickFile(const FilePickRequest& /*request*/) {
    return std::nullopt;
  }
  // The modal export dialog; none when it is closed without confirming (or
  // no one can answer, the default).
  virtual std::optional<ExportDialogResult> exportDialog(const ExportDialogRequest& /*request*/) {
    return std::nullopt;
  }
  // The first grid among the active form's own controls (not those inside
  // containers); none when there is none (the default).
  virtual std::optional<GridContents> activeFormGrid() { return std::nullopt; }
  // A shortcut menu at the mouse position; the index of the entry chosen,
  // none when it is dismissed (or no one can answer, the default).
  virtual std::optional<std::size_t> popupMenu(const std::vector<std::string>& /*entries*/) {
    return std::nullopt;
  }
  // The print dialog; none when the user cancels.
  virtual std::optional<PrinterChoice> printDialog() = 0;
  // Prints lines of text on the chosen printer; false when it is not ready.
  virtual bool printLines(const PrinterChoice& printer, const std::vector<std::string>& lines) = 0;
  // Opens a file or a help topic with the desktop's opener. The path is a
  // file-system path as the operating system names it (UTF-8 on Linux).
  virtual bool openDocument(const std::string& path, std::string_view topic = {}) = 0;
  // Asks for one of the choices (or, when editable, any text); none when
  // the user cancels or no one can answer. By default no one answers.
  virtual std::optional<std::string> choose(const ChoiceRequest& /*request*/) {
    return std::nullopt;
  }
  // A new progress-bar window, hidden. By default one that only keeps its
  // state (nothing is drawn).
  virtual std::unique_ptr<ProgressBar> newProgressBar();
};

// The adapter in use by the process. Before install() it is the console
// (kex::ui::ConsoleUi on stdin and stderr), made at the first use.
Ui& current();
// Installs an adapter; returns the one it replaces.
std::unique_ptr<Ui> install(std::unique_ptr<Ui> ui);

}  // namespace kex::ui
