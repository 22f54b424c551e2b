// The terminal's raw mode, and the guards that give the terminal its own
// mode back: at exit, on the signals that end the program, and at Ctrl-Z
// (raw mode returns when the program continues). The modes are kept
// process-wide, where the signal handlers and the exit handler reach them.
#pragma once

namespace kex::ui {

// Puts the terminal on fd in raw mode: no line editing, no echo, and reads
// that return at once. The terminal's own mode is kept for restoring unless
// raw mode is on already; the guards are installed the first time. False
// when the mode cannot be read or set.
bool enterRawMode(int fd);
// True while the terminal is in raw mode.
bool rawModeOn();
// The terminal's own mode back, when it is in raw mode (async-signal-safe).
void restoreTerminal();
// The kept own mode, then the kept raw mode, set on fd: a line is typed in
// between with the terminal's echo and line editing.
void setOwnMode(int fd);
void setRawMode(int fd);

}  // namespace kex::ui
