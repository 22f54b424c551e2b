#include "runtime/text_progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "base/latin1.h"

namespace kex::ui {
namespace {

// The marks of a bar when the line's width is not known (no terminal).
constexpr std::size_t kPlainWidth = 40;

}  // namespace

TextProgressBar::~TextProgressBar() {
  if (terminal_ && drawn_) write("\r\x1b[K");
  printLastState();
}

std::string TextProgressBar::line(std::size_t width) const {
  const auto filled = static_cast<std::size_t>(share(static_cast<int>(width)));
  char percent_text[8];
  std::snprintf(percent_text, sizeof percent_text, "%3d%%", percent());
  return state().title + " [" + std::string(filled, '#') + std::string(width - filled, ' ') + "] " +
         percent_text;
}

void TextProgressBar::changed(Change what) {
  if (!terminal_) {
    if (state().visible) {
      pending_ = true;
    } else {
      printLastState();
    }
    return;
  }
  if (!state().visible) {
    if (drawn_) write("\r\x1b[K");
    drawn_ = false;
    return;
  }
  // Most steps of a long run move the value within one percentage and one
  // mark: those cost two comparisons and write nothing.
  if (what == Change::kValue && drawnTextIsCurrent()) return;
  draw();
}

void TextProgressBar::draw() {
  // The bar fits the terminal's width, so that the line never wraps and is
  // always redrawn whole; the title is cut when even a short bar would not
  // fit beside it.
  std::size_t columns = 80;
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) columns = ws.ws_col;
  const std::size_t fixed = state().title.size() + 8;  // " [", "] ", "100%"
  const std::size_t width = columns > fixed + 10 ? std::min(kPlainWidth, columns - fixed - 1) : 10;
  std::string text = line(width);
  if (text.size() >= columns) text = text.substr(text.size() - (columns - 1));
  const Values percent_values = sameShare(100);
  const Values mark_values = sameShare(static_cast<int>(width));
  drawn_values_ = {std::max(percent_values.low, mark_values.low),
                   std::min(percent_values.high, mark_values.high)};
  if (drawn_ && text == drawn_text_) return;
  write("\r" + text + "\x1b[K");
  drawn_text_ = std::move(text);
  drawn_ = true;
}

void TextProgressBar::printLastState() {
  if (!pending_) return;
  pending_ = false;
  write(line(kPlainWidth) + "\n");
}

void TextProgressBar::write(const std::string& latin1) {
  const std::string utf8 = latin1ToUtf8(latin1);
  std::size_t done = 0;
  while (done < utf8.size()) {
    const ssize_t n = ::write(fd_, utf8.data() + done, utf8.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace kex::ui
