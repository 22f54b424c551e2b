// The application grid: a table view of rows of values (a work table or a
// query's result) whose plain click on a column heading sorts by that
// column and whose right-click on any heading opens the shortcut menu
// "gridmenu" (xPopUp). The first grid among a form's own controls is what
// xSubfile exports.
#pragma once

#include <QTableView>

#include "runtime/ui.h"

class QStandardItemModel;
class QSortFilterProxyModel;

namespace kex::ui {

class AppGrid : public QTableView {
 public:
  AppGrid(GridContents contents, QWidget* parent);

  // The headings and the rows in the order shown.
  GridContents contents() const;

  // The grid shown first among the form's own controls (not those inside
  // containers such as tab pages), or null.
  static AppGrid* firstOf(QWidget* form);

 private:
  GridContents contents_;
  QStandardItemModel* model_ = nullptr;
  QSortFilterProxyModel* order_ = nullptr;
};

}  // namespace kex::ui
