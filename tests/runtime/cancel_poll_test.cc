/*
 * Tests cancelPoll, which polls for one key and, on Esc, asks a yes/no question whose answer can
 * set the caller's flag. A scripted interface is loaded with keys and answers beforehand and
 * records polls and messages, so the tests check both the flag and how the interface was used. The
 * flag works in both directions: a call that finds it set returns at once.
 */
#include "runtime/cancel_poll.h"

#include "base/latin1.h"
#include "scripted_fixture.h"

namespace kex {
namespace {

using namespace kex::literals;

class CancelPoll : public test::ScriptedUiTest {};

TEST_F(CancelPoll, TheTextsAreLatin1) {
  // The constant is held in Latin-1, so the literal with its accented signs is converted first;
  // the notice is plain ASCII and compares directly.
  EXPECT_EQ(kCancelQuestion, "¿Cancela el programa? (S/N)"_l1);
  EXPECT_EQ(kCancelNotice, "Programa cancelado por el usuario");
}

TEST_F(CancelPoll, EscAsksAndTheAnswerDecides) {
  struct Case {
    const char* name;
    std::optional<int> key;
    std::optional<ui::Answer> answer;
    bool asked;
    bool cancelled;
  } cases[] = {
      {"no key", std::nullopt, std::nullopt, false, false},
      {"another key is swallowed", 'x', std::nullopt, false, false},
      {"Esc then No goes on", ui::kKeyEsc, ui::Answer::kNo, true, false},
      {"Esc then Yes cancels", ui::kKeyEsc, ui::Answer::kYes, true, true},
      {"Esc without an answer takes No", ui::kKeyEsc, std::nullopt, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new interface for each case starts the poll and message counts at zero.
    auto previous = ui::install(std::make_unique<ui::ScriptedUi>("Korvane"));
    auto& ui = static_cast<ui::ScriptedUi&>(ui::current());
    if (c.key) ui.pressKey(*c.key);
    if (c.answer) ui.answer(*c.answer);
    bool cancelled = false;
    cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
    EXPECT_EQ(cancelled, c.cancelled);
    EXPECT_EQ(ui.polls(), 1);
    ASSERT_EQ(ui.messages().size(), c.asked ? 1u : 0u);
    if (c.asked) {
      const ui::MessageBox& box = ui.messages()[0].box;
      EXPECT_EQ(box.text, kCancelQuestion);
      EXPECT_EQ(box.title, "Korvane");
      EXPECT_EQ(box.icon, ui::Icon::kQuestion);
      EXPECT_EQ(box.buttons, ui::Buttons::kYesNo);
      // This default is why Esc without a scripted answer leaves the flag false.
      EXPECT_EQ(ui::defaultAnswer(box), ui::Answer::kNo);
    }
    // The key was consumed: the next poll finds nothing.
    EXPECT_EQ(ui.pollKey(), std::nullopt);
    ui::install(std::move(previous));
  }
}

TEST_F(CancelPoll, AlreadyCancelledReturnsWithoutPolling) {
  // A waiting Esc would be found by a poll, so zero polls shows that the flag is tested first.
  ui().pressKey(ui::kKeyEsc);
  bool cancelled = true;
  cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(ui().polls(), 0);
  EXPECT_TRUE(ui().messages().empty());
}

TEST_F(CancelPoll, EscInTheMiddleOfARunIsSeenAtItsPoll) {
  // Rows 1 and 2 find no key and row 3 meets Esc. The bound of 10 ends the loop if the key is
  // missed.
  ui().pressKeyAfterPolls(3, ui::kKeyEsc);
  ui().answer(ui::Answer::kYes);
  bool cancelled = false;
  int rows = 0;
  while (!cancelled && rows < 10) {
    ++rows;
    cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
  }
  EXPECT_EQ(rows, 3);
}

}  // namespace
}  // namespace kex
