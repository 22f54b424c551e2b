/*
 * Drives a treeview through its methods and through real Qt events, then reads back node numbers,
 * texts, icons, check states and drawn pixels. Nodes are addressed by numbers that start at 1 and
 * follow the order of adding, with 0 standing for no node or for the top level. Before each test
 * the fixture installs a scripted user interface that records message boxes and loads three icons
 * from a temporary directory; afterwards it puts the earlier interface back. Tests that click,
 * drop or take a picture first show the widget and wait until it is exposed, as row positions are
 * read from the laid-out tree.
 */
#include "ui/qt/tree_view.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSet>
#include <QTest>

#include "base/error.h"
#include "support/scripted_ui.h"
#include "support/test_support.h"
#include "ui/qt/icon_list.h"

namespace kex::ui {
namespace {

// A tree whose hooks count their calls.
class RecordingTree : public treeview {
 public:
  int clicks = 0, right_clicks = 0, checks = 0, drops = 0;
  void nodeclick() override { ++clicks; }
  void noderightclick() override { ++right_clicks; }
  void nodecheck() override { ++checks; }
  void drop() override { ++drops; }
};

// Counts the paint events of a widget.
class PaintCounter : public QObject {
 public:
  // A filter sees the events of the object it is installed on and not those of its children, so
  // the widget passed must be the one that is painted: for a tree, its viewport.
  explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The comparison adds 1 for a paint event and 0 for every other event.
    count += event->type() == QEvent::Paint;
    // False passes the event on, so the widget still paints itself while it is being counted.
    return false;
  }
};

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<ScriptedUi>();
    // The plain pointer is taken before the move below, which leaves the local owner empty.
    ui_ = scripted.get();
    previous_ = install(std::move(scripted));
    const struct {
      const char* key;
      QColor colour;
      bool middle;
    } icons[] = {{"folder", QColor(230, 180, 40), false},
                 {"lock", Qt::red, true},
                 {"none", Qt::gray, false}};
    // The list is started before the loop, which loads its images into it through getImageList().
    iniciarIconos();
    for (const auto& icon : icons) {
      QImage image(16, 16, QImage::Format_ARGB32);
      // An icon marked middle stays transparent outside a square of 6 by 6 pixels that starts at
      // 5,5. Drawn over another icon it leaves that icon's colour visible around it, so both
      // colours can be found in a combined one.
      image.fill(icon.middle ? QColor(Qt::transparent) : icon.colour);
      if (icon.middle) QPainter(&image).fillRect(5, 5, 6, 6, icon.colour);
      const std::string file = (dir_ / (std::string(icon.key) + ".png")).string();
      // PNG keeps colours and transparency without loss, which the exact colour comparisons of the
      // screen test rely on.
      ASSERT_TRUE(image.save(QString::fromStdString(file)));
      getImageList()->loadimage(icon.key, file);
    }
  }
  // From here on ui_ must not be used: the interface it points to is no longer the installed one.
  void TearDown() override { install(std::move(previous_)); }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& shown : ui_->messages()) out.push_back(shown.box.text);
    return out;
  }

  test::TempDir dir_;
  // Not owned: install() took the object over, and this pointer only serves to read the recorded
  // messages.
  ScriptedUi* ui_ = nullptr;
  // The interface that was installed before the test, held so that TearDown can hand it back.
  std::unique_ptr<Ui> previous_;
};

TEST_F(TreeViewTest, IndexesParentsAndExtras) {
  treeview tv;
  EXPECT_EQ(tv.add(0, "", "Clientes", "folder", "cli"), 1);
  EXPECT_EQ(tv.nparent(1), 0);
  // Number 0 gives an empty text without a message, whereas the unknown number 9 further down is
  // reported.
  EXPECT_EQ(tv.extra(0), "");
  // The last argument makes the node's text bold, as the font check below confirms.
  EXPECT_EQ(tv.add(1, "", "Activos", "folder", "act", Value(true)), 2);
  EXPECT_EQ(tv.add(1, "", "Baja", "folder"), 3);
  EXPECT_EQ(tv.nparent(3), 1);
  EXPECT_EQ(tv.children(1), 2);
  EXPECT_EQ(tv.firstchild(1), 2);
  EXPECT_EQ(tv.extra(2), "act");
  EXPECT_TRUE(tv.node(2)->font(0).bold());
  tv.setnodetext(3, "De baja");
  EXPECT_EQ(tv.getnodetext(3), "De baja");
  EXPECT_EQ(tv.count(), 3);
  EXPECT_TRUE(messages().empty());

  // These three calls return 0 or an empty text instead of throwing, and each leaves one message
  // that begins with the name of the method. Node 3 exists but has no children; node 9 does not
  // exist.
  EXPECT_EQ(tv.firstchild(3), 0);
  EXPECT_EQ(tv.extra(9), "");
  EXPECT_EQ(tv.add(9, "", "x", "folder"), 0);
  // An assertion that ends the test, since the lines below index the three messages.
  ASSERT_EQ(messages().size(), 3u);
  // Searching backwards from position 0 can only match at the start, so this tests the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(messages()[0].rfind("kex.treeview.firstchild -> ", 0), 0u) << messages()[0];
  EXPECT_EQ(messages()[1].rfind("kex.treeview.extra -> ", 0), 0u);
  EXPECT_EQ(messages()[2].rfind("kex.treeview.add -> ", 0), 0u);

  tv.remove(1);
  EXPECT_EQ(tv.count(), 0) << "the subtree goes with it";
}

TEST_F(TreeViewTest, RemovingASubtreeNumbersTheLaterNodesDown) {
  treeview tv;
  tv.add(0, "", "a", "folder");  // 1
  tv.add(1, "", "b", "folder");  // 2
  tv.add(2, "", "c", "folder");  // 3
  tv.add(0, "", "d", "folder");  // 4
  tv.add(4, "", "e", "folder");  // 5
  // One is a pointer to an item and the other a number, so removal has to treat them differently:
  // the pointer must not outlive its item, and the number must follow its node.
  tv.lastclick = tv.node(3);
  tv.selected = 5;
  // Takes nodes 2 and 3 away, so d goes from 4 to 2 and e from 5 to 3.
  tv.remove(2);
  ASSERT_EQ(tv.count(), 3);
  EXPECT_EQ(tv.getnodetext(2), "d");
  EXPECT_EQ(tv.getnodetext(3), "e");
  EXPECT_EQ(tv.nparent(3), 2);
  EXPECT_EQ(tv.children(1), 0);
  EXPECT_EQ(tv.lastclicked(), 0) << "the node last clicked went with the subtree";
  EXPECT_EQ(tv.selected, 3) << "the selected node, numbered down";
  // Node 2 is now d, and its child e, the selected node 3, goes with it.
  tv.remove(2);
  EXPECT_EQ(tv.selected, 0) << "the selected node went";
  EXPECT_EQ(tv.count(), 1);
  EXPECT_TRUE(messages().empty());
}

TEST_F(TreeViewTest, CombinedIconsAndTheFallback) {
  treeview tv;
  // The dot joins two keys: the lock is laid over the folder, and the result is held under the
  // whole key.
  tv.add(0, "", "Cerrada", "folder.lock");
  EXPECT_EQ(tv.getnodeimage(1), "folder.lock");
  EXPECT_EQ(existeIcono("folder.lock"), 1) << "combined into the icon list";
  tv.add(0, "", "Otra", "carpeta");
  EXPECT_EQ(tv.getnodeimage(2), "none");
  // A plain key that is not in the list falls back to none, but an unknown part after the dot
  // throws. The count below shows that the failed call leaves no node behind.
  EXPECT_THROW(tv.add(0, "", "Rota", "folder.nada"), Error) << "to the error handler";
  EXPECT_EQ(tv.count(), 2);
}

TEST_F(TreeViewTest, ReplicateCopiesWholeSubtrees) {
  treeview tv;
  tv.add(0, "", "s", "folder", "e-s");   // 1
  tv.add(1, "", "c1", "folder", "e-1");  // 2
  tv.add(1, "", "c2", "lock", "e-2");    // 3
  tv.add(2, "", "g", "folder", "e-g");   // 4: a grandchild
  tv.add(0, "", "d", "folder");          // 5
  // With S the source node is copied too, and the number of its copy is returned. Copies are
  // numbered level by level: s is 6, its children 7 and 8, and the grandchild 9, although g hangs
  // from 7.
  EXPECT_EQ(tv.replicate(1, 5, "S"), 6);
  EXPECT_EQ(tv.count(), 9) << "s, its two children and the grandchild";
  EXPECT_EQ(tv.nparent(6), 5);
  EXPECT_EQ(tv.children(6), 2);
  EXPECT_EQ(tv.getnodetext(7), "c1");
  EXPECT_EQ(tv.getnodetext(8), "c2");
  EXPECT_EQ(tv.getnodeimage(8), "lock");
  EXPECT_EQ(tv.extra(9), "e-g");
  EXPECT_EQ(tv.nparent(9), 7);

  // With N the source itself is left out and the target's number comes back. Three nodes are
  // added, 9 + 3 = 12, and node 5 now has the earlier copy 6 and the new c1 and c2 as children.
  EXPECT_EQ(tv.replicate(1, 5, "N"), 5);
  EXPECT_EQ(tv.count(), 12) << "only the children and what is below them";
  EXPECT_EQ(tv.children(5), 3);
  // Counts the calls and not the nodes, of which the two calls copied seven.
  EXPECT_EQ(tv.replications, 2);
  tv.clear();
  EXPECT_EQ(tv.replications, 0);
}

TEST_F(TreeViewTest, CheckPropagatesDownAndClearsUp) {
  treeview tv;
  tv.add(0, "", "a", "folder");  // 1
  tv.add(1, "", "b", "folder");  // 2
  tv.add(2, "", "c", "folder");  // 3
  tv.add(2, "", "d", "folder");  // 4
  for (int i = 1; i <= 4; ++i) tv.check(i, true);
  // The third argument carries the change down to nodes 3 and 4, the fourth carries it up to node
  // 1.
  tv.check(2, false, Value(true), Value(true));
  for (int i = 1; i <= 4; ++i) EXPECT_FALSE(tv.ischecked(i)) << i;

  tv.check(1, false);
  // The same two flags as before, but a tick only travels down, so node 1 stays clear.
  tv.check(2, true, Value(true), Value(true));
  EXPECT_FALSE(tv.ischecked(1)) << "checking never checks the ancestors";
  for (int i = 2; i <= 4; ++i) EXPECT_TRUE(tv.ischecked(i)) << i;
}

TEST_F(TreeViewTest, TickingASubtreeByCodeRepaintsItsBoxes) {
  treeview tv;
  tv.add(0, "", "a", "folder");
  for (int i = 0; i < 50; ++i) tv.add(1, "", "b", "folder");
  tv.setCheckboxes(Value(1));
  tv.expand(1);
  tv.resize(240, 300);
  tv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tv));
  // Lets the first paints of the window run before the counter exists, so that it counts only
  // those that follow the check.
  QCoreApplication::processEvents();
  PaintCounter paints(tv.tree->viewport());
  tv.check(1, true, Value(true));
  // Qt delivers requested repaints from the event loop, so without this call the counter could
  // still be 0.
  QCoreApplication::processEvents();
  EXPECT_GT(paints.count, 0) << "the boxes on the screen show the new state";
  for (int i = 1; i <= tv.count(); ++i) ASSERT_EQ(tv.node(i)->checkState(0), Qt::Checked) << i;
}

TEST_F(TreeViewTest, TickingABoxByHand) {
  RecordingTree tv;
  tv.add(0, "", "a", "folder");
  tv.add(1, "", "b", "folder");
  tv.setCheckboxes(Value(1));
  tv.node(1)->setCheckState(0, Qt::Checked);  // what a click on the box does
  EXPECT_TRUE(tv.ischecked(1));
  EXPECT_FALSE(tv.ischecked(2)) << "autocheck 0: only that node";
  // One change by hand gives one call of the hook.
  EXPECT_EQ(tv.checks, 1);
  EXPECT_EQ(tv.lastclicked(), 1);

  tv.autocheck = 1;
  // Clearing and ticking again are two changes by hand, which bring the count from 1 to 3. The
  // changes passed on to node 2 do not call the hook, or the count would be higher.
  tv.node(1)->setCheckState(0, Qt::Unchecked);
  tv.node(1)->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(tv.ischecked(2)) << "autocheck 1: down too";
  EXPECT_EQ(tv.node(2)->checkState(0), Qt::Checked);
  EXPECT_EQ(tv.checks, 3);
}

TEST_F(TreeViewTest, CheckBoxesShowOnlyForOne) {
  treeview tv;
  tv.add(0, "", "a", "folder");
  // The value 2 comes after 0, so the boxes are off before it and would have to appear if every
  // value other than zero counted.
  for (double v : {1.0, 0.0, 2.0}) {
    tv.setCheckboxes(Value(v));
    EXPECT_EQ(tv.checkboxes(), v == 1.0);
    // Qt draws a box for an item only when its check state role holds a value, so the boxes are
    // hidden by an invalid value and not by an unchecked one.
    EXPECT_EQ(tv.node(1)->data(0, Qt::CheckStateRole).isValid(), v == 1.0) << v;
  }
}

TEST_F(TreeViewTest, ClicksByButtonAndKeyboard) {
  RecordingTree tv;
  tv.add(0, "", "uno", "folder");
  tv.add(0, "", "dos", "folder");
  tv.resize(240, 160);
  tv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tv));
  QWidget* viewport = tv.tree->viewport();
  // visualItemRect() answers in viewport coordinates, so the clicks go to the viewport and not to
  // the tree.
  const QPoint second = tv.tree->visualItemRect(tv.node(2)).center();
  // A right click selects the node as well, but calls only the right click hook.
  QTest::mouseClick(viewport, Qt::RightButton, {}, second);
  EXPECT_EQ(tv.right_clicks, 1);
  EXPECT_EQ(tv.clicks, 0);
  EXPECT_EQ(tv.selected, 2);
  EXPECT_EQ(tv.lastbutton, 2);

  QTest::mouseClick(viewport, Qt::LeftButton, {}, tv.tree->visualItemRect(tv.node(1)).center());
  EXPECT_EQ(tv.clicks, 1);
  EXPECT_EQ(tv.selected, 1);
  tv.tree->setFocus();
  // The left click made node 1 the current one, so Down moves to node 2.
  QTest::keyClick(tv.tree, Qt::Key_Down);
  EXPECT_EQ(tv.clicks, 2) << "a node selected with the keyboard";
  EXPECT_EQ(tv.selected, 2);
  // A selection by keyboard reports button 1, like a left click.
  EXPECT_EQ(tv.lastbutton, 1);
}

TEST_F(TreeViewTest, TheKeyHookGetsTheLibrarysKeyCodes) {
  treeview tv;
  tv.add(0, "", "uno", "folder");
  std::vector<int> codes;
  tv.keypress = [&codes](int code) { codes.push_back(code); };
  tv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tv));
  tv.tree->setFocus();
  QTest::keyClick(tv.tree, Qt::Key_Return);
  QTest::keyClick(tv.tree, Qt::Key_Enter);  // the keypad's
  // The hook gets the code of the character typed, 97 for a small a, where Qt's own code for that
  // key is 65.
  QTest::keyClick(tv.tree, 'a');
  QTest::keyClick(tv.tree, Qt::Key_Escape);
  QTest::keyClick(tv.tree, Qt::Key_Shift);  // a modifier alone has no code
  EXPECT_EQ(codes, (std::vector<int>{13, 13, 97, 27}));
}

TEST_F(TreeViewTest, ADropOutsideEveryNodeGivesDropnodeZero) {
  RecordingTree tv;
  tv.add(0, "", "uno", "folder");
  tv.setdragdrop(Value(), Value(true));
  tv.resize(240, 200);
  tv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tv));
  const auto dropAt = [&](QPoint at) {
    // The events keep only a pointer to the data. It may live on the stack because sendEvent()
    // returns after the event has been handled.
    QMimeData data;
    data.setText("FC-17");
    // A drop reaches the widget a drag entered first.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tv.tree->viewport(), &enter);
    QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tv.tree->viewport(), &event);
  };
  // The only row is at the top of a widget 200 pixels high, so a point at height 180 lies below
  // it.
  dropAt(QPoint(10, 180));
  EXPECT_EQ(tv.drops, 1);
  EXPECT_EQ(tv.dropnode, 0);
  EXPECT_EQ(tv.dropdata, "FC-17");
  dropAt(tv.tree->visualItemRect(tv.node(1)).center());
  EXPECT_EQ(tv.dropnode, 1);
}

// The colours of a node's row as the tree draws it, left of its text.
QSet<QRgb> iconColours(const QImage& shot, treeview& tv, int index) {
  QSet<QRgb> colours;
  const QRect row = tv.tree->visualItemRect(tv.node(index));
  // Rows are given in viewport coordinates but the picture is of the whole widget, so each point
  // is moved by the viewport's place in it.
  const QPoint origin = tv.tree->viewport()->mapTo(&tv, QPoint(0, 0));
  // bottom() and right() of a QRect are the last pixels inside it, hence the inclusive bounds.
  for (int y = row.top(); y <= row.bottom(); ++y) {
    for (int x = row.left(); x <= row.right(); ++x) {
      // Makes the pixel opaque, so that it compares equal to QColor::rgb(), whose alpha is 255.
      colours.insert(shot.pixel(origin + QPoint(x, y)) | 0xFF000000u);
    }
  }
  return colours;
}

TEST_F(TreeViewTest, TheScreenShowsEachNodesIconAndTheCombinedOne) {
  treeview tv;
  tv.add(0, "", "Documentos", "folder");
  tv.add(1, "", "Facturas", "folder.lock", "", Value(true));
  tv.add(1, "", "Remitos", "folder");
  tv.add(2, "", "FC 00017", "lock");
  tv.add(1, "", "Otros", "carpeta");
  tv.setCheckboxes(Value(1));
  // Ticks node 2 and, passed down, its child 4.
  tv.check(2, true, Value(true));
  // Going to node 4 opens its parent, without which its row would not be in the picture.
  tv.go_to(4);
  // A selected row draws its icon tinted by the highlight; none is selected
  // here, so that each row shows its icon's own colours.
  tv.tree->clearSelection();
  tv.resize(260, 200);
  tv.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tv));
  EXPECT_EQ(tv.node(4)->checkState(0), Qt::Checked);
  EXPECT_TRUE(tv.node(2)->isExpanded());
  const QImage shot = tv.grab().toImage();
  const QRgb folder = QColor(230, 180, 40).rgb(), lock = QColor(Qt::red).rgb(),
             none = QColor(Qt::gray).rgb();
  const struct {
    int node;
    bool folder, lock, none;
  } rows[] = {{1, true, false, false},
              {2, true, true, false},  // the lock drawn over the folder
              {3, true, false, false},
              {4, false, true, false},
              {5, false, false, true}};  // a key the list does not hold
  for (const auto& r : rows) {
    SCOPED_TRACE(tv.getnodetext(r.node));
    // A hidden node has an empty rectangle, for which iconColours() returns no colours at all; the
    // failure would then look like a wrong icon.
    ASSERT_FALSE(tv.tree->visualItemRect(tv.node(r.node)).isEmpty()) << "the node is in view";
    const QSet<QRgb> colours = iconColours(shot, tv, r.node);
    EXPECT_EQ(colours.contains(folder), r.folder);
    EXPECT_EQ(colours.contains(lock), r.lock);
    EXPECT_EQ(colours.contains(none), r.none);
  }
}

TEST(Twips, PixelsAtTheScreensResolution) {
  // As many pixels as the screen has to the inch must give the 1440 twips of an inch: at 96 dots
  // per inch, 96 pixels of 15 twips each.
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
  EXPECT_DOUBLE_EQ(convertPixelsToTwips(dpi, 0), 1440.0);
}

}  // namespace
}  // namespace kex::ui
