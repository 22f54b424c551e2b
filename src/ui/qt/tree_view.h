// treeview: a tree of nodes addressed by index, over a QTreeWidget.
//
// Every node has an index given when it is added: the nodes are numbered 1,
// 2, ... in the order they were added, and removing a subtree numbers the
// later ones down, as the nodes of a tree-view control are. A node carries a
// text, an icon key of the process-wide icon list (a key «a.b» combines the
// icons a and b), a hidden extra text, a bold flag and a checked flag.
//
// The owning screen overrides the hooks (nodeclick, noderightclick,
// nodedblclick, nodecheck, open, drop) and reads the fields. An operation on
// an index that names no node shows "kex.treeview.<operation> -> <message>"
// in a message box and gives the empty answer (0, empty text, false).
#pragma once

#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"
#include "values/stack.h"

namespace kex::ui {

class treeview : public QWidget {
 public:
  explicit treeview(QWidget* parent = nullptr);

  void clear();
  // Adds a node as the last child of the parent (a top-level node for 0);
  // the key is not used; bold when `bold` is not empty. Returns its index.
  int add(int parent, std::string_view key, std::string_view text, std::string_view icon,
          std::string_view extra = {}, const Value& bold = Value());
  // Copies the subtree of `source` under `destination`: with root "S" the
  // source node too (the copy's index is returned), otherwise only its
  // children (destination is returned).
  int replicate(int source, int destination, std::string_view root);
  void expand(int index);
  void collapse(int index);
  void go_to(int index);  // goto: expands the ancestors and scrolls to it
  QTreeWidgetItem* node(int index);
  std::string extra(int index);
  void setextra(int index, std::string_view value);
  void setnodetext(int index, std::string_view text);
  std::string getnodetext(int index);
  std::string getnodeimage(int index);
  int nparent(int index);
  int children(int index);
  int firstchild(int index);
  void remove(int index);
  // Sets the node's checked flag; down: the same for every descendant; up
  // (when unchecking): clears every ancestor. Checking never checks the
  // ancestors.
  void check(int index, bool checked, const Value& down = Value(), const Value& up = Value());
  bool ischecked(int index);
  void setdragdrop(const Value& source, const Value& destination);
  virtual void loadobj(const Value&) {}
  virtual void initlevel(const Value&) {}
  void Refresh() {}

  // Computed fields.
  int lastclicked() const;
  int count() const { return static_cast<int>(nodes_.size()); }
  int listcount() const { return count(); }
  bool checkboxes() const { return checkboxes_; }
  void setCheckboxes(const Value& value);

  // The hooks.
  virtual void nodeclick() {}
  virtual void noderightclick() {}
  virtual void nodedblclick() {}
  virtual void nodecheck() {}
  virtual void open() {}
  virtual void drop() {}
  // Key presses go to the holder's keypress, with the key code of
  // keyCodeOf (Enter 13, a character its Latin-1 code).
  std::function<void(int)> keypress;

  // The index of a node (0 for null or a node not in the tree).
  int indexOf(const QTreeWidgetItem* item) const;

  QTreeWidget* tree;
  util::Stack pila1;
  util::Stack pila2;
  QTimer timer1;

  int selected = 0;
  int replications = 0;
  QTreeWidgetItem* lastclick = nullptr;
  int lastbutton = 1;
  bool dndsource = false;
  bool dnddest = false;
  int autocheck = 0;
  int expanded = 0;
  int dropnode = 0;
  std::string dropdata;
  int scrolldir = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Control;
  QTreeWidgetItem* item(int index, std::string_view operation);
  void fail(std::string_view operation, std::string_view message);
  QTreeWidgetItem* addItem(QTreeWidgetItem* parent, std::string_view text, std::string_view icon,
                           std::string_view extra);
  // The node and all below it, each once.
  static std::vector<QTreeWidgetItem*> subtree(QTreeWidgetItem* top);
  void setChecked(const std::vector<QTreeWidgetItem*>& nodes, bool checked);
  void onItemChanged(QTreeWidgetItem* item);
  void onCurrentChanged(QTreeWidgetItem* current);
  void highlightDrop(QTreeWidgetItem* item);
  void nodeClicked(QTreeWidgetItem* item);
  void dragComplete();

  std::vector<QTreeWidgetItem*> nodes_;
  bool checkboxes_ = false;
  bool setting_ = false;         // a change made by code, not by the user
  bool keyboard_moved_ = false;  // the last input was a key
};

// pixels / (the screen's logical pixels per inch, horizontal for direction
// 0, vertical otherwise) x 1440.
double convertPixelsToTwips(double pixels, int direction);

}  // namespace kex::ui
