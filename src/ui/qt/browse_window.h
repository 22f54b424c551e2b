// The browse window: a table in a resizable window that holds the caller
// until the user closes it; read-only unless the table takes changes.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include "runtime/ui.h"

class QTableView;

namespace kex::ui {

// Shows a TableView to Qt; cells are asked for only when they are drawn.
class TableViewModel : public QAbstractTableModel {
 public:
  explicit TableViewModel(const TableView& table, QObject* parent = nullptr)
      : QAbstractTableModel(parent), table_(table) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Cells can be edited when the table takes changes (set_cell).
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  const TableView& table_;
};

class BrowseWindow : public QDialog {
 public:
  // The request must outlive the window.
  BrowseWindow(const BrowseRequest& request, QWidget* parent);
  QTableView* tableView() const { return view_; }

 private:
  TableViewModel model_;
  QTableView* view_;
};

}  // namespace kex::ui
