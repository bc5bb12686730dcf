// SPDX-License-Identifier: GPL-3.0-or-later
// Which table of a history store is read, chosen by the store's file name.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace norvik {

// How a store writes the time of an entry's last visit.
enum class VisitClock {
  none,
  chromiumMicros,  // microseconds since 1601-01-01 UTC; 0: none
  unixMicros,      // microseconds since 1970-01-01 UTC; NULL: never visited
  unixMillis,      // milliseconds since 1970-01-01 UTC
  unixSeconds,     // seconds since 1970-01-01 UTC
};

// The table and columns a history store is read from, chosen by its file name. The visit
// columns are read where the table has them; a table without them still gives its entries.
// A table of visits (`perVisit`: one row per visit, no count of its own) gives one entry per
// address: its visits are the rows of that address, its last visit the latest of theirs and
// its title that of the latest visit.
struct StoreTable {
  const char* table;
  const char* titleColumn;
  const char* urlColumn;
  const char* visitsColumn = nullptr;     // the entry's visit count
  const char* lastVisitColumn = nullptr;  // its last visit, in `clock`
  VisitClock clock = VisitClock::none;
  bool perVisit = false;
  bool operator==(const StoreTable& o) const;
};

// A last visit as the store wrote it, in milliseconds since 1970-01-01 UTC; nothing for a
// time that stands for none (0, or a time before 1970 that no visit can have).
std::optional<qint64> visitTimeMs(VisitClock clock, qint64 value);
// A visit time in milliseconds since 1970 as shown: none before 1970 and after 9999, which no
// date of four-digit years can show nor a date range hold.
std::optional<qint64> visitTimeInYears(qint64 ms);
// The values of a last-visit column, in `clock`, that visitTimeMs takes to a time from
// `fromMs` to `toMs` (both included; a side without a bound is open): lowest and highest,
// one interval, as the time grows with the value. Nothing for a clock without times. A range
// that holds no time shown gives a lowest value above the highest.
std::optional<std::pair<qint64, qint64>> visitValueBounds(VisitClock clock,
                                                          std::optional<qint64> fromMs,
                                                          std::optional<qint64> toMs);
// Chromium family: "History" (any case) is urls, with visit_count and last_visit_time; a name
// holding "Index" is pages_content.
std::optional<StoreTable> chromiumTable(const QString& fileName);
// Firefox: "places.sqlite" (any case) is moz_places, with visit_count and last_visit_date.
std::optional<StoreTable> firefoxTable(const QString& fileName);
// GNOME Web: "ephy-history.db" is urls, with visit_count and last_visit_time (microseconds).
std::optional<StoreTable> epiphanyTable(const QString& fileName);
// Falkon: "browsedata.db" is history, with count and date (milliseconds).
std::optional<StoreTable> falkonTable(const QString& fileName);
// qutebrowser: "history.sqlite" is History, one row per visit with its atime (seconds).
std::optional<StoreTable> qutebrowserTable(const QString& fileName);

}  // namespace norvik
