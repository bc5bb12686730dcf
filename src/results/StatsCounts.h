// SPDX-License-Identifier: GPL-3.0-or-later
// What the statistics pages count of the rows listed: matches by their last visit (per day,
// week or month, per browser group), per keyword, per keyword profile and per site. Qt Core
// only; each count is one pass over the rows.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <string_view>

#include "records/ResultRows.h"
#include "sources/UntCore.h"  // GroupCounts

namespace norvik {

// --- Over time ---------------------------------------------------------------------------

enum class TimeUnit { day, week, month };

// The rows of each local day that have a last visit, by group, and those without one.
struct DayCounts {
  std::map<QDate, GroupCounts> days;
  qint64 noTime = 0;
};
// One pass over the rows; a day is the local calendar day of the last visit.
DayCounts countDays(const ResultRows& rows);

// The unit a span of days suits: days up to 31 of them, weeks up to 26 weeks, months beyond.
TimeUnit timeUnitFor(QDate first, QDate last);
// The first day of the unit that holds `day`: itself, the Monday of its week, the first of
// its month.
QDate unitStart(QDate day, TimeUnit unit);

struct TimeBar {
  QDate start;  // the unit's first day
  GroupCounts counts = {};
  qint64 total = 0;
};
// Every unit from the first day's to the last day's, the empty ones too, in order.
QList<TimeBar> timeBars(const DayCounts& days, TimeUnit unit);
// A bar's caption: "2027-01-04" (a day or the Monday of a week), "2027-01" (a month).
QString timeBarCaption(const TimeBar& bar, TimeUnit unit);

// --- Keywords, profiles and sites ------------------------------------------------------

struct NamedCount {
  QString name;
  qint64 count = 0;
  bool operator==(const NamedCount&) const = default;
};

// Largest first; equal counts in the order of their names (letter case folded).
void sortLargestFirst(QList<NamedCount>& counts);

// The rows of each keyword (a keyword listed twice counts its rows once).
QList<NamedCount> countKeywords(const ResultRows& rows);
// The rows of each keyword profile: a row counts for every profile its keyword came from
// (under "All profiles" a keyword of two profiles counts for both); a keyword that none of
// the map's profiles holds (rows loaded from a file) counts under `noProfile`.
QList<NamedCount> countProfiles(const ResultRows& rows,
                                const QHash<QString, QStringList>& keywordProfiles,
                                const QString& noProfile);

// The site of an address as the Sites page lists it: the host of a web address (http,
// https, ftp; letter case folded, the port, user and a leading "www." left off, an
// international name in its own letters where its domain vouches for them, else in its
// ASCII form), or, for any other scheme, the scheme and a colon
// ("file:", "about:"). An address without a scheme is taken as a host ("www.x.org/a").
QString siteOf(std::string_view url);
// The `top` sites with the most rows, largest first, then "others" for the rest when there
// are more.
QList<NamedCount> countSites(const ResultRows& rows, int top = 20);
inline constexpr QStringView othersCaption = u"others";

// "12.5 %" of a part of a whole: one decimal, "0 %" of nothing.
QString percentText(qint64 part, qint64 whole);

}  // namespace norvik
