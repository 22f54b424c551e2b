/*
 * Drives the Qt user interface through its calls and checks what a user would see, type or answer,
 * with a new QtUi for each test of the fixture. A call that opens a modal dialog does not return
 * until the dialog closes, so such a test first hands its reaction to whenModal, whose timer fires
 * inside the dialog's own event loop. The reaction copies what it sees into local variables and
 * closes the dialog; most checks follow once the call has returned. The font sizes at the width
 * limits are tested by starting this binary again, and the line printer by reading back the PDF it
 * writes.
 */
#include "ui/qt/qt_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "base/latin1.h"
#include "support/test_support.h"
#include "ui/qt/browse_window.h"
#include "ui/qt/line_printer.h"

namespace kex::ui {
namespace {

using namespace kex::literals;

// Runs `act` on the modal dialog that the code under test is about to open,
// once it is up (the code under test holds the thread inside exec()). A
// dialog that `act` leaves open (a failed assertion inside it) is closed
// a little later, so that the test fails instead of hanging.
void whenModal(std::function<void(QWidget*)> act) {
  // On the heap because this function returns before the dialog opens; the timer deletes itself
  // once it has found one.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before act runs, since act may process events and a further timeout would run it a
      // second time. The deletion is deferred because the timer is still emitting its signal.
      timer->stop();
      timer->deleteLater();
      act(modal);
      // The dialog may be destroyed long before the two seconds are over; the QPointer is null by
      // then and nothing is closed.
      QTimer::singleShot(2000, [left = QPointer<QWidget>(modal)] {
        if (left && left->isVisible()) left->close();
      });
    }
  });
  timer->start();
}

// Changes the working folder for one test.
class WorkingFolder {
 public:
  explicit WorkingFolder(const QString& path) : before_(QDir::currentPath()) {
    QDir::setCurrent(path);
  }
  // The working folder belongs to the whole process, so it is put back even when a failed
  // assertion leaves the test early.
  ~WorkingFolder() { QDir::setCurrent(before_); }

 private:
  QString before_;
};

// A 1x1 GIF whose one pixel is pure red (palette entry 0).
// clang-format off
const char kRedGif[] = {
    'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, '\x80', 0, 0,
    '\xFF', 0, 0, 0, 0, 0,                                   // palette: red, black
    ',', 0, 0, 0, 0, 1, 0, 1, 0, 0,                          // image descriptor
    2, 2, '\x44', 1, 0,                                      // LZW data: index 0
    ';'};
// clang-format on

class QtUiTest : public testing::Test {
 protected:
  QtUi ui_;
};

TEST_F(QtUiTest, MainWindowCaptionFontAndMaximisedState) {
  MainWindow& window = ui_.mainWindow();
  ui_.showMainWindow();
  EXPECT_EQ(window.windowTitle(), "Korvane");
  EXPECT_TRUE(window.isMaximized());
  // The screen is whatever the platform offers, so the expected size is worked out from its width.
  // Fixed numbers are compared only in the run started by ScreenWidths.
  const int width = QGuiApplication::primaryScreen()->geometry().width();
  EXPECT_EQ(window.font().family(), "MS Sans serif");
  EXPECT_EQ(window.font().pointSize(), mainFontForScreenWidth(width).point_size);
  EXPECT_EQ(ui_.activeCaption(), "Korvane");
  // Set when ScreenWidths below runs this test on a screen of its choice.
  if (const char* expected = std::getenv("KEX_EXPECT_SCREEN")) {
    int expected_width = 0, expected_points = 0;
    // The value is the width and the point size with a colon between, for example 1001:13.
    ASSERT_EQ(std::sscanf(expected, "%d:%d", &expected_width, &expected_points), 2);
    EXPECT_EQ(width, expected_width);
    EXPECT_EQ(window.font().pointSize(), expected_points);
  }
}

// The font on screens of the threshold widths, each in a process of its own
// (the screen is fixed when the QApplication starts): this binary again, on
// an offscreen screen described by a configuration file.
TEST(ScreenWidths, MainWindowFontAtTheThresholds) {
  test::TempDir dir;
  // The widths lie in pairs on both sides of two limits: 1001 gives 13 points and 1000 gives 11;
  // 701 still gives 11 and 700 gives 8.
  for (const auto& [width, points] : {std::pair{1001, 13}, {1000, 11}, {701, 11}, {700, 8}}) {
    const auto config = dir / ("screen" + std::to_string(width) + ".json");
    {
      // The inner block closes the file, so its text is on disk before the other process reads it.
      QFile file(QString::fromStdString(config.string()));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QStringLiteral(R"({"screens": [{"name": "s", "x": 0, "y": 0, "width": %1,)"
                                R"( "height": 600, "logicalDpi": 96, "dpr": 1}]})")
                     .arg(width)
                     .toUtf8());
    }
    // The assignments before the program name hold for the new process alone. Its main keeps a
    // platform that already begins with offscreen, so the configuration file takes effect. The
    // filter picks the one test that reads KEX_EXPECT_SCREEN; without it the new process would run
    // ScreenWidths too and start further ones without end.
    const std::string command =
        "QT_QPA_PLATFORM='offscreen:configfile=" + config.string() +
        "' KEX_EXPECT_SCREEN=" + std::to_string(width) + ":" + std::to_string(points) + " '" +
        QCoreApplication::applicationFilePath().toStdString() +
        "' --gtest_filter=QtUiTest.MainWindowCaptionFontAndMaximisedState >/dev/null 2>&1";
    EXPECT_EQ(test::runCommand(command), 0) << "screen " << width << " wide";
  }
}

TEST_F(QtUiTest, StatusTextGoesToTheSecondPanel) {
  MainWindow& window = ui_.mainWindow();
  EXPECT_FALSE(window.hasStatusBar());  // made at the first message
  ui_.showMainWindow();
  ui_.showStatus("Procesando el a\xF1o 2025");  // Latin-1 text
  ASSERT_TRUE(window.hasStatusBar());
  const auto* mode = window.statusBar()->findChild<QLabel*>("modePanel");
  const auto* status = window.statusBar()->findChild<QLabel*>("statusPanel");
  // findChild gives null when no label has that name, so both are checked before they are used.
  ASSERT_TRUE(mode && status);
  EXPECT_EQ(status->text(), QString::fromUtf8("Procesando el año 2025"));
  EXPECT_TRUE(mode->text().isEmpty());
  EXPECT_LT(mode->geometry().x(), status->geometry().x());

  window.statusBar()->hide();
  ui_.showStatus("");
  EXPECT_TRUE(window.statusBar()->isHidden());  // an empty text does not bring it back
  ui_.showStatus("Documento 7");
  EXPECT_FALSE(window.statusBar()->isHidden());
  EXPECT_EQ(window.statusText(), "Documento 7");
}

TEST_F(QtUiTest, BackgroundPictureFromTheWorkingFolderAndScreenshot) {
  test::TempDir dir;
  {
    QFile gif(QString::fromStdString((dir / "kexlogo8.gif").string()));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(kRedGif, sizeof kRedGif);
  }
  // The picture is looked for in the current folder, so this comes before the main window is used.
  // Being declared after dir, it is destroyed first, and the process has left the folder by the
  // time dir goes.
  WorkingFolder folder(QString::fromStdString(dir.path().string()));
  ui_.showMainWindow();
  ui_.showStatus("Malos: 3");
  MainWindow& window = ui_.mainWindow();
  ASSERT_TRUE(window.hasBackgroundPicture());

  const QString png = QStringLiteral(KEX_UI_SCREENSHOT_DIR "/main_window.png");
  // A picture left by an earlier run must not be the one that is loaded below.
  QFile::remove(png);
  ASSERT_TRUE(window.grab().save(png, "PNG"));
  QImage shot;
  ASSERT_TRUE(shot.load(png));
  // A grab is measured in device pixels, the window in logical ones; the ratio converts between
  // them.
  EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio());
  const QPoint desk = window.centralWidget()->geometry().center();
  EXPECT_EQ(shot.pixelColor(desk), QColor(Qt::red));
  QSet<QRgb> colours;
  // Looking at every third pixel both ways is enough to count colours and reads about a ninth of
  // the shot.
  for (int y = 0; y < shot.height(); y += 3) {
    for (int x = 0; x < shot.width(); x += 3) colours.insert(shot.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 2);  // the picture, the status bar and its text
}

TEST_F(QtUiTest, NoPictureWhenTheFileIsMissingOrUnreadable) {
  test::TempDir dir;
  WorkingFolder folder(QString::fromStdString(dir.path().string()));
  ui_.showMainWindow();
  EXPECT_FALSE(ui_.mainWindow().hasBackgroundPicture());
  QFile junk(QStringLiteral("kexlogo8.gif"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a picture");
  // Closing writes the buffered bytes out, so the call below meets a file that exists but holds no
  // picture.
  junk.close();
  EXPECT_FALSE(ui_.mainWindow().setBackgroundPicture(QStringLiteral("kexlogo8.gif")));
}

TEST_F(QtUiTest, KeysPressedInTheMainWindowAreQueuedInOrder) {
  ui_.showMainWindow();
  MainWindow& window = ui_.mainWindow();
  QTest::keyClick(&window, Qt::Key_A);
  QTest::keyClick(&window, Qt::Key_Shift);  // a modifier alone is no key
  QTest::keyClick(&window, Qt::Key_F2);
  QTest::keyClick(&window, Qt::Key_F1);  // the help key the cancel poll acts on
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_EQ(ui_.pollKey(), 'a');
  // A key without a character is reported as the base plus the low 16 bits of Qt's code: Key_F2 is
  // 0x01000031, so 0x31 is added. Coming right after the 'a', it also shows that Shift left
  // nothing in the queue.
  EXPECT_EQ(ui_.pollKey(), kKeyNoCharacterBase + (Qt::Key_F2 & 0xFFFF));
  EXPECT_EQ(ui_.pollKey(), kKeyF1);
  EXPECT_EQ(ui_.pollKey(), kKeyEsc);
  EXPECT_EQ(ui_.pollKey(), std::nullopt);
}

TEST_F(QtUiTest, PollKeyServesEventsStillWaitingInTheQueue) {
  ui_.showMainWindow();
  // Unlike keyClick, postEvent only queues the event, so pollKey has to let events run before it
  // looks for a key. The queue takes ownership of the event.
  QCoreApplication::postEvent(&ui_.mainWindow(),
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  EXPECT_EQ(ui_.pollKey(), kKeyEsc);
  EXPECT_EQ(ui_.pollKey(), std::nullopt);
}

TEST_F(QtUiTest, KeysOfOtherWindowsStayWithThem) {
  ui_.showMainWindow();
  QWidget other;
  other.show();
  QTest::keyClick(&other, Qt::Key_Escape);
  EXPECT_EQ(ui_.pollKey(), std::nullopt);
}

TEST_F(QtUiTest, WaitKeyEndsOnAKeyOrAtTheTimeout) {
  ui_.showMainWindow();
  EXPECT_EQ(ui_.waitKey(std::chrono::milliseconds(20)), std::nullopt);
  // The key is pressed from within the wait, by a timer that the waiting event loop serves. The 30
  // seconds are a limit and not the expected duration.
  QTimer::singleShot(10, [this] { QTest::keyClick(&ui_.mainWindow(), Qt::Key_Escape); });
  EXPECT_EQ(ui_.waitKey(std::chrono::seconds(30)), kKeyEsc);
}

TEST_F(QtUiTest, MessageBoxesTitleIconButtonsAndDefault) {
  ui_.showMainWindow();
  // Message texts are Latin-1, as the comparison through fromLatin1 below shows, so the opening
  // question mark has to be a single byte.
  const std::string cancel("¿Cancela el programa? (S/N)"_l1);
  // The number that ends each box is its default button, counted from 1: 2 means No among Yes and
  // No, and Reintentar among the three of kAbortRetryIgnore. Esc is expected to answer No for the
  // first pair and Cancel for OK and Cancel.
  struct Case {
    MessageBox box;
    QString title;
    QMessageBox::Icon icon;
    QStringList buttons;
    QString default_button;
    QString press;  // a button text, or "Esc"
    Answer answer;
  } cases[] = {
      // clang-format off
      {{cancel, "", Icon::kQuestion, Buttons::kYesNo, 2},
       "Korvane", QMessageBox::Question, {"Sí", "No"}, "No", "Sí", Answer::kYes},
      {{cancel, "", Icon::kQuestion, Buttons::kYesNo, 2},
       "Korvane", QMessageBox::Question, {"Sí", "No"}, "No", "Esc", Answer::kNo},
      {{"Malos:          3", "", Icon::kExclamation, Buttons::kOk, 1},
       "Korvane", QMessageBox::Warning, {"Aceptar"}, "Aceptar", "Aceptar", Answer::kOk},
      {{"Error: -1234", "KEX", Icon::kStop, Buttons::kOkCancel, 1},
       "KEX", QMessageBox::Critical, {"Aceptar", "Cancelar"}, "Aceptar", "Esc", Answer::kCancel},
      {{"Reintentar?", "", Icon::kInformation, Buttons::kAbortRetryIgnore, 2},
       "Korvane", QMessageBox::Information, {"Anular", "Reintentar", "Omitir"}, "Reintentar",
       "Omitir", Answer::kIgnore},
      // clang-format on
  };
  for (const Case& c : cases) {
    QString title, text, default_text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    whenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      // A failure here leaves the lambda and not the test; the dialog then stays open until
      // whenModal closes it.
      ASSERT_TRUE(box);
      title = box->windowTitle();
      text = box->text();
      icon = box->icon();
      // A box without a default button yields an empty text, which matches none of the expected
      // names.
      default_text = box->defaultButton() ? box->defaultButton()->text() : QString();
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      if (c.press == "Esc") {
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == c.press) b->click();
      }
    });
    EXPECT_EQ(ui_.message(c.box), c.answer) << c.box.text;
    EXPECT_EQ(title, c.title);
    EXPECT_EQ(text, QString::fromLatin1(c.box.text.c_str()));
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(default_text, c.default_button);
    // The order of the buttons follows the platform's style, so both lists are sorted and only the
    // set of texts is compared.
    buttons.sort();
    QStringList expected = c.buttons;
    expected.sort();
    EXPECT_EQ(buttons, expected);
  }
}

// How wide the ink of a label's text is on the screen: the columns of its
// contents that hold a pixel of another colour than the background.
int inkWidth(QLabel* label) {
  const QImage shot = label->grab().toImage();
  const QRect inside = label->contentsRect();
  // The top left corner stands for the background, which holds as long as no text is drawn on that
  // pixel.
  const QColor background = shot.pixelColor(inside.topLeft());
  int first = -1, last = -1;
  for (int x = inside.left(); x <= inside.right(); ++x) {
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      if (shot.pixelColor(x, y) != background) {
        if (first < 0) first = x;
        last = x;
        // One pixel of ink is enough for a column, so the rest of it is skipped.
        break;
      }
    }
  }
  // Both ends count: ink from column 5 to column 14 is 10 wide. A label without ink gives 0.
  return first < 0 ? 0 : last - first + 1;
}

// What a label shows against the width its text takes when every character
// is drawn: markup read as rich text draws its tags as nothing.
void expectShownLiterally(QLabel* label, const QString& text, const char* where) {
  ASSERT_NE(label, nullptr) << where;
  // Compares the end only, because the message window puts a blank before its text.
  EXPECT_TRUE(label->text().endsWith(text)) << where;
  const int literal = label->fontMetrics().horizontalAdvance(text);
  // Ink is a little narrower than the advance width, so 80 per cent is enough: a literal width of
  // 200 needs 160. Read as markup, the text used below would draw 9 of its 23 characters and fall
  // well short.
  EXPECT_GE(inkWidth(label), literal * 8 / 10) << where << ": the tags are not drawn";
}

// Reasons and messages carry file names and servers' replies: a text that
// starts with a tag is shown as it is, on every surface a user reads it.
TEST_F(QtUiTest, ATextThatStartsWithATagIsShownLiterally) {
  ui_.showMainWindow();
  // Qt reads a text as markup when it opens with a tag it knows.
  const std::string tagged = "<b><u>Inyectado</u></b>";
  const QString shown = QString::fromStdString(tagged);

  QLabel* label = nullptr;
  whenModal([&](QWidget* modal) {
    // Qt itself gives this name to the label that holds a message box's text.
    label = modal->findChild<QLabel*>("qt_msgbox_label");
    expectShownLiterally(label, shown, "message box");
    static_cast<QMessageBox*>(modal)->defaultButton()->click();
  });
  EXPECT_EQ(ui_.message({tagged, "KEX", Icon::kStop, Buttons::kOk, 1}), Answer::kOk);
  // The label may have gone with its dialog, so from here on the pointer is compared with null and
  // never followed.
  EXPECT_NE(label, nullptr) << "the message box was shown";

  // Reset, so that the label found in the message box cannot pass for one of the key question.
  label = nullptr;
  whenModal([&](QWidget* modal) {
    label = modal->findChild<QLabel*>("keyQuestionText");
    expectShownLiterally(label, shown, "key question");
    QTest::keyClick(modal, Qt::Key_S);
  });
  EXPECT_EQ(ui_.askKey(tagged), std::optional<int>('s'));
  EXPECT_NE(label, nullptr) << "the key question was shown";

  ui_.showStatus(tagged);
  expectShownLiterally(ui_.mainWindow().statusBar()->findChild<QLabel*>("statusPanel"), shown,
                       "status line");

  ui_.openMessageWindow(tagged);
  expectShownLiterally(ui_.messageWindow(), shown, "message window");
  ui_.closeMessageWindow();
}

TEST_F(QtUiTest, BoxesAreTitledWithTheActiveWindowsCaption) {
  ui_.showMainWindow();
  QWidget report;
  report.setWindowTitle("Reporte");
  report.show();
  QApplication::setActiveWindow(&report);
  // Lets the change of the active window take effect before the caption is asked for.
  QCoreApplication::processEvents();
  EXPECT_EQ(ui_.activeCaption(), "Reporte");
  QString title;
  whenModal([&](QWidget* modal) {
    title = modal->windowTitle();
    static_cast<QMessageBox*>(modal)->defaultButton()->click();
  });
  EXPECT_EQ(ui_.message({"Listo", "", Icon::kExclamation, Buttons::kOk, 1}), Answer::kOk);
  EXPECT_EQ(title, "Reporte");
}

TEST_F(QtUiTest, MessageWindowIsCentredOneLineAndTakesTheStatusLine) {
  ui_.showMainWindow();
  ui_.showStatus("antes");
  const std::string text = "Archivo en uso por otro usuario";
  ui_.openMessageWindow(text);
  ASSERT_TRUE(ui_.messageWindowOpen());
  MessageWindow* window = ui_.messageWindow();
  ASSERT_TRUE(window && window->isVisible());
  const QFontMetrics metrics = window->fontMetrics();
  const int frame = 2 * window->frameWidth();
  // The text's own width, four average characters of margin and the frame on both sides: 180
  // pixels of text, an average of 6 and a frame of 1 make 180 + 24 + 2 = 206.
  EXPECT_EQ(window->width(), metrics.horizontalAdvance(QString::fromStdString(text)) +
                                 4 * metrics.averageCharWidth() + frame);
  EXPECT_EQ(window->height(), metrics.height() + frame);
  const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
  // One pixel is allowed for the rounding when a size is halved.
  EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 1);

  ui_.showStatus("Reintentando");
  // While the message window is open it receives the status text, with a blank in front, and the
  // main window keeps its old one.
  EXPECT_EQ(window->text(), " Reintentando");
  EXPECT_EQ(ui_.mainWindow().statusText(), "antes");
  EXPECT_EQ(ui_.activeCaption(), "Korvane");  // the message window is no caption

  // Esc pressed while the handler waits reaches the buffer.
  QTimer::singleShot(10, [window] { QTest::keyClick(window, Qt::Key_Escape); });
  EXPECT_EQ(ui_.waitKey(std::chrono::seconds(30)), kKeyEsc);

  ui_.closeMessageWindow();
  EXPECT_FALSE(ui_.messageWindowOpen());
  // The window pointer taken above must not be used after this point.
  EXPECT_EQ(ui_.messageWindow(), nullptr);
  ui_.showStatus("despues");
  EXPECT_EQ(ui_.mainWindow().statusText(), "despues");
}

TEST_F(QtUiTest, BrowseShowsTheTableReadOnlyUntilClosed) {
  ui_.showMainWindow();
  BrowseRequest request;
  request.title = "Reporte";
  request.table.headings = {"codigo", "descripci\xF3n"};
  request.table.row_count = 1000;
  // The table asks for its cells by row and column, both counted from 0, so row 41 holds the text
  // 42 in its first column.
  request.table.cell = [](std::size_t row, std::size_t column) {
    return column == 0 ? std::to_string(row + 1) : std::string("Ca\xF1o");
  };
  QString title, heading, cell, family;
  int rows = 0, columns = 0, point_size = 0;
  // These start out opposite to what is expected, so the test also fails if the reaction never
  // runs.
  bool grip = false, editable = true;
  whenModal([&](QWidget* modal) {
    auto* browse = dynamic_cast<BrowseWindow*>(modal);
    ASSERT_TRUE(browse);
    QTableView* view = browse->tableView();
    title = browse->windowTitle();
    family = view->font().family();
    point_size = view->font().pointSize();
    grip = browse->isSizeGripEnabled();
    editable = view->editTriggers() != QAbstractItemView::NoEditTriggers;
    const QAbstractItemModel* model = view->model();
    rows = model->rowCount();
    columns = model->columnCount();
    heading = model->headerData(1, Qt::Horizontal).toString();
    cell = model->data(model->index(41, 1)).toString() + "|" +
           model->data(model->index(41, 0)).toString();
    // Ends the call to browse, so everything wanted from the view is read before this.
    browse->close();
  });
  ui_.browse(request);
  EXPECT_EQ(title, "Reporte");
  EXPECT_EQ(family, "Courier New");
  EXPECT_EQ(point_size, 9);
  EXPECT_TRUE(grip);
  EXPECT_FALSE(editable);
  EXPECT_EQ(rows, 1000);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(heading, QString::fromUtf8("descripción"));
  EXPECT_EQ(cell, QString::fromUtf8("Caño|42"));
}

TEST_F(QtUiTest, PrintDialogCancelledGivesNoPrinter) {
  ui_.showMainWindow();
  bool was_print_dialog = false;
  whenModal([&](QWidget* modal) {
    was_print_dialog = qobject_cast<QPrintDialog*>(modal) != nullptr;
    // Rejecting is what pressing Cancel does, and printDialog is to report it as no value.
    static_cast<QDialog*>(modal)->reject();
  });
  EXPECT_EQ(ui_.printDialog(), std::nullopt);
  EXPECT_TRUE(was_print_dialog);
}

TEST_F(QtUiTest, AnUnknownPrinterIsNotReady) {
  EXPECT_FALSE(ui_.printLines({"no-such-printer-here"}, {"linea"}));
}

TEST_F(QtUiTest, OpenDocumentOfAMissingFileFails) {
  test::TempDir dir;
  // The temporary folder is empty, so the document cannot be there and the call has to return
  // false.
  EXPECT_FALSE(ui_.openDocument((dir / "APPHLP.CHM").string(), "AfixCDL1"));
}

TEST(LinePrinter, ListingRunsOverPagesOfAPdf) {
  test::TempDir dir;
  const QString pdf = QString::fromStdString((dir / "listing.pdf").string());
  QPrinter printer;
  // With PDF output the test needs no printer on the machine; format and file name are set before
  // printing starts.
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  std::vector<std::string> lines;
  for (int i = 1; i <= 200; ++i) lines.push_back("L\xEDnea " + std::to_string(i));
  ASSERT_TRUE(printTextLines(printer, lines));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF-"));
  // 200 lines of 10 points do not fit on one page; each page object is
  // "/Type /Page" (the page tree is "/Type /Pages").
  const qsizetype pages = bytes.count("/Type /Page\n") + bytes.count("/Type /Page ") +
                          bytes.count("/Type /Page/") + bytes.count("/Type /Page>");
  // 200 lines of 10 points are 2000 points high. An A4 page has 842 and a Letter page 792, so even
  // without margins two pages are too few.
  EXPECT_GE(pages, 3);
}

}  // namespace
}  // namespace kex::ui
