// SPDX-License-Identifier: GPL-3.0-or-later
// The pie chart widget: the slices' arcs, the hit test under the pointer, the legend, and
// what is painted where the geometry says.
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <numbers>

#include "widgets/PieChart.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

struct ArcCase {
  const char* name;
  QList<double> values;
  QList<double> spans;  // degrees; the starts follow from them
};

// A point inside a pie at a compass angle (degrees clockwise from twelve o'clock) and a share
// of the radius.
QPointF pointAt(QPointF centre, double radius, double degrees, double share) {
  const double a = degrees * std::numbers::pi / 180.0;
  return centre + QPointF(std::sin(a), -std::cos(a)) * radius * share;
}

}  // namespace

TEST(PieArcs, SpansAreProportionalToTheValuesAndFollowClockwise) {
  const ArcCase cases[] = {
      {"even", {1, 1, 1, 1}, {90, 90, 90, 90}},
      {"one to six",
       {1, 2, 3, 4, 5, 6},
       {360 / 21., 720 / 21., 1080 / 21., 1440 / 21., 1800 / 21., 2160 / 21.}},
      {"zeros among them", {0, 3, 0, 1, 0}, {0, 270, 0, 90, 0}},
      {"one alone", {0, 0, 5, 0, 0, 0}, {0, 0, 360, 0, 0, 0}},
      {"one dominant",
       {120, 3, 1, 0, 0, 0, 2},
       {120 * 360 / 126., 3 * 360 / 126., 360 / 126., 0, 0, 0, 2 * 360 / 126.}},
      {"all zero", {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {"a negative value counts as none", {-4, 1, 1}, {0, 180, 180}},
      {"none", {}, {}},
  };
  for (const ArcCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QList<PieArc> arcs = pieArcs(c.values);
    ASSERT_EQ(arcs.size(), c.spans.size());
    double start = 0;
    for (int i = 0; i < arcs.size(); ++i) {
      EXPECT_NEAR(arcs[i].span, c.spans[i], 1e-9) << i;
      EXPECT_NEAR(arcs[i].start, start, 1e-9) << i;
      start += c.spans[i];
    }
  }
}

TEST(PieArcs, TheHitTestFindsTheSliceUnderAPoint) {
  const QPointF centre(100, 100);
  const double radius = 50;
  const QList<PieArc> quarters = pieArcs({1, 1, 1, 1});
  const QList<PieArc> lone = pieArcs({0, 2, 0});
  const QList<PieArc> none = pieArcs({0, 0, 0});
  struct Case {
    const char* name;
    const QList<PieArc>& arcs;
    QPointF point;
    int slice;
  } cases[] = {
      {"upper right", quarters, {130, 70}, 0},
      {"lower right", quarters, {130, 130}, 1},
      {"lower left", quarters, {70, 130}, 2},
      {"upper left", quarters, {70, 70}, 3},
      {"straight up begins the first", quarters, {100, 60}, 0},
      {"three o'clock begins the second", quarters, {140, 100}, 1},
      {"just left of twelve is the last", quarters, {99.9, 60}, 3},
      {"on the rim", quarters, {100, 50}, 0},
      {"outside the circle", quarters, {100, 49}, -1},
      {"a corner of the square", quarters, {140, 140}, -1},
      {"the centre itself", quarters, {100, 100}, -1},
      {"zeros never hit", lone, {70, 70}, 1},
      {"all zero", none, {120, 90}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pieSliceAt(c.arcs, centre, radius, c.point), c.slice);
  }
}

TEST(PieArcs, TheLegendTextIsTheWholeValueAndItsShareThenTheLabel) {
  EXPECT_EQ(pieLegendText({"Chrome", 3, Qt::yellow}, 7), QStringLiteral("3 (42.9 %) Chrome"));
  EXPECT_EQ(pieLegendText({"Opera", 0, Qt::red}, 7), QStringLiteral("0 (0.0 %) Opera"));
  EXPECT_EQ(pieLegendText({"Opera", 0, Qt::red}, 0), QStringLiteral("0 (0.0 %) Opera"));
  EXPECT_EQ(pieLegendText({"FireFox", 120, Qt::red}, 120), QStringLiteral("120 (100.0 %) FireFox"));
}

class PieChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.setFont(norvikFont());
    chart.setTitle(QStringLiteral("A title"));
    chart.resize(480, 313);
  }
  void fill(const QList<double>& values) {
    series.clear();
    for (int i = 0; i < values.size(); ++i) series.append(labels[i], values[i], colours[i]);
  }
  QImage picture() { return chart.grab().toImage(); }

  const QStringList labels = {"Chrome", "FireFox", "Opera", "IExplorer", "RockMelt", "Dragon"};
  const QList<QColor> colours = {QColor(240, 240, 0), QColor(255, 128, 64), QColor(255, 51, 51),
                                 QColor(0, 128, 255), QColor(53, 53, 255),  QColor(255, 128, 128)};
  PieSeries series;
  PieChart chart{&series};
};

TEST_F(PieChartTest, ThePieIsACircleLeftOfTheLegendAndScalesWithTheWidget) {
  fill({3, 2, 1, 1, 0, 1});
  // The pie is a square of 80% of the shorter side of its area, centred in it: the area lies
  // within margins of 20 px, 2 px below the title and left of the legend. (The statistics
  // window's own measures, written out: not the chart's constants.)
  auto checkLayout = [&] {
    const QRectF title = chart.titleRect();
    const QRectF pie = chart.pieRect();
    const QRectF legend = chart.legendRect();
    EXPECT_DOUBLE_EQ(pie.width(), pie.height());
    EXPECT_GT(pie.top(), title.bottom());
    EXPECT_LT(pie.right(), legend.left());
    EXPECT_LE(legend.right(), chart.width() - 20);
    const QRectF area(QPointF(20, title.bottom() + 2), QPointF(legend.left(), chart.height() - 20));
    EXPECT_NEAR(pie.width(), 0.8 * std::min(area.width(), area.height()), 1e-6);
    EXPECT_NEAR(pie.center().x(), area.center().x(), 1e-6);
    EXPECT_NEAR(pie.center().y(), area.center().y(), 1e-6);
    return pie;
  };
  const QRectF pie = checkLayout();
  const double legendWidth = chart.legendRect().width();
  EXPECT_NEAR(pie.width(), 206, 2);  // as the statistics window has always shown it

  chart.resize(960, 626);
  const QRectF bigger = checkLayout();
  EXPECT_GT(bigger.width(), 2 * pie.width());
  EXPECT_DOUBLE_EQ(chart.legendRect().width(), legendWidth);  // the text keeps its size
  chart.resize(60, 40);  // too small for a pie: nothing of it, no negative size
  EXPECT_EQ(chart.pieRect().width(), 0.0);
  EXPECT_EQ(chart.pieRect().height(), 0.0);
  EXPECT_FALSE(picture().isNull());  // and it still paints
}

TEST_F(PieChartTest, TheLegendListsEverySliceInOrderWithItsColour) {
  fill({3, 2, 1, 1, 0, 1});
  const QImage image = picture();
  const QRectF legend = chart.legendRect();
  for (int i = 0; i < series.count(); ++i) {
    SCOPED_TRACE(i);
    const QRectF entry = chart.legendEntryRect(i);
    const QRectF marker = chart.legendMarkerRect(i);
    EXPECT_TRUE(legend.contains(entry));
    EXPECT_TRUE(entry.contains(marker));
    if (i > 0) {
      EXPECT_GE(entry.top(), chart.legendEntryRect(i - 1).bottom());  // below, no overlap
    }
    EXPECT_EQ(image.pixelColor(marker.center().toPoint()), colours[i]);
  }
  // Wide enough for the longest entry.
  EXPECT_GE(legend.width(),
            QFontMetricsF(chart.font())
                .horizontalAdvance(pieLegendText(series.slices()[3], series.total())));
  EXPECT_TRUE(chart.legendEntryRect(series.count()).isNull());
  EXPECT_TRUE(chart.legendEntryRect(-1).isNull());
}

// More entries than the legend's height holds go on in a second column beside the first, below
// the title, each within the chart and overlapping no other; the pie stays left of them.
TEST_F(PieChartTest, ALegendTooLongForItsHeightGoesOnInColumns) {
  series.clear();
  for (int i = 0; i < 29; ++i)
    series.append(QStringLiteral("Browser %1").arg(i), 1, QColor::fromHsv(i * 12, 200, 220));
  const QRectF legend = chart.legendRect();
  EXPECT_GE(legend.left(), chart.pieRect().right());
  EXPECT_GE(legend.left(), 0);
  EXPECT_GE(legend.top(), chart.titleRect().bottom());  // clear of the title
  EXPECT_LE(legend.right(), chart.width() - PieChart::margin);
  EXPECT_GT(chart.pieRect().width(), 0);
  QList<QRectF> entries;
  for (int i = 0; i < series.count(); ++i) {
    SCOPED_TRACE(i);
    const QRectF entry = chart.legendEntryRect(i);
    EXPECT_TRUE(legend.contains(entry));
    EXPECT_GE(entry.top(), 0);
    EXPECT_LE(entry.bottom(), chart.height());
    for (const QRectF& other : entries) EXPECT_FALSE(entry.intersects(other));
    entries.append(entry);
  }
  EXPECT_GT(entries.last().left(), entries.first().right() - 1);  // a column of its own
  const QImage image = picture();
  EXPECT_EQ(image.pixelColor(chart.legendMarkerRect(28).center().toPoint()).rgb(),
            series.slices()[28].color.rgb());
}

TEST_F(PieChartTest, EachSliceIsPaintedWhereItsArcLies) {
  const struct {
    const char* name;
    QList<double> values;
  } cases[] = {
      {"a few counts", {3, 2, 1, 1, 0, 1}},
      {"one dominant", {120, 3, 1, 0, 0, 2}},
      {"one alone", {0, 5, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fill(c.values);
    const QImage image = picture();
    const QRectF pie = chart.pieRect();
    const QList<PieArc> arcs = chart.arcs();
    for (int i = 0; i < arcs.size(); ++i) {
      if (arcs[i].span < 2) continue;  // too thin to sample away from its edges
      const QPointF inside =
          pointAt(pie.center(), pie.width() / 2, arcs[i].start + arcs[i].span / 2, 0.85);
      EXPECT_EQ(image.pixelColor(inside.toPoint()), colours[i]) << i;
      EXPECT_EQ(chart.sliceAt(inside), i);
    }
    // A slice of 0 leaves no trace on the pie: not one pixel of its colour on the circle.
    for (int i = 0; i < arcs.size(); ++i) {
      if (c.values[i] != 0) continue;
      int found = 0;
      for (int y = int(pie.top()); y < int(pie.bottom()); ++y)
        for (int x = int(pie.left()); x < int(pie.right()); ++x)
          if (image.pixelColor(x, y) == colours[i]) ++found;
      EXPECT_EQ(found, 0) << i;
    }
  }
}

TEST_F(PieChartTest, AllZeroDrawsNoPieButTheWholeLegend) {
  fill({0, 0, 0, 0, 0, 0});
  const QImage image = picture();
  const QRectF pie = chart.pieRect();
  EXPECT_GT(pie.width(), 100);
  for (int y = int(pie.top()); y < int(pie.bottom()); ++y)
    for (int x = int(pie.left()); x < int(pie.right()); ++x)
      ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(image.pixelColor(chart.legendMarkerRect(i).center().toPoint()), colours[i]);
  EXPECT_EQ(chart.sliceAt(pie.center() + QPointF(10, 10)), -1);
}

TEST_F(PieChartTest, HoverFollowsThePointerFromSliceToSlice) {
  fill({1, 1, 0, 2, 0, 0});
  chart.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
  QSignalSpy spy(&chart, &PieChart::hovered);
  const QRectF pie = chart.pieRect();
  const double r = pie.width() / 2;
  const QPoint first = pointAt(pie.center(), r, 45, 0.5).toPoint();    // slice 0: 0..90
  const QPoint fourth = pointAt(pie.center(), r, 270, 0.5).toPoint();  // slice 3: 180..360

  QTest::mouseMove(&chart, first);
  EXPECT_EQ(chart.hoveredSlice(), 0);
  QTest::mouseMove(&chart, fourth);
  EXPECT_EQ(chart.hoveredSlice(), 3);
  QTest::mouseMove(&chart, chart.legendMarkerRect(1).center().toPoint());  // off the pie
  EXPECT_EQ(chart.hoveredSlice(), -1);

  ASSERT_EQ(spy.size(), 4);
  const QList<std::pair<int, bool>> expected = {{0, true}, {0, false}, {3, true}, {3, false}};
  for (int i = 0; i < spy.size(); ++i) {
    EXPECT_EQ(spy[i][0].toInt(), expected[i].first) << i;
    EXPECT_EQ(spy[i][1].toBool(), expected[i].second) << i;
  }

  // New slices under a still pointer: the old hover ends.
  QTest::mouseMove(&chart, first);
  EXPECT_EQ(chart.hoveredSlice(), 0);
  fill({0, 0, 0, 0, 0, 0});
  EXPECT_EQ(chart.hoveredSlice(), -1);
}

}  // namespace norvik::test
