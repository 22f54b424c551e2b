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

int clampToInt(std::size_t n) {
  return n > static_cast<std::size_t>(std::numeric_limits<int>::max())
             ? std::numeric_limits<int>::max()
             : static_cast<int>(n);
}

}  // namespace

int TableViewModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : clampToInt(table_.row_count);
}

int TableViewModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : clampToInt(table_.headings.size());
}

QVariant TableViewModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || !table_.cell) return {};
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
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(screen->availableGeometry().size() * 3 / 4);
  }
}

}  // namespace kex::ui
