// The scan job TScanThread and its helpers: the keyword match test, the recursive file
// search and the pieces of the result display.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "scan/FileSearch.h"  // SearchFile
#include "scan/ScanTarget.h"
#include "scan/StoreTables.h"
#include "text/Text.h"  // containsText

namespace norvik {

class KeywordMatcher;
class RecordSink;
class RowSink;
class SourceSearch;
struct ScanSource;

// One scan or load job. Callers create it, connect finished to deleteLater, hold it in a
// QPointer, set it up with the three setters and start(QThread::HighestPriority); while it
// runs they only call Terminate. Execute() is the job body; run() calls it, and tests call it
// directly on their own thread.
class TScanThread : public QThread {
  Q_OBJECT

 public:
  // The job shows its results on `target`; it has no parent object and frees itself.
  explicit TScanThread(TScanTarget* target);
  ~TScanThread() override;

  // The keyword list, from text split into lines (CR LF, CR, LF; no final empty entry).
  void setStrKey(const QString& str);
  void setLoadOnly(bool b);
  void setData(const QString& str);
  // A scan whose records go to `sink` as they are found, in the order of the record text:
  // the job then keeps no record text and runs no display, and at its end sends scanDone
  // alone. The console scanner's way; a job without a sink displays its record text.
  void setRecordSink(RecordSink* sink) { sink_ = sink; }

  // Asks the job to stop at its next check. Safe from any thread.
  void Terminate();
  bool Terminated() const;
  // The stop request alone, without Qt's interruption flag: safe inside a signal handler.
  void terminateFromSignal() noexcept { stop_.store(true, std::memory_order_relaxed); }

  void Execute();

  // Turns a record text into result rows on the target, then shows the statistics.
  virtual void DisplayResult(const QString& text);
  // The same for the rows of a scan, under the same rules, without a text: duplicates taken
  // out (when the check box says so), the maximum, the rows and their steps unless a stop
  // came first, the reset and the statistics. Takes the duplicates out of `rows`.
  virtual void DisplayRows(ResultRows& rows);

  // Rows and progress steps are handed over in batches bounded by time, not by count: the
  // first of a display (or after a pause) at once, the next ones at least batchInterval
  // milliseconds apart (the clock is read every clockEvery items), and whatever is pending
  // always before any other call onto the target. However fast the rows come, the window then
  // takes them a few dozen times a second, and lays out what it shows once per batch.
  static constexpr int batchInterval = 30;
  static constexpr int clockEvery = 64;

 protected:
  void run() override;

  // The Internet Explorer history names (the shell's History folder); tests give their own.
  virtual QStringList ieHistoryNames();
  // Whether `ms` milliseconds since the last batch are enough for the next one: at least
  // batchInterval. Tests give their own clock.
  virtual bool intervalPassed(qint64 ms) const { return ms >= batchInterval; }

  QStringList strList;  // found files of the source being read
  QStringList strkey;   // the keywords, in order
  bool loadonly = false;
  QString data;      // the record text of a load-only job
  QString dataFile;  // the file that data was read from; empty for a text handed over

 private:
  enum class Flow { go, stop };
  // What comes after one row of a store: the next row, the stop, or the end of the store.
  enum class RowFlow { next, stop, end };

  Flow scanSqliteSource(SourceSearch& search, const ScanSource& source);
  Flow readSqliteStore(const QString& path, const StoreTable& table, int group);
  Flow scanOperaSource(SourceSearch& search, const ScanSource& source);
  Flow readOperaFile(const QString& path, int group);
  Flow scanIESource();
  // Reads one store. Whatever the store throws ends that store alone, and is reported as
  // the store cut short; only a stop request ends the source.
  template <class F>
  Flow guardedStore(const QString& path, F&& read);
  // Reports the store cut short (nothing after a stop request); the scan goes on.
  Flow cutShort(const QString& path, const QString& reason, bool outOfMemory);
  // A failed SQLite call on a store: cut short, except for a lock (the store is passed over
  // in silence, as another program holds it) and a stop request.
  Flow sqliteFailed(const QString& path, int code);

  // Every call onto the target goes through here: on the target's thread, waiting for it,
  // after handing over whatever rows and steps are still pending.
  template <class F>
  void callTarget(F&& fn);
  void deliverPending();
  void queueStep();
  // Row `i` of `from`; `chunk` as ResultRows::appendFrom takes it.
  void queueRow(const ResultRows& from, qsizetype i, size_t& chunk);
  // Whether what is pending goes over now, with `pending` items counting the one just queued.
  bool batchDue(qsizetype pending);

  RecordSink& records();

  TScanTarget* target_;
  std::atomic<bool> stop_{false};
  RecordSink* sink_ = nullptr;
  // The scan's matcher, shared read-only by the threads that match a store's rows, and how
  // many of them there are; no matcher while none is built or no keyword can match.
  const KeywordMatcher* matcher_ = nullptr;
  int matchThreads_ = 0;
  // Why the matcher could not be built (memory ran out): every store is then cut short.
  QString matcherFailure_;
  std::unique_ptr<RowSink> rowSink_;  // the records of a job without a sink, as rows
  bool doneSent_ = false;             // scanDone has been called

  // The private copies of this scan: how many were made and, of those that could not be, how
  // many and why the last one failed (and the last reason of the temporary folder's side).
  int copiesMade_ = 0;
  int copiesFailed_ = 0;
  QString copyReason_, temporaryReason_;

  // Where the last display ended at a line that is no record: its 1-based number in the
  // text (0: it did not) and the rows appended before it.
  qsizetype stopLine_ = 0;
  qsizetype rowsShown_ = 0;

  int pendingSteps_ = 0;
  ResultRows pendingRows_;
  QElapsedTimer sinceBatch_;  // since the last batch went over; invalid: the next goes at once
  int sinceClockCheck_ = 0;
};

}  // namespace norvik
