// SPDX-License-Identifier: GPL-3.0-or-later
// A range of last visits, and the record sink that passes on only the entries whose last
// visit falls in it.
#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "records/RecordSink.h"

namespace norvik {

// The instants of a range, in milliseconds since 1970-01-01 UTC, both included; a side
// without a bound is open.
struct VisitRange {
  std::optional<qint64> from, to;
  bool bounded() const { return from || to; }
  bool holds(qint64 ms) const { return (!from || ms >= *from) && (!to || ms <= *to); }
};

// A date as --since and --until take it: "YYYY-MM-DD", or a date and a time
// ("YYYY-MM-DD HH:MM", "YYYY-MM-DDTHH:MM:SS"), in local time unless a zone follows ("Z",
// "+HH:MM", "-HHMM"). The first instant it names, or, with `last`, the last one: the end of
// that day, minute or second. Nothing when the text is no such date.
std::optional<qint64> parseVisitBound(const QString& text, bool last);

// The ranges the window offers. Each but "any time" starts at the beginning of a local day:
// today's, that of the sixth or 29th day before it (seven or thirty days with today), the
// first of January; "between" runs from the start of its first day to the end of its last.
// None has an end but "between": a visit later than now is still in "today".
enum class VisitPreset { anyTime, today, last7Days, last30Days, thisYear, between };

// The range of a preset on the day `today`, as --since and --until of those dates give it;
// `from` and `to` are the days of "between" (a range whose first day comes after its last
// holds nothing). Nothing when a day is invalid.
std::optional<VisitRange> presetRange(VisitPreset preset, QDate today, QDate from = {},
                                      QDate to = {});
// The first day of a preset's range on the day `today`; an invalid date for "any time" and
// "between".
QDate presetFirstDay(VisitPreset preset, QDate today);

// Hands on to `out` only the entries whose details give a last visit in the range, with
// their records; an entry without a last visit, or without details, is left out.
class VisitRangeFilter : public RecordSink {
 public:
  VisitRangeFilter(RecordSink& out, VisitRange range) : out_(out), range_(range) {}

  void begin(const QStringList& keywords) override { out_.begin(keywords); }
  void entryDetails(const EntryDetails& details) override;
  bool wantsDetails() const override { return true; }  // the last visit decides
  void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                 int group) override;
  void entry(const QString& title, const QString& url, int group) override;
  void add(int keyword) override;
  EntryForm entryForm() const override { return out_.entryForm(); }
  void entryFormed(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                   int group, const char* formed, size_t formedSize) override;

 private:
  RecordSink& out_;
  VisitRange range_;
  bool inRange_ = false;  // the details just given
  bool passing_ = false;  // the current entry's records go on
};

}  // namespace norvik
