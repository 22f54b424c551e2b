// The Qt dialogs of the files, mail and direct SQL routines on the offscreen
// platform: the format editor with F4, the row picker, the key question,
// the profile question and a browse whose cells can be changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/test_support.h"
#include "ui/qt/qt_ui.h"

namespace kex::ui {
namespace {

// Runs `act` on the modal dialog that the code under test opens; one that
// `act` leaves open is closed later, so that a failure does not hang.
void whenModal(std::function<void(QWidget*)> act) {
  // The code under test blocks in the dialog's own event loop, so the call has to be armed
  // beforehand; the timer then looks every 5 ms until a modal widget is active.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before act runs, because act may open a further dialog whose event loop would let
      // this timer fire again. deleteLater is used since the timer is still inside its own signal.
      timer->stop();
      timer->deleteLater();
      act(modal);
      // The QPointer is null if the dialog has been destroyed within the two seconds, so the late
      // close touches only a living widget.
      QTimer::singleShot(2000, [left = QPointer<QWidget>(modal)] {
        if (left && left->isVisible()) left->close();
      });
    }
  });
  timer->start();
}

// A table of two rows and two columns, (A, Ana) and (B, Luis), with zero-based indices: cell(1, 1)
// is Luis. It has no set_cell.
TableView twoRows() {
  TableView t;
  t.headings = {"codigo", "nombre"};
  t.row_count = 2;
  t.cell = [](std::size_t r, std::size_t c) {
    return std::string(c == 0 ? (r == 0 ? "A" : "B") : (r == 0 ? "Ana" : "Luis"));
  };
  return t;
}

class QtDialogsTest : public testing::Test {
 protected:
  QtUi ui_;
  test::TempDir dir_;
};

TEST_F(QtDialogsTest, TheFormatEditorTypesWhatF4GivesAndSavesLatin1) {
  const std::string path = (dir_ / "factura.fmt").string();
  {
    // The inner block closes the file, so its bytes are on disk before the editor reads it.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Se\xF1or ");
  }
  EditRequest request;
  request.path = path;
  request.title = "factura.fmt";
  int asked = 0;
  request.on_f4 = [&]() -> std::optional<std::string> {
    ++asked;
    // The literal is split because a hex escape takes in all the hex digits that follow: unsplit,
    // the D would be read as part of the escape.
    return std::string(
        "[C\xD3"
        "D  ]");
  };
  whenModal([](QWidget* w) {
    auto* edit = w->findChild<QPlainTextEdit*>("formatText");
    // A failed assertion leaves only this lambda. The editor then stays open until the delayed
    // close in whenModal ends it.
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // The text from F4 goes in at the cursor, so the cursor is moved behind the text already
    // there.
    edit->moveCursor(QTextCursor::End);
    QTest::keyClick(edit, Qt::Key_F4);
    // Saving before the close leaves no changes, so the close button brings up no question that
    // would hold the test.
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    w->findChild<QPushButton*>("closeButton")->click();
  });
  EXPECT_TRUE(ui_.editFile(request));
  EXPECT_EQ(asked, 1);
  // The file must hold one byte for each accented letter, as it did before the edit.
  EXPECT_EQ(test::readFile(path),
            "Se\xF1or [C\xD3"
            "D  ]");
}

TEST_F(QtDialogsTest, ClosingWithChangesAsksWhetherToSave) {
  const std::string path = (dir_ / "recibo.fmt").string();
  EditRequest request;
  request.path = path;
  whenModal([](QWidget* w) {
    auto* edit = w->findChild<QPlainTextEdit*>("formatText");
    ASSERT_NE(edit, nullptr);
    edit->insertPlainText("nuevo");
    // Armed before the click, because click() does not return until the question is answered. The
    // inner timer can first fire inside the event loop of the message box, when that box is the
    // active modal widget and no longer the editor.
    whenModal([](QWidget* box) {
      auto* question = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(question, nullptr);
      question->button(QMessageBox::Yes)->click();
    });
    w->findChild<QPushButton*>("closeButton")->click();
  });
  ui_.editFile(request);
  EXPECT_EQ(test::readFile(path), "nuevo");
}

TEST_F(QtDialogsTest, EnterPicksTheCurrentRowAndEscPicksNone) {
  BrowseRequest request;
  request.title = "items";
  request.table = twoRows();
  whenModal([](QWidget* w) {
    auto* view = w->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    // Row 1 is the second row; choosing it rather than row 0 shows that the current row is
    // returned and not simply the first.
    view->setCurrentIndex(view->model()->index(1, 0));
    QTest::keyClick(view, Qt::Key_Return);
  });
  EXPECT_EQ(ui_.pickRow(request), std::optional<std::size_t>(1));
  whenModal([](QWidget* w) { QTest::keyClick(w->findChild<QTableView*>(), Qt::Key_Escape); });
  EXPECT_EQ(ui_.pickRow(request), std::nullopt);
}

TEST_F(QtDialogsTest, TheKeyQuestionReturnsTheFirstKey) {
  // Key_S without Shift gives the small letter, so the answer is the code of s.
  whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_S); });
  EXPECT_EQ(ui_.askKey("Siempre o s\xF3lo papel Blanco (S|B) -> "), std::optional<int>('s'));
}

TEST_F(QtDialogsTest, TheProfileQuestionTakesAChoiceOrATypedName) {
  ChoiceRequest request{"Perfil de correo", "Perfil:", {"BUENA", "MALA"}, true};
  whenModal([](QWidget* w) {
    auto* dialog = qobject_cast<QInputDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    // The text is none of the offered choices, so getting it back shows that a typed name is
    // passed on as it is.
    dialog->setTextValue("otra");
    dialog->accept();
  });
  EXPECT_EQ(ui_.choose(request), std::optional<std::string>("otra"));
  whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(ui_.choose(request), std::nullopt);
}

TEST_F(QtDialogsTest, ABrowseWithSetCellTakesTheUsersChanges) {
  BrowseRequest request;
  request.table = twoRows();
  std::vector<std::string> changes;
  // Records the change before deciding, so the refused text is in the list too. The refusal comes
  // back to the view as a false result of setData.
  request.table.set_cell = [&](std::size_t r, std::size_t c, const std::string& text) {
    changes.push_back(std::to_string(r) + "," + std::to_string(c) + "=" + text);
    return text != "no";
  };
  whenModal([](QWidget* w) {
    auto* view = w->findChild<QTableView*>();
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(1, 1);
    EXPECT_TRUE(view->model()->flags(cell) & Qt::ItemIsEditable);
    EXPECT_TRUE(view->model()->setData(cell, QString::fromUtf8("Luisa Pe\xC3\xB1"
                                                               "a")));
    EXPECT_FALSE(view->model()->setData(cell, "no"));
    w->close();
  });
  ui_.browse(request);
  // The UTF-8 text given to the model reaches set_cell as Latin-1, with the accented letter as the
  // single byte F1. The literals are split because the following a is a hex digit.
  EXPECT_EQ(changes, (std::vector<std::string>{"1,1=Luisa Pe\xF1"
                                               "a",
                                               "1,1=no"}));

  // Without set_cell the browse stays read-only.
  BrowseRequest read_only;
  read_only.table = twoRows();
  whenModal([](QWidget* w) {
    auto* view = w->findChild<QTableView*>();
    EXPECT_FALSE(view->model()->flags(view->model()->index(0, 0)) & Qt::ItemIsEditable);
    w->close();
  });
  ui_.browse(read_only);
}

}  // namespace
}  // namespace kex::ui
