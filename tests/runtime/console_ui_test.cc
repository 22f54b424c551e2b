#include "runtime/console_ui.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "base/latin1.h"
#include "support/fake_programs.h"
#include "support/test_support.h"
#include "terminal_typist.h"

namespace kex::ui {
namespace {

using namespace kex::literals;

// A pipe whose reading end collects what the adapter writes.
class Capture {
 public:
  Capture() {
    EXPECT_EQ(::pipe(fds_), 0);
    ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~Capture() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int writeEnd() const { return fds_[1]; }
  int readEnd() const { return fds_[0]; }
  // The reading end is non-blocking, so the loop stops when the pipe is empty; a blocking read
  // would wait for ever, as the writing end is still open. Bytes are consumed, so the next call
  // returns newer output alone.
  std::string take() {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  int fds_[2];
};

using test::Pty;
using test::Typist;

bool raw(const termios& t) { return (t.c_lflag & (ICANON | ECHO)) == 0; }

// Polls until a key arrives (the pty hands typed bytes over asynchronously).
std::optional<int> nextKey(ConsoleUi& ui) { return ui.waitKey(std::chrono::milliseconds(2000)); }

TEST(ConsoleUi, WithoutATerminalTheDefaultButtonAnswers) {
  Capture keys, out;
  ConsoleUi ui(keys.readEnd(), out.writeEnd(), out.writeEnd());
  EXPECT_FALSE(ui.interactive());
  MessageBox box;
  box.text =
      "\xBF"
      "Cancela el programa? (S/N)";
  box.buttons = Buttons::kYesNo;
  box.icon = Icon::kQuestion;
  // Buttons count from 1: for kYesNo, 2 is No and 1 is Yes.
  box.default_button = 2;
  EXPECT_EQ(ui.message(box), Answer::kNo);
  box.default_button = 1;
  EXPECT_EQ(ui.message(box), Answer::kYes);
  MessageBox ok;
  ok.text = "Malos:       3.00";
  ok.title = "Korvane";
  EXPECT_EQ(ui.message(ok), Answer::kOk);
  // A box without a title appears under the caption "Korvane", and the answer taken for a question
  // follows on a line of its own. The box with the single OK button prints no such line.
  EXPECT_EQ(out.take(),
            "[Korvane] \xC2\xBF"
            "Cancela el programa? (S/N)\n  -> No\n"
            "[Korvane] \xC2\xBF"
            "Cancela el programa? (S/N)\n  -> S\xC3\xAD\n"
            "[Korvane] Malos:       3.00\n");
  EXPECT_EQ(ui.pollKey(), std::nullopt);
  EXPECT_EQ(ui.waitKey(std::chrono::milliseconds(1)), std::nullopt);
}

TEST(ConsoleUi, WithoutATerminalEachStatusIsALine) {
  Capture keys, out;
  ConsoleUi ui(keys.readEnd(), out.writeEnd(), out.writeEnd());
  ui.showStatus("Documento 1");
  ui.showStatus("");
  ui.openMessageWindow("Archivo en uso");
  ui.showStatus("Esperando");
  EXPECT_TRUE(ui.messageWindowOpen());
  ui.closeMessageWindow();
  EXPECT_FALSE(ui.messageWindowOpen());
  ui.showStatus("A\xF1o");
  // Control characters of quoted outside text show as blanks.
  ui.showStatus(
      "valor \x1b]0;titulo\x07 y\r\n\x9b"
      "2J fin");
  EXPECT_EQ(out.take(),
            "Documento 1\nArchivo en uso\n Esperando\nA\xC3\xB1o\n"
            "valor  ]0;titulo  y   2J fin\n");
}

TEST(ConsoleUi, AnswersByTheFirstLetterOfAButton) {
  MessageBox yes_no;
  yes_no.buttons = Buttons::kYesNo;
  yes_no.default_button = 2;
  MessageBox retry;
  retry.buttons = Buttons::kAbortRetryIgnore;
  // Case and surrounding blanks do not matter, and "y" is taken for Yes beside "s". An empty line
  // selects the default button, while a letter that fits no button gives no answer, which makes
  // the terminal dialog ask again.
  struct Case {
    const char* typed;
    const MessageBox& box;
    std::optional<Answer> want;
  } cases[] = {
      {"s", yes_no, Answer::kYes},  {"S\xED", yes_no, Answer::kYes}, {"y", yes_no, Answer::kYes},
      {" n ", yes_no, Answer::kNo}, {"", yes_no, Answer::kNo},       {"x", yes_no, std::nullopt},
      {"a", retry, Answer::kAbort}, {"R", retry, Answer::kRetry},    {"o", retry, Answer::kIgnore},
      {"", retry, Answer::kAbort},
  };
  for (const auto& c : cases) EXPECT_EQ(ConsoleUi::answerOf(c.typed, c.box), c.want) << c.typed;
}

TEST(ConsoleUi, ReadsKeysInRawModeWithoutEchoAndRestoresTheTerminal) {
  Pty pty;
  Capture out;
  const termios before = pty.mode();
  // If the terminal did not start in line mode, the comparison at the end would prove nothing
  // about restoring it.
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  {
    // The block limits the adapter's life: its destructor puts the terminal settings back, and
    // they are compared after the block.
    ConsoleUi ui(pty.terminal(), out.writeEnd(), out.writeEnd());
    ASSERT_TRUE(ui.interactive());
    EXPECT_EQ(ui.pollKey(), std::nullopt);  // enters raw mode
    EXPECT_EQ(pty.mode().c_lflag & (ICANON | ECHO), 0u);

    // Without a newline: a terminal in its own mode would hold these back.
    pty.type("\x1b");
    EXPECT_EQ(nextKey(ui), kKeyEsc);
    pty.type("x");
    EXPECT_EQ(nextKey(ui), 'x');
    pty.type("\x1b[A");  // an arrow key is read whole and is no Esc
    // Zero means that a sequence was read but is no key of interest, unlike nullopt, which means
    // that nothing was typed.
    EXPECT_EQ(nextKey(ui), 0);
    pty.type("\xC3\xB1");  // UTF-8 ñ
    // The two UTF-8 bytes come back as one key, the Latin-1 code F1.
    EXPECT_EQ(nextKey(ui), 0xF1);
    pty.type("\x1b\x1bn");  // keys that piled up between two polls
    // An Esc followed by another Esc or by "n" begins no sequence, so the three bytes are three
    // keys, and the two not yet asked for are kept for the next calls.
    EXPECT_EQ(nextKey(ui), kKeyEsc);
    EXPECT_EQ(nextKey(ui), kKeyEsc);
    EXPECT_EQ(nextKey(ui), 'n');
    // F1 as xterm, rxvt and the Linux console send it, then a key.
    for (const char* f1 : {"\x1bOPz", "\x1b[11~z", "\x1b[[Az"}) {
      pty.type(f1);
      // The message skips the Esc byte, which would otherwise act on the terminal showing the test
      // log.
      EXPECT_EQ(nextKey(ui), kKeyF1) << f1 + 1;
      // The "z" proves that the sequence was consumed exactly: a leftover byte would be returned
      // before it.
      EXPECT_EQ(nextKey(ui), 'z');
    }
    pty.type("\x1b[12~");  // F2 is no help key
    EXPECT_EQ(nextKey(ui), 0);
    EXPECT_EQ(ui.pollKey(), std::nullopt);
    EXPECT_EQ(pty.echoed(), "");
  }
  const termios after = pty.mode();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// The terminal's own mode comes back when the program leaves raw mode
// behind: at a signal that ends it, and at exit without the adapter's end.
// Each ending runs in a child of ours, in raw mode on a pty we look at.
TEST(ConsoleUi, TheTerminalGetsItsOwnModeBackAtAnEndingSignalAndAtExit) {
  for (const bool terminated : {true, false}) {
    SCOPED_TRACE(terminated ? "SIGTERM" : "exit");
    Pty pty;
    Capture out;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Never ended, and reachable until exit.
      static ConsoleUi* ui = new ConsoleUi(pty.terminal(), out.writeEnd(), out.writeEnd());
      (void)ui->pollKey();  // raw mode
      if (terminated) ::raise(SIGTERM);
      std::exit(raw(pty.mode()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (terminated) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not raw before the exit";
    }
    EXPECT_FALSE(raw(pty.mode()));
  }
}

// Ctrl-Z stops the program with the terminal in its own mode, and raw mode
// comes back when it continues. The child runs in a process group of its
// own, so that the stop is not discarded as it is for an orphaned group.
TEST(ConsoleUi, CtrlZStopsWithTheTerminalInItsOwnModeAndRawModeReturns) {
  Pty pty;
  Capture out;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setpgid(0, 0);
    static ConsoleUi* ui = new ConsoleUi(pty.terminal(), out.writeEnd(), out.writeEnd());
    (void)ui->pollKey();  // raw mode
    ::raise(SIGTSTP);
    std::_Exit(raw(pty.mode()) ? 0 : 1);
  }
  // A handler that never lets the stop through would spin instead of
  // stopping: the wait gives up then, ends the child and fails.
  int status = 0;
  pid_t seen = 0;
  for (int i = 0; i < 3000 && seen == 0; ++i) {
    seen = ::waitpid(child, &status, WNOHANG | WUNTRACED);
    if (seen == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (seen == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the program did not stop at Ctrl-Z";
  }
  ASSERT_TRUE(WIFSTOPPED(status)) << status;
  EXPECT_FALSE(raw(pty.mode()));
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not raw after continuing";
}

TEST(ConsoleUi, AQuestionIsAnsweredAtTheTerminal) {
  Pty pty;
  Capture out;
  ConsoleUi ui(pty.terminal(), out.writeEnd(), out.writeEnd());
  EXPECT_EQ(ui.pollKey(), std::nullopt);  // raw mode, as during a run
  pty.type("q");                          // typed before the box: no answer to it

  MessageBox box;
  box.text =
      "\xBF"
      "Cancela el programa? (S/N)";
  box.buttons = Buttons::kYesNo;
  box.default_button = 2;
  // Each answer is typed once its prompt shows: "x" is no button, so the
  // question is asked again.
  {
    Typist typist(pty, out.readEnd(), "]: ", {"x", "s"});
    EXPECT_EQ(ui.message(box), Answer::kYes);
  }
  // Raw mode is back after the answer.
  EXPECT_EQ(pty.mode().c_lflag & (ICANON | ECHO), 0u);
}

TEST(ConsoleUi, AtATerminalTheStatusLineIsOneRewrittenLine) {
  Pty pty;
  winsize ws{};
  // Twelve columns leave room for eleven characters: "Documento 12345" is cut to "Documento 1".
  ws.ws_col = 12;
  ws.ws_row = 24;
  ASSERT_EQ(ioctl(pty.terminal(), TIOCSWINSZ, &ws), 0);
  Capture keys;
  {
    ConsoleUi ui(keys.readEnd(), pty.terminal(), pty.terminal());
    ui.showStatus("Documento 1");
    ui.showStatus("Documento 12345");  // cut to the width
    ui.showStatus("A\xF1o");
    ui.openMessageWindow("En uso");
    ui.showStatus("Espera");
    ui.closeMessageWindow();
    ui.showStatus("Fin");
  }
  // Each text starts with a carriage return and ends with ESC [K, which clears what a longer text
  // left behind. Opening the window first moves to a new line, closing it clears that line, and
  // the adapter's destructor ends the last one. The terminal itself turns each newline into
  // "\r\n".
  EXPECT_EQ(pty.echoed(),
            "\rDocumento 1\x1b[K\rDocumento 1\x1b[K\rA\xC3\xB1o\x1b[K\r\n"
            "\rEn uso\x1b[K\r Espera\x1b[K\r\x1b[K\rFin\x1b[K\r\n");
}

TEST(ConsoleUi, BrowseAtATerminalPagesUntilQ) {
  Pty pty;
  winsize ws{};
  ws.ws_col = 40;
  ws.ws_row = 6;  // four rows a page
  ASSERT_EQ(ioctl(pty.terminal(), TIOCSWINSZ, &ws), 0);
  ConsoleUi ui(pty.terminal(), pty.terminal(), pty.terminal());
  // Entering raw mode first switches echo off, so the typed keys do not mix with the table in what
  // is read back.
  EXPECT_EQ(ui.pollKey(), std::nullopt);
  // With four rows a page, fila1 to fila4 come first, "x" brings fila5 to fila8, and "q" stops
  // before fila9.
  pty.type("xq");  // another page, then stop
  BrowseRequest request;
  request.table.headings = {"n"};
  request.table.row_count = 12;
  request.table.cell = [](std::size_t r, std::size_t) { return "fila" + std::to_string(r + 1); };
  ui.browse(request);
  const std::string shown = pty.echoed();
  EXPECT_NE(shown.find("fila8\r\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("fila9"), std::string::npos) << shown;
  EXPECT_NE(shown.find("-- M\xC3\xA1s"), std::string::npos);
}

TEST(ConsoleUi, BrowseWithoutATerminalPrintsTheWholeTable) {
  Capture keys, out;
  ConsoleUi ui(keys.readEnd(), out.writeEnd(), out.writeEnd());
  BrowseRequest request;
  request.title = "Reporte";
  request.table.headings = {"Codigo", "Descripci\xF3n"};
  request.table.row_count = 2;
  request.table.cell = [](std::size_t r, std::size_t c) {
    static const char* cells[2][2] = {{"A1", "Tornillo"}, {"B22", "Tuerca \xF1"}};
    return std::string(cells[r][c]);
  };
  // A column is as wide as its longest heading or cell: 6 for "Codigo" and 11 for the second
  // heading, counted before the accented letter becomes two bytes. The last column gets no
  // trailing blanks.
  ui.browse(request);
  EXPECT_EQ(out.take(),
            "Reporte\n"
            "Codigo Descripci\xC3\xB3n\n"
            "------ -----------\n"
            "A1     Tornillo\n"
            "B22    Tuerca \xC3\xB1\n");
}

TEST(ConsoleUi, WithoutAPrintServerThereIsNoPrinter) {
  ::setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  // CUPS takes its server from this variable; with no socket at that path, connecting fails.
  Capture keys, out;
  ConsoleUi ui(keys.readEnd(), out.writeEnd(), out.writeEnd());
  EXPECT_EQ(ui.printDialog(), std::nullopt);
  EXPECT_FALSE(ui.printLines(PrinterChoice{}, {"linea"}));
  EXPECT_FALSE(ui.printLines(PrinterChoice{"nada"}, {"linea"}));
  ::unsetenv("CUPS_SERVER");
}

}  // namespace
}  // namespace kex::ui

namespace kex::ui {
namespace {

TEST(ConsoleUi, IsTheAdapterWhenNoneIsInstalled) {
  // install returns the interface it replaces. With none in place, current() supplies a ConsoleUi;
  // the earlier one is put back at the end so that later tests find it.
  std::unique_ptr<Ui> previous = install(nullptr);
  EXPECT_NE(dynamic_cast<ConsoleUi*>(&current()), nullptr);
  EXPECT_EQ(current().activeCaption(), "Korvane");
  install(std::move(previous));
}

TEST(ConsoleUi, AChoiceIsANumberOrATypedTextAtTheTerminal) {
  Pty pty;
  Capture out;
  ConsoleUi ui(pty.terminal(), out.writeEnd(), out.writeEnd());
  const ChoiceRequest request{"Perfil de correo", "Perfil:", {"BUENA", "MALA"}, true};
  const struct {
    std::string typed;
    std::optional<std::string> chosen;
  } cases[] = {{"2", "MALA"}, {" otro ", "otro"}, {"", std::nullopt}};
  for (const auto& c : cases) {
    Typist typist(pty, out.readEnd(), "Perfil: ", {c.typed});
    EXPECT_EQ(ui.choose(request), c.chosen) << c.typed;
  }
}

// The editor holds the caller until it ends, however it ends; the desktop's
// opener must say it opened the file. Both run directly on our terminal.
TEST(ConsoleUi, StartsTheEditorAndTheDesktopOpener) {
  using platform::ProgramResult;
  test::FakePrograms programs;
  const test::EnvSetTo visual("VISUAL", "nano");
  Pty pty;
  Capture out;
  ConsoleUi ui(pty.terminal(), out.writeEnd(), out.writeEnd());
  const EditRequest edit{"/tmp/carta.txt", "Formato", {}};
  const struct {
    ProgramResult result;
    bool edited, opened;
  } cases[] = {
      {ProgramResult::exited(0), true, true},
      {ProgramResult::exited(3), true, false},
      {ProgramResult::signaled(15), true, false},
      {ProgramResult::notStarted("No such file or directory"), false, false},
  };
  for (const auto& c : cases) {
    programs.answer(c.result);
    EXPECT_EQ(ui.editFile(edit), c.edited) << c.result.code;
    EXPECT_EQ(ui.openDocument("/tmp/carta.pdf", "Tema"), c.opened) << c.result.code;
  }
  ASSERT_EQ(programs.started().size(), 8u);
  for (std::size_t i = 0; i < 2; ++i) {
    const platform::ProgramStart& start = programs.started()[i];
    EXPECT_EQ(start.args, (i == 0 ? std::vector<std::string>{"nano", "/tmp/carta.txt"}
                                  : std::vector<std::string>{"xdg-open", "/tmp/carta.pdf"}));
    EXPECT_TRUE(start.wait);
    EXPECT_EQ(start.streams, platform::Streams::kInherited);
    // In a group of its own the editor would be stopped at its first read
    // of the terminal; a timeout would end it in the middle of an edit.
    EXPECT_FALSE(start.own_group);
    EXPECT_EQ(start.timeout, std::nullopt);
  }

  // $VISUAL, else $EDITOR, else vi; an empty variable counts as unset.
  programs.answer(ProgramResult::exited(0));
  const struct {
    std::optional<std::string> visual, editor;
    std::string started;
  } editors[] = {{"nano", "ed", "nano"}, {"", "ed", "ed"}, {std::nullopt, "", "vi"}};
  for (const auto& e : editors) {
    const test::EnvSetTo visual_now("VISUAL", e.visual);
    const test::EnvSetTo editor_now("EDITOR", e.editor);
    EXPECT_TRUE(ui.editFile(edit));
    EXPECT_EQ(programs.started().back().args[0], e.started);
  }

  // Without a terminal there is no editor to open.
  const std::size_t starts = programs.started().size();
  ConsoleUi batch(out.readEnd(), out.writeEnd(), out.writeEnd());
  EXPECT_FALSE(batch.editFile(edit));
  EXPECT_EQ(programs.started().size(), starts);
}

}  // namespace
}  // namespace kex::ui
