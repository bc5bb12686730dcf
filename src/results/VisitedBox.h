// SPDX-License-Identifier: GPL-3.0-or-later
// The "Visited" choice beside the result list's filter box: a range of last visits for the
// next scan and for the rows listed already. "Between…" shows two date fields.
#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

#include "scan/VisitRange.h"

class QComboBox;
class QDateEdit;
class QLabel;

namespace norvik {

class VisitedBox : public QWidget {
  Q_OBJECT

 public:
  explicit VisitedBox(QWidget* parent = nullptr);

  // The presets, in the order the choice lists them, and their captions.
  static QString presetCaption(VisitPreset preset);

  VisitPreset preset() const;
  void setPreset(VisitPreset preset);
  // The days of "Between…"; the last one is never before the first (moving one moves the other).
  QDate firstDay() const;
  QDate lastDay() const;
  void setDays(QDate first, QDate last);
  // The range chosen, on the day the clock gives; open for "Any time".
  VisitRange range() const;
  // What the status line says of it: empty for "Any time".
  QString rangeText() const;
  // The day it is; tests set a fixed one.
  void setClock(std::function<QDate()> today);

  // The width it needs at its height: the label, the choice and, for "Between…", the fields.
  int neededWidth() const;

  QLabel* label;
  QComboBox* choice;
  QDateEdit* fromDate;
  QDateEdit* toDate;

 signals:
  // The preset or a day of "Between…" changed.
  void rangeChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layOut();
  void presetChosen();

  std::function<QDate()> today_;
};

// The status line's words for a range of a preset on `today`: "visited today (since
// 2027-01-04)", "visited between 2026-01-01 and 2026-02-01"; empty for "Any time".
QString visitRangeText(VisitPreset preset, QDate today, QDate first, QDate last);

}  // namespace norvik
