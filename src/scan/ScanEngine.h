// SPDX-License-Identifier: GPL-3.0-or-later
// The scan itself: the sources searched in order, each store read, every entry matched
// against the keywords and every match handed to a record sink. Plain Qt Core: it runs on
// whatever thread calls run(), with no event loop; the window's job and the console scanner
// both drive it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "scan/VisitRange.h"
#include "sources/UntCore.h"  // ScanSource

namespace norvik {

class KeywordMatcher;
class RecordSink;
class SourceSearch;

// What a scan tells as it goes, on the thread that runs it. The progress of a SQLite store:
// its maximum once its rows are counted (none for a store without rows), a step for every
// row, a reset after the store. The stores it passes over or cannot read to their end are
// told as ScanTarget tells them; nothing is told after a stop request.
class ScanEvents {
 public:
  virtual ~ScanEvents() = default;

  // A store is about to be read: the `number`-th (from 1) of the `total` stores this scan
  // found, of browser group `group`, at `path` (native separators). Every store the scan
  // would list (listSourceStores) is told once, in the order read, before anything else of
  // it; the stores are all found before the first is read, so `total` holds from the first.
  virtual void storeStarted(int number, int total, int group, const QString& path) {
    Q_UNUSED(number);
    Q_UNUSED(total);
    Q_UNUSED(group);
    Q_UNUSED(path);
  }

  virtual void progressSetMax(int max) = 0;
  virtual void progressStep() = 0;  // one row
  virtual void progressReset() = 0;
  virtual void storeNotCopied(const QString& path, const QString& reason) = 0;
  virtual void storeChangedWhileRead(const QString& path) = 0;
  virtual void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) = 0;
  // A folder where stores are looked for that is there but could not be listed (no
  // permission, a path longer than the system allows), with the system's reason: the
  // histories below it, if any, were not read. Told once each, before the first store.
  virtual void folderNotListed(const QString& path, const QString& reason) {
    Q_UNUSED(path);
    Q_UNUSED(reason);
  }
  // Once, after every source, when stores were found and not one of them could be copied,
  // or not one row of any of them could be read (`temporaryFolder` and `reason` empty).
  virtual void noStoreCopied(const QString& temporaryFolder, const QString& reason) = 0;
};

// The shell calls of the Internet Explorer source need a single-threaded COM apartment on
// the thread that makes them; elsewhere this is nothing.
class ComApartment {
 public:
#ifdef _WIN32
  ComApartment();
  ~ComApartment();
#else
  ComApartment() = default;
  ~ComApartment() = default;
#endif
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  [[maybe_unused]] bool entered_ = false;
};

class ScanEngine {
 public:
  // Whether the scan is asked to stop. Called from the thread that runs the scan and from
  // the threads that step a store's rows, so it must be safe from any thread.
  using StopCheck = std::function<bool()>;
  using NameList = std::function<QStringList()>;

  ScanEngine(RecordSink& sink, ScanEvents& events, StopCheck stopped);
  ~ScanEngine();
  ScanEngine(const ScanEngine&) = delete;
  ScanEngine& operator=(const ScanEngine&) = delete;

  // The sources, in the order they are read; scanSources() unless set.
  void setSources(QList<ScanSource> sources);
  // Where the Internet Explorer names come from; the shell's History folder unless set.
  void setIEHistoryNames(NameList names);
  // Only the entries last visited in the range are wanted: a SQLite store with a column of
  // last visits gives none of its other rows, which its statement leaves out (they are
  // neither stepped, nor matched, nor counted for the bar). The entries of other stores come
  // as before; the sink's VisitRangeFilter passes on only those of the range.
  void setVisitRange(VisitRange range) { range_ = range; }

  // The whole scan, on this thread: the sink's begin() with the keywords, then every source.
  // The stop check is made before every row and every keyword of a row, before every Opera
  // line and every Internet Explorer name and keyword; a stop ends the scan there. Whatever a
  // store throws ends that store alone; anything else thrown (memory running out between
  // stores) leaves the scan. Returns false when it ended for a stop request.
  bool run(const QStringList& keywords);

  // Stores with fewer rowids than this are stepped on one thread; larger ones in chunks, at
  // most maxChunks of them (and one more).
  static constexpr qint64 splitRowids = 20000;
  static constexpr quint64 maxChunks = 4096;

 private:
  enum class Flow { go, stop };
  class SqliteStoreScan;

  bool stopped() const { return stopped_(); }
  // The stores of every source, found before the first is read: per source, the files it
  // reads (or the shell's History folder), and how many there are in all.
  void findStores(const QList<ScanSource>& sources);
  // Tells the next store started (nothing after a stop request).
  void storeStarted(int group, const QString& path);
  Flow scanSqliteSource(const ScanSource& source, const QStringList& stores);
  Flow scanOperaSource(const ScanSource& source, const QStringList& stores);
  Flow readOperaFile(const QString& path, int group);
  Flow scanIESource(const QStringList& stores);
  // Reads one store. Whatever the store throws ends that store alone, and is told as the
  // store cut short; only a stop request ends the source.
  template <class F>
  Flow guardedStore(const QString& path, F&& read);
  // Tells the store cut short (nothing after a stop request); the scan goes on.
  Flow cutShort(const QString& path, const QString& reason, bool outOfMemory);
  // A failed SQLite call on a store: cut short, except for a lock (the store is passed over
  // in silence, as another program holds it), a store's journal and a stop request.
  Flow sqliteFailed(const QString& path, int code);

  RecordSink& sink_;
  ScanEvents& events_;
  StopCheck stopped_;
  QList<ScanSource> sources_;
  bool sourcesSet_ = false;
  NameList ieNames_;
  VisitRange range_;

  // The scan's matcher, shared read-only by the threads that match a store's rows, and how
  // many of them there are; no matcher while none is built or no keyword can match.
  const KeywordMatcher* matcher_ = nullptr;
  int matchThreads_ = 0;
  // Why the matcher could not be built (memory ran out): every store is then cut short.
  QString matcherFailure_;
  QStringList found_;            // the found files of the source being read
  QList<QStringList> storesOf_;  // per source, the stores findStores found
  int storeNumber_ = 0;          // the stores told started so far
  int storeTotal_ = 0;

  // The private copies of this scan: how many were made and, of those that could not be, how
  // many and why the last one failed (and the last reason of the temporary folder's side).
  int copiesMade_ = 0;
  int copiesFailed_ = 0;
  QString copyReason_, temporaryReason_;
  // The history databases tried, and those of them of which nothing at all was read (passed
  // over, changed, or failed in SQLite before their first row other than by memory running
  // out; not those locked, empty or of another kind).
  int databasesTried_ = 0;
  int databasesUnread_ = 0;
  bool storeFailed_ = false;  // the store being read was passed over or cut short
  qint64 storeRows_ = 0;      // the rows of the store being read that were taken
};

}  // namespace norvik
