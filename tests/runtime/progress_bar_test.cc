#include "runtime/progress_bar.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "runtime/console_ui.h"
#include "runtime/registry.h"
#include "runtime/text_progress_bar.h"
#include "scripted_fixture.h"

namespace kex::ui {
namespace {

using test::ScriptedUiTest;

Value call(std::string_view name, std::vector<Value> values = {}) {
  Args args(std::move(values));
  return Registry::global().call(name, args);
}

class ProgressProcedures : public ScriptedUiTest {
 protected:
  void SetUp() override {
    ScriptedUiTest::SetUp();
    call("newBar");
  }
  // Asks barra() on each use instead of keeping a reference, so the state read after a second
  // newBar is the new bar's.
  const ProgressState& bar() { return barra()->state(); }
};

TEST_F(ProgressProcedures, NewBarIsHiddenWithTheFormsCaption) {
  EXPECT_FALSE(bar().visible);
  EXPECT_EQ(bar().title, "Form1");
  EXPECT_EQ(bar().minimum, 0);
  call("setTitle", {Value("Copiando")});
  EXPECT_EQ(bar().title, "Copiando");
}

TEST_F(ProgressProcedures, ZeroMaximumBecomesOneAndZeroValueShowsOne) {
  call("setMax", {Value(0)});
  EXPECT_EQ(bar().maximum, 1);
  call("setMax", {Value(25)});
  EXPECT_EQ(bar().maximum, 25);

  // Only a value of 0 shows the window, and it is stored as 1; a 5 is stored as it is and leaves
  // visibility alone.
  call("setVal", {Value(5)});
  EXPECT_EQ(bar().value, 5);
  EXPECT_FALSE(bar().visible) << "a value other than 0 does not show the window";
  call("setVal", {Value(0)});
  EXPECT_EQ(bar().value, 1);
  EXPECT_TRUE(bar().visible);

  call("hideBar");
  EXPECT_FALSE(bar().visible);
  call("setVal", {Value(0)});
  EXPECT_TRUE(bar().visible) << "a hidden bar comes back with setVal 0";
}

TEST_F(ProgressProcedures, ASecondNewBarReplacesTheFirst) {
  call("setTitle", {Value("Primera")});
  call("setVal", {Value(0)});
  call("newBar");
  EXPECT_EQ(bar().title, "Form1");
  EXPECT_FALSE(bar().visible);
}

TEST(ProgressBarDrawing, ValuesOutsideTheRangeAreDrawnAtTheNearerEnd) {
  ProgressBar bar;
  bar.set_max(10);
  struct Case {
    double value;
    // The range is 0 to 10, so 25 is drawn as 10 and -3 as 0. The value 0 itself is drawn as 1,
    // which is why it comes out above -3.
    int shown;
  } cases[] = {{4, 4}, {0, 1}, {25, 10}, {-3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    bar.set_progress(c.value);
    EXPECT_EQ(bar.shownValue(), c.shown);
  }
}

TEST(ProgressBarDrawing, TheValuesOfAShareAreExactlyThoseThatShowIt) {
  // Every value against its neighbours, for maxima that divide the parts
  // evenly, unevenly and not at all, and values beyond both ends.
  for (int maximum : {1, 3, 7, 40, 99, 100, 101, 333}) {
    for (int parts : {100, 40, 10}) {
      ProgressBar bar;
      bar.set_max(maximum);
      for (int v = -3; v <= maximum + 3; ++v) {
        SCOPED_TRACE(testing::Message()
                     << "maximum " << maximum << ", parts " << parts << ", value " << v);
        bar.set_progress(v);
        const int shown = bar.share(parts);
        const ProgressBar::Values same = bar.sameShare(parts);
        ASSERT_TRUE(same.hold(bar.state().value));
        for (std::int64_t edge : {same.low - 1, same.high}) {
          if (edge < -3 || edge > maximum + 3 || edge == 0) continue;  // 0 is set as 1
          ProgressBar other;
          other.set_max(maximum);
          other.set_progress(static_cast<double>(edge));
          EXPECT_NE(other.share(parts), shown) << "at " << edge;
        }
      }
    }
  }
}

// What the console writes: a pipe (no terminal) or a pseudo-terminal.
class Output {
 public:
  explicit Output(bool terminal) {
    if (terminal) {
      // read_ is the master side and write_ the terminal side, which can be opened only after
      // grantpt and unlockpt. O_NOCTTY keeps it from becoming the test's controlling terminal.
      read_ = ::posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_EQ(::grantpt(read_), 0);
      EXPECT_EQ(::unlockpt(read_), 0);
      write_ = ::open(::ptsname(read_), O_RDWR | O_NOCTTY);
    } else {
      int fds[2];
      EXPECT_EQ(::pipe(fds), 0);
      read_ = fds[0];
      write_ = fds[1];
    }
  }
  ~Output() {
    ::close(write_);
    ::close(read_);
  }
  int fd() const { return write_; }
  std::string take() const {
    std::string out;
    pollfd p{read_, POLLIN, 0};
    // Reads until nothing has arrived for 50 ms, so an empty result means the console stayed
    // silent that long.
    while (::poll(&p, 1, 50) > 0) {
      char buf[4096];
      const ssize_t n = ::read(read_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

// A run as a caller makes it: shown at 0, four steps.
void runFourSteps(ProgressBar& bar) {
  bar.set_title("Copia");
  bar.set_max(4);
  bar.set_progress(0);
  bar.show();
  for (int i = 1; i <= 4; ++i) bar.set_progress(i);
}

TEST(ConsoleProgressBar, WithoutATerminalOnlyTheLastStateIsPrinted) {
  Output out(false);
  ConsoleUi ui(out.fd(), out.fd(), out.fd());
  auto bar = ui.newProgressBar();
  runFourSteps(*bar);
  EXPECT_EQ(out.take(), "") << "nothing while it runs";
  bar->hide();
  // The last value is 4 of 4, so all 40 marks are filled.
  const std::string last = "Copia [" + std::string(40, '#') + "] 100%\n";
  EXPECT_EQ(out.take(), last);

  // Shown again and replaced without hiding: its last state, once.
  bar->set_progress(2);
  bar->show();
  // Destroying a bar that is still shown prints its last state, as hiding does.
  bar.reset();
  // 2 of 4 fills 20 of the 40 marks, and the percentage is padded to three places, hence the two
  // blanks before 50.
  EXPECT_EQ(out.take(), "Copia [" + std::string(20, '#') + std::string(20, ' ') + "]  50%\n");
}

TEST(ConsoleProgressBar, AtATerminalTheLineIsRedrawnInPlace) {
  Output out(true);
  ConsoleUi ui(out.fd(), out.fd(), out.fd());
  auto bar = ui.newProgressBar();
  bar->set_title("Copia \xE1rbol");  // Latin-1 on the way in, UTF-8 on the terminal
  bar->set_max(4);
  bar->set_progress(2);
  EXPECT_EQ(out.take(), "") << "hidden: nothing drawn";
  bar->show();
  bar->set_progress(4);
  const std::string drawn = out.take();
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << "one line, never a new one";
  EXPECT_NE(drawn.find("\rCopia \xC3\xA1rbol ["), std::string::npos);
  // Each redraw starts with a carriage return, so the text from the last one on is the final
  // state. The closing escape sequence erases to the end of the line, so nothing of a longer
  // earlier drawing remains.
  const std::string last = drawn.substr(drawn.rfind('\r'));
  // A terminal of unknown width counts as 80 columns: a bar of 40 marks.
  EXPECT_EQ(last, "\rCopia \xC3\xA1rbol [" + std::string(40, '#') + "] 100%\x1b[K");
  bar->hide();
  EXPECT_EQ(out.take(), "\r\x1b[K") << "hiding clears the line";
}

// The lines a terminal was sent: each rewrite starts with a carriage return.
std::vector<std::string> rewrites(const std::string& drawn) {
  std::vector<std::string> lines;
  for (std::size_t at = drawn.find('\r'); at != std::string::npos;) {
    const std::size_t next = drawn.find('\r', at + 1);
    lines.push_back(drawn.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return lines;
}

TEST(ConsoleProgressBar, ALongRunRewritesTheLineOnlyWhenItsTextChanges) {
  // Drawn as at a terminal into a pipe, whose buffer holds the whole run.
  Output out(false);
  TextProgressBar bar(out.fd(), true);
  bar.set_title("Copia");
  bar.set_max(100000);
  bar.set_progress(0);
  bar.show();
  for (int i = 1; i <= 100000; ++i) bar.set_progress(i);
  const std::vector<std::string> lines = rewrites(out.take());
  // One line for each percentage from 0 to 100, and one for each of the 20
  // marks (of 40) that fill halfway through a percentage (at 2.5%, 7.5%...).
  ASSERT_EQ(lines.size(), 101u + 20u);
  EXPECT_EQ(lines[0], "Copia [" + std::string(40, ' ') + "]   0%\x1b[K");
  EXPECT_EQ(lines[3], "Copia [#" + std::string(39, ' ') + "]   2%\x1b[K") << "the mark at 2.5%";
  EXPECT_EQ(lines.back(), "Copia [" + std::string(40, '#') + "] 100%\x1b[K");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i], lines[i - 1]) << i;

  // The same value again, or a maximum that changes nothing, writes nothing;
  // a new title shows at once.
  bar.set_progress(100000);
  bar.set_max(100000);
  EXPECT_EQ(out.take(), "");
  bar.set_title("Fin");
  EXPECT_EQ(rewrites(out.take()),
            std::vector<std::string>{"Fin [" + std::string(40, '#') + "] 100%\x1b[K"});
  // Hidden and shown again, the line comes back even with nothing changed.
  bar.hide();
  bar.show();
  EXPECT_EQ(rewrites(out.take()),
            (std::vector<std::string>{"\x1b[K", "Fin [" + std::string(40, '#') + "] 100%\x1b[K"}));
}

}  // namespace
}  // namespace kex::ui
