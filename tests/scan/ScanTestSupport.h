// SPDX-License-Identifier: GPL-3.0-or-later
// Fakes and fixtures for the scan job's tests: a target that models the main window and
// records every call, a job whose Internet Explorer names the test gives, and small SQLite
// history files with the browsers' own table layouts.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>
#include <utility>

#include "records/RecordSink.h"
#include "scan/ScanTarget.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
// Every test file of a binary prints Qt texts alike (one instantiation of each printer).
#include "support/Printers.h"

#include <string>

struct sqlite3;

namespace norvik::test {

// Models what a window shows (maximum, position, rows) and logs every call. Runs of rows and
// of steps are merged in the log, so it reads the same whatever the batch sizes were.
class FakeTarget : public ScanTarget {
 public:
  void progressSetMax(int m) override;
  void progressStep(int count) override;
  void progressReset() override;
  void scanDone() override;
  void expectRows(qsizetype rows) override;
  void appendRows(const ResultRows& r) override;
  void appendRowsFound(const ResultRows& r) override;  // logged as "found N"
  void dropLastRows(qsizetype count) override;
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) override;
  void showStats(const GroupCounts& counts) override;
  void storeNotCopied(const QString& path, const QString& reason) override;
  void noStoreCopied(const QString& temporaryFolder, const QString& reason) override;
  void storeChangedWhileRead(const QString& path) override;
  void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) override;
  QObject* targetContext() override { return context; }

  int max = -1;
  int position = 0;
  QList<ResultRow> rows;
  ResultRows compact;  // the same rows as they came, details and all
  // "expect N", "max N", "step N", "rows N", "reset", "done", "stats a b c d e f" (the six
  // classic counts), "stats a b c d e f + g h i j" when an added group has matches,
  // "drop N", "not copied PATH: REASON", "none copied FOLDER: REASON", "changed PATH",
  // "cut short PATH: REASON", "cut short by memory PATH: REASON"
  QStringList log;
  int calls = 0;            // every call, unmerged
  QList<QThread*> threads;  // the thread of every call
  std::function<void()> onSetMax, onStep, onRows;
  QObject* context = nullptr;

 private:
  void note(const QString& entry);
  void merge(const QString& kind, int n);
};

// A job with a given Internet Explorer history; it remembers each text it displayed.
class TestJob : public TScanThread {
 public:
  using TScanThread::data;
  using TScanThread::loadonly;
  using TScanThread::strkey;
  using TScanThread::strList;
  using TScanThread::TScanThread;

  QStringList ieNames;
  int ieCalls = 0;
  QStringList displayed;
  // Out of memory at these places: reading the Internet Explorer history, the display.
  bool ieThrows = false;
  bool displayThrows = false;

  void DisplayResult(const QString& text) override;
  // A scan's rows are remembered as the record text they stand for.
  void DisplayRows(ResultRows& rows) override;

  // The clock of the batches: 0 the job's own; n > 0 the interval passed at every n-th look;
  // -1 it never passes.
  int batchEvery = 0;

 protected:
  QStringList ieHistoryNames() override;
  bool intervalPassed(qint64 ms) const override;

 private:
  mutable int looks_ = 0;
};

// A record sink that keeps the record lines it gets, and runs out of memory (throws
// std::bad_alloc) at its `failAt`-th record, counted from 1 (0: never).
class RunOutSink : public RecordSink {
 public:
  explicit RunOutSink(int failAt) : failAt_(failAt) {}
  void begin(const QStringList& keywords) override { keywords_ = keywords; }
  void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                 int group) override;
  void entry(const QString& title, const QString& url, int group) override;
  void add(int keyword) override;

  QStringList lines;  // "keyword;title;url;group", unescaped

 private:
  int failAt_;
  int added_ = 0;
  QStringList keywords_;
  QString title_, url_;
  int group_ = 0;
};

// One scan through a job on this thread: the records it displayed, the target's log and how
// often it asked for the Internet Explorer names. `setup` may prepare target and job first.
struct Scan {
  QString records;
  QStringList log;
  int ieCalls = 0;
};
Scan scan(const QString& keys, const std::function<void(FakeTarget&, TestJob&)>& setup = {});

// Where the display begins in a FakeTarget's log (its "expect N"), or -1.
qsizetype displayStart(const QStringList& log);
// The log of the stores alone: everything before the display's own first call.
QStringList storeLog(const QStringList& log);

// One history entry: raw bytes, so tests can store NUL, invalid UTF-8 or a megabyte.
struct Entry {
  QByteArray url;
  QByteArray title;
};

// A connection for building fixtures; fails the test on any error.
class Db {
 public:
  explicit Db(const QString& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  void exec(const char* sql);
  // INSERT with the two values bound as text of exactly these bytes.
  void insert(const char* sql, const QByteArray& a, const QByteArray& b);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Chromium History: tables urls and visits.
void makeChromiumHistory(const QString& path, const QList<Entry>& entries);
// A Chromium History of `rows` rows on pages of smallPageSize bytes, every address holding
// "kw": a store small enough to spoil page by page.
constexpr int smallPageSize = 1024;
void makeSmallPagedHistory(const QString& path, int rows);
// A Chromium History of `rows` rows numbered i from 1, whose url and title are the SQL
// expressions given, in terms of i.
void makeNumberedChromiumHistory(const QString& path, int rows,
                                 const char* url = "'http://site.example/page/' || i",
                                 const char* title = "'A page title'");
// An old Chromium "History Index": the full-text table pages, whose content is pages_content.
void makeHistoryIndex(const QString& path, const QList<Entry>& entries);
// Firefox places.sqlite: moz_places (write-ahead log mode, as Firefox keeps it).
void makeFirefoxPlaces(const QString& path, const QList<Entry>& entries);
void addChromiumEntries(Db& db, const QList<Entry>& entries);
// The layouts that GNOME Web, Falkon and qutebrowser write (their fixtures' own schemas): one
// visit of each entry; qutebrowser's History has one row per visit, `visits` of each entry.
void makeGnomeWebHistory(const QString& path, const QList<Entry>& entries);
void makeFalkonHistory(const QString& path, const QList<Entry>& entries);
void makeQutebrowserHistory(const QString& path, const QList<Entry>& entries, int visits = 1);
// A store of that kind with these entries (Chromium's, Firefox's or one of the three above).
void makeStore(StoreKind kind, const QString& path, const QList<Entry>& entries);

// Where the browsers keep their data below a FakeHome, as the scan looks for them, each with
// a trailing "/": the Linux folders, or on Windows those below the moved application-data
// folders (no second Firefox folder there: firefoxXdg is empty).
struct StorePlaces {
  QString chrome, rockMelt, dragon, firefox, firefoxXdg, opera;
  QString chromium = {};
};
StorePlaces storePlaces(const QString& home, const QString& config);

// The stores that Debian's Chromium and Firefox ESR wrote (tests/fixtures/browsers, made by
// scripts/make-browser-fixtures), copied where the scan finds them in a fake home: Chromium's
// profile "Default" and Firefox's profile folder "fixture.default-esr".
struct BrowserStores {
  QString chromium, firefox;  // the copies' paths
};
BrowserStores placeBrowserStores(const QString& home, const QString& config,
                                 const QString& fixtures);

// The stores that Debian's GNOME Web, Falkon and qutebrowser wrote, copied where the scan
// finds them in a fake home: GNOME Web's data folder (Linux only: empty on Windows), Falkon's
// profile "default" and qutebrowser's data folder.
struct MoreBrowserStores {
  QString gnomeWeb, falkon, qutebrowser;  // the copies' paths
};
MoreBrowserStores placeMoreBrowserStores(const QString& home, const QString& config,
                                         const QString& fixtures);

// An entry of a store that a real browser wrote, with its visits and its last visit (ms since
// 1970) as the store's own SQL gives them.
struct StoreVisit {
  QString url;
  qint64 visits = 0;
  std::optional<qint64> lastVisit;
};
// Those of the entries whose address or title holds `like` (an SQL LIKE pattern), in the
// order a scan reads them; the store's kind is told by its file name.
QList<StoreVisit> storeVisits(const QString& store, const char* like);

// A text as UTF-8, so that a failed comparison prints readably.
inline std::string u8(const QString& s) {
  return s.toStdString();
}

// Every file of a folder (recursively) with its bytes, to compare before and after a scan.
QList<std::pair<QString, QByteArray>> snapshot(const QString& folder);

// A match's details as a scan hands them on: visits and last visit (ms since 1970), or none.
EntryDetails detailsOf(std::optional<qint64> visits, std::optional<qint64> last,
                       const char* profile, const char* store);

}  // namespace norvik::test
