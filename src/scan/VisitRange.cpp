// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/VisitRange.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

namespace norvik {

namespace {

// The instant of a date and time in that time spec. A local time that a change of the clocks
// skips (a midnight some zones leap over into summer time) stands for the first one after
// the gap, where that day or hour begins.
QDateTime instantOf(const QDate& date, const QTime& time, Qt::TimeSpec spec, int offset) {
  QDateTime at(date, time, spec, offset);
  // UTC and fixed offsets skip no hour, so a failure there is final; only local time is searched
  // for the end of a gap.
  if (at.isValid() || spec != Qt::LocalTime) return at;
  // UTC has no gaps, so it serves as a wall clock to count on: for a midnight in a gap up to
  // 01:00, the 60th try reads 01:00.
  const QDateTime wall(date, time, Qt::UTC);
  for (int minutes = 1; minutes <= 24 * 60; ++minutes) {
    const QDateTime later = wall.addSecs(minutes * 60);
    QDateTime local(later.date(), later.time(), Qt::LocalTime);
    if (local.isValid()) return local;
  }
  return at;
}

}  // namespace

std::optional<qint64> parseVisitBound(const QString& text, bool last) {
  static const QRegularExpression form(
      QStringLiteral(
          R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?(Z|[+-]\d{2}:?\d{2})?)?$)"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!date.isValid()) return std::nullopt;
  const bool hasTime = m.hasCaptured(4);
  const bool hasSeconds = m.hasCaptured(6);
  const QTime time = hasTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                     hasSeconds ? m.captured(6).toInt() : 0)
                             : QTime(0, 0);
  if (!time.isValid()) return std::nullopt;
  Qt::TimeSpec spec = Qt::LocalTime;
  int offset = 0;
  if (m.hasCaptured(7)) {
    const QString z = m.captured(7);
    if (z.compare(u"Z", Qt::CaseInsensitive) == 0) {
      spec = Qt::UTC;
    } else {
      const QString digits = QString(z.mid(1)).remove(u':');
      const int hours = QStringView(digits).left(2).toInt(),
                minutes = QStringView(digits).mid(2).toInt();
      if (hours > 23 || minutes > 59) return std::nullopt;
      spec = Qt::OffsetFromUTC;
      offset = (hours * 3600 + minutes * 60) * (z.front() == u'-' ? -1 : 1);
    }
  }
  const QDateTime start = instantOf(date, time, spec, offset);
  if (!start.isValid()) return std::nullopt;
  if (!last) return start.toMSecsSinceEpoch();
  // The last instant of what the text names: its day, minute or second.
  const QDateTime end = !hasTime     ? instantOf(date.addDays(1), QTime(0, 0), spec, offset)
                        : hasSeconds ? start.addSecs(1)
                                     : start.addSecs(60);
  if (!end.isValid()) return std::nullopt;
  return end.toMSecsSinceEpoch() - 1;
}

QDate presetFirstDay(VisitPreset preset, QDate today) {
  switch (preset) {
    case VisitPreset::today:
      return today;
    case VisitPreset::last7Days:
      return today.addDays(-6);
    case VisitPreset::last30Days:
      return today.addDays(-29);
    case VisitPreset::thisYear:
      return QDate(today.year(), 1, 1);
    case VisitPreset::anyTime:
    case VisitPreset::between:
      break;
  }
  return {};
}

std::optional<VisitRange> presetRange(VisitPreset preset, QDate today, QDate from, QDate to) {
  // Through the dates' text, so that the window's range is the console's to the millisecond,
  // a day that the clocks enter late included.
  const auto bound = [](QDate day, bool last) {
    return day.isValid() ? parseVisitBound(day.toString(Qt::ISODate), last) : std::nullopt;
  };
  VisitRange range;
  if (preset == VisitPreset::anyTime) return range;
  if (preset == VisitPreset::between) {
    range.from = bound(from, false);
    range.to = bound(to, true);
    if (!range.from || !range.to) return std::nullopt;
    return range;
  }
  range.from = bound(presetFirstDay(preset, today), false);
  if (!range.from) return std::nullopt;
  return range;
}

void VisitRangeFilter::entryDetails(const EntryDetails& details) {
  inRange_ = details.lastVisit && range_.holds(*details.lastVisit);
  if (inRange_) out_.entryDetails(details);
}

void VisitRangeFilter::entryUtf8(const char* title, qsizetype titleSize, const char* url,
                                 qsizetype urlSize, int group) {
  passing_ = inRange_;
  // Used up here, so that a following entry without details is not let through on this one's
  // verdict.
  inRange_ = false;
  if (passing_) out_.entryUtf8(title, titleSize, url, urlSize, group);
}

void VisitRangeFilter::entry(const QString& title, const QString& url, int group) {
  passing_ = inRange_;
  inRange_ = false;
  if (passing_) out_.entry(title, url, group);
}

void VisitRangeFilter::entryFormed(const char* title, qsizetype titleSize, const char* url,
                                   qsizetype urlSize, int group, const char* formed,
                                   size_t formedSize) {
  passing_ = inRange_;
  inRange_ = false;
  if (passing_) out_.entryFormed(title, titleSize, url, urlSize, group, formed, formedSize);
}

void VisitRangeFilter::add(int keyword) {
  if (passing_) out_.add(keyword);
}

}  // namespace norvik
