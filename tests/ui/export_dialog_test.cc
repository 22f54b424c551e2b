// WExpXLS on the offscreen platform, driven with keys and clicks through
// each way out of it: confirm, the overwrite question answered No then Yes,
// Esc, the close box, a fixed format, RTF and its file picker, Tab out of the
// format list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/latin1.h"
#include "support/procedure_call.h"
#include "support/test_support.h"
#include "ui/qt/qt_ui.h"

namespace kex::ui {
namespace {

using test::callProcedure;

// Runs `act` on the next modal window other than `not_this`; one that `act`
// leaves open is closed later, so that a failure does not hang.
void whenModal(std::function<void(QWidget*)> act, QWidget* not_this = nullptr) {
  // Must be called before the step that opens the window. That step doesn't return until the
  // window closes, and the timer fires inside the window's own event loop.
  auto* timer = new QTimer;
  timer->setInterval(5);
  // Captured by value, since whenModal has returned long before the timer fires.
  QObject::connect(timer, &QTimer::timeout, [timer, act, not_this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != not_this && modal->isVisible()) {
      // The timer stops before act runs. act may open another window with its own event loop,
      // where a live timer would fire again and run act twice.
      timer->stop();
      timer->deleteLater();
      act(modal);
      // The QPointer becomes null if the window is deleted in the meantime, so the late check
      // doesn't touch a dead widget.
      QTimer::singleShot(3000, [left = QPointer<QWidget>(modal)] {
        if (left && left->isVisible()) left->close();
      });
    }
  });
  timer->start();
}

QLineEdit* field(QWidget* w) { return w->findChild<QLineEdit*>("fileName"); }
QComboBox* list(QWidget* w) { return w->findChild<QComboBox*>("formatList"); }
void click(QWidget* w, const char* button) {
  QTest::mouseClick(w->findChild<QToolButton*>(button), Qt::LeftButton);
}

class ExportDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // Names without a directory, such as EXISTE.TXT, then fall in the temporary directory.
    // TearDown goes back before dir_ is destroyed.
    here_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    // install hands back the interface in use until now, which TearDown puts back.
    before_ = install(std::make_unique<QtUi>());
  }
  void TearDown() override {
    install(std::move(before_));
    std::filesystem::current_path(here_);
  }
  // WExpXLS with the format given (none: left out); file and format after.
  std::tuple<bool, std::string, std::string> run(std::optional<std::string> format) {
    // The arguments are also the results: the call overwrites them and they are read back from a.
    // A name other than the caller's shows that the dialog has set it.
    std::vector<Value> args = {Value("caller's name")};
    if (format) args.push_back(Value(*format));
    Args a(std::move(args));
    const bool ok = Registry::global().call("WExpXLS", a).logical();
    // With no format passed there is no second argument to read, and the third result is empty.
    return {ok, a[0].text(), a.size() > 1 ? a[1].text() : std::string()};
  }

  test::TempDir dir_;
  std::filesystem::path here_;
  std::unique_ptr<Ui> before_;
};

TEST_F(ExportDialogTest, ConfirmReturnsTheCompletedNameAndTheChosenFormat) {
  whenModal([](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Exportación a un archivo"));
    QComboBox* formats = list(w);
    ASSERT_EQ(formats->count(), 7);
    EXPECT_TRUE(formats->isEnabled());
    EXPECT_EQ(formats->currentText(), "Microsoft Excel worksheet");
    EXPECT_EQ(formats->itemText(4), "Texto delimitado por tabulaciones");
    EXPECT_FALSE(w->findChild<QLineEdit*>("idPanel")->isVisible());
    QTest::keyClick(w, Qt::Key_F2);
    EXPECT_TRUE(w->findChild<QLineEdit*>("idPanel")->isVisible());
    EXPECT_EQ(w->findChild<QLineEdit*>("idPanel")->text(), "WExpXLS");
    EXPECT_EQ(w->findChild<QToolButton*>("confirmButton")->toolTip(), "Confirmar");
    QTest::keyClicks(field(w), "datos");
    formats->setCurrentIndex(1);  // XL5
    click(w, "confirmButton");
  });
  EXPECT_EQ(run(""), std::make_tuple(true, std::string("DATOS.XLS"), std::string("XL5")));
}

TEST_F(ExportDialogTest, OverwriteNoStaysWithTheCompletedNameYesCloses) {
  // The temporary stream closes at the end of the statement, so the file exists before the dialog
  // asks about it.
  std::ofstream("EXISTE.TXT") << "x";
  int questions = 0;
  whenModal([&](QWidget* dialog) {
    // A format given by the caller is shown but can't be changed.
    EXPECT_FALSE(list(dialog)->isEnabled());
    EXPECT_EQ(list(dialog)->currentText(), "Texto delimitado por tabulaciones");
    QTest::keyClicks(field(dialog), "existe");
    // Armed before the click that raises the question. The dialog is passed as the window to
    // ignore, because it is still open and modal and would be taken for the box.
    whenModal(
        [&, dialog](QWidget* box) {
          ++questions;
          auto* m = qobject_cast<QMessageBox*>(box);
          ASSERT_NE(m, nullptr);
          EXPECT_EQ(m->windowTitle(), "KEX");
          EXPECT_EQ(m->text(), QString::fromUtf8(
                                   "El archivo EXISTE.TXT ya existe, ¿ desea sobreescribirlo ?"));
          m->button(QMessageBox::No)->click();
          // The box is still closing at this point, so the dialog is checked 50 ms later. dialog
          // is copied, because the enclosing function will have returned by then; questions can be
          // a reference, as the test body is still waiting in run().
          QTimer::singleShot(50, [&, dialog] {
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(field(dialog)->text(), "EXISTE.TXT");
            whenModal(
                [&](QWidget* again) {
                  ++questions;
                  qobject_cast<QMessageBox*>(again)->button(QMessageBox::Yes)->click();
                },
                dialog);
            // Confirms a second time, now from the keyboard, and so brings up the question again.
            QTest::keyClick(dialog, Qt::Key_C, Qt::AltModifier);
          });
        },
        dialog);
    click(dialog, "confirmButton");
  });
  EXPECT_EQ(run("TXT"), std::make_tuple(true, std::string("EXISTE.TXT"), std::string("TXT")));
  EXPECT_EQ(questions, 2);
}

TEST_F(ExportDialogTest, EscAndTheCloseBoxReturnFortyBlanksAndTheCallersFormat) {
  // The cancelled name is 40 blanks, whatever was typed before; the format comes back as the
  // caller gave it.
  const std::string blanks(40, ' ');
  whenModal([](QWidget* w) {
    QTest::keyClicks(field(w), "datos");
    QTest::keyClick(field(w), Qt::Key_Escape);
  });
  EXPECT_EQ(run("DBF"), std::make_tuple(false, blanks, std::string("DBF")));
  whenModal([](QWidget* w) { w->close(); });
  EXPECT_EQ(run(std::nullopt), std::make_tuple(false, blanks, std::string()));
  whenModal([](QWidget* w) { click(w, "closeButton"); });
  EXPECT_EQ(run("XLS"), std::make_tuple(false, blanks, std::string("XLS")));
}

TEST_F(ExportDialogTest, RtfIsTheLastEntryAndThePickerOffersOnlyRtf) {
  const std::string picked = (dir_ / "carta.rtf").string();
  whenModal([&](QWidget* dialog) {
    QComboBox* formats = list(dialog);
    ASSERT_EQ(formats->count(), 8);
    EXPECT_EQ(formats->currentIndex(), 7);
    EXPECT_EQ(formats->currentText(), "Riched Text Format (RTF)");
    EXPECT_FALSE(formats->isEnabled());
    whenModal(
        [&](QWidget* picker) {
          auto* files = qobject_cast<QFileDialog*>(picker);
          ASSERT_NE(files, nullptr);
          EXPECT_EQ(files->windowTitle(), "Seleccionar archivo");
          EXPECT_EQ(files->nameFilters(), QStringList{"Riched Text Format (*.rtf *.RTF)"});
          EXPECT_EQ(files->labelText(QFileDialog::Accept), "Seleccionar");
          // The name typed as a user types it: selectFile leaves the field
          // as it was when the field already has the focus.
          auto* name = files->findChild<QLineEdit*>("fileNameEdit");
          ASSERT_NE(name, nullptr);
          name->setText(QString::fromStdString(picked));
          static_cast<QDialog*>(files)->accept();  // Seleccionar
          QTimer::singleShot(50, [dialog] { click(dialog, "confirmButton"); });
        },
        dialog);
    QTest::keyClick(field(dialog), Qt::Key_F4);
  });
  EXPECT_EQ(run("RTF"), std::make_tuple(true, upper(picked), std::string("RTF")));
}

TEST_F(ExportDialogTest, TabOutOfTheFormatListConfirms) {
  whenModal([](QWidget* w) {
    QTest::keyClicks(field(w), "hoja");
    list(w)->setFocus();
    // Down moves from the first entry to the second, XL5; Tab then confirms without a click on the
    // button.
    QTest::keyClick(list(w), Qt::Key_Down);
    QTest::keyClick(list(w), Qt::Key_Tab);
  });
  EXPECT_EQ(run(""), std::make_tuple(true, std::string("HOJA.XLS"), std::string("XL5")));
}

// Alt+C typed where the user types: the key goes to the focused file name
// field (a QLineEdit takes Alt+letter as typing unless a shortcut claims
// it first), and the dialog closes with the name as typed, no "c" added.
TEST_F(ExportDialogTest, AltCInTheFileNameFieldConfirms) {
  bool still_open = false;
  whenModal([&](QWidget* w) {
    QLineEdit* name = field(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());
    QTest::keyClicks(name, "datos");
    QTest::keyClick(name, Qt::Key_C, Qt::AltModifier);
    still_open = w->isVisible();
  });
  EXPECT_EQ(run(""), std::make_tuple(true, std::string("DATOS.XLS"), std::string("XLS")));
  EXPECT_FALSE(still_open);
}

}  // namespace
}  // namespace kex::ui
