/*
 * Builds the main window around one plain central widget, which carries the tiled background, and
 * adds a two-panel status bar only when the first status text arrives. The font is picked once, in
 * the constructor, from the primary screen's width. Closing runs the registered handler first and
 * then lets the window go.
 */
#include "ui/qt/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>

#include "ui/qt/latin1_text.h"

namespace kex::ui {
namespace {

int primaryScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Width 0 falls below both thresholds, so without a screen the 8-point font is chosen.
  return screen ? screen->geometry().width() : 0;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), font_(mainFontForScreenWidth(primaryScreenWidth())) {
  setWindowTitle(QString::fromLatin1(kMainCaption));
  setFont(QFont(fromLatin1(font_.family), font_.point_size));
  auto* desk = new QWidget(this);
  desk->setObjectName("desk");
  setCentralWidget(desk);
}

void MainWindow::maximise() { showMaximized(); }

bool MainWindow::setBackgroundPicture(const QString& path) {
  QPixmap picture;
  if (!picture.load(path)) {
    has_background_ = false;
    return false;
  }
  QWidget* desk = centralWidget();
  QPalette palette = desk->palette();
  palette.setBrush(QPalette::Window, QBrush(picture));  // a pixmap brush tiles
  desk->setPalette(palette);
  // A child widget does not fill its own background by default; without this the brush would not
  // be painted.
  desk->setAutoFillBackground(true);
  has_background_ = true;
  return true;
}

void MainWindow::makeStatusBar() {
  QStatusBar* bar = statusBar();  // QMainWindow makes it on first use
  mode_panel_ = new QLabel(bar);
  mode_panel_->setObjectName("modePanel");
  mode_panel_->setMinimumWidth(fontMetrics().averageCharWidth() * 8);
  status_panel_ = new QLabel(bar);
  status_panel_->setObjectName("statusPanel");
  status_panel_->setTextFormat(Qt::PlainText);
  bar->addWidget(mode_panel_);
  // Stretch 1 gives this panel the width the mode panel leaves over.
  bar->addWidget(status_panel_, 1);
}

void MainWindow::setStatusText(const QString& text) {
  // The panel pointer doubles as the sign that the bar exists, so the panels are added once.
  if (!status_panel_) makeStatusBar();
  status_panel_->setText(text);
  if (!text.isEmpty() && statusBar()->isHidden()) statusBar()->show();
}

QString MainWindow::statusText() const { return status_panel_ ? status_panel_->text() : QString(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  if (on_close_) on_close_();
  event->accept();
}

}  // namespace kex::ui
