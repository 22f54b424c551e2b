// The keys and lines typed at the console's terminal. Keys are read in raw
// mode, so that a key counts as soon as it is pressed; lines are typed in
// the terminal's own mode, with echo.
#pragma once

#include <optional>
#include <string>

namespace kex::ui {

class TerminalInput {
 public:
  explicit TerminalInput(int fd);
  // The terminal's own mode back, when this input put it in raw mode.
  ~TerminalInput();
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // True when the keys come from a terminal.
  bool isTerminal() const { return tty_; }
  // Raw mode, once; nothing without a terminal.
  void enterRawMode();
  // The next key within timeout_ms (-1: no limit), none when no key came:
  // a byte; a UTF-8 character as its Latin-1 code ('?' without one); Esc;
  // kKeyF1 for F1's escape sequence, 0 for any other such key.
  std::optional<int> readKey(int timeout_ms);
  // A line up to its newline, in Latin-1 and without its line end; none
  // when the input ends before anything was typed.
  std::optional<std::string> readLine();
  // Keys typed ahead are dropped: they are no answer to a question that
  // appears after them.
  void discardTypedAhead();

 private:
  std::optional<unsigned char> nextByte(int timeout_ms);
  bool moreBytes();
  int readAfterEsc();
  int readUtf8Character(unsigned char first);

  int fd_;
  bool tty_;
  bool raw_ = false;
  std::string pending_;  // bytes read ahead that belong to the next key
};

}  // namespace kex::ui
