// SPDX-License-Identifier: GPL-3.0-or-later
// A bar chart drawn with QPainter, in the colours of the widget's palette: a title across
// the top, then either horizontal bars (a caption left of each, its count and share right
// of it), or columns of coloured parts stacked on one another with their captions below and
// a legend of the parts' colours. A note may sit under the title.
#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace norvik {

struct BarPart {
  double value = 0;
  QColor color;  // invalid: the palette's highlight colour
};

struct Bar {
  QString label;
  QList<BarPart> parts;
  double total() const;
};

struct BarLegendEntry {
  QString label;
  QColor color;
};

// The text right of a horizontal bar: its value and its share of the whole, "12 (3.4 %)".
QString barValueText(double value, double whole);

class BarChart : public QWidget {
  Q_OBJECT

 public:
  enum class Layout { rows, columns };

  static constexpr int margin = 12;

  explicit BarChart(Layout layout, QWidget* parent = nullptr);

  Layout layout() const { return layout_; }
  QString title() const { return title_; }
  void setTitle(const QString& title);
  // A line under the title: "no visit time: 12".
  QString note() const { return note_; }
  void setNote(const QString& note);
  // The bars, in order: top to bottom, or left to right.
  const QList<Bar>& bars() const { return bars_; }
  void setBars(const QList<Bar>& bars);
  // What a bar's share is of; by default the sum of the bars.
  void setWhole(double whole);
  double whole() const;
  void setLegend(const QList<BarLegendEntry>& legend);
  const QList<BarLegendEntry>& legend() const { return legend_; }
  // The text shown where there are no bars.
  void setEmptyText(const QString& text);

  // Where bar `index` is drawn at the widget's present size (a column: all its parts).
  QRectF barRect(int index) const;
  // The captions of the columns that are drawn; a crowded axis draws every n-th only.
  int columnCaptionStep() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QRectF plotRect() const;
  double maxTotal() const;
  double labelWidth() const;
  double valueWidth() const;
  double legendHeight() const;
  double rowHeight() const;

  Layout layout_;
  QString title_, note_, emptyText_;
  QList<Bar> bars_;
  QList<BarLegendEntry> legend_;
  double whole_ = -1;
};

}  // namespace norvik
