/*
 * Walks a text baseline down the page by the font's line spacing and breaks the page before a line
 * whose descent would pass the printable height.
 */
#include "ui/qt/line_printer.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include "ui/qt/latin1_text.h"

namespace kex::ui {

bool printTextLines(QPrinter& printer, const std::vector<std::string>& lines) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  QFont font(QStringLiteral("Courier New"), kListingPointSize);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  painter.setFont(font);
  // Measured for the printer, so that the metrics share the painter's device pixels.
  const QFontMetrics metrics(font, &printer);
  const int line_height = metrics.lineSpacing();
  const int page_height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  int y = metrics.ascent();
  for (const std::string& line : lines) {
    // With ascent 80, descent 20, spacing 100 and height 250, baselines 80 and 180 fit, while 280
    // + 20 passes 250 and breaks. The second test lets a page's first line through even when the
    // page is too short for it, so no blank page is ejected.
    if (y + metrics.descent() > page_height && y > metrics.ascent()) {
      printer.newPage();
      y = metrics.ascent();
    }
    painter.drawText(0, y, fromLatin1(line));
    y += line_height;
  }
  return painter.end();
}

}  // namespace kex::ui
