// The repair run in the program's window (Qt, offscreen): the status line
// at the foot of "Korvane", Esc taken from the window, the final box.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "repair_fixture.h"
#include "ui/qt/qt_ui.h"

namespace kex::test {
namespace {

struct Seen {
  std::string text;
  std::string title;
  std::string status;  // the status line while the box is up
};

// Answers the next modal message box with the button of that role, and
// records what it and the status line showed.
void answerNextBox(ui::QtUi& ui, QMessageBox::StandardButton button, Seen& seen,
                   std::function<void()> then = {}) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [=, &ui, &seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();
    timer->deleteLater();
    seen.text = box->text().toStdString();
    seen.title = box->windowTitle().toStdString();
    seen.status = ui.mainWindow().statusText().toStdString();
    if (then) then();
    if (QAbstractButton* b = box->button(button)) b->click();
  });
  timer->start();
}

TEST(RepairWindow, RunShowsItsProgressAndTheCountInTheMainWindow) {
  RepairDatabase db(Backend::kSqlite);
  ui::QtUi ui;
  ui.showMainWindow();
  Seen final_box;
  answerNextBox(ui, QMessageBox::Ok, final_box);
  const RunResult r = runRepair(db, ui);
  ASSERT_FALSE(r.fatal) << *r.fatal;
  EXPECT_EQ(r.count, kFixtureRepairs);
  EXPECT_EQ(final_box.text, "Malos:        7");
  EXPECT_EQ(final_box.title, "Korvane");
  EXPECT_EQ(final_box.status, "08/07/25    7");
  EXPECT_EQ(db.logDates(), fixtureAfterFullRun(Backend::kSqlite));
}

TEST(RepairWindow, EscPressedInTheWindowAsksAndStops) {
  RepairDatabase db(Backend::kSqlite);
  ui::QtUi ui;
  ui.showMainWindow();
  QTest::keyClick(&ui.mainWindow(), Qt::Key_Escape);
  Seen question, final_box;
  answerNextBox(ui, QMessageBox::Yes, question,
                [&] { answerNextBox(ui, QMessageBox::Ok, final_box); });
  const RunResult r = runRepair(db, ui);
  ASSERT_FALSE(r.fatal) << *r.fatal;
  // The key waited in the buffer for the first poll, after D2's first line.
  EXPECT_EQ(question.text,
            "\xC2\xBF"
            "Cancela el programa? (S/N)");
  EXPECT_EQ(r.count, 1);
  EXPECT_EQ(final_box.text, "Malos:        1");
  EXPECT_EQ(db.logDates().at("D2L1"), "2025-07-01");
  EXPECT_EQ(db.logDates().at("D2L3"), "0001-01-01");
}

}  // namespace
}  // namespace kex::test
