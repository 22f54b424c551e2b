#include "runtime/terminal_input.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "base/latin1.h"
#include "runtime/terminal_mode.h"
#include "runtime/ui.h"

namespace kex::ui {
namespace {

bool readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
  }
}

std::optional<unsigned char> readByte(int fd) {
  unsigned char c;
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

// F1 comes as ESC O P (xterm), ESC [ 1 1 ~ (rxvt) or ESC [ [ A (the Linux
// console); any other such key is none.
int functionKeyOf(const std::string& sequence) {
  return sequence == "OP" || sequence == "[11~" || sequence == "[[A" ? kKeyF1 : 0;
}

}  // namespace

TerminalInput::TerminalInput(int fd) : fd_(fd), tty_(::isatty(fd) == 1) {}

TerminalInput::~TerminalInput() {
  if (raw_) restoreTerminal();
}

void TerminalInput::enterRawMode() {
  if (raw_ || !tty_) return;
  raw_ = ui::enterRawMode(fd_);
}

void TerminalInput::discardTypedAhead() {
  tcflush(fd_, TCIFLUSH);
  pending_.clear();
}

std::optional<unsigned char> TerminalInput::nextByte(int timeout_ms) {
  if (!pending_.empty()) {
    const auto c = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return c;
  }
  if (!readable(fd_, timeout_ms)) return std::nullopt;
  return readByte(fd_);
}

bool TerminalInput::moreBytes() { return !pending_.empty() || readable(fd_, 0); }

std::optional<int> TerminalInput::readKey(int timeout_ms) {
  const std::optional<unsigned char> c = nextByte(timeout_ms);
  if (!c) return std::nullopt;
  if (*c == kKeyEsc) return readAfterEsc();
  if (*c >= 0xC0 && moreBytes()) return readUtf8Character(*c);
  return *c;
}

// A lone Esc, or the start of a function or arrow key's sequence (ESC [ or
// ESC O, which arrive in one piece): such a key is read whole and is no
// Esc. Esc followed by anything else is Esc, and the rest waits for the
// next read.
int TerminalInput::readAfterEsc() {
  if (!moreBytes()) return kKeyEsc;
  const std::optional<unsigned char> second = nextByte(0);
  if (!second) return kKeyEsc;
  if (*second != '[' && *second != 'O') {
    pending_.insert(pending_.begin(), static_cast<char>(*second));
    return kKeyEsc;
  }
  std::string sequence(1, static_cast<char>(*second));
  while (moreBytes()) {
    const std::optional<unsigned char> b = nextByte(0);
    if (!b) break;
    sequence += static_cast<char>(*b);
    if (sequence == "[[") continue;  // the Linux console's F1 goes on
    if (*b >= 0x40 && *b <= 0x7E && sequence.size() > 1) break;
  }
  return functionKeyOf(sequence);
}

// A UTF-8 character: Latin-1 where it has a Latin-1 code, else '?'.
int TerminalInput::readUtf8Character(unsigned char first) {
  const std::size_t length = first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
  std::string utf8(1, static_cast<char>(first));
  while (utf8.size() < length && moreBytes()) {
    const std::optional<unsigned char> b = nextByte(0);
    if (!b) break;
    utf8 += static_cast<char>(*b);
  }
  return static_cast<unsigned char>(utf8ToLatin1(utf8).front());
}

std::optional<std::string> TerminalInput::readLine() {
  // The line is typed in the terminal's own mode, with echo; raw mode (if
  // the program uses it) comes back afterwards.
  const bool was_raw = raw_ && rawModeOn();
  if (was_raw) setOwnMode(fd_);
  std::string line;
  bool got = false;
  while (const std::optional<unsigned char> c = readByte(fd_)) {
    got = true;
    if (*c == '\n') break;
    line += static_cast<char>(*c);
  }
  if (was_raw) setRawMode(fd_);
  if (!got) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return utf8ToLatin1(line);
}

}  // namespace kex::ui
