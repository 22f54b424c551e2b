/*
 * Opens a pseudo-terminal pair and answers a dialog on it from a second thread. The Typist
 * constructor starts typeAll, which for each line waits in promptShown until the prompt's ending
 * has turned up once more in seen_, then sends the line through Pty::type. The Typist destructor
 * sets returned_ and joins the thread, so it belongs after the dialog's return. A dialog that gets
 * stuck is released by hangUp.
 */
#include "terminal_typist.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>

namespace kex::test {
namespace {

// How long a prompt or a dialog's end is waited for before the terminal is
// hung up; it bounds a failing test, it times nothing.
constexpr std::chrono::seconds kPatience{10};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count too: "::" is
  // found twice in ":::".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

Pty::Pty() {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  EXPECT_EQ(::grantpt(master), 0);
  EXPECT_EQ(::unlockpt(master), 0);
  terminal_ = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  EXPECT_GE(terminal_, 0);
  master_ = master;
}

Pty::~Pty() {
  ::close(terminal_);
  hangUp();
}

void Pty::type(std::string_view keys) const {
  const int master = master_;
  EXPECT_EQ(::write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ::tcdrain(master);
}

std::string Pty::echoed() const {
  std::string out;
  pollfd p{master_, POLLIN, 0};
  // Reading goes on until 50 ms pass without a new byte. After hangUp the descriptor is -1, which
  // poll ignores, so the result is empty.
  while (::poll(&p, 1, 50) > 0) {
    char buf[256];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

termios Pty::mode() const {
  termios t{};
  ::tcgetattr(terminal_, &t);
  return t;
}

void Pty::hangUp() {
  // The exchange hands the descriptor to one caller only: a second hangUp, as from the destructor,
  // sees -1 and closes nothing.
  const int master = master_.exchange(-1);
  if (master >= 0) ::close(master);
}

Typist::Typist(Pty& pty, int prompts_fd, std::string prompt_end, std::vector<std::string> lines)
    : pty_(pty) {
  thread_ = std::thread([this, prompts_fd, prompt_end = std::move(prompt_end),
                         lines = std::move(lines)] { typeAll(prompts_fd, prompt_end, lines); });
}

Typist::~Typist() {
  {
    // Without the lock the flag could change between typeAll's check and its sleep, and the
    // notification would be lost.
    const std::lock_guard lock(mutex_);
    returned_ = true;
  }
  dialog_returned_.notify_all();
  thread_.join();
}

void Typist::typeAll(int prompts_fd, const std::string& prompt_end,
                     const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // seen_ keeps everything since the start, so the third line needs three prompts in it.
    if (!promptShown(prompts_fd, prompt_end, i + 1)) {
      if (returned_) return;  // the dialog ended before it asked for this line
      ADD_FAILURE() << "no prompt \"" << prompt_end << "\" for the line \"" << lines[i]
                    << "\"; the adapter wrote: " << seen_;
      pty_.hangUp();
      return;
    }
    pty_.type(lines[i] + "\n");
  }
  std::unique_lock lock(mutex_);
  if (!dialog_returned_.wait_for(lock, kPatience, [this] { return returned_.load(); })) {
    ADD_FAILURE() << "the dialog still waited after the last line; the adapter wrote: " << seen_;
    pty_.hangUp();
  }
}

// Whether the prompt has shown `count` times, reading what the adapter
// writes until it has or until patience runs out.
bool Typist::promptShown(int prompts_fd, const std::string& prompt_end, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (occurrences(seen_, prompt_end) < count) {
    if (returned_ || std::chrono::steady_clock::now() >= deadline) return false;
    pollfd p{prompts_fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      char buf[512];
      const ssize_t got = ::read(prompts_fd, buf, sizeof buf);
      // Appending lets a prompt split over two reads still match.
      if (got > 0) seen_.append(buf, static_cast<std::size_t>(got));
    }
  }
  return true;
}

}  // namespace kex::test
