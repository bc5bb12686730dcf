// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/VisitedBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include <algorithm>

#include "widgets/Widgets.h"

namespace norvik {

namespace {

constexpr VisitPreset presets[] = {VisitPreset::anyTime,   VisitPreset::today,
                                   VisitPreset::last7Days, VisitPreset::last30Days,
                                   VisitPreset::thisYear,  VisitPreset::between};
constexpr int gap = 4;

QString isoDay(QDate day) {
  return day.toString(Qt::ISODate);
}

}  // namespace

QString VisitedBox::presetCaption(VisitPreset preset) {
  switch (preset) {
    case VisitPreset::anyTime:
      return QStringLiteral("Any time");
    case VisitPreset::today:
      return QStringLiteral("Today");
    case VisitPreset::last7Days:
      return QStringLiteral("Last 7 days");
    case VisitPreset::last30Days:
      return QStringLiteral("Last 30 days");
    case VisitPreset::thisYear:
      return QStringLiteral("This year");
    case VisitPreset::between:
      return QStringLiteral("Between\u2026");
  }
  return {};
}

QString visitRangeText(VisitPreset preset, QDate today, QDate first, QDate last) {
  switch (preset) {
    case VisitPreset::anyTime:
      return {};
    case VisitPreset::between:
      return QStringLiteral("visited between %1 and %2").arg(isoDay(first), isoDay(last));
    case VisitPreset::today:
    case VisitPreset::last7Days:
    case VisitPreset::last30Days:
    case VisitPreset::thisYear:
      break;
  }
  return QStringLiteral("visited %1 (since %2)")
      .arg(VisitedBox::presetCaption(preset).toLower(), isoDay(presetFirstDay(preset, today)));
}

VisitedBox::VisitedBox(QWidget* parent)
    : QWidget(parent), today_([] { return QDate::currentDate(); }) {
  label = new QLabel(QStringLiteral("Visited"), this);
  label->setObjectName(QStringLiteral("lblvisited"));
  choice = new QComboBox(this);
  choice->setObjectName(QStringLiteral("cbvisited"));  // the box itself is pvisited
  for (VisitPreset preset : presets) choice->addItem(presetCaption(preset), int(preset));
  label->setBuddy(choice);
  const auto makeDate = [this](const char* name) {
    auto* edit = new QDateEdit(this);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->hide();
    return edit;
  };
  fromDate = makeDate("edtvisitedfrom");
  toDate = makeDate("edtvisitedto");
  describeControl(choice, QStringLiteral("Visited"),
                  QStringLiteral("Lists and scans only the entries last visited in this range"));
  for (QDateEdit* edit : {fromDate, toDate}) {
    const bool from = edit == fromDate;
    const QString name = from ? QStringLiteral("Visited from") : QStringLiteral("Visited until");
    const QString description = from ? QStringLiteral("The first day of the range")
                                     : QStringLiteral("The last day of the range");
    describeControl(edit, name, description);
    // The date's own text box inside it, which a screen reader reaches as well.
    for (QLineEdit* text : edit->findChildren<QLineEdit*>())
      describeControl(text, name, description);
  }
  const QDate today = today_();
  fromDate->setDate(today.addDays(-29));
  toDate->setDate(today);
  connect(choice, &QComboBox::currentIndexChanged, this, &VisitedBox::presetChosen);
  connect(fromDate, &QDateEdit::dateChanged, this, [this](QDate day) {
    if (toDate->date() < day) toDate->setDate(day);
    if (preset() == VisitPreset::between) emit rangeChanged();
  });
  connect(toDate, &QDateEdit::dateChanged, this, [this](QDate day) {
    if (fromDate->date() > day) fromDate->setDate(day);
    if (preset() == VisitPreset::between) emit rangeChanged();
  });
  layOut();
}

VisitPreset VisitedBox::preset() const {
  return VisitPreset(choice->currentData().toInt());
}

void VisitedBox::setPreset(VisitPreset preset) {
  choice->setCurrentIndex(choice->findData(int(preset)));
}

QDate VisitedBox::firstDay() const {
  return fromDate->date();
}

QDate VisitedBox::lastDay() const {
  return toDate->date();
}

void VisitedBox::setDays(QDate first, QDate last) {
  toDate->setDate(std::max(first, last));
  fromDate->setDate(first);
}

VisitRange VisitedBox::range() const {
  return presetRange(preset(), today_(), firstDay(), lastDay()).value_or(VisitRange{});
}

QString VisitedBox::rangeText() const {
  return visitRangeText(preset(), today_(), firstDay(), lastDay());
}

void VisitedBox::setClock(std::function<QDate()> today) {
  today_ = std::move(today);
}

int VisitedBox::neededWidth() const {
  // As layOut() places them: a gap before each part and after the last.
  int width = gap + label->sizeHint().width() + gap + choice->sizeHint().width() + gap;
  if (preset() == VisitPreset::between)
    width += fromDate->sizeHint().width() + gap + toDate->sizeHint().width() + gap;
  return width;
}

void VisitedBox::presetChosen() {
  const bool between = preset() == VisitPreset::between;
  fromDate->setVisible(between);
  toDate->setVisible(between);
  layOut();
  emit rangeChanged();
}

void VisitedBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void VisitedBox::layOut() {
  const int h = height();
  int x = gap;
  const auto place = [&](QWidget* w) {
    const int wide = w->sizeHint().width();
    const int high = std::min(h, w->sizeHint().height());
    w->setGeometry(x, (h - high) / 2, wide, high);
    x += wide + gap;
  };
  place(label);
  place(choice);
  if (fromDate->isVisibleTo(this)) {
    place(fromDate);
    place(toDate);
  }
}

}  // namespace norvik
