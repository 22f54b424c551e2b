// The application grid on the offscreen platform: a plain click on a heading
// sorts, a right-click on any heading opens "gridmenu", and each entry
// exports the first grid of the form (not the one clicked, not one inside a
// tab page) through xSubfile; a screenshot of the menu over the grid.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/latin1.h"
#include "report/spreadsheet_app.h"
#include "runtime/print_server.h"
#include "support/test_support.h"
#include "ui/qt/app_grid.h"
#include "ui/qt/qt_ui.h"
#include "worktable/work_session.h"

namespace kex::ui {
namespace {

// Runs `act` on the next pop-up menu, or on the next modal window.
void whenShown(std::function<void(QWidget*)> act, bool popup) {
  // Polls every 5 ms from inside the menu's or dialog's own event loop, so it has to be armed
  // before the event that opens them. A pop-up menu isn't a modal window, hence the two separate
  // lookups.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act, popup] {
    QWidget* w = popup ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
    if (w && w->isVisible()) {
      // Stopped before act runs, because act may start another event loop in which the timer would
      // fire again.
      timer->stop();
      timer->deleteLater();
      act(w);
      // Closes a window that act left open, so that a failed check doesn't block the run. The
      // QPointer is null if the window is already gone.
      QTimer::singleShot(3000, [left = QPointer<QWidget>(w)] {
        if (left && left->isVisible()) left->close();
      });
    }
  });
  timer->start();
}

GridContents products(std::vector<std::string> codes) {
  GridContents g;
  g.headings = {"Código", "Descripción", "Precio", "Fecha alta"};
  // The literals here are UTF-8, while the grid is given Latin-1.
  for (auto& h : g.headings) h = utf8ToLatin1(h);
  double price = 10.5;
  for (const std::string& code : codes) {
    g.rows.push_back({Value(code), Value(utf8ToLatin1("Artículo " + code)), Value(price),
                      Value(Date::fromCivil(2025, 7, 1))});
    // Each row gets its own price, which shows whether whole rows move in a sort: B, C, A get
    // 10.50, 7.25 and 4.00.
    price -= 3.25;
  }
  return g;
}

class GridMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    here_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    before_ = install(std::make_unique<QtUi>());
    form_ = std::make_unique<QWidget>();
    form_->setWindowTitle("Productos");
    auto* layout = new QVBoxLayout(form_.get());
    first_ = new AppGrid(products({"B", "C", "A"}), form_.get());
    second_ = new AppGrid(products({"Z"}), form_.get());
    auto* tabs = new QTabWidget(form_.get());
    tabs->addTab(new AppGrid(products({"T"}), nullptr), "Otra");
    layout->addWidget(tabs);  // a grid inside a page comes first on screen
    layout->addWidget(first_);
    layout->addWidget(second_);
    form_->resize(640, 480);
    form_->show();
    QApplication::setActiveWindow(form_.get());
  }
  void TearDown() override {
    form_.reset();
    install(std::move(before_));
    std::filesystem::current_path(here_);
  }
  // A right-click on the heading of column `c` of the grid.
  void rightClickHeading(AppGrid* grid, int c) {
    QHeaderView* header = grid->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(c) + 5, header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(at);
    QCursor::setPos(global);  // the menu opens at the mouse
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
    QApplication::sendEvent(header->viewport(), &event);
  }
  // Chooses the menu entry, after checking the menu's entries.
  void choose(const QString& entry) {
    whenShown(
        [this, entry](QWidget* w) {
          auto* menu = qobject_cast<QMenu*>(w);
          ASSERT_NE(menu, nullptr);
          QStringList texts;
          for (QAction* a : menu->actions()) texts << a->text();
          EXPECT_EQ(texts, (QStringList{"Listar por impresora", "Exportar a un archivo",
                                        "Abrir en Microsoft Excel"}));
          // The menu opens where the user clicked, its corner at the mouse.
          EXPECT_EQ(menu->geometry().topLeft(), QCursor::pos());
          for (QAction* a : menu->actions()) {
            if (a->text() == entry) menu->setActiveAction(a);
          }
          QTest::keyClick(menu, Qt::Key_Return);
        },
        true);
  }

  test::TempDir dir_;
  std::filesystem::path here_;
  std::unique_ptr<Ui> before_;
  std::unique_ptr<QWidget> form_;
  AppGrid* first_ = nullptr;
  AppGrid* second_ = nullptr;
};

TEST_F(GridMenuTest, APlainClickSortsAndTheFileEntryExportsTheFirstGrid) {
  QHeaderView* header = first_->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
  ASSERT_EQ(first_->contents().rows.size(), 3u);
  // The click on the first heading has sorted B, C, A into A, B, C, and the export below must
  // follow that order.
  EXPECT_EQ(first_->contents().rows[0][0], Value("A"));

  // An earlier layout is gone after the export.
  worktable::WorkSession::global().begin();
  worktable::WorkSession::global().setTitle("Viejo");
  choose("Exportar a un archivo");
  // Two waits are pending together, but choose() looks for a pop-up and this one for a modal
  // window, so neither takes the other's.
  whenShown(
      [](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>("fileName"), "productos");
        dialog->findChild<QComboBox*>("formatList")->setCurrentIndex(4);  // TXT
        QTest::mouseClick(dialog->findChild<QToolButton*>("confirmButton"), Qt::LeftButton);
      },
      false);
  rightClickHeading(second_, 2);  // any heading of any grid: the first grid is exported
  // Latin-1 text, so í is the single byte ED. The literals are split after it because a hex escape
  // takes in all hex digits that follow, and the c of "culo" is one. The lines have quoted text,
  // tabs, two decimals, the date as year, month and day, CRLF, and no heading row.
  EXPECT_EQ(test::readFile(dir_ / "PRODUCTOS.TXT"),
            "\"A\"\t\"Art\xED"
            "culo A\"\t4.00\t20250701\r\n"
            "\"B\"\t\"Art\xED"
            "culo B\"\t10.50\t20250701\r\n"
            "\"C\"\t\"Art\xED"
            "culo C\"\t7.25\t20250701\r\n");
  EXPECT_FALSE(worktable::WorkSession::global().isOpen());
  EXPECT_EQ(worktable::WorkSession::global().descriptions(), nullptr);
}

TEST_F(GridMenuTest, ClosingTheExportDialogLeavesTheWorkTableAsItWas) {
  worktable::WorkSession& session = worktable::WorkSession::global();
  // Sets up a work table with one attribute and one row, which must still be there, title
  // included, after the cancelled export.
  session.begin();
  session.setTitle("Mio");
  session.newAttribute("nombre", "C", 10);
  session.end();
  session.append();
  choose("Exportar a un archivo");
  whenShown([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, false);
  rightClickHeading(first_, 0);
  ASSERT_TRUE(session.isOpen());
  EXPECT_EQ(session.requireTable().rowCount(), 1u);
  EXPECT_EQ(session.descriptions()->mitit, "Mio");
  // Cancelling must also leave no file behind in the working directory.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  session.use();
}

TEST_F(GridMenuTest, TheSpreadsheetEntryOpensAWorkbookWithoutTheDialog) {
  std::vector<std::filesystem::path> opened;
  // Replaces the real opener, so no spreadsheet program starts; the workbook's path is noted
  // instead.
  report::setWorkbookOpener({[] { return true; },
                             [&](const std::filesystem::path& f) {
                               opened.push_back(f);
                               return true;
                             }});
  choose("Abrir en Microsoft Excel");
  // No wait for a modal window is armed, since this entry must not bring up the export dialog.
  rightClickHeading(first_, 0);
  // The stub refers to the local vector opened, so it has to be dropped before the test ends.
  report::setWorkbookOpener({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].extension(), ".xlsx");
  EXPECT_FALSE(worktable::WorkSession::global().isOpen());
}

TEST_F(GridMenuTest, ThePrinterEntryPrintsTheRowsWithoutTheExportDialog) {
  test::PrintServer server;
  if (!server.running()) {
    if (std::getenv("KEX_REQUIRE_READERS")) FAIL() << server.why();
    GTEST_SKIP() << server.why();
  }
  cupsSetServer(server.socket().c_str());
  const auto jobs = server.addPrinter("kexlista", true);
  bool print_dialog = false;
  choose("Listar por impresora");
  whenShown(
      [&](QWidget* w) {
        print_dialog = qobject_cast<QPrintDialog*>(w) != nullptr;
        static_cast<QDialog*>(w)->accept();
      },
      false);
  rightClickHeading(first_, 1);
  EXPECT_TRUE(print_dialog);
  // Qt spools the listing as a PDF; its text holds the grid's rows. Once the
  // first bytes are there the rest is read as it comes, without waiting for
  // more each time: a job that stops short ends the wait instead of making
  // every round wait the server's whole time again.
  std::string printed = server.received(jobs, 1);
  for (int i = 0; i < 200 && printed.find("%%EOF") == std::string::npos; ++i) {
    QTest::qWait(50);
    printed = server.received(jobs, 0);
  }
  cupsSetServer(nullptr);
  ASSERT_EQ(printed.rfind("%PDF", 0), 0u);
  std::ofstream(dir_ / "job.pdf", std::ios::binary) << printed;
  std::string text;
  ASSERT_EQ(test::runCommand("pdftotext '" + (dir_ / "job.pdf").string() + "' -", &text), 0);
  EXPECT_NE(text.find("Artículo A"), std::string::npos) << text;
  EXPECT_FALSE(worktable::WorkSession::global().isOpen());
}

}  // namespace
}  // namespace kex::ui
