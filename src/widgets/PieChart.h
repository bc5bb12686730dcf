// SPDX-License-Identifier: GPL-3.0-or-later
// A pie chart drawn with QPainter: a title across the top, the pie, and a legend to its
// right that lists every slice with its colour, its value and then its label.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace norvik {

struct PieSlice {
  QString label;
  double value = 0;
  QColor color;
};

// The slices of one pie, in order. The chart that shows it repaints when it changes.
class PieSeries : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  void clear();
  void append(const QString& label, double value, const QColor& color);
  int count() const { return int(slices_.size()); }
  double total() const;  // of the values above 0
  const QList<PieSlice>& slices() const { return slices_; }

 signals:
  void changed();

 private:
  QList<PieSlice> slices_;
};

// Where a slice lies on the pie, in degrees clockwise from twelve o'clock.
struct PieArc {
  double start = 0;
  double span = 0;
};

// The arcs of slices with these values: each span is its value's share of 360 degrees, the
// slices follow one another clockwise from twelve o'clock. A value of 0 (or below) gets a
// span of 0; when no value is above 0 every span is 0.
QList<PieArc> pieArcs(const QList<double>& values);

// The slice under a point of a pie of that centre and radius, or -1 (outside the circle, on
// the centre itself, or where no slice has a span).
int pieSliceAt(const QList<PieArc>& arcs, QPointF centre, double radius, QPointF point);

// The text of a slice's legend entry: its value as a whole number and its share of the
// whole (the sum of the slices), then its label: "3 (42.9 %) Chrome".
QString pieLegendText(const PieSlice& slice, double whole);

class PieChart : public QWidget {
  Q_OBJECT

 public:
  // The margin around the chart's parts and the pie's share of the side of its area.
  static constexpr int margin = 20;
  // The chart's background (white in a light palette, else the palette's base) and the
  // colour of its title and legend, read on it.
  static QColor backgroundColour(const QPalette& palette);
  static QColor textColour(const QPalette& palette);
  static constexpr double pieShare = 0.8;

  explicit PieChart(PieSeries* series, QWidget* parent = nullptr);

  PieSeries* series() const { return series_; }
  QString title() const { return title_; }
  void setTitle(const QString& title);
  // The title is drawn in the widget's font, bold; the legend in the widget's font.

  // The parts at the widget's present size.
  QRectF titleRect() const;
  QRectF legendRect() const;                 // the legend's box, right of the pie
  QRectF legendEntryRect(int index) const;   // one entry: marker and text
  QRectF legendMarkerRect(int index) const;  // its colour square
  QRectF pieRect() const;                    // the square the pie's circle fills
  QList<PieArc> arcs() const;

  // The slice under a point of the widget, or -1.
  int sliceAt(QPointF point) const;
  // The slice the pointer is over, or -1.
  int hoveredSlice() const { return hovered_; }

 signals:
  // The pointer entered (state true) or left (false) a slice.
  void hovered(int index, bool state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QFont titleFont() const;
  double legendWidth() const;
  double legendRowHeight() const;
  double legendTop() const;
  int legendRowsPerColumn() const;
  double legendColumnWidth() const;  // marker, text and the pad right of it
  // An entry's text: count, share and label; count and label alone where the shares would
  // leave the pie less than a third of the width (many slices in several columns).
  QString legendText(int index) const;
  bool sharesFit() const;
  double columnWidthOf(bool withShares) const;
  void setHovered(int index);

  PieSeries* series_;
  QString title_;
  int hovered_ = -1;
};

}  // namespace norvik
