// A browse at the console: a read-only pager. The table is printed in
// columns (each as wide as its widest text, at most 60); when both the keys
// and the table are at a terminal it stops after each screenful until a key
// is pressed: Esc or q ends it there, any other key shows the next page.
#pragma once

#include "runtime/console_dialogs.h"
#include "runtime/ui.h"

namespace kex::ui {

// The table goes to page_fd; the pager's prompt to the status stream.
void pageTable(ConsoleIo io, int page_fd, const BrowseRequest& request);

}  // namespace kex::ui
