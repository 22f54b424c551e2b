/*
 * Shows a tree whose nodes the program addresses by number, counted from 1, with 0 for no node or
 * the top level. The list nodes_ turns these numbers into Qt's items: adding appends to it, and
 * removing closes the gap, so later nodes change their numbers. User actions arrive through Qt's
 * signals and the event filter, which note the node and button concerned before they call handlers
 * such as nodeclick, nodecheck or drop. The flag setting_ is up while code adds, clears or ticks
 * nodes, so that Qt's reports of these changes are not taken for the user's.
 */
#include "ui/qt/tree_view.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "base/error.h"
#include "runtime/ui.h"
#include "ui/qt/icon_list.h"
#include "ui/qt/key_capture.h"
#include "ui/qt/latin1_text.h"

namespace kex::ui {
namespace {

constexpr int kIconRole = Qt::UserRole + 1;
constexpr int kExtraRole = Qt::UserRole + 2;
// The tick is kept apart from Qt's check state: it lasts while no boxes are shown, and
// onItemChanged compares the two to recognise a tick.
constexpr int kCheckedRole = Qt::UserRole + 3;

std::string roleText(const QTreeWidgetItem* item, int role) {
  return toLatin1(item->data(0, role).toString());
}

}  // namespace

// The control: what it drags is the extra value of the node last pressed.
class treeview::Control : public QTreeWidget {
 public:
  explicit Control(treeview* owner) : QTreeWidget(owner), owner_(owner) {}

 protected:
  // The items Qt passes in are not used. A press on empty ground leaves lastclick null and gives
  // an empty text. The drag takes ownership of the returned object.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>&) const override {
    auto* mime = new QMimeData;
    mime->setText(owner_->lastclick ? owner_->lastclick->data(0, kExtraRole).toString()
                                    : QString());
    return mime;
  }
  QStringList mimeTypes() const override { return {"text/plain"}; }
  // The drag is complete when the drag loop ends, dropped or not.
  void startDrag(Qt::DropActions actions) override {
    QTreeWidget::startDrag(actions);
    owner_->dragComplete();
  }

 private:
  treeview* owner_;
};

treeview::treeview(QWidget* parent) : QWidget(parent), tree(new Control(this)) {
  tree->setObjectName("tree");
  tree->setHeaderHidden(true);
  tree->setFont(QFont("Arial", 10));
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);  // label editing by code only
  tree->setDragDropMode(QAbstractItemView::NoDragDrop);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree);
  // Mouse and drag events go to the viewport, key presses to the tree itself, so eventFilter has
  // to watch both.
  tree->viewport()->installEventFilter(this);
  tree->installEventFilter(this);
  timer1.setInterval(0);
  QObject::connect(&timer1, &QTimer::timeout, this, [this] {
    // An interval of 0 stands for no scrolling; the end of a drag and a drop both set it back to
    // that. Otherwise a tick scrolls one step, up for -1 and down for other values.
    if (timer1.interval() <= 0) return;
    tree->verticalScrollBar()->triggerAction(scrolldir == -1
                                                 ? QAbstractSlider::SliderSingleStepSub
                                                 : QAbstractSlider::SliderSingleStepAdd);
  });
  // The view reports clicks of the left button; the right one is seen in
  // the event filter.
  QObject::connect(tree, &QTreeWidget::itemClicked, this,
                   [this](QTreeWidgetItem* item) { nodeClicked(item); });
  QObject::connect(tree, &QTreeWidget::itemDoubleClicked, this, [this] { nodedblclick(); });
  QObject::connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    // expand and go_to do not raise setting_, so a node they open runs open() just as one opened
    // by the user does.
    if (setting_) return;
    expanded = indexOf(item);
    open();
  });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    // Folding up a node counts as a click only when it is the selected one.
    if (setting_ || indexOf(item) != selected) return;
    selected = indexOf(item);
    nodeclick();
  });
  QObject::connect(tree, &QTreeWidget::itemChanged, this,
                   [this](QTreeWidgetItem* item) { onItemChanged(item); });
  QObject::connect(tree, &QTreeWidget::currentItemChanged, this,
                   [this](QTreeWidgetItem* current) { onCurrentChanged(current); });
}

// Returns once the message has been handled, so the caller must still give up by itself.
void treeview::fail(std::string_view operation, std::string_view message) {
  MessageBox box;
  box.text = "kex.treeview." + std::string(operation) + " -> " + std::string(message);
  box.title = "KEX";
  box.icon = Icon::kStop;
  current().message(box);
}

// With 5 nodes, the numbers 1 to 5 pass; 0 or 6 shows a message such as "kex.treeview.remove ->
// Indice fuera de rango: 6" and gives null, which callers must test for.
QTreeWidgetItem* treeview::item(int index, std::string_view operation) {
  if (index < 1 || index > count()) {
    fail(operation, "Indice fuera de rango: " + std::to_string(index));
    return nullptr;
  }
  return nodes_[static_cast<std::size_t>(index - 1)];
}

// The reverse of item, but silent: 0 for null or for a node not in the list. It searches from the
// start, so its cost grows with the tree.
int treeview::indexOf(const QTreeWidgetItem* node) const {
  const auto at = std::find(nodes_.begin(), nodes_.end(), node);
  return node && at != nodes_.end() ? static_cast<int>(at - nodes_.begin()) + 1 : 0;
}

void treeview::clear() {
  // While Qt deletes the items it may report a new current one, and nodes_ still holds pointers to
  // deleted items until it is emptied below.
  setting_ = true;
  tree->clear();
  setting_ = false;
  nodes_.clear();
  lastclick = nullptr;
  selected = 0;
  replications = 0;
}

QTreeWidgetItem* treeview::addItem(QTreeWidgetItem* parent, std::string_view text,
                                   std::string_view icon, std::string_view extra) {
  std::string key(icon);
  imagelist* icons = getImageList();
  if (icons && !key.empty() && !icons->existsimage(key)) {
    // A key with a dot names two icons to combine; a key without one that
    // the list does not hold shows the icon "none".
    const std::size_t dot = key.find('.');
    if (dot == std::string::npos) {
      key = "none";
    } else {
      // "folder.lock" is split at its first dot into "folder" and "lock", and the result is then
      // looked up under the whole key. If it is not there, the throw comes before a node is made,
      // leaving the tree as it was.
      icons->overlay(key.substr(0, dot), key.substr(dot + 1), key);
      if (!icons->existsimage(key)) {
        throw Error(ErrorKind::kArgument,
                    "kex.treeview.add -> No se encontro el icono " + std::string(icon));
      }
    }
  }
  setting_ = true;
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  node->setText(0, fromLatin1(text));
  // The key is stored as resolved above, so getnodeimage gives "none" for an unknown icon without
  // a dot, and replicate reuses that.
  node->setData(0, kIconRole, fromLatin1(key));
  node->setData(0, kExtraRole, fromLatin1(extra));
  node->setData(0, kCheckedRole, false);
  if (icons && !key.empty()) node->setIcon(0, icons->getimage(key));
  if (checkboxes_) node->setCheckState(0, Qt::Unchecked);
  setting_ = false;
  nodes_.push_back(node);
  return node;
}

int treeview::add(int parent, std::string_view, std::string_view text, std::string_view icon,
                  std::string_view extra, const Value& bold) {
  QTreeWidgetItem* under = nullptr;
  if (parent != 0) {
    under = item(parent, "add");
    if (!under) return 0;
  }
  QTreeWidgetItem* node = addItem(under, text, icon, extra);
  // What counts is whether bold is empty, not what it holds.
  if (!bold.empty()) {
    QFont font = node->font(0);
    font.setBold(true);
    node->setFont(0, font);
  }
  // The new node was appended last, so the count is its number.
  return count();
}

// Two stacks run in step: pila1 holds the nodes still to be walked, pila2 the nodes that take the
// copies of their children. With root "S" the source itself is copied first and the number of that
// copy returned; otherwise the result is destination. Text, icon key and extra value are carried
// over, while a copy starts unticked and in normal type.
int treeview::replicate(int source, int destination, std::string_view root) {
  ++replications;
  pila1.clear();
  pila2.clear();
  QTreeWidgetItem* from = item(source, "replicate");
  if (!from) return 0;
  QTreeWidgetItem* to = destination == 0 ? nullptr : item(destination, "replicate");
  if (destination != 0 && !to) return 0;
  pila1.push(Value(source));
  int result = destination;
  if (root == "S") {
    addItem(to, roleText(from, Qt::DisplayRole), roleText(from, kIconRole),
            roleText(from, kExtraRole));
    result = count();
  }
  pila2.push(Value(result));
  // Say node 1 has the children 2 and 3, the tree holds just these, and source 1 goes to
  // destination 0 with "S". The copy of 1 is 4, and the stacks hold 1 and 4. The first round adds
  // 5 and 6 under 4 and pushes 2, 3 and 5, 6. Then 3 is popped with 6 and 2 with 5; they have no
  // children, and the loop ends with the result 4.
  while (!pila1.isEmpty()) {
    const int o = static_cast<int>(pila1.pop().number());
    const int d = static_cast<int>(pila2.pop().number());
    QTreeWidgetItem* original = nodes_[static_cast<std::size_t>(o - 1)];
    QTreeWidgetItem* target = d == 0 ? nullptr : nodes_[static_cast<std::size_t>(d - 1)];
    // The children of a node were added one after another: their indexes
    // run on from the first child's.
    const int first = original->childCount() > 0 ? indexOf(original->child(0)) : 0;
    for (int k = 0; k < original->childCount(); ++k) {
      QTreeWidgetItem* child = nodes_[static_cast<std::size_t>(first + k - 1)];
      pila1.push(Value(first + k));
      addItem(target, roleText(child, Qt::DisplayRole), roleText(child, kIconRole),
              roleText(child, kExtraRole));
      pila2.push(Value(count()));
    }
  }
  return result;
}

void treeview::expand(int index) {
  if (QTreeWidgetItem* node = item(index, "expand")) node->setExpanded(true);
}

void treeview::collapse(int index) {
  if (QTreeWidgetItem* node = item(index, "collapse")) node->setExpanded(false);
}

void treeview::go_to(int index) {
  QTreeWidgetItem* node = item(index, "goto");
  if (!node) return;
  for (QTreeWidgetItem* up = node->parent(); up; up = up->parent()) up->setExpanded(true);
  tree->scrollToItem(node);
}

QTreeWidgetItem* treeview::node(int index) { return item(index, "node"); }

std::string treeview::extra(int index) {
  // 0 means no node here and gives an empty text without the error message that other numbers out
  // of range cause.
  if (index == 0) return "";
  QTreeWidgetItem* node = item(index, "extra");
  return node ? roleText(node, kExtraRole) : "";
}

void treeview::setextra(int index, std::string_view value) {
  if (QTreeWidgetItem* node = item(index, "setextra"))
    node->setData(0, kExtraRole, fromLatin1(value));
}

void treeview::setnodetext(int index, std::string_view text) {
  if (QTreeWidgetItem* node = item(index, "setnodetext")) node->setText(0, fromLatin1(text));
}

std::string treeview::getnodetext(int index) {
  QTreeWidgetItem* node = item(index, "getnodetext");
  return node ? toLatin1(node->text(0)) : "";
}

std::string treeview::getnodeimage(int index) {
  QTreeWidgetItem* node = item(index, "getnodeimage");
  return node ? roleText(node, kIconRole) : "";
}

int treeview::nparent(int index) {
  QTreeWidgetItem* node = item(index, "nparent");
  // A top-level node has no parent item, which indexOf turns into 0.
  return node ? indexOf(node->parent()) : 0;
}

int treeview::children(int index) {
  QTreeWidgetItem* node = item(index, "children");
  return node ? node->childCount() : 0;
}

int treeview::firstchild(int index) {
  QTreeWidgetItem* node = item(index, "firstchild");
  if (!node) return 0;
  // A node without children is reported as an error, not just answered with 0; a caller that is
  // not sure asks children first.
  if (node->childCount() == 0) {
    fail("firstchild", "El nodo no tiene hijos");
    return 0;
  }
  return indexOf(node->child(0));
}

void treeview::remove(int index) {
  QTreeWidgetItem* node = item(index, "remove");
  if (!node) return;
  // One pass over the nodes for the whole subtree: the later ones number
  // down by as many as go.
  std::unordered_set<const QTreeWidgetItem*> going;
  for (QTreeWidgetItem* gone : subtree(node)) going.insert(gone);
  // Forgotten before the delete below, as mimeData reads through this pointer.
  if (going.count(lastclick)) lastclick = nullptr;
  // The selected node keeps its place: numbered down, or none when it goes.
  const QTreeWidgetItem* chosen = selected >= 1 && selected <= count()
                                      ? nodes_[static_cast<std::size_t>(selected - 1)]
                                      : nullptr;
  nodes_.erase(std::remove_if(nodes_.begin(), nodes_.end(),
                              [&going](const QTreeWidgetItem* n) { return going.count(n) > 0; }),
               nodes_.end());
  // Say 2 has the child 3 and node 5 of 5 is selected. Removing 2 leaves the old 1, 4 and 5 as 1,
  // 2 and 3, so selected becomes 3.
  selected = going.count(chosen) ? 0 : indexOf(chosen);
  // Deletes the children along with the node. It comes last because Qt may report a new current
  // item on the way, and the handlers should find nodes_ already renumbered.
  delete node;
}

std::vector<QTreeWidgetItem*> treeview::subtree(QTreeWidgetItem* top) {
  std::vector<QTreeWidgetItem*> out{top};
  // The list grows while it is walked: a node appends its children behind those waiting, so top
  // comes first and then level after level, without recursion.
  for (std::size_t k = 0; k < out.size(); ++k) {
    for (int c = 0; c < out[k]->childCount(); ++c) out.push_back(out[k]->child(c));
  }
  return out;
}

void treeview::setChecked(const std::vector<QTreeWidgetItem*>& nodes, bool checked) {
  setting_ = true;
  {
    // Each change would tell the view of itself, and the view look the row
    // up among its rows: with the model quiet the view is repainted once.
    const QSignalBlocker quiet(tree->model());
    for (QTreeWidgetItem* node : nodes) {
      node->setData(0, kCheckedRole, checked);
      if (checkboxes_) node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    }
  }
  setting_ = false;
  // With its signals blocked the model told the view nothing, so the repaint is asked for here.
  tree->viewport()->update();
}

void treeview::check(int index, bool checked, const Value& down, const Value& up) {
  QTreeWidgetItem* node = item(index, "check");
  if (!node) return;
  std::vector<QTreeWidgetItem*> changed = down.empty() ? std::vector{node} : subtree(node);
  // Ancestors can lose their tick but do not gain one. In a chain 1, 2, 3 with both options given,
  // unticking 2 clears 1, 2 and 3, while ticking 2 ticks 2 and 3 and leaves 1 alone.
  if (!up.empty() && !checked) {
    for (QTreeWidgetItem* above = node->parent(); above; above = above->parent()) {
      changed.push_back(above);
    }
  }
  setChecked(changed, checked);
}

bool treeview::ischecked(int index) {
  QTreeWidgetItem* node = item(index, "ischecked");
  return node && node->data(0, kCheckedRole).toBool();
}

void treeview::setdragdrop(const Value& source, const Value& destination) {
  // Here too a value that is not empty switches its side on, whatever it holds.
  dndsource = !source.empty();
  dnddest = !destination.empty();
  tree->setDragEnabled(dndsource);
  tree->setAcceptDrops(dnddest);
  tree->viewport()->setAcceptDrops(dnddest);
  tree->setDragDropMode(dndsource && dnddest ? QAbstractItemView::DragDrop
                        : dndsource          ? QAbstractItemView::DragOnly
                        : dnddest            ? QAbstractItemView::DropOnly
                                             : QAbstractItemView::NoDragDrop);
}

int treeview::lastclicked() const { return indexOf(lastclick); }

void treeview::setCheckboxes(const Value& value) {
  checkboxes_ = value.isNumber() && value.number() == 1;
  setting_ = true;
  for (QTreeWidgetItem* node : nodes_) {
    if (checkboxes_) {
      node->setCheckState(0, node->data(0, kCheckedRole).toBool() ? Qt::Checked : Qt::Unchecked);
    } else {
      // Without a check state Qt draws no box. The tick stays in kCheckedRole and comes back when
      // the boxes do.
      node->setData(0, Qt::CheckStateRole, QVariant());
    }
  }
  setting_ = false;
}

void treeview::onItemChanged(QTreeWidgetItem* node) {
  if (setting_ || !checkboxes_) return;
  const bool now = node->checkState(0) == Qt::Checked;
  // Qt reports a new text, font or extra value through the same signal; only when the box differs
  // from the stored tick has the user ticked something.
  if (now == node->data(0, kCheckedRole).toBool()) return;  // not a tick
  lastclick = node;
  if (autocheck == 1) {
    check(indexOf(node), now, Value(true), Value(true));
  } else {
    setChecked({node}, now);
  }
  // Called after the ticks are stored, so that the handler sees the final state, with the node
  // itself in lastclick.
  nodecheck();
}

void treeview::onCurrentChanged(QTreeWidgetItem* now) {
  // A node selected with the keyboard is a click of the left button; a
  // mouse click reports itself through itemClicked.
  if (!keyboard_moved_ || !now || setting_) return;
  // Lowered before the handler runs, so that a node made current by nodeclick itself does not
  // count as another key move.
  keyboard_moved_ = false;
  lastbutton = 1;
  selected = indexOf(now);
  nodeclick();
}

void treeview::nodeClicked(QTreeWidgetItem* node) {
  highlightDrop(node);
  selected = indexOf(node);
  // The button was noted at the press: left clicks come here from itemClicked, right ones from the
  // event filter.
  if (lastbutton == 2) {
    noderightclick();
  } else {
    nodeclick();
  }
}

void treeview::dragComplete() {
  if (selected > 0 && selected <= count()) {
    // DragMove carried the highlight along with the pointer; it goes back to the selected node,
    // which dragging does not change.
    highlightDrop(nodes_[static_cast<std::size_t>(selected - 1)]);
  }
  timer1.setInterval(0);
  timer1.stop();
}

void treeview::highlightDrop(QTreeWidgetItem* node) {
  // Null leaves the highlight where it is.
  if (node) tree->setCurrentItem(node);
}

bool treeview::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tree && event->type() == QEvent::KeyPress) {
    lastbutton = 1;
    keyboard_moved_ = true;
    // The hook gets the library's key code (Enter 13, a 97), as every key
    // hook does; a modifier pressed alone has none.
    const auto code = keyCodeOf(*static_cast<QKeyEvent*>(event));
    // The hook runs before the tree acts on the key, so selected is still the old node. The tree
    // then handles the key, and onCurrentChanged reports the move.
    if (keypress && code) keypress(*code);
    return false;
  }
  if (watched != tree->viewport()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      keyboard_moved_ = false;
      lastclick = tree->itemAt(mouse->position().toPoint());
      lastbutton = mouse->button() == Qt::RightButton ? 2 : 1;
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      QTreeWidgetItem* under = tree->itemAt(mouse->position().toPoint());
      // A right click counts only when the button is released over the node it was pressed on.
      if (mouse->button() == Qt::RightButton && under && under == lastclick) nodeClicked(under);
      break;
    }
    case QEvent::DragMove:
      if (dnddest) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        QTreeWidgetItem* under = tree->itemAt(drag->position().toPoint());
        // Over empty ground the highlight falls back to the selected node.
        if (!under && selected > 0 && selected <= count()) {
          under = nodes_[static_cast<std::size_t>(selected - 1)];
        }
        highlightDrop(under);
      }
      break;
    case QEvent::Drop: {
      if (!dnddest) break;
      auto* dropped = static_cast<QDropEvent*>(event);
      QTreeWidgetItem* under = tree->itemAt(dropped->position().toPoint());
      // Stays 0 for a drop on empty ground, even though the highlight then goes to the selected
      // node.
      dropnode = indexOf(under);
      if (!under && selected > 0 && selected <= count()) {
        highlightDrop(nodes_[static_cast<std::size_t>(selected - 1)]);
      } else {
        highlightDrop(under);
      }
      timer1.setInterval(0);
      timer1.stop();
      // Filled in before drop(), as dropnode is, so that the handler finds both ready.
      dropdata = toLatin1(dropped->mimeData()->text());
      dropped->acceptProposedAction();
      drop();
      // The owner moves what it wants; the control itself moves nothing.
      return true;
    }
    default:
      break;
  }
  return false;
}

// A twip is 1/1440 inch: at 96 dots per inch, 48 pixels are half an inch, or 720 twips. Direction
// 0 uses the horizontal resolution, other values the vertical one; without a screen 96 is assumed.
double convertPixelsToTwips(double pixels, int direction) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = !screen          ? 96.0
                     : direction == 0 ? screen->logicalDotsPerInchX()
                                      : screen->logicalDotsPerInchY();
  return pixels / dpi * 1440.0;
}

}  // namespace kex::ui
