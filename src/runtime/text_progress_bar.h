// The console's progress bar: one line of text on the status stream.
//
// At a terminal the line is redrawn in place on every change and cleared
// when the bar is hidden or replaced. Without a terminal (output going to a
// log) nothing is written while it runs: only its last state, one line,
// when it is hidden or replaced, so that a log does not fill with bars.
#pragma once

#include <string>

#include "runtime/progress_bar.h"

namespace kex::ui {

class TextProgressBar : public ProgressBar {
 public:
  // fd: where the bar is drawn (not owned); terminal: whether fd is one.
  TextProgressBar(int fd, bool terminal) : fd_(fd), terminal_(terminal) {}
  ~TextProgressBar() override;
  TextProgressBar(const TextProgressBar&) = delete;
  TextProgressBar& operator=(const TextProgressBar&) = delete;

  // The bar as text, `width` marks wide: "Title [#####     ]  50%" (Latin-1).
  std::string line(std::size_t width) const;

 protected:
  void changed() override;

 private:
  void write(const std::string& latin1);
  void printLastState();

  int fd_;
  bool terminal_;
  bool drawn_ = false;    // a terminal line holds the bar
  bool pending_ = false;  // no terminal: a state shown and not yet printed
};

}  // namespace kex::ui
