/*
 * Shows a table in a dialog through a Qt model that fetches its cells on demand. The view asks
 * TableViewModel for counts, flags and texts; data() gets a text from the table's cell callback
 * and setData() hands an edit to set_cell. Whether set_cell is filled decides, in the model and in
 * the window alike, if cells can be edited.
 */
#include "ui/qt/browse_window.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <limits>

#include "ui/qt/latin1_text.h"

namespace kex::ui {
namespace {

// Qt counts in int: 3000000000 rows would come out negative from a plain cast, and are given as
// 2147483647 instead.
int clampToInt(std::size_t n) {
  return n > static_cast<std::size_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(n);
}

}  // namespace

int TableViewModel::rowCount(const QModelIndex& parent) const {
  // A valid parent asks for the children of a cell, and a flat table has none.
  return parent.isValid() ? 0 : clampToInt(table_.row_count);
}

int TableViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : clampToInt(table_.headings.size());
}

Qt::ItemFlags TableViewModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (table_.set_cell && index.isValid()) f |= Qt::ItemIsEditable;
  return f;
}

bool TableViewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !table_.set_cell) return false;
  const bool taken =
      table_.set_cell(static_cast<std::size_t>(index.row()),
                      static_cast<std::size_t>(index.column()), toLatin1(value.toString()));
  // Only an accepted edit is announced; the view then asks data() again, so the cell shows what
  // the table returns and not what was typed.
  if (taken) emit dataChanged(index, index);
  return taken;
}

QVariant TableViewModel::data(const QModelIndex& index, int role) const {
  // EditRole answers like DisplayRole, so that an editor opens with the text shown and not empty.
  if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid() || !table_.cell)
    return {};
  return fromLatin1(
      table_.cell(static_cast<std::size_t>(index.row()), static_cast<std::size_t>(index.column())));
}

QVariant TableViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (section < 0 || static_cast<std::size_t>(section) >= table_.headings.size()) return {};
  return fromLatin1(table_.headings[static_cast<std::size_t>(section)]);
}

BrowseWindow::BrowseWindow(const BrowseRequest& request, QWidget* parent)
    : QDialog(parent), model_(request.table), view_(new QTableView(this)) {
  setObjectName("browseWindow");
  setWindowTitle(fromLatin1(request.title));
  setSizeGripEnabled(true);
  view_->setModel(&model_);
  view_->setFont(QFont(fromLatin1(request.font), request.point_size));
  if (request.table.set_cell) {
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
  } else {
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  }
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  // primaryScreen() can be null, and no size is set then. An available area of 1920 by 1040 gives
  // 1440 by 780.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(screen->availableGeometry().size() * 3 / 4);
  }
}

}  // namespace kex::ui
