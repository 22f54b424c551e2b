#include "ui/qt/progress_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <cstdlib>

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
  setMax(0);
  EXPECT_EQ(form.barra()->maximum(), 1);
  setMax(8);
  setVal(3);
  EXPECT_FALSE(form.isVisible()) << "only setVal 0 shows it";
  EXPECT_EQ(form.barra()->value(), 3);
  setVal(0);
  ASSERT_TRUE(form.isVisible());
  EXPECT_EQ(form.barra()->value(), 1);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("Actualizando l\u00EDneas"));
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE((form.frameGeometry().center() - screen.center()).manhattanLength(), 2);

  // The user cannot close it; hideBar does.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  hideBar();
  EXPECT_FALSE(form.isVisible());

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

}  // namespace
}  // namespace kex::ui
