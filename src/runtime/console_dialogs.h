// The console's dialogs: what each question of the user-interface port
// prints on the status stream, and how the answer typed at the terminal is
// taken. A question ends the status line, prints what it shows, drops the
// keys typed before it, then reads its answers as lines typed with echo.
// Without a terminal no one answers: a message box gets its default
// button, every other question is cancelled.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/console_output.h"
#include "runtime/terminal_input.h"
#include "runtime/ui.h"

namespace kex::ui {

// The terminal a dialog asks at: where answers come from and where the
// question is printed.
struct ConsoleIo {
  TerminalInput& keys;
  StatusStream& status;
};

// Starts a question: the status line ended, `shown` printed, the keys typed
// ahead dropped.
void presentQuestion(ConsoleIo io, std::string_view shown);
// The prompt printed and the line typed after it; none at end of input.
std::optional<std::string> askLine(ConsoleIo io, std::string_view prompt);

// The Spanish label of a button ("Aceptar", "Sí"...), Latin-1.
std::string_view buttonLabel(Answer answer);
// The answer a line typed at the terminal gives among a box's buttons: the
// button whose label begins with its first letter (any case), Y for Yes; a
// blank line gives the default button; none for a letter of no button.
std::optional<Answer> answerTyped(std::string_view typed, const MessageBox& box);

// The box printed with its title (the caption when it has none), then its
// buttons asked until one is named; the default button at end of input.
Answer askMessageBox(ConsoleIo io, const MessageBox& box, std::string_view caption);
// The choices numbered, then the prompt: a number picks one, other text is
// taken as typed (when editable), an empty line cancels.
std::optional<std::string> askChoice(ConsoleIo io, const ChoiceRequest& request);
// The file types listed, then a path typed; an empty line cancels. The
// path comes back absolute.
std::optional<std::string> askFilePath(ConsoleIo io, const FilePickRequest& request);
// The export dialog as prompts: the file name (Enter keeps what the field
// holds, at first nothing; Esc and Enter closes), then, unless the format
// is fixed, the format by number or code (Enter keeps the chosen one). When
// confirming does not close, the name is asked again with the completed
// name in the field.
std::optional<ExportDialogResult> askExport(ConsoleIo io, const ExportDialogRequest& request);
// The entries numbered; a number picks one, an empty line dismisses.
std::optional<std::size_t> askMenuEntry(ConsoleIo io, const std::vector<std::string>& entries);

}  // namespace kex::ui
