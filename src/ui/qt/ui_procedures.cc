#include "ui/qt/ui_procedures.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "runtime/registry.h"
#include "ui/qt/chart.h"
#include "ui/qt/form_tag.h"
#include "ui/qt/icon_list.h"
#include "ui/qt/kex_timer.h"
#include "ui/qt/latin1_text.h"
#include "ui/qt/tree_view.h"
#include "values/array.h"

namespace kex::ui {
namespace {

// Every Qt object a script was given to own, so that releaseUiObjects can
// delete what is still alive.
std::vector<QPointer<QObject>>& owned() {
  static std::vector<QPointer<QObject>> objects;
  return objects;
}

// A Qt object as a value: owned (a window a procedure made; deleted with the
// last value that holds it) or only pointed to (a form found by its tag).
class QtObject : public Object {
 public:
  QtObject(QObject* object, std::string_view class_name, bool owns)
      : object_(object), class_name_(class_name), owns_(owns) {
    if (owns_) owned().push_back(object_);
  }
  ~QtObject() override {
    if (owns_) delete object_.data();
  }
  std::string_view className() const override { return class_name_; }
  // The object as T, or null when it is gone or is no T.
  template <class T>
  T* get() const {
    return dynamic_cast<T*>(object_.data());
  }

 private:
  QPointer<QObject> object_;
  std::string class_name_;
  bool owns_;
};

Value owning(QObject* object, std::string_view class_name) {
  return Value(ObjectRef(std::make_shared<QtObject>(object, class_name, true)));
}

// Throws the reason when there is no QApplication: the program runs in the
// terminal, where a window cannot be shown.
void needWindows(std::string_view procedure) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  throw Error(ErrorKind::kOther,
              std::string(procedure) +
                  " necesita una pantalla y el programa corre en la terminal (sin DISPLAY ni "
                  "WAYLAND_DISPLAY, o con --console)",
              Mends::kNever);
}

// The component a script passes back; a value of another class, or one whose
// window is gone, is refused with its reason.
template <class T>
T& component(const Value& v, std::string_view procedure, std::string_view class_name) {
  const auto held = v.as<QtObject>();
  T* object = held ? held->get<T>() : nullptr;
  if (!object) {
    throw Error(ErrorKind::kArgument, std::string(procedure) + ": el primer argumento no es un " +
                                          std::string(class_name) + " abierto");
  }
  return *object;
}

// A number as an int (an index, a size): NaN as 0, beyond int's range its
// nearer end, which every component refuses as out of range.
int whole(const Value& v) {
  const double n = v.number();
  if (std::isnan(n)) return 0;
  return static_cast<int>(std::clamp(n, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// A component's own window: its caption, shown at once so that the user
// sees what the script builds.
void showAsWindow(QWidget& w, const Value& caption, int width, int height) {
  w.setWindowTitle(fromLatin1(caption.text()));
  w.resize(width, height);
  w.show();
}

}  // namespace

void linkUiProcedures() {}

void releaseUiObjects() {
  for (QPointer<QObject>& o : owned()) delete o.data();
  owned().clear();
  releaseIconos();
}

}  // namespace kex::ui

namespace {

using kex::Value;
using kex::ui::component;
using kex::ui::needWindows;
using kex::ui::whole;

// The icon list.

KEX_PROCEDURE(iniciarIconos, "",
              "Creates the process-wide icon list (replacing any earlier one).") {
  needWindows("iniciarIconos");
  kex::ui::iniciarIconos();
  return Value();
}

KEX_PROCEDURE(getImageList, "-> O",
              "The image list of the icon list, for other controls; .NULL. before iniciarIconos.") {
  kex::ui::imagelist* list = kex::ui::getImageList();
  if (!list) return Value::null();
  return Value(kex::ObjectRef(std::make_shared<kex::ui::QtObject>(list, "imagelist", false)));
}

KEX_PROCEDURE(loadimage, "key C, file C",
              "Adds the picture of the file to the icon list under the key.") {
  needWindows("loadimage");
  if (kex::ui::imagelist* list = kex::ui::getImageList())
    list->loadimage(args[0].text(), args[1].text());
  return Value();
}

KEX_PROCEDURE(getIconos, "@keys O, @count N, [generated X]",
              "The keys of the icon list in an array, and their number; the combined ones "
              "too when generated is not empty.") {
  kex::ui::getIconos(args.ref(0), args.ref(1), args[2]);
  return Value();
}

// An icon as a value: what getIcono gives a caller to hand on.
class IconValue : public kex::Object {
 public:
  explicit IconValue(QIcon taken) : icon(std::move(taken)) {}
  std::string_view className() const override { return "icon"; }
  QIcon icon;
};

KEX_PROCEDURE(getIcono, "key C -> O",
              "The icon of the key (two keys joined by a dot drawn one over the other; "
              "\"none\" when missing).") {
  needWindows("getIcono");
  return Value(kex::ObjectRef(std::make_shared<IconValue>(kex::ui::getIcono(args[0].text()))));
}

KEX_PROCEDURE(existeIcono, "key C -> N",
              "1 when the icon list holds the key (trailing blanks removed), else 0.") {
  return Value(kex::ui::existeIcono(args[0].text()));
}

KEX_PROCEDURE(overlay, "background C, foreground C",
              "Draws the foreground icon over the background one under the key "
              "background.foreground.") {
  kex::ui::overlay(args[0].text(), args[1].text());
  return Value();
}

// Forms and the screen.

KEX_PROCEDURE(findFormByTag, "tag C -> O",
              "The first open window whose tag begins with the text, or .NULL.") {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return Value::null();
  QWidget* form = kex::ui::findFormByTag(args[0].text());
  if (!form) return Value::null();
  return Value(kex::ObjectRef(std::make_shared<kex::ui::QtObject>(form, "form", false)));
}

KEX_PROCEDURE(convertPixelsToTwips, "pixels N, direction N -> N",
              "Pixels in twips at the screen's resolution: across for direction 0, "
              "down otherwise.") {
  needWindows("convertPixelsToTwips");
  return Value(kex::ui::convertPixelsToTwips(args[0].number(), whole(args[1])));
}

// The tree view.

KEX_PROCEDURE(xtreeview, "[caption C] -> O",
              "A new tree view in a window of its own, shown; its icons come from the icon "
              "list.") {
  needWindows("xtreeview");
  auto* tree = new kex::ui::treeview;
  kex::ui::showAsWindow(*tree, args[0], 320, 400);
  return kex::ui::owning(tree, "treeview");
}

KEX_PROCEDURE(xtreeadd, "tree O, parent N, text C, [icon C], [extra C], [bold X] -> N",
              "Adds a node as the last child of the parent (0: at the top); its index.") {
  auto& tree = component<kex::ui::treeview>(args[0], "xtreeadd", "treeview");
  return Value(
      tree.add(whole(args[1]), "", args[2].text(), args[3].text(), args[4].text(), args[5]));
}

KEX_PROCEDURE(xtreeexpand, "tree O, index N", "Expands the node.") {
  component<kex::ui::treeview>(args[0], "xtreeexpand", "treeview").expand(whole(args[1]));
  return Value();
}

KEX_PROCEDURE(xtreecheck, "tree O, index N, checked L, [down X], [up X]",
              "Checks or clears the node, its descendants with down, its ancestors with up.") {
  component<kex::ui::treeview>(args[0], "xtreecheck", "treeview")
      .check(whole(args[1]), args[2].logical(), args[3], args[4]);
  return Value();
}

KEX_PROCEDURE(xtreecheckboxes, "tree O, switch N",
              "Shows the nodes' check boxes for 1, hides them for any other value.") {
  component<kex::ui::treeview>(args[0], "xtreecheckboxes", "treeview").setCheckboxes(args[1]);
  return Value();
}

// The chart.

KEX_PROCEDURE(xchart, "[caption C] -> O",
              "A new line chart (CGraph) in a window of its own, shown.") {
  needWindows("xchart");
  auto* chart = new kex::ui::CGraph;
  chart->init();
  kex::ui::showAsWindow(*chart, args[0], 640, 420);
  return kex::ui::owning(chart, "CGraph");
}

KEX_PROCEDURE(xchartdata, "chart O, data O, rows N, [labels N], [series N], [nulls X]",
              "Fills the chart from an array: row labels, then one column per series, then "
              "the null flags.") {
  auto& chart = component<kex::ui::CGraph>(args[0], "xchartdata", "CGraph");
  const auto data = args[1].as<kex::util::Array>();
  if (!data) throw kex::Error(kex::ErrorKind::kArgument, "xchartdata: los datos no son un array");
  chart.setChartData(*data, args[2], args[3], args[4], args[5]);
  return Value();
}

KEX_PROCEDURE(xchartseries,
              "chart O, series N, legend C, [marker X], [line X], [colour N], [width N], "
              "[secondary X]",
              "Sets a series' legend, markers, line, colour (red in the low byte) and axis.") {
  auto& chart = component<kex::ui::CGraph>(args[0], "xchartseries", "CGraph");
  chart.setSeriesAttributes(whole(args[1]), args[2].text(), args[3], args[4], args[5], args[6],
                            args[7]);
  return Value();
}

KEX_PROCEDURE(xcharttitle, "chart O, title C", "Sets the chart's title; empty gives none.") {
  component<kex::ui::CGraph>(args[0], "xcharttitle", "CGraph").setTitle(args[1].text());
  return Value();
}

KEX_PROCEDURE(xchartaxis, "chart O, axis N, title C",
              "Sets an axis title (0 X, 1 Y, 2 the secondary Y); empty hides it.") {
  component<kex::ui::CGraph>(args[0], "xchartaxis", "CGraph")
      .setAxisTitle(whole(args[1]), args[2].text());
  return Value();
}

KEX_PROCEDURE(xchartlegend, "chart O, [visible X]",
              "Shows the legend when the switch is not empty, hides it otherwise.") {
  component<kex::ui::CGraph>(args[0], "xchartlegend", "CGraph").setLegendVisible(args[1]);
  return Value();
}

// The timer.

KEX_PROCEDURE(xkextimer, "-> O", "A new kextimer, idle.") {
  needWindows("xkextimer");
  return kex::ui::owning(new kex::ui::kextimer, "kextimer");
}

KEX_PROCEDURE(xtimerstart, "timer O, keys C, milliseconds N",
              "Types the keys once after the delay ({Ctrl+W} and the like for special keys).") {
  component<kex::ui::kextimer>(args[0], "xtimerstart", "kextimer")
      .start(args[1].text(), whole(args[2]));
  return Value();
}

KEX_PROCEDURE(xtimerstop, "timer O", "Disarms the timer: nothing is typed.") {
  component<kex::ui::kextimer>(args[0], "xtimerstop", "kextimer").stop();
  return Value();
}

}  // namespace
