/*
 * Feeds small arrays to CGraph and checks the line series, colours, axes and click hooks that come
 * out. Each array row is one position on the X axis; column 1 holds its label and the following
 * columns one series each, with an optional last column of null flags. A missing value splits its
 * series into pieces, each a QLineSeries, so checks on a series go through its list of pieces.
 * Tests load the data first, then set series attributes, and then read the chart's objects or grab
 * the widget and search the image for colours.
 */
#include "ui/qt/chart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineSeries>
#include <QValueAxis>
#include <cmath>
#include <optional>

#include "values/array.h"

namespace kex::ui {
namespace {

// Four months of three series and the null-flags column: in February
// (flags 5, bits 0 and 2) series 1 and 3 have no value.
std::shared_ptr<util::Array> salesByMonth() {
  // Four rows by five columns: the month, three series and the flags.
  auto data = util::makeArray(Value(4), Value(5));
  const struct {
    const char* month;
    double a, b, c, flags;
  } rows[] = {
      {"Ene", 10, 4, 7, 0}, {"Feb", 0, 6, 0, 5}, {"Mar", 14, 5, 9, 0}, {"Abr", 12, 8, 11, 0}};
  // The array counts rows and columns from 1, the C++ table from 0. February's zeros in series 1
  // and 3 only fill the cells; the flags mark them as missing.
  for (long i = 1; i <= 4; ++i) {
    const auto& r = rows[i - 1];
    const Value row(static_cast<double>(i));
    data->set(row, Value(1), Value(r.month));
    data->set(row, Value(2), Value(r.a));
    data->set(row, Value(3), Value(r.b));
    data->set(row, Value(4), Value(r.c));
    data->set(row, Value(5), Value(r.flags));
  }
  return data;
}

// Three series of a year's quarters; series 2 is in thousands.
std::shared_ptr<util::Array> unitsAndAmounts() {
  // Units and returns lie between 10 and 27, amounts between 9000 and 15000. The ranges are far
  // apart, so the limits of an axis tell which series it was scaled to.
  auto data = util::makeArray(Value(4), Value(4));
  const struct {
    const char* quarter;
    double units, amount, returns;
  } rows[] = {
      {"T1", 10, 15000, 12}, {"T2", 18, 11000, 27}, {"T3", 27, 9000, 20}, {"T4", 14, 13000, 16}};
  for (long i = 1; i <= 4; ++i) {
    const auto& r = rows[i - 1];
    const Value row(static_cast<double>(i));
    data->set(row, Value(1), Value(r.quarter));
    data->set(row, Value(2), Value(r.units));
    data->set(row, Value(3), Value(r.amount));
    data->set(row, Value(4), Value(r.returns));
  }
  return data;
}

// Keeps what Qt prints while it lives, but for the offscreen platform's
// notes of what it cannot do.
class QtMessages {
 public:
  // The earlier handler is kept so that the destructor can put it back; objects of this class must
  // therefore end in the reverse order of their creation.
  QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::keep); }
  ~QtMessages() { qInstallMessageHandler(previous_); }
  // Static because Qt's message handler is a plain function that receives no object. The list
  // outlives each instance, so a test has to clear it before relying on it being empty.
  static QStringList& kept() {
    static QStringList messages;
    return messages;
  }

 private:
  static void keep(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (!text.startsWith(QLatin1String("This plugin does not support"))) kept().append(text);
  }
  QtMessageHandler previous_;
};

// The value axis series n's line is drawn against.
const QValueAxis* yAxisOf(const CGraph& graph, int n) {
  // Needs a series with at least one piece, and looks at the first piece only. The result is null
  // unless that piece has exactly one vertical axis and it is a QValueAxis.
  const auto axes = graph.chart()->axes(Qt::Vertical, graph.pieces(n).front());
  return axes.size() == 1 ? qobject_cast<const QValueAxis*>(axes.front()) : nullptr;
}

// The highest row of the plot holding a pixel of the colour, if any.
std::optional<int> topmostRowOf(const QImage& shot, const QRectF& plot, QColor colour) {
  // Rows are scanned from the top down, so the first hit is the highest. The tolerance of 40 per
  // channel admits slightly blended edge pixels. Plot coordinates are used directly as image
  // pixels, which needs a device pixel ratio of 1.
  for (int y = static_cast<int>(plot.top()); y <= static_cast<int>(plot.bottom()); ++y) {
    for (int x = static_cast<int>(plot.left()); x <= static_cast<int>(plot.right()); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
          std::abs(c.blue() - colour.blue()) < 40) {
        return y;
      }
    }
  }
  return std::nullopt;
}

// The hooks take no arguments: the series and point are read from members of CGraph, which must be
// set before the hook is called.
class RecordingGraph : public CGraph {
 public:
  std::vector<std::pair<int, int>> selected, activated;
  void pointSelectedEvent() override { selected.emplace_back(series, point); }
  void pointActivatedEvent() override { activated.emplace_back(series, point); }
};

TEST(CGraphTest, NullFlagBitsLeaveGapsInTheirSeries) {
  CGraph graph;
  // After the array come the row count, the label column, the series count and the null-flags
  // switch. The empty series count is worked out from the columns: 5 - 1 - 1 = 3.
  graph.setChartData(*salesByMonth(), Value(4), Value(), Value(), Value(true));
  ASSERT_EQ(graph.seriesCount(), 3) << "5 columns, 1 label column, the null flags";
  EXPECT_EQ(graph.rowLabels(), QStringList({"Ene", "Feb", "Mar", "Abr"}));
  struct Case {
    int series;
    std::size_t points;
    std::size_t pieces;
  } cases[] = {{1, 3, 2}, {2, 4, 1}, {3, 3, 2}};
  // February is missing in series 1 and 3, which leaves 3 points in two pieces, January alone and
  // March to April. Bit 1 is clear in flags 5, so series 2 keeps its 4 points in one piece.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.series);
    EXPECT_EQ(graph.points(c.series).size(), c.points);
    EXPECT_EQ(graph.pieces(c.series).size(), c.pieces);
  }
  // X is the row counted from 0, so February, the second row, is at 1.
  EXPECT_EQ(graph.points(2)[1], QPointF(1, 6));

  // Without the switch the last column is a series of its own.
  graph.setChartData(*salesByMonth(), Value(4));
  EXPECT_EQ(graph.seriesCount(), 4);
  // The flags are not applied here, so February's filler zero counts as a point.
  EXPECT_EQ(graph.points(1).size(), 4u);
  graph.setChartData(*salesByMonth(), Value(2), Value(1), Value(2));
  EXPECT_EQ(graph.seriesCount(), 2) << "the series count given";
  EXPECT_EQ(graph.points(1).size(), 2u) << "the rows given";
}

TEST(CGraphTest, SeriesColoursHaveRedInTheLowByte) {
  CGraph graph;
  graph.setChartData(*salesByMonth(), Value(4), Value(1), Value(), Value(true));
  graph.setSeriesAttributes(1, "Ventas", Value(true), Value(true), Value(255));
  // 16711680 is 255 * 65536, which puts 255 in the third byte, blue. 32768 below is 128 * 256,
  // green 128, and 255 above is all in the low byte, red.
  graph.setSeriesAttributes(2, "Compras", Value(), Value(true), Value(16711680));
  graph.setSeriesAttributes(3, "Stock", Value(true), Value(), Value(32768));
  EXPECT_EQ(graph.pen(1).color(), QColor(255, 0, 0));
  EXPECT_EQ(graph.pen(2).color(), QColor(0, 0, 255));
  EXPECT_EQ(graph.pen(3).color(), QColor(0, 128, 0));
  EXPECT_EQ(graph.pen(3).style(), Qt::NoPen) << "no connecting line";
  // The gap in February makes two line objects of one series, so name, markers and pen have to
  // reach both of them.
  const auto pieces = graph.pieces(1);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->name(), "Ventas");
  EXPECT_TRUE(pieces[0]->pointsVisible());
  EXPECT_EQ(pieces[1]->pen(), pieces[0]->pen()) << "both pieces alike";
}

TEST(CGraphTest, EachYAxisIsScaledToItsOwnSeries) {
  CGraph graph;
  graph.resize(640, 400);
  // Installed before the data is loaded, so that messages printed while axes are attached are
  // caught as well.
  QtMessages qt;
  QtMessages::kept().clear();
  graph.setChartData(*unitsAndAmounts(), Value(4));
  graph.setSeriesAttributes(1, "Unidades", Value(), Value(true), Value(255));
  // The last argument, on the next line, moves the series to the secondary Y axis.
  graph.setSeriesAttributes(2, "Importe", Value(), Value(true), Value(16711680), Value(),
                            Value(true));
  graph.setSeriesAttributes(3, "Devoluciones", Value(), Value(true), Value(32768));
  graph.setAxisTitle(2, "Pesos");
  EXPECT_TRUE(QtMessages::kept().isEmpty()) << QtMessages::kept().join("; ").toStdString();

  const QValueAxis* primary = yAxisOf(graph, 1);
  const QValueAxis* secondary = yAxisOf(graph, 2);
  ASSERT_TRUE(primary && secondary);
  EXPECT_EQ(yAxisOf(graph, 3), primary);
  ASSERT_NE(primary, secondary);
  EXPECT_EQ(secondary->alignment(), Qt::AlignRight);
  EXPECT_TRUE(secondary->isVisible());
  EXPECT_TRUE(secondary->labelsVisible()) << "labels of its own";
  // Limits are tested as bounds and not exact values, since an axis may extend past its data. The
  // primary one must cover 10 to 27, the values of series 1 and 3 together.
  EXPECT_LE(primary->min(), 10);
  EXPECT_GE(primary->max(), 27);
  EXPECT_LT(primary->max(), 100) << "the thousands are not on the primary axis";
  EXPECT_LE(secondary->min(), 9000);
  EXPECT_GE(secondary->max(), 15000);
  EXPECT_GT(secondary->min(), 1000) << "nor the units on the secondary one";

  // Both lines rise well above the plot's bottom: the small series is not
  // flattened onto the bottom by the large one.
  graph.show();
  const QImage shot = graph.grab().toImage();
  // Read after showing and grabbing the widget, so that it belongs to the layout seen in the
  // image.
  const QRectF plot = graph.chart()->plotArea();
  for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255), QColor(0, 128, 0)}) {
    SCOPED_TRACE(colour.name().toStdString());
    const auto top = topmostRowOf(shot, plot, colour);
    ASSERT_TRUE(top.has_value());
    // Image rows grow downwards, so a smaller row is higher: each line must reach the upper half
    // of the plot.
    EXPECT_LT(*top, plot.center().y());
  }

  // Back on the primary axis, the secondary one is hidden and the primary
  // one takes in the thousands.
  graph.setSeriesAttributes(2, "Importe", Value(), Value(true), Value(16711680));
  EXPECT_EQ(yAxisOf(graph, 2), primary);
  // The axis object is hidden and not deleted, so the pointer taken earlier can still be used
  // here.
  EXPECT_FALSE(secondary->isVisible());
  EXPECT_GE(primary->max(), 15000);
  EXPECT_TRUE(QtMessages::kept().isEmpty()) << QtMessages::kept().join("; ").toStdString();
}

// A line through a single point has no length and would draw nothing. January's piece must
// therefore show its marker even though the attributes ask for none, while the longer piece stays
// without.
TEST(CGraphTest, APointBetweenTwoGapsIsDrawnAsAMarker) {
  CGraph graph;
  graph.resize(640, 400);
  graph.setChartData(*salesByMonth(), Value(4), Value(1), Value(), Value(true));
  // Series 1 has January alone (February is missing), then March to April.
  graph.setSeriesAttributes(1, "Ventas", Value(), Value(true), Value(255));
  const auto pieces = graph.pieces(1);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(pieces[0]->pointsVisible()) << "January alone";
  EXPECT_FALSE(pieces[1]->pointsVisible()) << "a line, no markers";

  graph.show();
  const QImage shot = graph.grab().toImage();
  // Converts a data point to widget pixels: data to chart, chart to scene, scene to view. The
  // piece is passed because the position depends on the axes it is attached to.
  const QPointF january = graph.mapFromScene(
      graph.chart()->mapToScene(graph.chart()->mapToPosition(QPointF(0, 10), pieces[0])));
  // The square around the point has 9 * 9 = 81 pixels. More than 10 must be red, which a stray
  // pixel cannot reach.
  int red = 0;
  for (int dy = -4; dy <= 4; ++dy) {
    for (int dx = -4; dx <= 4; ++dx) {
      const QColor c = shot.pixelColor(january.toPoint() + QPoint(dx, dy));
      red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
    }
  }
  EXPECT_GT(red, 10) << "January's value is seen";
}

TEST(CGraphTest, ClicksGiveTheSeriesAndPointToTheHooks) {
  RecordingGraph graph;
  graph.setChartData(*salesByMonth(), Value(4), Value(1), Value(), Value(true));
  // Series 1 is in two pieces (February missing); its second piece holds
  // March and April.
  ASSERT_EQ(graph.pieces(1).size(), 2u);
  QLineSeries* second_piece = graph.pieces(1)[1];
  // The signals are emitted directly, so no mouse position or visible window is needed. The
  // argument is the data point, with X counted from 0.
  emit second_piece->clicked(QPointF(3, 12));
  emit second_piece->doubleClicked(QPointF(2, 14));
  // The point number is the row in the data, not the place within the piece: April has X 3 and
  // gives 4, though it is second in its piece. March, with X 2, gives 3.
  EXPECT_EQ(graph.selected, (std::vector<std::pair<int, int>>{{1, 4}}));
  EXPECT_EQ(graph.activated, (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST(CGraphTest, ScreenshotOfThreeSeriesWithAMissingPoint) {
  CGraph graph;
  graph.resize(640, 400);
  graph.setChartData(*salesByMonth(), Value(4), Value(1), Value(), Value(true));
  graph.setSeriesAttributes(1, "Ventas", Value(true), Value(true), Value(255));
  graph.setSeriesAttributes(2, "Compras", Value(true), Value(true), Value(16711680));
  graph.setSeriesAttributes(3, "Stock", Value(true), Value(true), Value(32768));
  graph.setTitle("Movimientos por mes");
  graph.setAxisTitle(1, "Unidades");
  graph.setLegendVisible(Value(true));
  graph.show();
  // The directory macro has to expand to a string literal, because it is joined with the file name
  // at compile time.
  const QString png = QStringLiteral(KEX_UI_SCREENSHOT_DIR "/chart.png");
  // An image left by an earlier run must not pass for this one's.
  QFile::remove(png);
  const QImage shot = graph.grab().toImage();
  ASSERT_TRUE(shot.save(png, "PNG"));
  bool red = false, blue = false;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      red = red || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
      blue = blue || (c.blue() > 200 && c.red() < 60 && c.green() < 60);
    }
  }
  EXPECT_TRUE(red && blue) << "the series are drawn in their colours";

  // A guide line runs from each point down to the X axis: the column under
  // January's points holds far more of its grey than one between months.
  const QRectF plot = graph.chart()->plotArea();
  // Counts neutral grey pixels down the whole plot in a band three pixels wide around x. The range
  // 150 to 235 leaves out white and dark strokes, and channels less than 8 apart leave out the
  // series colours.
  const auto greyIn = [&](double x) {
    int n = 0;
    for (int y = static_cast<int>(plot.top()); y < static_cast<int>(plot.bottom()); ++y) {
      // The line may fall between two pixel columns, each drawn lighter.
      for (int dx = -1; dx <= 1; ++dx) {
        const QColor c = shot.pixelColor(static_cast<int>(std::lround(x)) + dx, y);
        n += c.red() >= 150 && c.red() <= 235 && std::abs(c.red() - c.green()) < 8 &&
             std::abs(c.green() - c.blue()) < 8;
      }
    }
    return n;
  };
  // Only the X of these positions is used; the 4 is just a value on series 2's axis. X 0 is
  // January and 0.5 lies halfway to February.
  const QPointF january = graph.mapFromScene(
      graph.chart()->mapToScene(graph.chart()->mapToPosition(QPointF(0, 4), graph.pieces(2)[0])));
  const QPointF between = graph.mapFromScene(
      graph.chart()->mapToScene(graph.chart()->mapToPosition(QPointF(0.5, 4), graph.pieces(2)[0])));
  // Grey that crosses the plot sideways is counted in both bands, so the guide line shows as a
  // difference of more than 20 and not as a fixed count.
  EXPECT_GT(greyIn(january.x()), greyIn(between.x()) + 20);
}

}  // namespace
}  // namespace kex::ui
