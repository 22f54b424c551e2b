// A browse at the console: a read-only pager. The table is printed in
// columns (each as wide as its widest text, at most 60); at a terminal it
// stops after each screenful until Enter, and Esc or q ends it there.
#pragma once

#include "runtime/console_dialogs.h"
#include "runtime/ui.h"

namespace kex::ui {

// The table goes to page_fd; the pager's prompt to the status stream.
void pageTable(ConsoleIo io, int page_fd, const BrowseRequest& request);

}  // namespace kex::ui
