/*
 * Copies rows of values into an item model and shows them through a sorting proxy. Each item
 * carries, besides its text, a sort key and the index of its row in contents_, so a sort
 * rearranges only the proxy while contents_ keeps the order it arrived in. contents() walks the
 * proxy and uses that index to fetch the rows back.
 */
#include "ui/qt/app_grid.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "base/error.h"
#include "runtime/registry.h"
#include "runtime/value_text.h"
#include "ui/qt/latin1_text.h"

namespace kex::ui {
namespace {

constexpr int kSortRole = Qt::UserRole + 1;
constexpr int kRowRole = Qt::UserRole + 2;

// What a cell sorts by: numbers and dates by their value, texts as shown.
QVariant sortKey(const Value& v) {
  if (v.isNumber()) return v.number();
  // An empty date has no serial to sort by, so it takes -1 as its key.
  if (v.isDate()) return v.date().empty() ? -1 : v.date().serial();
  if (v.isDateTime()) return QString::fromStdString(v.dateTime().iso());
  if (v.isLogical()) return v.logical() ? 1 : 0;
  return fromLatin1(valueText(v, ValueTextForm::kStatusLine));
}

}  // namespace

AppGrid::AppGrid(GridContents contents, QWidget* parent)
    : QTableView(parent), contents_(std::move(contents)) {
  setObjectName("appGrid");
  model_ = new QStandardItemModel(static_cast<int>(contents_.rows.size()),
                                  static_cast<int>(contents_.headings.size()), this);
  for (std::size_t c = 0; c < contents_.headings.size(); ++c) {
    model_->setHeaderData(static_cast<int>(c), Qt::Horizontal, fromLatin1(contents_.headings[c]));
  }
  for (std::size_t r = 0; r < contents_.rows.size(); ++r) {
    // Stops at the shorter of headings and row. Cells past the last heading are not shown, yet
    // contents() still returns them because it copies whole rows.
    for (std::size_t c = 0; c < contents_.headings.size() && c < contents_.rows[r].size(); ++c) {
      const Value& v = contents_.rows[r][c];
      auto* item = new QStandardItem(fromLatin1(valueText(v, ValueTextForm::kStatusLine)));
      item->setEditable(false);
      item->setData(sortKey(v), kSortRole);
      item->setData(static_cast<qulonglong>(r), kRowRole);
      model_->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  order_ = new QSortFilterProxyModel(this);
  order_->setSourceModel(model_);
  order_->setSortRole(kSortRole);
  setModel(order_);
  setSortingEnabled(true);
  // Must follow setSortingEnabled(true), which itself sorts at once by the header's current
  // column; column -1 puts the proxy back in source order.
  sortByColumn(-1, Qt::AscendingOrder);  // the rows' own order until a heading is clicked
  horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(horizontalHeader(), &QWidget::customContextMenuRequested, this, [] {
    // Qt does not support exceptions leaving a slot, so a failing menu call ends here as a
    // message.
    try {
      Args args({Value("gridmenu")});
      Registry::global().call("xPopUp", args);
    } catch (const std::exception& e) {
      MessageBox box;
      box.text = e.what();
      box.title = "KEX";
      box.icon = Icon::kStop;
      current().message(box);
    }
  });
}

GridContents AppGrid::contents() const {
  GridContents shown;
  shown.headings = contents_.headings;
  for (int r = 0; r < order_->rowCount(); ++r) {
    const QModelIndex i = order_->index(r, 0);
    const auto source = order_->data(i, kRowRole).toULongLong();
    shown.rows.push_back(contents_.rows[static_cast<std::size_t>(source)]);
  }
  return shown;
}

AppGrid* AppGrid::firstOf(QWidget* form) {
  if (!form) return nullptr;
  for (QObject* child : form->children()) {
    if (auto* grid = dynamic_cast<AppGrid*>(child)) return grid;
  }
  return nullptr;
}

}  // namespace kex::ui
