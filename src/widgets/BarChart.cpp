// SPDX-License-Identifier: GPL-3.0-or-later
#include "widgets/BarChart.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace norvik {

namespace {

constexpr double gap = 6;
constexpr double markerSide = 10;

QFont boldOf(QFont font) {
  font.setBold(true);
  return font;
}

}  // namespace

double Bar::total() const {
  double sum = 0;
  for (const BarPart& part : parts) sum += std::max(0.0, part.value);
  return sum;
}

QString barValueText(double value, double whole) {
  const double share = whole > 0 ? 100.0 * value / whole : 0;
  return QStringLiteral("%1 (%2 %)").arg(std::llround(value)).arg(share, 0, 'f', 1);
}

BarChart::BarChart(Layout layout, QWidget* parent) : QWidget(parent), layout_(layout) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 120);
}

void BarChart::setTitle(const QString& title) {
  title_ = title;
  update();
}

void BarChart::setNote(const QString& note) {
  note_ = note;
  update();
}

void BarChart::setBars(const QList<Bar>& bars) {
  bars_ = bars;
  update();
}

void BarChart::setWhole(double whole) {
  whole_ = whole;
  update();
}

double BarChart::whole() const {
  if (whole_ >= 0) return whole_;
  double sum = 0;
  for (const Bar& bar : bars_) sum += bar.total();
  return sum;
}

void BarChart::setLegend(const QList<BarLegendEntry>& legend) {
  legend_ = legend;
  update();
}

void BarChart::setEmptyText(const QString& text) {
  emptyText_ = text;
  update();
}

double BarChart::maxTotal() const {
  double most = 0;
  for (const Bar& bar : bars_) most = std::max(most, bar.total());
  return most;
}

double BarChart::rowHeight() const {
  return std::ceil(QFontMetricsF(font()).height()) + 4;
}

double BarChart::labelWidth() const {
  const QFontMetricsF metrics(font());
  double widest = 0;
  for (const Bar& bar : bars_) widest = std::max(widest, metrics.horizontalAdvance(bar.label));
  // A long caption takes at most a third of the width; it is cut with an ellipsis.
  return std::min(widest, width() / 3.0);
}

double BarChart::valueWidth() const {
  const QFontMetricsF metrics(font());
  double widest = 0;
  for (const Bar& bar : bars_)
    widest = std::max(widest, metrics.horizontalAdvance(barValueText(bar.total(), whole())));
  return widest;
}

double BarChart::legendHeight() const {
  return legend_.isEmpty() ? 0 : rowHeight() + gap;
}

QRectF BarChart::plotRect() const {
  const QFontMetricsF metrics(font());
  double top = margin;
  if (!title_.isEmpty()) top += QFontMetricsF(boldOf(font())).height() + gap;
  if (!note_.isEmpty()) top += metrics.height() + gap;
  double bottom = height() - margin - legendHeight();
  double left = margin, right = width() - margin;
  if (layout_ == Layout::rows) {
    left += labelWidth() + gap;
    right -= valueWidth() + gap;
  } else {
    bottom -= metrics.height() + gap;  // the columns' captions
    left += metrics.horizontalAdvance(QString::number(std::llround(maxTotal()))) + gap;
  }
  return QRectF(QPointF(left, top), QPointF(std::max(left, right), std::max(top, bottom)));
}

QRectF BarChart::barRect(int index) const {
  if (index < 0 || index >= bars_.size()) return {};
  const QRectF plot = plotRect();
  const double most = maxTotal();
  const double share = most > 0 ? bars_[index].total() / most : 0;
  const double n = double(bars_.size());
  if (layout_ == Layout::rows) {
    const double step = std::min(plot.height() / n, rowHeight() * 1.5);
    const double thick = std::max(1.0, step * 0.7);
    return {plot.left(), plot.top() + step * index + (step - thick) / 2, plot.width() * share,
            thick};
  }
  const double step = plot.width() / n;
  const double thick = std::max(1.0, step * 0.8);
  const double tall = plot.height() * share;
  return {plot.left() + step * index + (step - thick) / 2, plot.bottom() - tall, thick, tall};
}

int BarChart::columnCaptionStep() const {
  if (bars_.isEmpty()) return 1;
  const QFontMetricsF metrics(font());
  double widest = 0;
  for (const Bar& bar : bars_) widest = std::max(widest, metrics.horizontalAdvance(bar.label));
  const double step = plotRect().width() / double(bars_.size());
  return std::max(1, int(std::ceil((widest + gap) / std::max(1.0, step))));
}

void BarChart::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) update();
  QWidget::changeEvent(event);
}

void BarChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  painter.fillRect(rect(), colours.base());
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const QColor text = colours.color(QPalette::Text);
  const QColor faint = colours.color(QPalette::Mid);
  const QFontMetricsF metrics(font());

  double y = margin;
  if (!title_.isEmpty()) {
    painter.setFont(boldOf(font()));
    painter.setPen(text);
    const double h = QFontMetricsF(painter.font()).height();
    painter.drawText(QRectF(0, y, width(), h), Qt::AlignHCenter | Qt::AlignTop, title_);
    y += h + gap;
  }
  painter.setFont(font());
  if (!note_.isEmpty()) {
    painter.setPen(text);
    painter.drawText(QRectF(0, y, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     note_);
  }
  if (bars_.isEmpty() || maxTotal() <= 0) {
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, emptyText_);
    return;
  }

  const QRectF plot = plotRect();
  const double all = whole();
  const QColor accent = colours.color(QPalette::Highlight);
  const int captionStep = layout_ == Layout::columns ? columnCaptionStep() : 1;
  if (layout_ == Layout::columns) {
    // The axis: its foot and its top, with the largest column's value.
    painter.setPen(QPen(faint, 1));
    painter.drawLine(QPointF(plot.left(), plot.bottom() + 0.5),
                     QPointF(plot.right(), plot.bottom() + 0.5));
    painter.drawLine(QPointF(plot.left(), plot.top() + 0.5),
                     QPointF(plot.right(), plot.top() + 0.5));
    painter.setPen(text);
    painter.drawText(QRectF(margin, plot.top() - metrics.height() / 2, plot.left() - margin - gap,
                            metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QString::number(std::llround(maxTotal())));
    painter.drawText(QRectF(margin, plot.bottom() - metrics.height() / 2,
                            plot.left() - margin - gap, metrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("0"));
  }
  for (int i = 0; i < bars_.size(); ++i) {
    const Bar& bar = bars_[i];
    const QRectF whole = barRect(i);
    const double total = bar.total();
    // The parts one after another: left to right in a row, bottom to top in a column.
    double done = 0;
    for (const BarPart& part : bar.parts) {
      if (part.value <= 0 || total <= 0) continue;
      const double share = part.value / total;
      QRectF piece = whole;
      if (layout_ == Layout::rows) {
        piece.setLeft(whole.left() + whole.width() * done);
        piece.setWidth(whole.width() * share);
      } else {
        piece.setBottom(whole.bottom() - whole.height() * done);
        piece.setTop(piece.bottom() - whole.height() * share);
      }
      painter.fillRect(piece, part.color.isValid() ? part.color : accent);
      done += share;
    }
    painter.setPen(text);
    if (layout_ == Layout::rows) {
      const QRectF label(margin, whole.top() - 4, plot.left() - margin - gap, whole.height() + 8);
      painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                       metrics.elidedText(bar.label, Qt::ElideRight, label.width()));
      painter.drawText(QRectF(whole.right() + gap, label.top(), valueWidth() + gap, label.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, barValueText(total, all));
    } else if (i % captionStep == 0) {
      const double step = plot.width() / double(bars_.size());
      const double centre = plot.left() + step * (i + 0.5);
      const double wide = metrics.horizontalAdvance(bar.label) + 2;
      painter.drawText(QRectF(centre - wide / 2, plot.bottom() + gap / 2, wide, metrics.height()),
                       Qt::AlignHCenter | Qt::AlignTop, bar.label);
    }
  }
  if (!legend_.isEmpty()) {
    // One row of markers and captions, centred under the chart.
    double wide = 0;
    for (const BarLegendEntry& e : legend_)
      wide += markerSide + 4 + metrics.horizontalAdvance(e.label) + 2 * gap;
    double x = std::max(double(margin), (width() - wide) / 2);
    const double top = height() - margin - rowHeight();
    for (const BarLegendEntry& e : legend_) {
      painter.fillRect(QRectF(x, top + (rowHeight() - markerSide) / 2, markerSide, markerSide),
                       e.color);
      x += markerSide + 4;
      painter.setPen(text);
      const double w = metrics.horizontalAdvance(e.label) + 2;
      painter.drawText(QRectF(x, top, w, rowHeight()), Qt::AlignLeft | Qt::AlignVCenter, e.label);
      x += w + 2 * gap - 2;
    }
  }
}

}  // namespace norvik
