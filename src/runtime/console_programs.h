// The programs the console starts: the terminal's editor on a file, and
// the desktop's opener on a document.
#pragma once

#include <string>

namespace kex::ui {

// The terminal's editor ($VISUAL, else $EDITOR, else vi) on the file,
// waited for. False when it cannot start or cannot be waited for.
[[nodiscard]] bool editInTerminal(const std::string& path);
// The desktop's opener (xdg-open) on the file; true when it says it opened
// the file.
[[nodiscard]] bool openWithDesktop(const std::string& path);

}  // namespace kex::ui
