// The console's progress bar: one line of text on the status stream.
//
// At a terminal the line is redrawn in place when the text it shows changes
// (the percentage, the marks, the title) and cleared when the bar is hidden
// or replaced; a value that leaves the text as it was writes nothing, so a
// caller may set the value at every step of a fast loop. Without a terminal (output going to a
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
  void changed(Change what) override;

 private:
  // Whether the text drawn last still shows the present value.
  bool drawnTextIsCurrent() const { return drawn_ && drawn_values_.hold(state().value); }
  void draw();
  void write(const std::string& latin1);
  void printLastState();

  int fd_;
  bool terminal_;
  bool drawn_ = false;    // a terminal line holds the bar
  bool pending_ = false;  // no terminal: a state shown and not yet printed
  // What the terminal line shows (when drawn_): its text, and the values
  // that show the same percentage and marks.
  std::string drawn_text_;
  Values drawn_values_{0, 0};
};

}  // namespace kex::ui
