/*
 * Runs dialogs, the status line, key polling and paged tables on a text terminal, with Latin-1
 * text inside and UTF-8 on the descriptors. Single keys are read in raw mode, which pollKey,
 * waitKey and browse enter on demand; whole lines are read in the terminal's own mode, to which
 * readLine switches and back. The numbered dialogs share one pattern: end the status line, show
 * the list, drop keys typed earlier, then ask until a line fits or the user gives up. Without a
 * keyboard terminal the dialogs ask nobody and fall back to a fixed result.
 */
#include "runtime/console_ui.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/latin1.h"
#include "runtime/cups_printer.h"
#include "runtime/text_progress_bar.h"

extern char** environ;

namespace kex::ui {
namespace {

using namespace kex::literals;

// The terminal mode to put back. Kept apart from the adapter so that the
// signal handlers and the exit handler reach it (tcsetattr is
// async-signal-safe).
struct SavedTerminal {
  int fd = -1;
  termios cooked{};
  termios raw{};
  volatile sig_atomic_t is_raw = 0;
};
SavedTerminal g_terminal;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Indexed by signal number: the actions found at installation, which onEndingSignal puts back.
struct sigaction g_previous[NSIG];

// Does nothing unless raw mode is on, so the destructor, a signal and the exit handler may call it
// one after another. TCSAFLUSH also discards unread typing, which would otherwise reach the shell.
void restoreTerminal() {
  if (g_terminal.is_raw) {
    tcsetattr(g_terminal.fd, TCSAFLUSH, &g_terminal.cooked);
    g_terminal.is_raw = 0;
  }
}

// With the earlier action back in place, raise delivers the same signal to it, so by default the
// process still ends by that signal and its parent sees the cause. The signal is blocked while
// this handler runs and takes effect on return.
void onEndingSignal(int sig) {
  restoreTerminal();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

// Ctrl-Z: the shell gets its terminal back in its own mode, and raw mode
// returns when the program continues.
void onStop(int) {
  const bool was_raw = g_terminal.is_raw != 0;
  restoreTerminal();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  // Continued.
  signal(SIGTSTP, onStop);
  if (was_raw) {
    tcsetattr(g_terminal.fd, TCSANOW, &g_terminal.raw);
    g_terminal.is_raw = 1;
  }
}

// Must take effect once only: a second pass would store onEndingSignal itself in g_previous, and
// an ending signal would come back to it instead of reaching the earlier action.
void installTerminalGuards() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restoreTerminal);
  for (int sig : kEndingSignals) {
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, &g_previous[sig]);
  }
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
}

// A timeout of 0 only looks, a negative one waits without limit. A hang-up counts as readable, so
// that the read after it reports the end of input.
bool readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, timeout_ms);
    // An interrupted wait starts again with the full timeout, so it can last longer than asked.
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

}  // namespace

ConsoleUi::ConsoleUi(int keys_fd, int status_fd, int page_fd)
    : keys_fd_(keys_fd),
      status_fd_(status_fd),
      page_fd_(page_fd),
      keys_tty_(::isatty(keys_fd) == 1),
      status_tty_(::isatty(status_fd) == 1) {}

std::unique_ptr<ProgressBar> ConsoleUi::newProgressBar() {
  // The bar takes the status line's place.
  endStatusLine();
  return std::make_unique<TextProgressBar>(status_fd_, status_tty_);
}

ConsoleUi::~ConsoleUi() {
  endStatusLine();
  if (raw_) restoreTerminal();
}

// Text already in UTF-8 must not be passed, as it would be encoded twice. A partial write goes on
// from the byte reached; after an error other than an interruption the rest is dropped without a
// report.
void ConsoleUi::write(int fd, std::string_view latin1) {
  const std::string utf8 = latin1ToUtf8(latin1);
  std::size_t done = 0;
  while (done < utf8.size()) {
    const ssize_t n = ::write(fd, utf8.data() + done, utf8.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void ConsoleUi::endStatusLine() {
  if (!line_open_) return;
  write(status_fd_, "\n");
  line_open_ = false;
}

void ConsoleUi::rewriteLine(std::string_view latin1) {
  if (status_tty_) {
    // A line wider than the terminal would wrap and leave its start behind
    // at the next rewrite: it is cut to the width (one byte one column).
    winsize ws{};
    // In 80 columns a text of 80 or more characters is cut to 79, which keeps the cursor off the
    // last column.
    if (ioctl(status_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 1 && latin1.size() >= ws.ws_col) {
      latin1 = latin1.substr(0, ws.ws_col - 1u);
    }
    // ESC [ K erases what a longer text before it left on the right. No newline follows, so
    // line_open_ tells endStatusLine to supply one.
    write(status_fd_, "\r" + std::string(latin1) + "\x1b[K");
    line_open_ = true;
  } else if (!latin1.empty()) {
    // A file or pipe has no line to overwrite, so each text gets its own; an empty one, which
    // clears the line on a terminal, is left out.
    write(status_fd_, std::string(latin1) + "\n");
  }
}

void ConsoleUi::showStatus(std::string_view text) {
  rewriteLine(window_open_ ? " " + std::string(text) : std::string(text));
}

void ConsoleUi::openMessageWindow(std::string_view text) {
  endStatusLine();
  window_open_ = true;
  rewriteLine(text);
}

void ConsoleUi::closeMessageWindow() {
  if (!window_open_) return;
  window_open_ = false;
  if (status_tty_) {
    write(status_fd_, "\r\x1b[K");
    // The cursor is at the start of a blank line, where a newline from endStatusLine would leave
    // an empty line behind.
    line_open_ = false;
  }
}

void ConsoleUi::enterRawMode() {
  if (raw_ || !keys_tty_) return;
  termios cooked{};
  if (tcgetattr(keys_fd_, &cooked) != 0) return;
  termios raw = cooked;
  // ISIG stays on, so Ctrl-C and Ctrl-Z still arrive as signals, not as bytes. With VMIN and VTIME
  // at 0 a read returns at once; the waiting is done by poll in readable.
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  // When raw mode is already on, the mode just fetched is not the one to go back to and must not
  // replace it. Saving comes before the guards and the switch, so that a handler finds the mode
  // filled in.
  if (!g_terminal.is_raw) {
    g_terminal.fd = keys_fd_;
    g_terminal.cooked = cooked;
    g_terminal.raw = raw;
  }
  installTerminalGuards();
  if (tcsetattr(keys_fd_, TCSANOW, &raw) != 0) return;
  g_terminal.is_raw = 1;
  raw_ = true;
}

// Bytes that readKey pushed back come first, which keeps the order of typing; the timeout counts
// only when there are none.
std::optional<unsigned char> ConsoleUi::nextByte(int timeout_ms) {
  if (!pending_.empty()) {
    const auto c = static_cast<unsigned char>(pending_.front());
    pending_.erase(0, 1);
    return c;
  }
  if (!readable(keys_fd_, timeout_ms)) return std::nullopt;
  return readByte(keys_fd_);
}

bool ConsoleUi::moreBytes() { return !pending_.empty() || readable(keys_fd_, 0); }

// None means that no key came in time; 0 means that a key without a code here was consumed, such
// as the up arrow (ESC [ A). Callers have to test the optional, not only its value.
std::optional<int> ConsoleUi::readKey(int timeout_ms) {
  const std::optional<unsigned char> c = nextByte(timeout_ms);
  if (!c) return std::nullopt;
  if (*c == kKeyEsc) {
    // A lone Esc, or the start of a function or arrow key's sequence
    // (ESC [ or ESC O, which arrive in one piece): such a key is read whole
    // and is no Esc. Esc followed by anything else is Esc, and the rest
    // waits for the next read.
    if (!moreBytes()) return kKeyEsc;
    const std::optional<unsigned char> second = nextByte(0);
    if (!second) return kKeyEsc;
    if (*second != '[' && *second != 'O') {
      // Esc and x arriving together give kKeyEsc now and 'x' on the next call.
      pending_.insert(pending_.begin(), static_cast<char>(*second));
      return kKeyEsc;
    }
    // F1 comes as ESC O P (xterm), ESC [ 1 1 ~ (rxvt) or ESC [ [ A (the
    // Linux console); any other such key is none.
    std::string sequence(1, static_cast<char>(*second));
    while (moreBytes()) {
      const std::optional<unsigned char> b = nextByte(0);
      if (!b) break;
      sequence += static_cast<char>(*b);
      // '[' is itself in the range of final bytes tested below: without this line ESC [ [ A would
      // end at "[[" and its A would arrive as a typed letter.
      if (sequence == "[[") continue;  // the Linux console's F1 goes on
      // In ESC [ 1 1 ~ the digits (0x31) lie below this range and the ~ (0x7E) ends the key; in
      // ESC O P the P (0x50) does.
      if (*b >= 0x40 && *b <= 0x7E && sequence.size() > 1) break;
    }
    return sequence == "OP" || sequence == "[11~" || sequence == "[[A" ? kKeyF1 : 0;
  }
  // The lead byte gives the length: 0xC3 is below 0xE0, so one more byte is read, and 0xC3 0xB3
  // becomes 0xF3. A lead byte with nothing behind it is returned as it is.
  if (*c >= 0xC0 && moreBytes()) {
    // A UTF-8 character: Latin-1 where it has a Latin-1 code, else '?'.
    const std::size_t length = *c < 0xE0 ? 2 : *c < 0xF0 ? 3 : 4;
    std::string utf8(1, static_cast<char>(*c));
    while (utf8.size() < length && moreBytes()) {
      const std::optional<unsigned char> b = nextByte(0);
      if (!b) break;
      utf8 += static_cast<char>(*b);
    }
    return static_cast<unsigned char>(utf8ToLatin1(utf8).front());
  }
  return *c;
}

// Raw mode stays on after the first poll; in the terminal's own mode a key would arrive only after
// Enter.
std::optional<int> ConsoleUi::pollKey() {
  if (!keys_tty_) return std::nullopt;
  enterRawMode();
  return readKey(0);
}

std::optional<int> ConsoleUi::waitKey(std::chrono::milliseconds timeout) {
  if (!keys_tty_) {
    // No keyboard: the wait still paces whoever retries after it.
    std::this_thread::sleep_for(timeout);
    return std::nullopt;
  }
  enterRawMode();
  // Capped before the cast, since a longer wait would not fit the int that poll takes.
  return readKey(static_cast<int>(std::min<std::chrono::milliseconds::rep>(
      timeout.count(), std::chrono::milliseconds::rep{INT32_MAX})));
}

std::optional<std::string> ConsoleUi::readLine() {
  // The line is typed in the terminal's own mode, with echo; raw mode (if
  // the program uses it) comes back afterwards.
  const bool was_raw = raw_ && g_terminal.is_raw;
  // raw_ stays true meanwhile, so enterRawMode would not switch back: this method has to do it
  // itself once the line is read.
  if (was_raw) {
    tcsetattr(keys_fd_, TCSANOW, &g_terminal.cooked);
    g_terminal.is_raw = 0;
  }
  std::string line;
  bool got = false;
  // Reading byte by byte leaves what follows the newline to the next reader. pending_ is not
  // consulted, which is why the dialogs clear it before they ask.
  while (const std::optional<unsigned char> c = readByte(keys_fd_)) {
    got = true;
    if (*c == '\n') break;
    line += static_cast<char>(*c);
  }
  if (was_raw) {
    tcsetattr(keys_fd_, TCSANOW, &g_terminal.raw);
    g_terminal.is_raw = 1;
  }
  // End of input before the first byte gives none, a bare Enter gives an empty string, and a last
  // line without a newline is still returned.
  if (!got) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return utf8ToLatin1(line);
}

// True means that the editor was started and has ended, whatever its exit status. VISUAL goes
// before EDITOR, an empty variable counts as unset, and vi is the last resort.
bool ConsoleUi::editFile(const EditRequest& request) {
  if (!keys_tty_) return false;
  endStatusLine();
  const char* visual = std::getenv("VISUAL");
  const char* editor = visual && *visual ? visual : std::getenv("EDITOR");
  const std::string program = editor && *editor ? editor : "vi";
  const char* argv[] = {program.c_str(), request.path.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
    return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

std::optional<std::string> ConsoleUi::choose(const ChoiceRequest& request) {
  if (!keys_tty_) return std::nullopt;
  endStatusLine();
  std::string shown = "[" + request.title + "]\n";
  for (std::size_t i = 0; i < request.choices.size(); ++i)
    shown += "  " + std::to_string(i + 1) + ") " + request.choices[i] + "\n";
  write(status_fd_, shown);
  tcflush(keys_fd_, TCIFLUSH);
  pending_.clear();
  for (;;) {
    write(status_fd_, request.prompt + " ");
    const std::optional<std::string> line = readLine();
    if (!line || trim(*line).empty()) return std::nullopt;
    const std::string typed(trim(*line));
    char* end = nullptr;
    const long n = std::strtol(typed.c_str(), &end, 10);
    // The whole entry must be a number in range: of three choices "2" gives choices[1], while "2b"
    // and "7" fail. Those are returned as typed if the request is editable; otherwise the question
    // is repeated.
    if (*end == '\0' && n >= 1 && static_cast<std::size_t>(n) <= request.choices.size())
      return request.choices[static_cast<std::size_t>(n - 1)];
    if (request.editable) return typed;
  }
}

// The types are only shown as a hint: neither the extension nor the existence of the file is
// checked.
std::optional<std::string> ConsoleUi::pickFile(const FilePickRequest& request) {
  if (!keys_tty_) return std::nullopt;
  endStatusLine();
  std::string shown = "[" + request.title + "]\n";
  for (const FileType& t : request.types)
    shown += "  " + t.description + " (*." + lower(t.extension) + ")\n";
  write(status_fd_, shown);
  tcflush(keys_fd_, TCIFLUSH);
  pending_.clear();
  write(status_fd_, "Archivo: ");
  const std::optional<std::string> line = readLine();
  if (!line || trim(*line).empty()) return std::nullopt;
  std::error_code ec;
  // A relative name is resolved against the working directory, and "a/../b" becomes "b" by text
  // alone, without following links. If resolving fails, the name is returned as typed.
  const std::filesystem::path full = std::filesystem::absolute(latin1ToUtf8(trim(*line)), ec);
  return ec ? std::string(trim(*line)) : utf8ToLatin1(full.lexically_normal().string());
}

// Ends with a result when confirm asks to close, or after one round if there is no confirm. Esc or
// the end of input at either question returns none.
std::optional<ExportDialogResult> ConsoleUi::exportDialog(const ExportDialogRequest& request) {
  if (!keys_tty_ || request.formats.empty()) return std::nullopt;
  endStatusLine();
  std::size_t chosen = std::min(request.chosen, request.formats.size() - 1);
  std::string shown = "[" + request.caption + "]\n";
  if (!request.fixed) {
    for (std::size_t i = 0; i < request.formats.size(); ++i) {
      shown += "  " + std::to_string(i + 1) + ") " +
               std::string(trimRight(request.formats[i].text)) + " (" + request.formats[i].code +
               ")\n";
    }
  }
  write(status_fd_, shown);
  tcflush(keys_fd_, TCIFLUSH);
  pending_.clear();
  std::string field;
  for (;;) {
    write(status_fd_, "Ingrese el nombre completo del archivo" +
                          (field.empty() ? std::string() : " [" + field + "]") +
                          " (Esc y Enter: cerrar): ");
    std::optional<std::string> line = readLine();
    if (!line || line->find('\x1b') != std::string::npos) return std::nullopt;
    // Enter keeps the name shown in brackets. In the first round there is none, and the empty name
    // goes on as it is.
    if (!line->empty()) field = *line;
    if (request.fixed) {
      write(status_fd_, "Formato de exportaci\xF3n: " +
                            std::string(trimRight(request.formats[chosen].text)) + "\n");
    } else {
      for (;;) {
        write(status_fd_, "Formato de exportaci\xF3n [" + request.formats[chosen].code + "]: ");
        line = readLine();
        if (!line || line->find('\x1b') != std::string::npos) return std::nullopt;
        // Enter keeps the format; otherwise a list number or a code is taken. Only the entry is
        // put in upper case, so a code matches only if the request holds it in upper case.
        const std::string typed = upper(trim(*line));
        if (typed.empty()) break;
        char* end = nullptr;
        const long n = std::strtol(typed.c_str(), &end, 10);
        if (*end == '\0' && n >= 1 && static_cast<std::size_t>(n) <= request.formats.size()) {
          chosen = static_cast<std::size_t>(n - 1);
          break;
        }
        const auto it = std::find_if(request.formats.begin(), request.formats.end(),
                                     [&](const ExportFormat& f) { return f.code == typed; });
        if (it != request.formats.end()) {
          chosen = static_cast<std::size_t>(it - request.formats.begin());
          break;
        }
      }
    }
    const std::string& code = request.formats[chosen].code;
    if (!request.confirm) return ExportDialogResult{field, code};
    const ExportConfirmation c = request.confirm(field, code);
    // confirm may change the name; if the dialog stays open, its version is the next one proposed,
    // and the format chosen last remains the default.
    field = c.name;
    if (c.close) return ExportDialogResult{c.name, code};
  }
}

// The list counts from 1 but the result from 0: "1" returns 0.
std::optional<std::size_t> ConsoleUi::popupMenu(const std::vector<std::string>& entries) {
  if (!keys_tty_ || entries.empty()) return std::nullopt;
  endStatusLine();
  std::string shown;
  for (std::size_t i = 0; i < entries.size(); ++i)
    shown += "  " + std::to_string(i + 1) + ") " + entries[i] + "\n";
  write(status_fd_, shown);
  tcflush(keys_fd_, TCIFLUSH);
  pending_.clear();
  for (;;) {
    write(status_fd_, "Opci\xF3n (Enter: ninguna): ");
    const std::optional<std::string> line = readLine();
    if (!line || trim(*line).empty()) return std::nullopt;
    const std::string typed(trim(*line));
    char* end = nullptr;
    const long n = std::strtol(typed.c_str(), &end, 10);
    if (*end == '\0' && n >= 1 && static_cast<std::size_t>(n) <= entries.size())
      return static_cast<std::size_t>(n - 1);
  }
}

// answerOf reads the first letter of each label, so a new Answer needs a label here that is not
// empty.
std::string_view ConsoleUi::label(Answer answer) {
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

// Only the first letter counts, in either case, so "s" picks Yes in a Yes/No box. If two buttons
// share an initial, the earlier one wins. None makes message ask again.
std::optional<Answer> ConsoleUi::answerOf(std::string_view typed, const MessageBox& box) {
  typed = trim(typed);
  if (typed.empty()) return defaultAnswer(box);
  const char first = upperLatin1(typed.front());
  for (Answer a : buttonAnswers(box.buttons)) {
    if (upperLatin1(label(a).front()) == first) return a;
  }
  // Y for yes, as an English keyboard user types it.
  if (first == 'Y' && box.buttons != Buttons::kOk) {
    for (Answer a : buttonAnswers(box.buttons)) {
      if (a == Answer::kYes) return a;
    }
  }
  return std::nullopt;
}

Answer ConsoleUi::message(const MessageBox& box) {
  endStatusLine();
  const std::string title = box.title.empty() ? caption_ : box.title;
  std::string shown = "[" + title + "] " + box.text + "\n";
  const std::span<const Answer> buttons = buttonAnswers(box.buttons);
  const Answer fallback = defaultAnswer(box);
  if (!keys_tty_) {
    // No one to ask: the default button answers.
    if (buttons.size() > 1) shown += "  -> " + std::string(label(fallback)) + "\n";
    write(status_fd_, shown);
    return fallback;
  }
  std::string prompt = "  ";
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (i > 0) prompt += " / ";
    prompt += label(buttons[i]);
  }
  prompt += " [" + std::string(label(fallback)) + "]: ";
  write(status_fd_, shown);
  // Keys typed before the box appeared are no answer to it.
  tcflush(keys_fd_, TCIFLUSH);
  pending_.clear();
  for (;;) {
    write(status_fd_, prompt);
    const std::optional<std::string> line = readLine();
    if (!line) {
      write(status_fd_, "\n");
      // Asking again at the end of input would never finish, so the default button answers.
      return fallback;
    }
    if (const std::optional<Answer> a = answerOf(*line, box)) return *a;
  }
}

void ConsoleUi::browse(const BrowseRequest& request) {
  endStatusLine();
  const TableView& t = request.table;
  constexpr std::size_t kMaxWidth = 60;
  std::vector<std::size_t> widths(t.headings.size());
  // Each cell is fetched here and once more when printed, so a long table is read through before
  // its first line appears, and both calls should give the same text. A cell of 200 characters
  // counts as 60.
  for (std::size_t c = 0; c < widths.size(); ++c) {
    widths[c] = std::min(t.headings[c].size(), kMaxWidth);
    for (std::size_t r = 0; r < t.row_count && t.cell; ++r) {
      widths[c] = std::max(widths[c], std::min(t.cell(r, c).size(), kMaxWidth));
    }
  }
  const auto row = [&](const auto& text_of) {
    std::string line;
    for (std::size_t c = 0; c < widths.size(); ++c) {
      if (c > 0) line += ' ';
      line += padRight(text_of(c), widths[c]);
    }
    return std::string(trimRight(line)) + "\n";
  };
  std::string head = request.title.empty() ? "" : request.title + "\n";
  head += row([&](std::size_t c) { return t.headings[c]; });
  head += row([&](std::size_t c) { return std::string(widths[c], '-'); });
  write(page_fd_, head);

  const bool paged = keys_tty_ && ::isatty(page_fd_) == 1;
  std::size_t page = 22;
  winsize ws{};
  // A terminal of 24 rows pauses after every 22 table rows; with four rows or fewer, or an unknown
  // height, the 22 set above applies.
  if (paged && ioctl(page_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 4) page = ws.ws_row - 2u;
  std::size_t on_page = 0;
  for (std::size_t r = 0; r < t.row_count && t.cell; ++r) {
    write(page_fd_, row([&](std::size_t c) { return t.cell(r, c); }));
    // There is no pause after the last row. The prompt goes to status_fd_, apart from the table's
    // own descriptor.
    if (paged && ++on_page == page && r + 1 < t.row_count) {
      on_page = 0;
      write(status_fd_, "-- M\xE1s (Enter: sigue, Esc o q: termina) --");
      enterRawMode();
      std::optional<int> key;
      while (!(key = readKey(-1))) {
      }
      write(status_fd_, "\r\x1b[K");
      if (*key == kKeyEsc || *key == 'q' || *key == 'Q') return;
    }
  }
}

// None means cancelled or no printer installed, while a PrinterChoice without a name stands for
// the default printer.
std::optional<PrinterChoice> ConsoleUi::printDialog() {
  const std::vector<CupsDestination> destinations = cupsDestinations();
  if (destinations.empty()) {
    endStatusLine();
    write(status_fd_, "[" + caption_ + "] No hay impresoras instaladas.\n");
    return std::nullopt;
  }
  if (!keys_tty_) return PrinterChoice{};  // the default printer
  std::string listing;
  for (std::size_t i = 0; i < destinations.size(); ++i) {
    listing += "  " + std::to_string(i + 1) + ". " + utf8ToLatin1(destinations[i].shown) + "\n";
  }
  endStatusLine();
  write(status_fd_, "[Imprimir]\n" + listing);
  tcflush(keys_fd_, TCIFLUSH);
  pending_.clear();
  for (;;) {
    write(status_fd_, "  Impresora (Enter: predeterminada, c: cancelar): ");
    const std::optional<std::string> line = readLine();
    if (!line) return std::nullopt;
    const std::string_view typed = trim(*line);
    if (typed.empty()) return PrinterChoice{};
    if (typed == "c" || typed == "C") return std::nullopt;
    // "2" picks destinations[1]; a word such as "laser" gives 0 and falls through to the
    // comparison with the names, which are not the texts listed.
    const int n = std::atoi(std::string(typed).c_str());
    if (n >= 1 && n <= static_cast<int>(destinations.size())) {
      return PrinterChoice{utf8ToLatin1(destinations[static_cast<std::size_t>(n - 1)].name)};
    }
    for (const CupsDestination& d : destinations) {
      const std::string name = utf8ToLatin1(d.name);
      if (equalsNoCase(name, typed)) return PrinterChoice{name};
    }
  }
}

// The name goes back to UTF-8, reversing the conversion in printDialog; the lines are handed on
// unconverted.
bool ConsoleUi::printLines(const PrinterChoice& printer, const std::vector<std::string>& lines) {
  return cupsPrintLines(latin1ToUtf8(printer.name), caption_, lines);
}

bool ConsoleUi::openDocument(const std::string& path, std::string_view /*topic*/) {
  // The desktop's opener takes a file, not a topic inside it.
  const char* argv[] = {"xdg-open", path.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0) {
    return false;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // Unlike editFile, success here requires exit status 0; an opener ended by a signal counts as a
  // failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kex::ui
