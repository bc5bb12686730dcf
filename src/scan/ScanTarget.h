// SPDX-License-Identifier: GPL-3.0-or-later
// What a scan or load job needs from the window that shows its results.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "records/ResultRows.h"
#include "scan/ScanEngine.h"  // ScanEvents
#include "sources/UntCore.h"  // GroupCounts

namespace norvik {

// The job never includes a window header: the main window implements this interface and
// tests fake it. It hears every event of the scan (ScanEvents, a row's step coming as
// progressStep(1)) and what a display adds to them. Every method runs on the thread of
// targetContext() (the main thread); the job hands its calls over in batches, in order,
// and never waits for one to run (TargetQueue).
class ScanTarget : public ScanEvents {
 public:
  ~ScanTarget() override = default;

  void progressStep() override { progressStep(1); }
  virtual void progressStep(int count) = 0;  // position += count (rows are coalesced)
  virtual void scanDone() = 0;               // position := 0, "Stop" hidden, "Scan" shown

  // The display is about to append `rows` rows in all: the list makes room for them at
  // once, so that no batch pays for its growth.
  virtual void expectRows(qsizetype rows) { Q_UNUSED(rows); }

  // Appends the rows to the result list in order, then position += rows.size(). The batch
  // shares the job's arena: what its rows point into lives as long as a copy of it.
  virtual void appendRows(const ResultRows& rows) = 0;
  // The same for rows found while the stores are still read: the bar, which counts the
  // stores' rows then, stays where it was.
  virtual void appendRowsFound(const ResultRows& rows) {
    appendRows(rows);
    progressStep(-int(rows.size()));
  }

  // Takes the last `count` rows appended back out of the list, so that it is as it was
  // before them: what a load that cannot be finished does with the rows it handed over. A
  // target that keeps no rows need not override it.
  virtual void dropLastRows(qsizetype count) { Q_UNUSED(count); }

  // Refills the statistics window with the six counts and shows it.
  virtual void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) = 0;
  // The same with the counts of every group, by code; what a display calls. A target that
  // shows the six classic groups alone need not override it.
  virtual void showStats(const GroupCounts& counts) {
    showStats(counts[groupChrome], counts[groupFirefox], counts[groupOpera],
              counts[groupInternetExplorer], counts[groupRockMelt], counts[groupDragon]);
  }

  // A load of the file `fileName` whose display ended at a line that is no match record:
  // `lineNumber` (1-based, in the file) stopped it after `rows` rows were appended. Sent
  // after the statistics. A scan's records are always records: a scan never sends it.
  virtual void loadStopped(const QString& fileName, qsizetype lineNumber, qsizetype rows) {
    Q_UNUSED(fileName);
    Q_UNUSED(lineNumber);
    Q_UNUSED(rows);
  }

  // The object on whose thread the calls above must run; null means "call directly", as
  // tests do when they run a job body without a thread.
  virtual QObject* targetContext() { return nullptr; }
};

}  // namespace norvik
