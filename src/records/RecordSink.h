// SPDX-License-Identifier: GPL-3.0-or-later
// Where a scan's match records go as they are found.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace norvik {

// What a store tells of a history entry besides its texts: how often and when it was last
// visited (where the store keeps that), the browser profile it belongs to (the name of the
// folder that holds the store: "Default", "Profile 1", a Firefox profile's folder) and the
// store's path. The dump file's lines hold none of it.
struct EntryDetails {
  std::optional<qint64> visits;
  std::optional<qint64> lastVisit;  // milliseconds since 1970-01-01 UTC
  QString profile;
  QString store;
};

// The scan job hands each record over as it finds it: first the history entry (its title,
// address and browser group code), then one add() for every keyword that matched it, in
// keyword order. What a record line holds is fixed by the record format (UntCore.h): the
// fields are escaped and freed of line breaks by whoever forms the line.
class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // The job's keyword list; add() gives indices into it. Called once, before any record.
  virtual void begin(const QStringList& keywords) = 0;
  // The details of the entry that comes next (entry(), entryUtf8() or entryFormed()), just
  // before it; valid until that call returns. An entry without a call before it has none.
  // Nothing by default.
  virtual void entryDetails(const EntryDetails& details) { (void)details; }
  // Whether the sink uses the details: a sink that never does (the dump file's lines) spares
  // the scan reading the visit columns of every row. True by default.
  virtual bool wantsDetails() const { return true; }
  // The entry of the records that follow, as SQLite gave its texts: UTF-8 that may be
  // invalid, read as decodeUtf8 reads it. Valid until the next entry.
  virtual void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                         int group) = 0;
  // The entry of the records that follow, as texts.
  virtual void entry(const QString& title, const QString& url, int group) = 0;
  // One record: keyword `keyword` of the list found in the current entry.
  virtual void add(int keyword) = 0;

  // A sink that forms what its lines hold of an entry from SQLite's bytes alone may let the
  // scan form it ahead, on the threads that match the rows: it gives the function that
  // appends that form to `out`. Nothing by default.
  using EntryForm = void (*)(std::string& out, const char* title, qsizetype titleSize,
                             const char* url, qsizetype urlSize, int group);
  virtual EntryForm entryForm() const { return nullptr; }
  // entryUtf8(), with `formed` what entryForm() made of it; valid until the next entry.
  virtual void entryFormed(const char* title, qsizetype titleSize, const char* url,
                           qsizetype urlSize, int group, const char* formed, size_t formedSize) {
    (void)formed;
    (void)formedSize;
    entryUtf8(title, titleSize, url, urlSize, group);
  }
  // A hint, a few entries ahead of entryFormed(): an entry that will come with these formed
  // bytes and these keywords, so that the sink may fetch what it needs for them meanwhile.
  // Nothing by default.
  virtual void entryAhead(const char* formed, size_t formedSize, const int* hits, size_t hitCount) {
    (void)formed;
    (void)formedSize;
    (void)hits;
    (void)hitCount;
  }
};

}  // namespace norvik
