#include "runtime/console_browse.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "base/latin1.h"

namespace kex::ui {
namespace {

constexpr std::size_t kMaxColumnWidth = 60;

std::vector<std::size_t> columnWidths(const TableView& t) {
  std::vector<std::size_t> widths(t.headings.size());
  for (std::size_t c = 0; c < widths.size(); ++c) {
    widths[c] = std::min(t.headings[c].size(), kMaxColumnWidth);
    for (std::size_t r = 0; r < t.row_count && t.cell; ++r) {
      widths[c] = std::max(widths[c], std::min(t.cell(r, c).size(), kMaxColumnWidth));
    }
  }
  return widths;
}

// One line of the table: each column's text padded to its width.
template <typename TextOf>
std::string tableLine(const std::vector<std::size_t>& widths, const TextOf& text_of) {
  std::string line;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (c > 0) line += ' ';
    line += padRight(text_of(c), widths[c]);
  }
  return std::string(trimRight(line)) + "\n";
}

// The rows on one screenful: the terminal's height less the pager's two
// lines, 22 when the terminal does not say.
std::size_t pageLength(int page_fd) {
  winsize ws{};
  if (ioctl(page_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 4) return ws.ws_row - 2u;
  return 22;
}

// The pager's prompt, answered by one key; false when the key ends the
// browse.
bool moreWanted(ConsoleIo io) {
  io.status.write("-- M\xE1s (Enter: sigue, Esc o q: termina) --");
  io.keys.enterRawMode();
  std::optional<int> key;
  while (!(key = io.keys.readKey(-1))) {
  }
  io.status.write("\r\x1b[K");
  return *key != kKeyEsc && *key != 'q' && *key != 'Q';
}

}  // namespace

void pageTable(ConsoleIo io, int page_fd, const BrowseRequest& request) {
  io.status.endLine();
  const TableView& t = request.table;
  const std::vector<std::size_t> widths = columnWidths(t);
  std::string head = request.title.empty() ? "" : request.title + "\n";
  head += tableLine(widths, [&](std::size_t c) { return t.headings[c]; });
  head += tableLine(widths, [&](std::size_t c) { return std::string(widths[c], '-'); });
  writeLatin1(page_fd, head);

  const bool paged = io.keys.isTerminal() && ::isatty(page_fd) == 1;
  const std::size_t page = paged ? pageLength(page_fd) : 22;
  std::size_t on_page = 0;
  for (std::size_t r = 0; r < t.row_count && t.cell; ++r) {
    writeLatin1(page_fd, tableLine(widths, [&](std::size_t c) { return t.cell(r, c); }));
    if (paged && ++on_page == page && r + 1 < t.row_count) {
      on_page = 0;
      if (!moreWanted(io)) return;
    }
  }
}

}  // namespace kex::ui
