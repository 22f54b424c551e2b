/*
 * Drives the progress window through the free procedures and checks the Qt form behind them. The
 * fixture installs a QtUi as the current adapter and puts the earlier one back afterwards. A test
 * calls newBar first, then sets title, maximum and value, and reads the results from the widget
 * that window() finds.
 */
#include "ui/qt/progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QScreen>

#include "ui/qt/qt_ui.h"

namespace kex::ui {
namespace {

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

TEST_F(ProgressWindowTest, ScreenshotOfAHalfFullBar) {
  newBar();
  setTitle("Copiando");
  setMax(10);
  setVal(0);
  setVal(5);
  QProgressBar* bar = window().barra();
  const QString png = QStringLiteral(KEX_UI_SCREENSHOT_DIR "/progress_bar.png");
  QFile::remove(png);
  ASSERT_TRUE(window().grab().save(png, "PNG"));
  QImage shot = bar->grab().toImage();
  // The filled half and the empty half of the groove differ.
  const int y = shot.height() / 2;
  // At 5 of 10 the fill ends near the middle, so a point at 20% of the width lies in the filled
  // part and one at 70% in the empty part.
  EXPECT_NE(shot.pixelColor(shot.width() / 5, y), shot.pixelColor(shot.width() * 7 / 10, y));
}

}  // namespace
}  // namespace kex::ui
