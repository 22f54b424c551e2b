#include "runtime/console_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/latin1.h"

namespace kex::ui {

void writeLatin1(int fd, std::string_view latin1) {
  const std::string utf8 = latin1ToUtf8(latin1);
  std::size_t done = 0;
  while (done < utf8.size()) {
    const ssize_t n = ::write(fd, utf8.data() + done, utf8.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

StatusStream::StatusStream(int fd) : fd_(fd), tty_(::isatty(fd) == 1) {}

void StatusStream::endLine() {
  if (!line_open_) return;
  write("\n");
  line_open_ = false;
}

void StatusStream::rewriteLine(std::string_view text) {
  // A status may quote outside text (a server's reply, a database value):
  // its control characters (C0, DEL and Latin-1's C1) would move the
  // cursor, recolour or retitle the terminal, or break the one line a
  // status is. Each shows as a blank.
  std::string latin1(text);
  for (char& c : latin1) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || (b >= 0x7F && b <= 0x9F)) c = ' ';
  }
  if (tty_) {
    // A line wider than the terminal would wrap and leave its start behind
    // at the next rewrite: it is cut to the width (one byte one column).
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && latin1.size() >= ws.ws_col) {
      latin1.resize(ws.ws_col - 1u);
    }
    write("\r" + latin1 + "\x1b[K");
    line_open_ = true;
  } else if (!latin1.empty()) {
    write(latin1 + "\n");
  }
}

void StatusStream::clearLine() {
  if (!tty_) return;
  write("\r\x1b[K");
  line_open_ = false;
}

}  // namespace kex::ui
