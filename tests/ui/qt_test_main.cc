// The Qt tests run on the offscreen platform, with one QApplication for the
// whole binary (Qt allows one per process).
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <string_view>

int main(int argc, char** argv) {
  // Offscreen always; a test may start this binary again with options of
  // the offscreen platform (a screen of a given size).
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string_view(platform).rfind("offscreen", 0) != 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  // The offscreen platform reports every window-manager call it cannot do;
  // those notes say nothing about the code under test.
  static const QtMessageHandler kDefault = qInstallMessageHandler(nullptr);
  qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("This plugin does not support"))) return;
        kDefault(type, context, text);
      });
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
