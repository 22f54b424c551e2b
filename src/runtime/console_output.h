// What the console prints. Texts are Latin-1 inside the program and UTF-8
// on the streams. The status stream carries the status line: at a terminal
// one line rewritten in place, otherwise one line per message.
#pragma once

#include <string_view>

namespace kex::ui {

// Writes Latin-1 text as UTF-8, whole; a failed write drops the rest.
void writeLatin1(int fd, std::string_view latin1);

class StatusStream {
 public:
  explicit StatusStream(int fd);

  int fd() const { return fd_; }
  bool isTerminal() const { return tty_; }
  void write(std::string_view latin1) { writeLatin1(fd_, latin1); }
  // Ends the status line held open, so that what comes next starts a line
  // of its own.
  void endLine();
  // At a terminal the status line shows the text (cut to the terminal's
  // width); otherwise the text is a line of its own (none when empty).
  void rewriteLine(std::string_view latin1);
  // At a terminal the status line is emptied.
  void clearLine();

 private:
  int fd_;
  bool tty_;
  bool line_open_ = false;  // the status line holds text without a newline
};

}  // namespace kex::ui
