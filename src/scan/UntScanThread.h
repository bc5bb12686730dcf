// SPDX-License-Identifier: GPL-3.0-or-later
// The scan job TScanThread: a scan of the sources, or the load of a record text, on a
// thread of its own, and the display of its results on a scan target, handed to it in
// batches. The keyword match test (containsText) is text/Text.h's and the recursive file
// search (SearchFile) sources/FileSearch.h's; this header includes both for the job's users.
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
#include <optional>
#include <vector>

#include "scan/ScanTarget.h"
#include "scan/TargetQueue.h"
#include "scan/VisitRange.h"
#include "sources/FileSearch.h"  // SearchFile
#include "sources/StoreTables.h"
#include "sources/UntCore.h"  // ScanSource
#include "text/Text.h"        // containsText

namespace norvik {

class RecordSink;
class RowSink;

// One scan or load job. Callers create it, connect finished to deleteLater, hold it in a
// QPointer, set it up with the three setters and start(QThread::HighestPriority); while it
// runs they only call Terminate. Execute() is the job body; run() calls it, and tests call it
// directly on their own thread. The scan itself is a ScanEngine's: the job hands it the
// keywords and its stop request, and turns what it tells into calls onto the target.
class TScanThread : public QThread {
  Q_OBJECT

 public:
  // The job shows its results on `target`; it has no parent object and frees itself.
  explicit TScanThread(ScanTarget* target);
  ~TScanThread() override;

  // The keyword list, from text split into lines (CR LF, CR, LF; no final empty entry).
  void setStrKey(const QString& str);
  void setLoadOnly(bool b);
  void setData(const QString& str);
  // A scan whose records go to `sink` as they are found, in the order of the record text:
  // the job then keeps no record text and runs no display, and at its end sends scanDone
  // alone. A job without a sink displays its record text.
  void setRecordSink(RecordSink* sink) { sink_ = sink; }
  // Only the entries last visited in the range, as norvik-scan's --since and --until give
  // them; an entry without a visit time is left out while the range is bounded.
  void setVisitRange(VisitRange range) { range_ = range; }
  // Whether the display removes duplicate lines ("Remove duplicates entries"), as the window
  // says before the job starts; off unless set.
  void setRemoveDuplicates(bool b) { removeDuplicates_ = b; }
  // The sources read instead of this user's (those of another home, homeSources()).
  void setSources(const QList<ScanSource>& sources) { sources_ = sources; }

  // From the target's thread, as the target goes: the calls the job hands over from now
  // on, and those not yet run, are dropped.
  void dropTargetCalls() { queue_->drop(); }

  // Asks the job to stop at its next check. Safe from any thread.
  void Terminate();
  bool Terminated() const;

  void Execute();

  // Turns a record text into result rows on the target, then shows the statistics.
  virtual void DisplayResult(const QString& text);
  // The same for the rows of a scan, without a text: the maximum, the rows and their steps
  // unless a stop came first, the reset and the statistics. Duplicates are left out of the
  // rows before (RowSink::setRemoveDuplicates, as duplicatesWanted() says).
  virtual void DisplayRows(ResultRows& rows);
  // Whether duplicate lines are removed ("Remove duplicates entries", as setRemoveDuplicates
  // set it before the job started).
  bool duplicatesWanted() const { return removeDuplicates_; }

  // Rows and progress steps are handed over in batches bounded by time, not by count: the
  // first of a display (or after a pause) at once, the next ones at least batchInterval
  // milliseconds apart (the clock is read every clockEvery items), and whatever is pending
  // always before any other call onto the target. However fast the rows come, the window then
  // takes them a few dozen times a second, and lays out what it shows once per batch.
  // A batch also goes once it holds maxBatchRows rows, however soon: the window takes a batch
  // in one call, and a batch of half a million rows would hold it up for tens of
  // milliseconds (copying the rows is what costs then, not the list).
  static constexpr int batchInterval = 30;
  static constexpr int clockEvery = 64;
  static constexpr int maxBatchRows = 1 << 16;

 protected:
  void run() override;

  // The Internet Explorer history names (the shell's History folder); tests give their own.
  virtual QStringList ieHistoryNames();
  // Memory ran out in Execute(): called by run() once the window has its buttons back.
  virtual void ranOutOfMemory() {}
  // The display of a load-only job; DisplayResult of its data unless the job reads a file
  // of its own.
  virtual void displayLoad();

  // A display of record lines that come one at a time, in order, as a load that decodes its
  // file in pieces has them: begin, the lines, end. Duplicate lines are taken out as they
  // come (when the check box says so: the first kept, the order unchanged), the rows go over
  // in batches, and a line that is no record ends the display there. `expectedLines` is
  // what the progress bar's maximum starts at; expectLines() corrects it as the lines come,
  // and the end makes the bar full when every line was displayed.
  // A text in hand gives its lines whole instead: its duplicates are taken out at once, and
  // the maximum is the number of lines kept.
  void beginLines(qint64 expectedLines, QList<QStringView>* whole = nullptr);
  void expectLines(qint64 lines);
  // False when the display ends at this line: a stop was asked for, or it is no record (its
  // number, from 1, as the lines came, is then kept for loadStopped).
  virtual bool displayLine(QStringView line);
  // Ends the display: the last rows, the bar back at rest, the statistics, and the note of
  // a file loaded in part.
  void endLines();
  // Takes back every row this job has handed to the list (the list is then as it was
  // before it) and starts the display of lines again: what a load does that must read its
  // file again from its start, or runs out of memory part-way.
  void undoLines();
  // Takes back the rows this job has handed to the list, and what is pending.
  void dropDelivered();
  // Ends a display of lines that cannot be finished: its rows taken back, the bar at rest,
  // no statistics.
  void abandonLines();
  // Whether `ms` milliseconds since the last batch are enough for the next one: at least
  // batchInterval. Tests give their own clock.
  virtual bool intervalPassed(qint64 ms) const { return ms >= batchInterval; }

  QStringList strList;  // found files of the source being read
  QStringList strkey;   // the keywords, in order
  bool loadonly = false;
  QString data;      // the record text of a load-only job
  QString dataFile;  // the file that data was read from; empty for a text handed over

 private:
  // The engine's events as calls onto the target.
  class JobEvents;

  // Every call onto the target goes through here: after whatever rows and steps are still
  // pending, in one batch run on the target's thread; the job goes on at once (TargetQueue).
  void callTarget(TargetQueue::Call fn);
  // What is pending, in a batch of its own.
  void flushPending();
  void takePending(std::vector<TargetQueue::Call>& batch);
  void queueStep();
  // The rows the sink has kept since the last of them went over, as one batch onto the list
  // while the stores are still read: what a scan that finds many rows does once a full batch
  // of them is kept, so that the list fills as the stores are read and not after them.
  void showFound();
  // Row `i` of `from`; `chunk` as ResultRows::appendFrom takes it.
  void queueRow(const ResultRows& from, qsizetype i, size_t& chunk);
  // Whether what is pending goes over now, with `pending` items counting the one just queued.
  bool batchDue(qsizetype pending);

  RecordSink& records();

  ScanTarget* target_;
  std::unique_ptr<TargetQueue> queue_;
  bool removeDuplicates_ = false;
  std::atomic<bool> stop_{false};
  RecordSink* sink_ = nullptr;
  VisitRange range_;
  std::optional<QList<ScanSource>> sources_;
  std::unique_ptr<RowSink> rowSink_;  // the records of a job without a sink, as rows
  bool doneSent_ = false;             // scanDone has been called

  // The state of a display of lines, while one runs.
  struct LineDisplay;
  std::unique_ptr<LineDisplay> lines_;
  qsizetype delivered_ = 0;  // rows of this job the list holds
  // The first rows of the sink, handed to the list while the stores were read (showFound),
  // and the piece of its arena where the next of them lie.
  qsizetype rowsAhead_ = 0;
  size_t aheadChunk_ = 0;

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
