#include "runtime/terminal_mode.h"

#include <signal.h>
#include <termios.h>

#include <cstdlib>

namespace kex::ui {
namespace {

// The terminal modes to switch between (tcsetattr is async-signal-safe).
struct SavedTerminal {
  int fd = -1;
  termios cooked{};
  termios raw{};
  volatile sig_atomic_t is_raw = 0;
};
SavedTerminal g_terminal;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[NSIG];

void onEndingSignal(int sig) {
  restoreTerminal();
  sigaction(sig, &g_previous[sig], nullptr);
  raise(sig);
}

// Ctrl-Z: the shell gets its terminal back in its own mode, and raw mode
// returns when the program continues. SIGTSTP is blocked while its handler
// runs, so it is let through for the stop itself: raised while blocked it
// would only wait, reach the handler again at its return, and so for ever.
void onStop(int) {
  const bool was_raw = g_terminal.is_raw != 0;
  restoreTerminal();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  signal(SIGTSTP, onStop);
  if (was_raw) {
    tcsetattr(g_terminal.fd, TCSANOW, &g_terminal.raw);
    g_terminal.is_raw = 1;
  }
}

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

}  // namespace

bool enterRawMode(int fd) {
  termios cooked{};
  if (tcgetattr(fd, &cooked) != 0) return false;
  termios raw = cooked;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (!g_terminal.is_raw) {
    g_terminal.fd = fd;
    g_terminal.cooked = cooked;
    g_terminal.raw = raw;
  }
  installTerminalGuards();
  if (tcsetattr(fd, TCSANOW, &raw) != 0) return false;
  g_terminal.is_raw = 1;
  return true;
}

bool rawModeOn() { return g_terminal.is_raw != 0; }

void restoreTerminal() {
  if (g_terminal.is_raw) {
    tcsetattr(g_terminal.fd, TCSAFLUSH, &g_terminal.cooked);
    g_terminal.is_raw = 0;
  }
}

void setOwnMode(int fd) {
  tcsetattr(fd, TCSANOW, &g_terminal.cooked);
  g_terminal.is_raw = 0;
}

void setRawMode(int fd) {
  tcsetattr(fd, TCSANOW, &g_terminal.raw);
  g_terminal.is_raw = 1;
}

}  // namespace kex::ui
