// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/PieChart.h"

#include "widgets/BarChart.h"
#include "widgets/Widgets.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norvik {

namespace {

// The legend: its padding left of the markers and right of the longest text, the marker's
// side, the gap between marker and text, the space added to the text's height in a row.
constexpr double legendPadLeft = 12;
constexpr double legendPadRight = 14;
constexpr double markerSide = 8;
constexpr double markerGap = 5;
constexpr double rowSpacing = 8;
// Above the title, and between the title and the pie's area.
constexpr double titleTop = PieChart::margin + 1;
constexpr double titleGap = 2;

}  // namespace

// --- PieSeries --------------------------------------------------------------------------

void PieSeries::clear() {
  slices_.clear();
  emit changed();
}

void PieSeries::append(const QString& label, double value, const QColor& color) {
  slices_.append({label, value, color});
  emit changed();
}

// --- geometry ---------------------------------------------------------------------------

QList<PieArc> pieArcs(const QList<double>& values) {
  double total = 0;
  for (double value : values)
    if (value > 0) total += value;
  QList<PieArc> arcs;
  arcs.reserve(values.size());
  double start = 0;
  for (double value : values) {
    const double span = total > 0 && value > 0 ? 360.0 * value / total : 0.0;
    arcs.append({start, span});
    start += span;
  }
  return arcs;
}

int pieSliceAt(const QList<PieArc>& arcs, QPointF centre, double radius, QPointF point) {
  const double dx = point.x() - centre.x();
  const double dy = point.y() - centre.y();
  const double distance = std::hypot(dx, dy);
  if (distance == 0 || distance > radius) return -1;
  // Clockwise from twelve o'clock; y grows downwards on the screen.
  double angle = std::atan2(dx, -dy) * 180.0 / std::numbers::pi;
  if (angle < 0) angle += 360.0;
  for (int i = 0; i < arcs.size(); ++i) {
    const PieArc& arc = arcs[i];
    if (arc.span > 0 && angle >= arc.start && angle < arc.start + arc.span) return i;
  }
  // Rounding may leave the last sliver of a full turn to no slice: it is the last one's.
  for (int i = int(arcs.size()) - 1; i >= 0; --i)
    if (arcs[i].span > 0) return angle >= arcs[i].start ? i : -1;
  return -1;
}

QString pieLegendText(const PieSlice& slice, double whole) {
  return barValueText(slice.value, whole) + QLatin1Char(' ') + slice.label;
}

double PieSeries::total() const {
  double sum = 0;
  for (const PieSlice& slice : slices_) sum += std::max(0.0, slice.value);
  return sum;
}

// --- PieChart ---------------------------------------------------------------------------

PieChart::PieChart(PieSeries* series, QWidget* parent) : QWidget(parent), series_(series) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(series_, &PieSeries::changed, this, [this] {
    setHovered(-1);
    update();
  });
}

void PieChart::setTitle(const QString& title) {
  title_ = title;
  update();
}

QFont PieChart::titleFont() const {
  QFont bold = font();
  bold.setBold(true);
  return bold;
}

QRectF PieChart::titleRect() const {
  const double height = title_.isEmpty() ? 0 : QFontMetricsF(titleFont()).height();
  return {0, titleTop, double(width()), height};
}

double PieChart::legendRowHeight() const {
  return std::ceil(std::max(QFontMetricsF(font()).height(), markerSide)) + rowSpacing;
}

double PieChart::legendTop() const {
  // Between the margins while one column holds every entry; below the title when they go on
  // in columns, which fill the legend's height from the top.
  const double full = std::max(0.0, double(height()) - 2.0 * margin);
  if (series_->count() * legendRowHeight() <= full) return margin;
  const QRectF title = titleRect();
  return title.height() > 0 ? std::ceil(title.bottom() + titleGap) : double(margin);
}

int PieChart::legendRowsPerColumn() const {
  const double height = std::max(0.0, double(this->height()) - margin - legendTop());
  return std::max(1, int(height / legendRowHeight()));
}

double PieChart::columnWidthOf(bool withShares) const {
  const QFontMetricsF metrics(font());
  double text = 0;
  for (const PieSlice& slice : series_->slices())
    text = std::max(
        text, metrics.horizontalAdvance(withShares ? pieLegendText(slice, series_->total())
                                                   : QString::number(std::llround(slice.value)) +
                                                         QLatin1Char(' ') + slice.label));
  return markerSide + markerGap + text + legendPadRight;
}

bool PieChart::sharesFit() const {
  if (series_->count() == 0) return true;
  const int columns = (series_->count() + legendRowsPerColumn() - 1) / legendRowsPerColumn();
  return legendPadLeft + columns * columnWidthOf(true) <= (width() - 2.0 * margin) * 2 / 3;
}

double PieChart::legendColumnWidth() const {
  return columnWidthOf(sharesFit());
}

QString PieChart::legendText(int index) const {
  const PieSlice& slice = series_->slices()[index];
  if (sharesFit()) return pieLegendText(slice, series_->total());
  return QString::number(std::llround(slice.value)) + QLatin1Char(' ') + slice.label;
}

double PieChart::legendWidth() const {
  if (series_->count() == 0) return 0;
  const int columns = (series_->count() + legendRowsPerColumn() - 1) / legendRowsPerColumn();
  return legendPadLeft + columns * legendColumnWidth();
}

QRectF PieChart::legendRect() const {
  const double w = legendWidth();
  const double top = legendTop();
  return {width() - margin - w, top, w, std::max(0.0, height() - margin - top)};
}

QRectF PieChart::legendEntryRect(int index) const {
  if (index < 0 || index >= series_->count()) return {};
  const QRectF box = legendRect();
  const double row = legendRowHeight();
  const int perColumn = legendRowsPerColumn();
  const int rows = std::min(int(series_->count()), perColumn);
  const double top = std::floor(box.center().y() - row * rows / 2.0);
  const double column = legendColumnWidth();
  const int columnIndex = index / perColumn;  // whole columns
  return {box.left() + legendPadLeft + column * columnIndex, top + row * (index % perColumn),
          column, row};
}

QRectF PieChart::legendMarkerRect(int index) const {
  const QRectF entry = legendEntryRect(index);
  if (entry.isNull()) return {};
  return {entry.left(), std::floor(entry.center().y() - markerSide / 2), markerSide, markerSide};
}

QRectF PieChart::pieRect() const {
  const QRectF title = titleRect();
  const double top = title.height() > 0 ? title.bottom() + titleGap : double(margin);
  const QRectF area(QPointF(margin, top), QPointF(legendRect().left(), height() - margin));
  const double side = std::max(0.0, pieShare * std::min(area.width(), area.height()));
  QRectF square(0, 0, side, side);
  square.moveCenter(area.center());
  return square;
}

QList<PieArc> PieChart::arcs() const {
  QList<double> values;
  for (const PieSlice& slice : series_->slices()) values << slice.value;
  return pieArcs(values);
}

int PieChart::sliceAt(QPointF point) const {
  const QRectF pie = pieRect();
  return pieSliceAt(arcs(), pie.center(), pie.width() / 2, point);
}

void PieChart::setHovered(int index) {
  if (index == hovered_) return;
  const int left = hovered_;
  hovered_ = index;
  if (left >= 0) emit hovered(left, false);
  if (index >= 0) emit hovered(index, true);
}

void PieChart::mouseMoveEvent(QMouseEvent* event) {
  setHovered(sliceAt(event->position()));
  QWidget::mouseMoveEvent(event);
}

void PieChart::leaveEvent(QEvent* event) {
  setHovered(-1);
  QWidget::leaveEvent(event);
}

QColor PieChart::backgroundColour(const QPalette& palette) {
  return lightOr(palette, Qt::white, palette.color(QPalette::Base));
}

QColor PieChart::textColour(const QPalette& palette) {
  return readableOn(QColor(0x40, 0x40, 0x44), backgroundColour(palette),
                    palette.color(QPalette::Text));
}

void PieChart::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) update();
  QWidget::changeEvent(event);
}

void PieChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), backgroundColour(palette()));
  const QColor textColor = textColour(palette());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  if (!title_.isEmpty()) {
    painter.setFont(titleFont());
    painter.setPen(textColor);
    painter.drawText(titleRect(), Qt::AlignHCenter | Qt::AlignTop, title_);
  }

  // Each slice in its own flat colour, its edge in the same colour. A slice with no span
  // draws nothing, so slices of 0 leave no line on the pie.
  // The edge's pen lies inside the pie's square.
  const QRectF pie = pieRect().adjusted(0.5, 0.5, -0.5, -0.5);
  const QList<PieArc> pieces = arcs();
  const QList<PieSlice>& slices = series_->slices();
  for (int i = 0; i < pieces.size(); ++i) {
    const PieArc& arc = pieces[i];
    if (arc.span <= 0) continue;
    painter.setPen(QPen(slices[i].color, 1));
    painter.setBrush(slices[i].color);
    if (arc.span >= 360.0) {
      painter.drawEllipse(pie);
    } else {
      // QPainter counts sixteenths of a degree anticlockwise from three o'clock. Both ends
      // are rounded, so neighbouring slices meet without a gap.
      const int from = int(std::lround(arc.start * 16));
      const int to = int(std::lround((arc.start + arc.span) * 16));
      painter.drawPie(pie, 90 * 16 - from, from - to);
    }
  }

  painter.setFont(font());
  for (int i = 0; i < slices.size(); ++i) {
    const QRectF marker = legendMarkerRect(i);
    painter.setPen(QPen(slices[i].color, 1));
    painter.setBrush(slices[i].color);
    painter.drawRect(marker.adjusted(0.5, 0.5, -0.5, -0.5));
    const QRectF entry = legendEntryRect(i);
    // The text begins a little nearer than the gap, for the letters' own side bearing, and
    // sits a pixel above the row's middle, level with its marker.
    QRectF text = entry.translated(0, -1);
    text.setLeft(marker.right() + markerGap - 1);
    painter.setPen(textColor);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, legendText(i));
  }
}

}  // namespace norvik
