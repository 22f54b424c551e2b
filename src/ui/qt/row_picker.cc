/*
 * Runs a BrowseWindow modally as a picker: an event filter on its table turns Enter into accept(),
 * and the accepted window's current row becomes the zero-based result.
 */
#include "ui/qt/row_picker.h"

#include <QKeyEvent>
#include <QTableView>

#include "ui/qt/browse_window.h"

namespace kex::ui {
namespace {

// Enter or Return on the table accepts the window.
class EnterPicks : public QObject {
 public:
  explicit EnterPicks(QDialog* window) : QObject(window), window_(window) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        window_->accept();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QDialog* window_;
};

}  // namespace

std::optional<std::size_t> pickRowInBrowse(const BrowseRequest& request, QWidget* parent) {
  BrowseWindow window(request, parent);
  QTableView* view = window.tableView();
  // The filter is a child of the window, so it is freed when the window on the stack goes.
  view->installEventFilter(new EnterPicks(&window));
  if (request.table.row_count > 0) view->selectRow(0);
  if (window.exec() != QDialog::Accepted) return std::nullopt;
  const QModelIndex current = view->currentIndex();
  // Enter on an empty table still accepts, but there is no current row to give.
  if (!current.isValid()) return std::nullopt;
  return static_cast<std::size_t>(current.row());
}

}  // namespace kex::ui
