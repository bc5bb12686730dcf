// SPDX-License-Identifier: GPL-3.0-or-later
// A database that keeps the matches of many scans, of one machine or of many: a SQLite file
// (the embedded default) or a PostgreSQL server, with one schema for both.
//
//   norvik_schema  one row: the schema's version
//   scans          one row per scan: where, who, when, with what, how it ended
//   matches        the matches of each scan that ended well, as --format csv has them
//   sightings      one row per (host, user, store, url, keyword), updated by each scan
//
// A scan's matches go in one transaction: a scan that fails or is stopped leaves its scans
// row marked so, and none of its matches.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <unordered_set>

#include "records/RecordSink.h"
#include "sources/ScanSources.h"
#include "text/Result.h"

namespace norvik {

// What a scans row tells of the scan besides its matches.
struct ScanInfo {
  // This machine's host name and the current user's name, with nothing else set.
  static ScanInfo here();
  QString host, user, version;
  QStringList profiles;  // the keyword profiles' names; none for keywords given one by one
  bool removeDuplicates = false;
  std::optional<qint64> since, until;  // the range of last visits, ms since 1970 UTC
};

// How a scan ended, as its scans row keeps it: "done", "stopped" or "failed".
enum class ScanEnd { done, stopped, failed };

// One scan as the list of a database's scans gives it, newest first.
struct ScanSummary {
  qint64 id = 0;
  QString host, user, started, finished, status, profiles;
  qint64 rows = 0;
};

// One match as the matches table holds it.
struct MatchValues {
  QString keyword, title, url;
  int group = 0;
  EntryDetails details;
};

class DatabaseLink;

class ScanDatabase {
 public:
  // The schema this program writes; a database of an older one is upgraded as it is opened,
  // one of a newer one refused.
  static constexpr int schemaVersion = 2;

  // Whether the target names a PostgreSQL server ("postgresql://" or "postgres://").
  static bool isServerAddress(const QString& target);
  // Whether this build can write to a PostgreSQL server.
  static bool hasServerSupport();

  // The code of an error; its text is the reason, which never holds a password.
  enum FailureCode {
    failed = 1,  // the database cannot be opened, read or written
    refused,     // a target that is never written (openScanDatabase): a wrong argument
  };

  // Opens the database the target names, creating its schema where it has none and
  // upgrading an older one. A file that is some other SQLite database, a file that is no
  // database, a newer schema or a server that cannot be reached gives the reason. `upTo`
  // makes the schema of an older version (for tests of the upgrade).
  static Result<std::unique_ptr<ScanDatabase>> open(const QString& target,
                                                    int upTo = schemaVersion);
  // A SQLite file opened to be read only, as the window loads one; nothing is created.
  static Result<std::unique_ptr<ScanDatabase>> openToRead(const QString& file);
  // Whether the file begins as a SQLite database does.
  static bool looksLikeSqliteFile(const QString& file);

  ~ScanDatabase();
  ScanDatabase(const ScanDatabase&) = delete;
  ScanDatabase& operator=(const ScanDatabase&) = delete;

  // Enters the scan's row (marked "running", at once, on its own) and opens the transaction
  // of its matches.
  Result<> beginScan(const ScanInfo& info);
  // One match of the running scan; written in batches.
  bool addMatch(const MatchValues& match);
  // Ends the scan: when done, its last matches are written, the sightings updated and the
  // transaction committed with the row's end; otherwise its matches are rolled back and its
  // row marked stopped or failed. `exitStatus` is the scanner's. An error when the end could
  // not be kept as asked (a scan that was to be done is not).
  Result<> endScan(ScanEnd end, int exitStatus);
  qint64 scanId() const { return scanId_; }
  qint64 matchesWritten() const { return written_; }
  // The version the database's schema has now.
  int version() const { return version_; }

  // A statement of the caller's own, and the rows of a query as texts (a null as a null
  // QString): for tools and tests.
  Result<> run(const QString& sql);
  Result<QList<QStringList>> select(const QString& sql);

  // The scans kept, newest first.
  Result<QList<ScanSummary>> scans();
  // The matches of one scan, in the order they were found (a SQLite file's).
  Result<QList<MatchValues>> matches(qint64 scanId);

 private:
  explicit ScanDatabase(std::unique_ptr<DatabaseLink> link);
  Result<> prepareSchema(int upTo);
  Result<> flushBatch();

  std::unique_ptr<DatabaseLink> link_;
  int version_ = 0;
  qint64 scanId_ = 0;
  qint64 written_ = 0;
  bool inScan_ = false;
  QString scanHost_, scanUser_, scanStarted_;
  QList<MatchValues> batch_;
  QString error_;  // the first failure of a batch while the scan runs
};

// The database a console scan of these sources writes to, opened as ScanDatabase::open()
// does. A file the scan reads (a history file or one of its companions, through any link),
// the scan's --output file and an empty name are refused, with the code
// ScanDatabase::refused.
Result<std::unique_ptr<ScanDatabase>> openScanDatabase(const QString& target,
                                                       const QString& outputFile,
                                                       const QList<ScanSource>& sources);

// The record sink that hands a scan's matches to a database: each record with its entry's
// own texts and details. With duplicate removal a record is left out when its dump line has
// come before, as the other outputs judge it.
class DatabaseSink : public RecordSink {
 public:
  DatabaseSink(ScanDatabase& database, bool removeDuplicates)
      : database_(database), removeDuplicates_(removeDuplicates) {}

  void begin(const QStringList& keywords) override { keywords_ = keywords; }
  void entryDetails(const EntryDetails& details) override {
    nextDetails_ = details;
    hasNextDetails_ = true;
  }
  void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                 int group) override;
  void entry(const QString& title, const QString& url, int group) override;
  void add(int keyword) override;
  // Whether a write has failed: the scan's matches cannot all be kept.
  bool failed() const { return failed_; }

 private:
  ScanDatabase& database_;
  bool removeDuplicates_;
  QStringList keywords_;
  EntryDetails nextDetails_;
  bool hasNextDetails_ = false;
  MatchValues current_;
  std::unordered_set<std::string> seen_;
  bool failed_ = false;
};

// The record sink that hands every record to two others, in turn.
class TeeSink : public RecordSink {
 public:
  TeeSink(RecordSink& first, RecordSink& second) : first_(first), second_(second) {}
  void begin(const QStringList& keywords) override;
  void entryDetails(const EntryDetails& details) override;
  bool wantsDetails() const override { return first_.wantsDetails() || second_.wantsDetails(); }
  void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                 int group) override;
  void entry(const QString& title, const QString& url, int group) override;
  void add(int keyword) override;

 private:
  RecordSink& first_;
  RecordSink& second_;
};

}  // namespace norvik
