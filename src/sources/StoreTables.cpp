// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/StoreTables.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "text/Text.h"

namespace norvik {

namespace {

bool sameName(const char* a, const char* b) {
  return a == b || (a && b && std::strcmp(a, b) == 0);
}

// Microseconds from 1601-01-01 to 1970-01-01.
constexpr qint64 chromiumEpochUs = 11644473600LL * 1000000;

qint64 floorDiv(qint64 a, qint64 b) {
  const qint64 q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

bool StoreTable::operator==(const StoreTable& o) const {
  return sameName(table, o.table) && sameName(titleColumn, o.titleColumn) &&
         sameName(urlColumn, o.urlColumn) && sameName(visitsColumn, o.visitsColumn) &&
         sameName(lastVisitColumn, o.lastVisitColumn) && clock == o.clock && perVisit == o.perVisit;
}

std::optional<qint64> visitTimeInYears(qint64 ms) {
  // 9999-12-31 23:59:59.999 UTC: the last moment a four-digit year can show.
  constexpr qint64 lastMs = 253402300799999;
  if (ms <= 0 || ms > lastMs) return std::nullopt;
  return ms;
}

std::optional<std::pair<qint64, qint64>> visitValueBounds(VisitClock clock,
                                                          std::optional<qint64> fromMs,
                                                          std::optional<qint64> toMs) {
  constexpr qint64 lastMs = 253402300799999;  // as visitTimeInYears takes it
  // Only times from the first millisecond after 1970 to the last one of 9999 are times.
  const qint64 from = std::max<qint64>(fromMs.value_or(1), 1);
  const qint64 to = std::min<qint64>(toMs.value_or(lastMs), lastMs);
  if (from > to) return std::pair<qint64, qint64>(1, 0);
  switch (clock) {
    case VisitClock::chromiumMicros:
      // A time is the microseconds' thousands, rounded down: each takes 1000 values.
      return std::pair(chromiumEpochUs + from * 1000, chromiumEpochUs + to * 1000 + 999);
    case VisitClock::unixMicros:
      return std::pair(from * 1000, to * 1000 + 999);
    case VisitClock::unixMillis:
      return std::pair(from, to);
    case VisitClock::unixSeconds:
      // A second is its first millisecond: those whose start lies in the range.
      return std::pair(from / 1000 + (from % 1000 != 0 ? 1 : 0), to / 1000);
    case VisitClock::none:
      break;
  }
  return std::nullopt;
}

std::optional<qint64> visitTimeMs(VisitClock clock, qint64 value) {
  switch (clock) {
    case VisitClock::chromiumMicros:
      if (value <= chromiumEpochUs) return std::nullopt;
      return visitTimeInYears(floorDiv(value - chromiumEpochUs, 1000));
    case VisitClock::unixMicros:
      if (value <= 0) return std::nullopt;
      return visitTimeInYears(floorDiv(value, 1000));
    case VisitClock::unixMillis:
      if (value <= 0) return std::nullopt;
      return visitTimeInYears(value);
    case VisitClock::unixSeconds:
      // Past this the milliseconds would not fit.
      if (value <= 0 || value > std::numeric_limits<qint64>::max() / 1000) return std::nullopt;
      return visitTimeInYears(value * 1000);
    case VisitClock::none:
      break;
  }
  return std::nullopt;
}

std::optional<StoreTable> chromiumTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, QLatin1StringView("HISTORY")))
    return StoreTable{"urls",        "title",           "url",
                      "visit_count", "last_visit_time", VisitClock::chromiumMicros};
  if (containsText(QStringLiteral("Index"), fileName))
    return StoreTable{"pages_content", "c1title", "c0url"};
  return std::nullopt;
}

std::optional<StoreTable> firefoxTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, QLatin1StringView("PLACES.SQLITE")))
    return StoreTable{"moz_places",  "title",           "url",
                      "visit_count", "last_visit_date", VisitClock::unixMicros};
  return std::nullopt;
}

std::optional<StoreTable> epiphanyTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, QLatin1StringView("EPHY-HISTORY.DB")))
    return StoreTable{"urls",        "title",           "url",
                      "visit_count", "last_visit_time", VisitClock::unixMicros};
  return std::nullopt;
}

std::optional<StoreTable> falkonTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, QLatin1StringView("BROWSEDATA.DB")))
    return StoreTable{"history", "title", "url", "count", "date", VisitClock::unixMillis};
  return std::nullopt;
}

std::optional<StoreTable> qutebrowserTable(const QString& fileName) {
  if (equalsAsciiUpper(fileName, QLatin1StringView("HISTORY.SQLITE")))
    return StoreTable{.table = "History",
                      .titleColumn = "title",
                      .urlColumn = "url",
                      .lastVisitColumn = "atime",
                      .clock = VisitClock::unixSeconds,
                      .perVisit = true};
  return std::nullopt;
}

}  // namespace norvik
