// The program's main window: caption "Korvane", the font chosen by screen
// width, an optional background picture, and the status bar whose second
// panel is the status line.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>

#include "ui/qt/main_font.h"

class QLabel;

namespace kex::ui {

inline constexpr const char* kMainCaption = "Korvane";
inline constexpr const char* kBackgroundPicture = "kexlogo8.gif";

class MainWindow : public QMainWindow {
 public:
  // Takes the caption and applies the font for the width of the screen the
  // window is on (the primary screen before it is shown).
  explicit MainWindow(QWidget* parent = nullptr);

  const MainFont& mainFont() const { return font_; }

  // Shows the window maximised.
  void maximise();
  // Tiles the picture over the window's background; false (and no picture)
  // when the file is missing or cannot be read.
  bool setBackgroundPicture(const QString& path);
  bool hasBackgroundPicture() const { return has_background_; }

  // The status line. The bar is made at the first text and shown again if
  // it was hidden and the text is not empty.
  void setStatusText(const QString& text);
  QString statusText() const;
  bool hasStatusBar() const { return status_panel_ != nullptr; }

  // Called when the user closes the window (the program's shutdown handler).
  void setCloseHandler(std::function<void()> handler) { on_close_ = std::move(handler); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void makeStatusBar();

  MainFont font_;
  QLabel* mode_panel_ = nullptr;    // first panel: a form mode, unused here
  QLabel* status_panel_ = nullptr;  // second panel: the status line
  bool has_background_ = false;
  std::function<void()> on_close_;
};

}  // namespace kex::ui
