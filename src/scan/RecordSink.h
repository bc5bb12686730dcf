// Where a scan's match records go as they are found.
#pragma once

#include <QString>
#include <QStringList>

namespace norvik {

// The scan job hands each record over as it finds it: first the history entry (its title,
// address and browser group code), then one add() for every keyword that matched it, in
// keyword order. What a record line holds is fixed by the record format (UntCore.h): the
// fields are escaped and freed of line breaks by whoever forms the line.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // The job's keyword list; add() gives indices into it. Called once, before any record.
  virtual void begin(const QStringList& keywords) = 0;
  // The entry of the records that follow, as SQLite gave its texts: UTF-8 that may be
  // invalid, read as KeywordMatcher::decodeUtf8 reads it. Valid until the next entry.
  virtual void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                         int group) = 0;
  // The entry of the records that follow, as texts.
  virtual void entry(const QString& title, const QString& url, int group) = 0;
  // One record: keyword `keyword` of the list found in the current entry.
  virtual void add(int keyword) = 0;
};

}  // namespace norvik
