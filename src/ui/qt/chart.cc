/*
 * Turns an array into line series on a shared category axis and two value axes. setChartData()
 * drops what was drawn, then builds for each series a list of pieces, starting a new piece after
 * every gap; row i is drawn at x = i - 1. Attributes are applied afterwards by series number, to
 * all pieces of the series alike, and the value axes are then scaled again. Clicks on a piece are
 * turned back into series and point numbers and passed to the virtual hooks. series_ holds plain
 * pointers to pieces that the chart owns, so the two must be emptied together.
 */
#include "ui/qt/chart.h"

#include <QLegend>
#include <QLegendMarker>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/latin1.h"
#include "runtime/status_line.h"
#include "ui/qt/latin1_text.h"
#include "values/array.h"

namespace kex::ui {
namespace {

// The Y axis's grid: light grey (192, 192, 192), width 1, dotted (the pen
// style 3 of the chart's owners: a dotted line).
QPen gridPen() { return QPen(QColor(192, 192, 192), 1, Qt::DotLine); }

// Cuts the fraction off (2.9 gives 2). NaN is turned away first because clamp would let it
// through, and the clamp keeps the cast within the range of a 32-bit long.
long whole(const Value& v, long fallback) {
  if (v.empty() || !v.isNumber() || std::isnan(v.number())) return fallback;
  return static_cast<long>(std::clamp(v.number(), -1e9, 1e9));
}

// A colour number with red in the low byte, green next and blue above.
QColor colourOf(double number) {
  // For example 33023 is 255 + 128 * 256, which gives red 255, green 128, blue 0.
  const auto c = static_cast<long long>(std::clamp(number, 0.0, 16777215.0));
  return QColor(static_cast<int>(c % 256), static_cast<int>((c / 256) % 256),
                static_cast<int>((c / 65536) % 256));
}

}  // namespace

CGraph::CGraph(QWidget* parent)
    : QChartView(parent),
      chart_(new QChart),
      x_(new QCategoryAxis),
      y_(new QValueAxis),
      y2_(new QValueAxis) {
  setChart(chart_);
  setRenderHint(QPainter::Antialiasing);
  // The axes must belong to the chart before a series can be attached to them, and init() styles
  // them, so it runs last.
  chart_->addAxis(x_, Qt::AlignBottom);
  chart_->addAxis(y_, Qt::AlignLeft);
  chart_->addAxis(y2_, Qt::AlignRight);
  init();
}

void CGraph::init() {
  x_->setGridLineVisible(false);
  x_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
  y_->setGridLineVisible(true);
  y_->setGridLinePen(gridPen());
  y2_->setGridLineVisible(false);
  y2_->setLineVisible(false);
  y2_->setVisible(false);
  clearData();
}

void CGraph::clearData() {
  // This deletes the series objects, so the pointers in series_ are dead from here until the next
  // line clears them.
  chart_->removeAllSeries();
  series_.clear();
  labels_.clear();
  for (const QString& label : x_->categoriesLabels()) x_->remove(label);
}

// Expects the piece to be in series_[n - 1].pieces already: the comparison with front() tells the
// first piece from a later one. The piece must join the chart before it can be attached to an
// axis.
void CGraph::attach(QLineSeries* piece, int n) {
  const Series& s = series_[static_cast<std::size_t>(n - 1)];
  chart_->addSeries(piece);
  piece->attachAxis(x_);
  piece->attachAxis(s.secondary ? y2_ : y_);
  if (!s.pieces.empty() && s.pieces.front() != piece) {
    // The later pieces of a broken line are the same series: one legend
    // entry.
    for (QLegendMarker* marker : chart_->legend()->markers(piece)) marker->setVisible(false);
  }
  // Rows lie at whole x values from 0, so rounding picks the nearest row and adding 1 gives its
  // number: a click at x 1.4 reports point 2.
  QObject::connect(piece, &QLineSeries::clicked, this, [this, n](const QPointF& p) {
    bool cancel = false;
    PointSelected(n, static_cast<int>(std::lround(p.x())) + 1, 0, cancel);
  });
  QObject::connect(piece, &QLineSeries::doubleClicked, this, [this, n](const QPointF& p) {
    bool cancel = false;
    PointActivated(n, static_cast<int>(std::lround(p.x())) + 1, 0, cancel);
  });
}

void CGraph::setChartData(const util::Array& table, const Value& rows, const Value& labels,
                          const Value& series_count, const Value& nulls) {
  clearData();
  const long label_columns = std::max(1L, whole(labels, 1));
  const bool with_nulls = !nulls.empty();
  long count = whole(series_count, 0);
  // With 6 columns, 1 label column and null flags, this gives 6 - 1 - 1 = 4 series, and the flags
  // are read from column 6.
  if (count <= 0) count = table.columns() - label_columns - (with_nulls ? 1 : 0);
  const long flags_column = label_columns + count + 1;
  // Only cells the array has: rows and series past its edges are not drawn.
  const long row_count = std::min(std::max(0L, whole(rows, 0)), table.rows());
  // Done after flags_column is worked out, so the flags are looked for where the requested count
  // puts them, not where the reduced count would.
  count = std::min(count, table.columns() - label_columns);
  if (count <= 0 || row_count <= 0) return;

  // Sized once before the loop, because attach() looks series up by number and the references
  // taken below must stay valid.
  series_.resize(static_cast<std::size_t>(count));
  // The piece each series is currently extending; null means its next value starts a new one.
  std::vector<QLineSeries*> open(static_cast<std::size_t>(count), nullptr);
  x_->setStartValue(-0.5);
  for (long i = 1; i <= row_count; ++i) {
    std::string label;
    for (long j = 1; j <= label_columns; ++j) {
      if (j > 1) label += ' ';
      label += std::string(trim(statusText(table.cell(i, j))));
    }
    QString shown = fromLatin1(label);
    // The axis keeps one entry per text: a repeated label is made distinct
    // by invisible marks.
    while (labels_.contains(shown)) shown += QChar(0x200B);
    // The text is stored with its marks, so for three rows labelled "Jan" rowLabels() returns it
    // with none, one and two of them.
    labels_.append(shown);
    // Row i's category ends at i - 0.5 and begins where the one before ended, which puts its point
    // at i - 1 in the middle.
    x_->append(shown, static_cast<double>(i - 1) + 0.5);

    const long flags =
        with_nulls && flags_column <= table.columns() ? whole(table.cell(i, flags_column), 0) : 0;
    for (long j = 1; j <= count; ++j) {
      const Value& cell = table.cell(i, label_columns + j);
      // Flags of 5 (binary 101) mark series 1 and 3 as missing. A cell that is not a number breaks
      // the line as well.
      const bool missing = ((flags >> (j - 1)) & 1) != 0 || !cell.isNumber();
      QLineSeries*& piece = open[static_cast<std::size_t>(j - 1)];
      if (missing) {
        piece = nullptr;  // the line breaks here
        continue;
      }
      if (!piece) {
        piece = new QLineSeries;
        Series& s = series_[static_cast<std::size_t>(j - 1)];
        s.pieces.push_back(piece);
        // Comes before the name and pen are set: joining the chart is what gives a piece its theme
        // colour, which the first piece hands to s.colour and later pieces replace with the first
        // one's pen.
        attach(piece, static_cast<int>(j));
        if (s.pieces.size() > 1) {
          piece->setName(s.pieces.front()->name());
          piece->setPen(s.pieces.front()->pen());
        } else {
          piece->setName(QStringLiteral("Serie %1").arg(j));
          s.colour = piece->pen().color();
        }
      }
      piece->append(static_cast<double>(i - 1), cell.number());
    }
  }
  x_->setRange(-0.5, static_cast<double>(row_count) - 0.5);
  // Waits until all points are in, since showMarkers() asks whether a piece has exactly one.
  for (const Series& s : series_) showMarkers(s);
  fitAxes();
}

void CGraph::fitAxis(QValueAxis* axis, bool secondary) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const Series& s : series_) {
    if (s.secondary != secondary) continue;
    for (const QLineSeries* piece : s.pieces) {
      for (const QPointF& p : piece->points()) {
        low = std::min(low, p.y());
        high = std::max(high, p.y());
      }
    }
  }
  if (low > high) return;  // no series on this axis
  // A flat series would give a range of no height, so values that are all 3 get 3 to 4 before the
  // rounding to nice numbers.
  axis->setRange(low, high == low ? low + 1 : high);
  axis->applyNiceNumbers();
}

// Each Y axis is scaled to the series drawn against it, so that a series
// of thousands on the secondary axis does not flatten the others.
void CGraph::fitAxes() {
  fitAxis(y_, false);
  fitAxis(y2_, true);
  const bool any_secondary =
      std::any_of(series_.begin(), series_.end(), [](const Series& s) { return s.secondary; });
  y2_->setVisible(any_secondary);
}

void CGraph::moveToAxis(Series& s, bool secondary) {
  // Qt warns when a series is detached from an axis it is not on or
  // attached to one it is already on: only a change of axis moves it.
  if (s.secondary == secondary) return;
  for (QLineSeries* piece : s.pieces) {
    // s.secondary still names the old axis here; it may change only after all pieces have moved.
    piece->detachAxis(s.secondary ? y2_ : y_);
    piece->attachAxis(secondary ? y2_ : y_);
  }
  s.secondary = secondary;
}

// A piece of one point has no line to show: a line series draws it as a
// marker, or the value would not be seen at all.
void CGraph::showMarkers(const Series& s) {
  for (QLineSeries* piece : s.pieces) {
    piece->setPointsVisible(s.markers || (s.line && piece->count() == 1));
  }
}

void CGraph::styleSeries(Series& s) {
  QPen pen(s.colour, 2);
  if (!s.line) pen.setStyle(Qt::NoPen);
  for (QLineSeries* piece : s.pieces) piece->setPen(pen);
}

void CGraph::setSeriesAttributes(int n, std::string_view legend, const Value& marker,
                                 const Value& line, const Value& colour, const Value&,
                                 const Value& secondary) {
  // Attributes can be set only after setChartData() has made the series, and the next fill
  // discards them along with it.
  if (n < 1 || n > seriesCount()) return;
  Series& s = series_[static_cast<std::size_t>(n - 1)];
  for (QLineSeries* piece : s.pieces) piece->setName(fromLatin1(legend));
  moveToAxis(s, !secondary.empty());
  // Counts the points of all pieces together; showMarkers() deals with single points between gaps.
  s.markers = !marker.empty() || points(n).size() == 1;
  s.line = !line.empty();
  s.guides = true;
  if (!colour.empty() && colour.isNumber()) s.colour = colourOf(colour.number());
  styleSeries(s);
  showMarkers(s);
  // The series may have changed axis, which alters the range of both.
  fitAxes();
}

void CGraph::drawForeground(QPainter* painter, const QRectF& rect) {
  QChartView::drawForeground(painter, rect);
  const QRectF plot = chart_->plotArea();
  painter->save();
  painter->setPen(gridPen());
  painter->setClipRect(plot);
  for (const Series& s : series_) {
    if (!s.guides) continue;
    for (QLineSeries* piece : s.pieces) {
      for (const QPointF& p : piece->points()) {
        // Passing the piece makes the chart use that piece's own Y axis, so points on the
        // secondary axis are placed correctly. The position then goes from chart to scene to view
        // coordinates.
        const QPointF top = mapFromScene(chart_->mapToScene(chart_->mapToPosition(p, piece)));
        painter->drawLine(QPointF(top.x(), top.y()), QPointF(top.x(), plot.bottom()));
      }
    }
  }
  painter->restore();
}

void CGraph::setAxisTitle(int axis, std::string_view title) {
  // Numbers other than 0 and 2 fall to the primary Y axis.
  QAbstractAxis* target = axis == 0   ? static_cast<QAbstractAxis*>(x_)
                          : axis == 2 ? static_cast<QAbstractAxis*>(y2_)
                                      : static_cast<QAbstractAxis*>(y_);
  target->setTitleText(fromLatin1(title));
  target->setTitleVisible(!title.empty());
}

void CGraph::setLegendVisible(const Value& visible) {
  chart_->legend()->setVisible(!visible.empty());
}

void CGraph::setTitle(std::string_view text) { chart_->setTitle(fromLatin1(text)); }

void CGraph::PointSelected(int series_number, int data_point, int, bool&) {
  // Both members are set before the hook runs, because the hook takes no arguments and an override
  // reads them from here.
  series = series_number;
  point = data_point;
  pointSelectedEvent();
}

void CGraph::PointActivated(int series_number, int data_point, int, bool&) {
  series = series_number;
  point = data_point;
  pointActivatedEvent();
}

std::vector<QPointF> CGraph::points(int n) const {
  std::vector<QPointF> out;
  if (n < 1 || n > seriesCount()) return out;
  for (const QLineSeries* piece : series_[static_cast<std::size_t>(n - 1)].pieces) {
    for (const QPointF& p : piece->points()) out.push_back(p);
  }
  return out;
}

// The vector is a copy, but the pieces remain the chart's and are deleted by the next
// setChartData() or init().
std::vector<QLineSeries*> CGraph::pieces(int n) const {
  if (n < 1 || n > seriesCount()) return {};
  return series_[static_cast<std::size_t>(n - 1)].pieces;
}

QPen CGraph::pen(int n) const {
  if (n < 1 || n > seriesCount() || series_[static_cast<std::size_t>(n - 1)].pieces.empty()) {
    return QPen();
  }
  // The first piece can answer for the series, as filling and styling give all its pieces the same
  // pen.
  return series_[static_cast<std::size_t>(n - 1)].pieces.front()->pen();
}

QStringList CGraph::rowLabels() const { return labels_; }

}  // namespace kex::ui
