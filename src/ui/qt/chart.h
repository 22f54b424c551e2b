// CGraph: a 2D line chart over Qt Charts, filled from an array.
//
// The rows of the data are the chart's points along the X axis, labelled by
// the row-label columns; each series is one column of values. A point
// marked missing (a bit of the null-flags column) leaves a gap: the line of
// a series breaks there, and a point left alone between two gaps is drawn
// as a marker. Series are numbered from 1, points too. The primary and the
// secondary Y axis each take their scale from the series drawn against it.
#pragma once

#include <QCategoryAxis>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

namespace kex::util {
class Array;
}

namespace kex::ui {

class CGraph : public QChartView {
 public:
  explicit CGraph(QWidget* parent = nullptr);

  // A 2D line chart: grid lines only on the Y axis (light grey, width 1,
  // dotted), the secondary Y axis's line hidden, no table.
  void init();
  // Fills the chart from `table`: `rows` rows, `labels` row-label columns
  // (empty: 1), `series` series (empty: the columns after the labels, less
  // the null-flags column when `nulls` is not empty). With `nulls`, bit j-1
  // of column labels+series+1 marks series j of the row as missing.
  void setChartData(const util::Array& table, const Value& rows, const Value& labels = Value(),
                    const Value& series = Value(), const Value& nulls = Value());
  // Series n: its legend, markers (shown also when it has one point), its
  // connecting line, its colour (red in the low byte: 255 red, 16711680
  // blue; empty keeps it), the secondary Y axis. The width is not applied.
  void setSeriesAttributes(int n, std::string_view legend, const Value& marker, const Value& line,
                           const Value& colour, const Value& width = Value(),
                           const Value& secondary = Value());
  // Axis 0 X, 1 Y, 2 the secondary Y; an empty title hides it.
  void setAxisTitle(int axis, std::string_view title);
  void setLegendVisible(const Value& visible);
  void setTitle(std::string_view text);

  // A point clicked (selected) or double-clicked (activated): series and
  // point are kept, then the hook runs.
  void PointSelected(int series_number, int data_point, int mouse_flags, bool& cancel);
  void PointActivated(int series_number, int data_point, int mouse_flags, bool& cancel);
  virtual void pointSelectedEvent() {}
  virtual void pointActivatedEvent() {}

  int series = 0;
  int point = 0;

  // What is drawn, for those who look at it.
  int seriesCount() const { return static_cast<int>(series_.size()); }
  // The points of series n (x 0 for the first row), gaps left out.
  std::vector<QPointF> points(int n) const;
  // The pieces of series n's line, in order: one more for every gap.
  std::vector<QLineSeries*> pieces(int n) const;
  QPen pen(int n) const;
  QStringList rowLabels() const;

 protected:
  // The guide lines from each point down to the X axis.
  void drawForeground(QPainter* painter, const QRectF& rect) override;

 private:
  struct Series {
    std::vector<QLineSeries*> pieces;
    bool line = true;
    bool markers = false;
    bool secondary = false;  // drawn against the secondary Y axis
    bool guides = false;     // the guide lines are drawn once attributes are set
    QColor colour;
  };
  void clearData();
  void styleSeries(Series& s);
  void showMarkers(const Series& s);
  void attach(QLineSeries* piece, int n);
  void moveToAxis(Series& s, bool secondary);
  void fitAxis(QValueAxis* axis, bool secondary);
  void fitAxes();

  QChart* chart_;
  QCategoryAxis* x_;
  QValueAxis* y_;
  QValueAxis* y2_;
  std::vector<Series> series_;
  QStringList labels_;
};

}  // namespace kex::ui
