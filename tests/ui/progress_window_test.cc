#include "ui/qt/progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdlib>

#include "platform/clock.h"
#include "runtime/cancel_poll.h"
#include "ui/qt/qt_ui.h"

namespace kex::ui {
namespace {

// A steady clock that moves on by `step` at every reading: one event turn
// makes every setVal find a turn of the event loop due, zero stands still
// (no turn is ever due). It starts at the present; the wall clock stays the
// system's.
class SteppingClock final : public platform::Clock {
 public:
  explicit SteppingClock(std::chrono::steady_clock::duration step)
      : step_(step), at_(platform::steadyNow()), replaced_(platform::setClock(this)) {}
  ~SteppingClock() override { platform::setClock(replaced_); }
  SteppingClock(const SteppingClock&) = delete;
  SteppingClock& operator=(const SteppingClock&) = delete;

  std::chrono::system_clock::time_point now() const override {
    return replaced_ ? replaced_->now() : std::chrono::system_clock::time_point{};
  }
  std::chrono::steady_clock::time_point steadyNow() const override { return at_ += step_; }

 private:
  std::chrono::steady_clock::duration step_;
  mutable std::chrono::steady_clock::time_point at_;
  const platform::Clock* replaced_;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The procedures over the Qt adapter, as a program calls them.
class ProgressWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = install(std::make_unique<QtUi>()); }
  void TearDown() override {
    newBar();  // the window goes with the adapter that made it
    install(std::move(previous_));
  }
  // Needs a newBar call before it, since it dereferences barra(). The cast to a reference throws
  // std::bad_cast if the bar is not the Qt one.
  barra_de_progreso& window() { return dynamic_cast<QtProgressBar&>(*barra()).window(); }

 private:
  std::unique_ptr<Ui> previous_;
};

TEST_F(ProgressWindowTest, TheFormAsAProgramDrivesIt) {
  newBar();
  barra_de_progreso& form = window();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Form1");
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  for (Qt::WindowType none :
       {Qt::WindowCloseButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowMinimizeButtonHint}) {
    EXPECT_FALSE(flags & none) << none;
  }
  EXPECT_EQ(form.barra()->minimum(), 0);

  setTitle("Actualizando l\xEDneas");
  // A maximum of 0 is raised to 1; a QProgressBar whose minimum and maximum are both 0 would show
  // a busy indicator instead of a value.
  setMax(0);
  EXPECT_EQ(form.barra()->maximum(), 1);
  setMax(8);
  setVal(3);
  EXPECT_FALSE(form.isVisible()) << "only setVal 0 shows it";
  EXPECT_EQ(form.barra()->value(), 3);
  // Zero is the value that brings the window up, and the bar then stands at 1, not 0.
  setVal(0);
  ASSERT_TRUE(form.isVisible());
  EXPECT_EQ(form.barra()->value(), 1);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Actualizando l\u00EDneas"));
  const QRect screen = form.screen()->availableGeometry();
  // The distance allows for rounding when the window and the screen differ by an odd number of
  // pixels.
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 2);

  // The user cannot close it; hideBar does.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  hideBar();
  EXPECT_FALSE(form.isVisible());

  // The QPointer turns null when the widget is destroyed. The reference form dangles after newBar,
  // so the last check asks window() again.
  const QPointer<barra_de_progreso> first = &form;
  newBar();
  EXPECT_TRUE(first.isNull()) << "the first window is gone";
  EXPECT_EQ(window().windowTitle(), "Form1");
}

TEST_F(ProgressWindowTest, AHalfFullBarIsFilledFromTheLeftToItsMiddle) {
  newBar();
  setTitle("Copiando");
  setMax(10);
  setVal(0);
  setVal(5);
  QCoreApplication::processEvents();  // a change between turns shows when events run
  const QImage shot = window().barra()->grab().toImage();
  // Along the middle row, clear of the percentage drawn at the centre: the
  // two points left of the middle show the fill, the two right of it the
  // empty groove.
  const int y = shot.height() / 2;
  const auto at = [&](int tenths) { return shot.pixelColor(shot.width() * tenths / 10, y); };
  EXPECT_EQ(at(1), at(4)) << "filled up to the middle";
  EXPECT_EQ(at(6), at(9)) << "empty from the middle";
  EXPECT_NE(at(1), at(9)) << "the fill shows";
  // The style shades the fill, so its colour is near the highlight, not on it.
  const QColor highlight = window().barra()->palette().color(QPalette::Highlight);
  const auto distance = [&](const QColor& c) {
    return std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
           std::abs(c.blue() - highlight.blue());
  };
  EXPECT_LT(distance(at(1)), distance(at(9))) << "the fill is on the left";
}

TEST_F(ProgressWindowTest, ALongRunPaintsTheBarOnlyWhenItsPercentageChanges) {
  newBar();
  setTitle("Actualizando l\xEDneas");
  setMax(20000);
  setVal(0);
  QCoreApplication::processEvents();
  PaintCounter counter(window().barra());
  {
    // Every setVal finds a turn of the event loop due: 20,000 turns.
    SteppingClock clock(QtProgressBar::kEventTurn);
    for (int i = 1; i <= 20000; ++i) setVal(i);
  }
  EXPECT_EQ(counter.paints, 100) << "one paint for each percentage from 1 to 100";
  EXPECT_EQ(window().barra()->text(), "100%");
  EXPECT_EQ(window().barra()->value(), 20000);
  EXPECT_EQ(window().windowTitle(), QString::fromUtf8("Actualizando l\u00EDneas"));
}

TEST_F(ProgressWindowTest, BetweenTurnsTheBarIsPaintedOnceWhenTheEventLoopRuns) {
  newBar();
  setTitle("Copiando");
  setMax(100000);
  setVal(0);
  QCoreApplication::processEvents();
  PaintCounter counter(window().barra());
  {
    SteppingClock clock(std::chrono::steady_clock::duration::zero());  // no turn due
    for (int i = 1; i <= 37512; ++i) setVal(i);
    setTitle("Copiando facturas");
  }
  EXPECT_EQ(counter.paints, 0) << "nothing painted inside the caller's loop";
  EXPECT_EQ(window().windowTitle(), "Copiando facturas") << "the title is set at once";
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 1);
  EXPECT_EQ(window().barra()->text(), "37%");
}

TEST_F(ProgressWindowTest, EscPressedInTheBarDuringALongRunReachesTheNextCancelPoll) {
  dynamic_cast<QtUi&>(current()).showMainWindow();
  newBar();
  setMax(20000);
  setVal(0);
  // The caller polls once in 1,000 steps; the user clicked the bar and
  // pressed Esc at step 10,500. The key waits in the queue until a turn of
  // the event loop, the bar's own or the poll's, hands it on.
  SteppingClock clock(QtProgressBar::kEventTurn);
  // The user answers the question with Yes.
  QTimer answer;
  answer.setInterval(5);
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      for (QPushButton* button : modal->findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8("S\u00ED")) button->click();
      }
    }
  });
  answer.start();
  bool cancelled = false;
  int stopped_at = 0;
  for (int i = 1; i <= 20000 && !cancelled; ++i) {
    setVal(i);
    if (i == 10500) {
      QCoreApplication::postEvent(&window(),
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }
    if (i % 1000 == 0) {
      cancelPoll(kCancelQuestion, kCancelNotice, cancelled);
      stopped_at = i;
    }
  }
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(stopped_at, 11000) << "seen by the first poll after the key";
  EXPECT_EQ(window().barra()->text(), "55%");
}

}  // namespace
}  // namespace kex::ui
