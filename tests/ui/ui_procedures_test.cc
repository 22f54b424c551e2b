// The Qt components by name, as a kex script reaches them: each procedure
// in the registry, a tree and a chart built by calls and shown, a closed
// form no longer found by its tag, and Qt's own dialogs in Spanish.
#include "ui/qt/ui_procedures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "base/error.h"
#include "runtime/registry.h"
#include "support/procedure_call.h"
#include "ui/qt/chart.h"
#include "ui/qt/form_tag.h"
#include "ui/qt/qt_translations.h"
#include "ui/qt/tree_view.h"
#include "values/array.h"

namespace kex::ui {
namespace {

using test::callProcedure;

// The visible top-level window of that caption, or null.
QWidget* windowCaptioned(const QString& caption) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    // topLevelWidgets() also lists hidden windows, so visibility is tested too. If two visible
    // windows share a caption, the first one listed is returned.
    if (w->isVisible() && w->windowTitle() == caption) return w;
  }
  return nullptr;
}

TEST(UiProcedures, EveryComponentProcedureIsRegisteredWithItsHelp) {
  linkUiProcedures();
  for (const char* name :
       {"iniciarIconos", "getImageList", "getIconos", "getIcono", "existeIcono", "overlay",
        "findFormByTag", "convertPixelsToTwips", "loadimage", "xtreeview", "xtreeadd", "xchart",
        "xchartdata", "xkextimer", "xtimerstart", "xtimerstop"}) {
    // Adds the procedure's name to a failure, which the loop would otherwise not tell.
    SCOPED_TRACE(name);
    EXPECT_NE(Registry::global().signature(name), nullptr);
    EXPECT_FALSE(Registry::global().doc(name).summary.empty());
  }
}

TEST(UiProcedures, AScriptBuildsATreeAndAChartThatTheUserSees) {
  // The value returned is the script's handle on the tree, passed as the first argument of each
  // later call.
  const Value tree = callProcedure("xtreeview", {Value("Cuentas")});
  // Parent 0 adds at the top level, and the number returned serves as the parent of the next node.
  EXPECT_EQ(callProcedure("xtreeadd", {tree, Value(0), Value("Activo")}).number(), 1);
  EXPECT_EQ(callProcedure("xtreeadd", {tree, Value(1), Value("Caja")}).number(), 2);
  callProcedure("xtreeexpand", {tree, Value(1)});
  QWidget* shown = windowCaptioned("Cuentas");
  ASSERT_NE(shown, nullptr) << "the tree is a window of its own, shown";
  // Gives null when the window found by its caption is not a treeview, which the assertion below
  // catches.
  auto* view = dynamic_cast<treeview*>(shown);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->count(), 2);
  EXPECT_EQ(view->nparent(2), 1);
  EXPECT_TRUE(view->node(1)->isExpanded());

  const Value chart = callProcedure("xchart", {Value("Ventas")});
  // Two rows of three columns: the first column holds the label and the others one series each, so
  // ene has 10 and 5, and feb has 20 and 10.
  const auto data = util::makeArray(Value(2), Value(3));
  const char* months[] = {"ene", "feb"};
  for (int row = 1; row <= 2; ++row) {
    data->set(Value(row), Value(1), Value(months[row - 1]));
    data->set(Value(row), Value(2), Value(row * 10));
    data->set(Value(row), Value(3), Value(row * 5));
  }
  callProcedure("xchartdata", {chart, Value(ObjectRef(data)), Value(2)});
  auto* graph = dynamic_cast<CGraph*>(windowCaptioned("Ventas"));
  ASSERT_NE(graph, nullptr);
  // Columns 2 and 3 became the series; the label column is not counted.
  EXPECT_EQ(graph->seriesCount(), 2);
  EXPECT_EQ(graph->rowLabels(), QStringList({"ene", "feb"}));

  // A value of another kind is refused with its reason, not cast.
  try {
    callProcedure("xtreeadd", {chart, Value(0), Value("x")});
    // Reached only if the call did not throw, which would otherwise pass unnoticed.
    ADD_FAILURE() << "a chart taken as a tree";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kArgument);
    // The message has to name the kind that was expected, so that a script's user can see what was
    // wrong.
    EXPECT_NE(std::string(e.what()).find("treeview"), std::string::npos) << e.what();
  }
  // Destroys the windows while the script still holds its values. The tree value is then a handle
  // on something gone, and using it must throw instead of reaching the dead widget.
  releaseUiObjects();
  EXPECT_EQ(windowCaptioned("Cuentas"), nullptr) << "released with the program's Qt objects";
  EXPECT_THROW(callProcedure("xtreeexpand", {tree, Value(1)}), Error) << "a tree gone is refused";
}

TEST(UiProcedures, TheIconListByName) {
  callProcedure("iniciarIconos");
  EXPECT_TRUE(callProcedure("getImageList").isObject());
  EXPECT_EQ(callProcedure("existeIcono", {Value("carpeta")}).number(), 0);
  // getIconos writes its results into its arguments, so the arguments are kept in a variable and
  // the registry is called directly: an array comes back in the first and the number of icons in
  // the second, 0 as none was loaded.
  Args args({Value(), Value()});
  Registry::global().call("getIconos", args);
  EXPECT_EQ(args[1].number(), 0);
  EXPECT_NE(args[0].as<util::Array>(), nullptr);
  releaseUiObjects();
  // Once released, the list is reported as null and not as an empty object.
  EXPECT_TRUE(callProcedure("getImageList").isNull());
}

TEST(FindFormByTag, AClosedFormIsNotFoundUntilShownAgain) {
  QWidget form;
  setFormTag(form, "FACTURAS");
  form.show();
  EXPECT_EQ(findFormByTag("FACTURAS"), &form);
  // Part of the tag is enough: FACT finds the form tagged FACTURAS.
  EXPECT_TRUE(callProcedure("findFormByTag", {Value("FACT")}).isObject());
  form.close();
  // The form object still exists and keeps its tag, so it is the closing that hides it from the
  // search.
  EXPECT_EQ(findFormByTag("FACTURAS"), nullptr);
  EXPECT_TRUE(callProcedure("findFormByTag", {Value("FACT")}).isNull());
  form.show();
  EXPECT_EQ(findFormByTag("FACTURAS"), &form);
  // hide() sends no close event, which is what tells a hidden form from a closed one.
  form.hide();
  EXPECT_EQ(findFormByTag("FACTURAS"), &form) << "hidden is not closed";
}

// A form that asks before it closes, and is told to stay.
class StayingForm : public QWidget {
 protected:
  // Ignoring the event makes close() return false and leaves the form on the screen.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

TEST(FindFormByTag, AFormThatRefusedToCloseAndIsHiddenLaterIsStillOpen) {
  StayingForm form;
  setFormTag(form, "PEDIDOS");
  form.show();
  EXPECT_FALSE(form.close()) << "the form refuses";
  // Runs whatever the refused close may have left pending, so that the hide below comes as a
  // separate, later step and must not be taken for the end of that close.
  QCoreApplication::processEvents();  // the user goes on working with it
  form.hide();
  EXPECT_EQ(findFormByTag("PEDIDOS"), &form);
}

TEST(QtTranslations, QtsOwnDialogsSpeakSpanish) {
  EXPECT_EQ(translationLocale(QLocale::c()).language(), QLocale::Spanish)
      << "a locale that names no language gives Spanish";
  EXPECT_EQ(translationLocale(QLocale(QLocale::French)).language(), QLocale::French);
  // Ends the test when the translation cannot be installed, as the texts below depend on it.
  ASSERT_TRUE(installQtTranslations(QLocale(QLocale::Spanish)))
      << "qtbase_es.qm is missing: scripts/install-deps.sh installs qt6-translations-l10n";
  // Built after the translation is installed, because its widgets take their texts while it is
  // being built.
  QFileDialog picker;
  // Only Qt's own dialog is made of widgets; a native one would have no buttons or labels for
  // findChild() to find.
  picker.setOption(QFileDialog::DontUseNativeDialog);
  auto* buttons = picker.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), "Cancelar");
  // The name Qt gives this label inside its dialog.
  auto* look_in = picker.findChild<QLabel*>("lookInLabel");
  ASSERT_NE(look_in, nullptr);
  EXPECT_FALSE(look_in->text().contains("Look in")) << look_in->text().toStdString();
  // Translations belong to the whole application, so the Spanish set is replaced before other
  // tests run.
  installQtTranslations();  // back to the locale's
}

}  // namespace
}  // namespace kex::ui
