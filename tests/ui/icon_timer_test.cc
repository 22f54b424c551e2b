/*
 * Tests the image list and its icon functions, the timer that types keys, the parser of key texts
 * and the search for a window by tag. The icon tests write small pictures to a temporary folder
 * and load them into the list that getImageList() hands out; the icon functions then find them by
 * key, and the colour of a pixel tells which picture was drawn. The timer tests need an active
 * window with the focus, since the typed keys are seen as key events arriving there.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "support/test_support.h"
#include "ui/qt/form_tag.h"
#include "ui/qt/icon_list.h"
#include "ui/qt/kex_timer.h"
#include "values/array.h"

namespace kex::ui {
namespace {

// A 16x16 picture file: filled with `colour`, or transparent but for a
// square of `colour` in its middle.
void writePicture(const std::filesystem::path& file, QColor colour, bool only_middle) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(only_middle ? Qt::transparent : colour);
  // The painter is a temporary that ends with this statement, so the image is free to be saved
  // afterwards. The square covers pixels 4 to 11, so (8, 8) lies inside it and (1, 1) outside.
  if (only_middle) QPainter(&image).fillRect(4, 4, 8, 8, colour);
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

QColor pixel(const QIcon& icon, int x, int y) {
  return icon.pixmap(16, 16).toImage().pixelColor(x, y);
}

class IconListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writePicture(dir_ / "folder.png", Qt::blue, false);
    writePicture(dir_ / "lock.png", Qt::red, true);
    writePicture(dir_ / "none.png", Qt::green, false);
    iniciarIconos();
    for (const char* key : {"folder", "lock", "none"}) {
      getImageList()->loadimage(key, (dir_ / (std::string(key) + ".png")).string());
    }
    // No picture is written under this name, so the load has to fail and leave the three images
    // above.
    getImageList()->loadimage("roto", (dir_ / "no-such.png").string());
  }
  test::TempDir dir_;
};

TEST_F(IconListTest, ACombinedIconIsMadeOnceAndListedOnlyWithTheSwitch) {
  imagelist& list = *getImageList();
  EXPECT_FALSE(list.existsimage("roto")) << "an unreadable picture adds nothing";
  const QIcon combined = getIcono("folder.lock");
  EXPECT_EQ(pixel(combined, 8, 8), QColor(Qt::red)) << "the foreground on top";
  EXPECT_EQ(pixel(combined, 1, 1), QColor(Qt::blue)) << "the background where it is clear";
  ASSERT_EQ(list.images().size(), 4u);
  EXPECT_EQ(list.images().back().key, "folder.lock");
  EXPECT_EQ(list.images().back().tag, "tmp");
  getIcono("folder.lock");
  EXPECT_EQ(list.images().size(), 4u) << "the second call reuses it";

  Value keys, count;
  // The list holds 4 images now, but the combination, tagged tmp, counts only when the switch is
  // given: 3 here, 4 in the call with true.
  getIconos(keys, count);
  EXPECT_EQ(count.number(), 3);
  auto array = std::dynamic_pointer_cast<util::Array>(keys.object());
  ASSERT_TRUE(array);
  EXPECT_EQ(array->rows(), 5) << "one row more than the list has images";
  EXPECT_EQ(array->get(Value(1), Value(1)).text(), "folder");
  EXPECT_EQ(array->get(Value(3), Value(1)).text(), "none");
  getIconos(keys, count, Value(true));
  EXPECT_EQ(count.number(), 4);
}

TEST_F(IconListTest, AKeyNotThereGivesTheImageNone) {
  // Besides a plain unknown key, the cases cover a known background with an unknown foreground and
  // a pair with both unknown.
  for (const char* key : {"missing", "folder.nada", "a.b", ""}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(pixel(getIcono(key), 8, 8), QColor(Qt::green));
  }
  EXPECT_EQ(getImageList()->images().size(), 3u) << "no combination of missing keys";
}

TEST_F(IconListTest, TheProceduresTakeKeysWithoutTrailingBlanks) {
  EXPECT_EQ(existeIcono("folder   "), 1);
  EXPECT_EQ(existeIcono("carpeta"), 0);
  overlay("lock  ", "folder ");
  EXPECT_EQ(existeIcono("lock.folder"), 1);
  // The opaque folder lies in front this time and hides the red square, where folder.lock shows
  // red at the same point.
  EXPECT_EQ(pixel(getIcono("lock.folder"), 8, 8), QColor(Qt::blue));
}

// A window that records the keys it is sent.
class KeyRecorder : public QWidget {
 public:
  std::vector<QKeyCombination> pressed;

 protected:
  void keyPressEvent(QKeyEvent* event) override { pressed.push_back(event->keyCombination()); }
};

class KexTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.setFocusPolicy(Qt::StrongFocus);
    window_.show();
    window_.activateWindow();
    window_.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
  }
  KeyRecorder window_;
};

TEST_F(KexTimerTest, CtrlWIsTypedOnceAfterTheDelay) {
  kextimer timer;
  timer.start("{Ctrl+W}", 50);
  EXPECT_EQ(timer.estado, 1);
  EXPECT_EQ(timer.interval(), 50);
  // Returns as soon as the key arrives; the 5000 ms are a limit for a slow machine.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_.pressed.empty(); }, 5000));
  QTest::qWait(150);  // a timer that fired again would type again
  ASSERT_EQ(window_.pressed.size(), 1u);
  EXPECT_EQ(window_.pressed[0], QKeyCombination(Qt::ControlModifier, Qt::Key_W));
  EXPECT_EQ(timer.estado, 0);
  EXPECT_EQ(timer.interval(), 0);
}

TEST_F(KexTimerTest, StopBeforeTheDelayCancels) {
  kextimer timer;
  timer.start("{Ctrl+W}", 30);
  timer.stop();
  EXPECT_EQ(timer.estado, 0);
  QTest::qWait(150);
  EXPECT_TRUE(window_.pressed.empty());
}

TEST(KexTimerKeys, CharactersAndKeyNamesInBraces) {
  // The unknown name becomes six keys, braces included, so 3 + 6 = 9 keys are expected.
  const std::vector<TypedKey> keys = parseKeys("a{Enter}{Ctrl+W}{nada}");
  std::vector<QKeyCombination> want = {QKeyCombination(Qt::Key_A), QKeyCombination(Qt::Key_Return),
                                       QKeyCombination(Qt::ControlModifier, Qt::Key_W)};
  // Qt's codes for these characters equal their ASCII values, with letters in upper case; the
  // typed text stays lower case, as keys[4] shows.
  for (char c : std::string("{NADA}")) want.push_back(QKeyCombination(static_cast<Qt::Key>(c)));
  ASSERT_EQ(keys.size(), want.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].key, want[i]);
  }
  EXPECT_EQ(keys[0].text, "a");
  EXPECT_EQ(keys[2].text, "");
  EXPECT_EQ(keys[4].text, "n") << "an unknown name is typed as it stands";
}

TEST(FindFormByTag, TheFirstWindowWhoseTagBeginsWithTheText) {
  // None of these is shown, so the search has to find hidden windows too.
  QWidget untagged, invoices, clients;
  setFormTag(invoices, "FACTURAS-17");
  setFormTag(clients, "CLIENTES");
  EXPECT_EQ(findFormByTag("FACTURAS"), &invoices);
  EXPECT_EQ(findFormByTag("CLIENTES"), &clients);
  EXPECT_EQ(findFormByTag("PROVEEDORES"), nullptr);
  EXPECT_EQ(findFormByTag("FACTURAS-17 "), nullptr) << "a longer text does not match";
}

}  // namespace
}  // namespace kex::ui
