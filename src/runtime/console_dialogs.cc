/*
 * Asks questions as text and turns the typed lines into answers. An ask function first settles the
 * case of no terminal, hands its listing to presentQuestion once and then reads through askLine;
 * where an answer must fit a list, a line that fits nothing brings back the prompt without the
 * listing. End of input has to leave those loops, or they could repeat without end. numberedLine
 * and pickedIndex must both count from 1, since one prints the numbers that the other reads back.
 * Nothing is kept between questions.
 */
#include "runtime/console_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "base/latin1.h"

namespace kex::ui {
namespace {

// One entry of a numbered list: "  3) text".
std::string numberedLine(std::size_t index, std::string_view text) {
  return "  " + std::to_string(index + 1) + ") " + std::string(text) + "\n";
}

// The entry a typed number picks among `count` (numbered from 1), as an
// index; none for any other text.
std::optional<std::size_t> pickedIndex(const std::string& typed, std::size_t count) {
  char* end = nullptr;
  const long n = std::strtol(typed.c_str(), &end, 10);
  // Text after the digits leaves end short of the terminator, so "3x" is refused; an empty text
  // converts to 0 and fails n < 1. That test must precede the cast, which would turn a negative
  // number into a huge one. With 4 entries "4" gives index 3 and "5" gives none.
  if (*end != '\0' || n < 1 || static_cast<std::size_t>(n) > count) return std::nullopt;
  return static_cast<std::size_t>(n - 1);
}

// Esc typed in a line closes the export dialog.
bool closesDialog(const std::optional<std::string>& line) {
  // End of input closes too, and is tested before the line is looked into. Esc counts anywhere in
  // the line, so text typed ahead of it is dropped with it.
  return !line || line->find('\x1b') != std::string::npos;
}

// For Yes and No with No as the fallback this gives "  Sí / No [No]: "; the brackets show what a
// blank line answers.
std::string messageButtonsPrompt(std::span<const Answer> buttons, Answer fallback) {
  std::string prompt = "  ";
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) prompt += " / ";
    prompt += buttonLabel(buttons[i]);
  }
  return prompt + " [" + std::string(buttonLabel(fallback)) + "]: ";
}

std::string exportListing(const ExportDialogRequest& request) {
  std::string shown = "[" + request.caption + "]\n";
  // With a fixed format there is nothing to pick; askExport prints that format after the name
  // instead.
  if (request.fixed) return shown;
  for (std::size_t i = 0; i < request.formats.size(); ++i) {
    const ExportFormat& f = request.formats[i];
    shown += numberedLine(i, std::string(trimRight(f.text)) + " (" + f.code + ")");
  }
  return shown;
}

std::string fileNamePrompt(const std::string& field) {
  return "Ingrese el nombre completo del archivo" +
         (field.empty() ? std::string() : " [" + field + "]") + " (Esc y Enter: cerrar): ";
}

// The format asked until one is named, by number or by code; Enter keeps
// the chosen one. False when the dialog is closed instead.
bool askExportFormat(ConsoleIo io, const std::vector<ExportFormat>& formats, std::size_t& chosen) {
  // chosen must be a valid index on entry, as the prompt reads its code. It changes only when a
  // format is named, so Enter and closing leave it alone.
  for (;;) {
    const std::optional<std::string> line =
        askLine(io, "Formato de exportaci\xF3n [" + formats[chosen].code + "]: ");
    if (closesDialog(line)) return false;
    // Only the typed side is put in upper case, so a code has to be stored in upper case to be
    // matched.
    const std::string typed = upper(trim(*line));
    if (typed.empty()) return true;
    // The number is tried first: a code of digits alone that lies within the list's range is taken
    // as a position.
    if (const std::optional<std::size_t> i = pickedIndex(typed, formats.size())) {
      chosen = *i;
      return true;
    }
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [&](const ExportFormat& f) { return f.code == typed; });
    if (it != formats.end()) {
      chosen = static_cast<std::size_t>(it - formats.begin());
      return true;
    }
  }
}

}  // namespace

void presentQuestion(ConsoleIo io, std::string_view shown) {
  io.status.endLine();
  io.status.write(shown);
  // Done once the text is out, so that a key pressed before the question was visible does not
  // answer it.
  io.keys.discardTypedAhead();
}

std::optional<std::string> askLine(ConsoleIo io, std::string_view prompt) {
  io.status.write(prompt);
  return io.keys.readLine();
}

// No label may be empty, because answerTyped matches on its first character.
std::string_view buttonLabel(Answer answer) {
  switch (answer) {
    case Answer::kOk:
      return "Aceptar";
    case Answer::kCancel:
      return "Cancelar";
    case Answer::kAbort:
      return "Anular";
    case Answer::kRetry:
      return "Reintentar";
    case Answer::kIgnore:
      return "Omitir";
    case Answer::kYes:
      return "S\xED";
    case Answer::kNo:
      return "No";
  }
  return "";
}

std::optional<Answer> answerTyped(std::string_view typed, const MessageBox& box) {
  typed = trim(typed);
  if (typed.empty()) return defaultAnswer(box);
  const char first = upperLatin1(typed.front());
  for (Answer a : buttonAnswers(box.buttons)) {
    // Where labels share a letter, as Aceptar and Anular do, the first in the box's button order
    // wins.
    if (upperLatin1(buttonLabel(a).front()) == first) return a;
  }
  // Y for yes, as an English keyboard user types it.
  if (first == 'Y' && box.buttons != Buttons::kOk) {
    // No label begins with Y, so "yes" gets past the loop above; it counts only if the box has a
    // Yes button.
    for (Answer a : buttonAnswers(box.buttons)) {
      if (a == Answer::kYes) return a;
    }
  }
  return std::nullopt;
}

Answer askMessageBox(ConsoleIo io, const MessageBox& box, std::string_view caption) {
  const std::string title = box.title.empty() ? std::string(caption) : box.title;
  std::string shown = "[" + title + "] " + box.text + "\n";
  const std::span<const Answer> buttons = buttonAnswers(box.buttons);
  const Answer fallback = defaultAnswer(box);
  if (!io.keys.isTerminal()) {
    // No one to ask: the default button answers.
    if (buttons.size() > 1) shown += "  -> " + std::string(buttonLabel(fallback)) + "\n";
    io.status.endLine();
    io.status.write(shown);
    return fallback;
  }
  const std::string prompt = messageButtonsPrompt(buttons, fallback);
  presentQuestion(io, shown);
  for (;;) {
    const std::optional<std::string> line = askLine(io, prompt);
    if (!line) {
      // No Enter ended the prompt's line, and write does not mark it as open, so a later endLine
      // would not end it either.
      io.status.write("\n");
      return fallback;
    }
    if (const std::optional<Answer> a = answerTyped(*line, box)) return *a;
  }
}

std::optional<std::string> askChoice(ConsoleIo io, const ChoiceRequest& request) {
  if (!io.keys.isTerminal()) return std::nullopt;
  std::string shown = "[" + request.title + "]\n";
  for (std::size_t i = 0; i < request.choices.size(); ++i)
    shown += numberedLine(i, request.choices[i]);
  presentQuestion(io, shown);
  for (;;) {
    const std::optional<std::string> line = askLine(io, request.prompt + " ");
    if (!line || trim(*line).empty()) return std::nullopt;
    const std::string typed(trim(*line));
    if (const std::optional<std::size_t> i = pickedIndex(typed, request.choices.size()))
      return request.choices[*i];
    // An editable choice also takes a number outside the list as text: with 3 choices "2" gives
    // the second choice, "9" gives "9".
    if (request.editable) return typed;
  }
}

std::optional<std::string> askFilePath(ConsoleIo io, const FilePickRequest& request) {
  if (!io.keys.isTerminal()) return std::nullopt;
  std::string shown = "[" + request.title + "]\n";
  for (const FileType& t : request.types)
    shown += "  " + t.description + " (*." + lower(t.extension) + ")\n";
  presentQuestion(io, shown);
  const std::optional<std::string> line = askLine(io, "Archivo: ");
  if (!line || trim(*line).empty()) return std::nullopt;
  std::error_code ec;
  // A relative path is resolved against the current directory, and "." and ".." are folded by text
  // alone, without looking at the disk. The error code keeps a failure from throwing; the typed
  // text is then returned.
  const std::filesystem::path full = std::filesystem::absolute(latin1ToUtf8(trim(*line)), ec);
  return ec ? std::string(trim(*line)) : utf8ToLatin1(full.lexically_normal().string());
}

std::optional<ExportDialogResult> askExport(ConsoleIo io, const ExportDialogRequest& request) {
  if (!io.keys.isTerminal() || request.formats.empty()) return std::nullopt;
  // An index past the end falls back to the last format, 7 among 3 becoming 2. The empty list was
  // turned away above, where size() - 1 would wrap.
  std::size_t chosen = std::min(request.chosen, request.formats.size() - 1);
  presentQuestion(io, exportListing(request));
  std::string field;
  for (;;) {
    const std::optional<std::string> line = askLine(io, fileNamePrompt(field));
    if (closesDialog(line)) return std::nullopt;
    // Only a truly empty line keeps the field; blanks replace it, as the line is not trimmed.
    if (!line->empty()) field = *line;
    if (request.fixed) {
      io.status.write("Formato de exportaci\xF3n: " +
                      std::string(trimRight(request.formats[chosen].text)) + "\n");
    } else if (!askExportFormat(io, request.formats, chosen)) {
      return std::nullopt;
    }
    const std::string& code = request.formats[chosen].code;
    if (!request.confirm) return ExportDialogResult{field, code};
    const ExportConfirmation c = request.confirm(field, code);
    // The field and the chosen format both outlive the round, so a refused confirmation offers
    // them again as defaults.
    field = c.name;
    if (c.close) return ExportDialogResult{c.name, code};
  }
}

std::optional<std::size_t> askMenuEntry(ConsoleIo io, const std::vector<std::string>& entries) {
  if (!io.keys.isTerminal() || entries.empty()) return std::nullopt;
  std::string shown;
  for (std::size_t i = 0; i < entries.size(); ++i) shown += numberedLine(i, entries[i]);
  presentQuestion(io, shown);
  for (;;) {
    const std::optional<std::string> line = askLine(io, "Opci\xF3n (Enter: ninguna): ");
    // Dismissal is an empty optional, distinct from index 0, which is the first entry.
    if (!line || trim(*line).empty()) return std::nullopt;
    if (const std::optional<std::size_t> i = pickedIndex(std::string(trim(*line)), entries.size()))
      return *i;
  }
}

}  // namespace kex::ui
