// A pseudo-terminal for the console adapter's tests, and a typist that
// answers its dialogs line by line once each prompt shows.
#pragma once

#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kex::test {

// The adapter reads keys from the terminal side; the test types on the
// master side.
class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int terminal() const { return terminal_; }
  void type(std::string_view keys) const;
  // What the terminal echoed back, waiting a moment for it.
  std::string echoed() const;
  termios mode() const;
  // Hangs the terminal up, as a closed terminal window does: a read on the
  // terminal side ends, and a dialog that waits for a line returns.
  void hangUp();

 private:
  std::atomic<int> master_{-1};
  int terminal_ = -1;
};

// Types each line once the adapter's next prompt (a text ending in
// `prompt_end`) has shown on `prompts_fd`: typed before it, the line would
// be dropped with the keys typed ahead of the question. A prompt that does
// not show, or a dialog still waiting once every line is typed, hangs the
// terminal up instead of leaving the test waiting for ever: the dialog then
// ends as at the end of its input and the test fails on what it gives.
class Typist {
 public:
  Typist(Pty& pty, int prompts_fd, std::string prompt_end, std::vector<std::string> lines);
  // The dialog has returned: the typist stops waiting for it.
  ~Typist();
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

 private:
  void typeAll(int prompts_fd, const std::string& prompt_end,
               const std::vector<std::string>& lines);
  bool promptShown(int prompts_fd, const std::string& prompt_end, std::size_t count);

  Pty& pty_;
  std::string seen_;  // what the adapter wrote on prompts_fd so far
  std::mutex mutex_;
  std::condition_variable dialog_returned_;
  std::atomic<bool> returned_{false};  // set under mutex_ for the wait
  std::thread thread_;
};

}  // namespace kex::test
