// SPDX-License-Identifier: GPL-3.0-or-later
// What a scan or load job needs from the window that shows its results.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "records/ResultRows.h"
#include "sources/UntCore.h"  // GroupCounts

namespace norvik {

// The job never includes a window header: the main window implements this interface and
// tests fake it. Every method runs on the thread of targetContext() (the main thread); the
// job makes each call synchronously and waits for it.
class TScanTarget {
 public:
  virtual ~TScanTarget() = default;

  virtual void progressSetMax(int max) = 0;  // the progress bar's maximum
  virtual void progressStep(int count) = 0;  // position += count (rows are coalesced)
  virtual void progressReset() = 0;          // position := 0
  virtual void scanDone() = 0;               // position := 0, "Stop" hidden, "Scan" shown

  // Whether "Remove duplicates entries" is checked.
  virtual bool duplicatesChecked() = 0;

  // Appends the rows to the result list in order, then position += rows.size(). The batch
  // shares the job's arena: what its rows point into lives as long as a copy of it.
  virtual void appendRows(const ResultRows& rows) = 0;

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

  // A scan is about to read its `number`-th store of `total` (from 1), of browser group
  // `group`, at `path`, as ScanEvents tells it. A load never sends it.
  virtual void storeStarted(int number, int total, int group, const QString& path) {
    Q_UNUSED(number);
    Q_UNUSED(total);
    Q_UNUSED(group);
    Q_UNUSED(path);
  }

  // A history store passed over because no private copy of it could be made: its path and
  // why, as a phrase ("no private copy can be made in ...: No space left on device"). The
  // window names it once the scan is done, as every store it could not read whole.
  virtual void storeNotCopied(const QString& path, const QString& reason) {
    Q_UNUSED(path);
    Q_UNUSED(reason);
  }
  // A history store read where it lies that a program wrote while it was read: the records
  // of its rows read before the write are kept, the rest of it is passed over. The window
  // names it once the scan is done, as a store damaged part-way.
  virtual void storeChangedWhileRead(const QString& path) { Q_UNUSED(path); }
  // A history store that could not be read to its end: memory ran out (`outOfMemory`), a
  // step failed, a page is damaged, or the file is no database. `reason` says why, as a
  // phrase ("database disk image is malformed"); the records of its rows read before stay.
  // Not sent for a store passed over whole for a lock or for want of a copy (see above), nor
  // after a stop request. The window names each such store, with its reason in plain words,
  // in one box once the scan is done.
  virtual void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) {
    Q_UNUSED(path);
    Q_UNUSED(reason);
    Q_UNUSED(outOfMemory);
  }
  // A folder where histories are looked for that is there but could not be listed, with the
  // system's reason, once each, before the first store is read (see ScanEvents).
  virtual void folderNotListed(const QString& path, const QString& reason) {
    Q_UNUSED(path);
    Q_UNUSED(reason);
  }
  // Sent once before the display when a scan found history stores and could copy not one of
  // them, or not one row of any of them could be read. `temporaryFolder` is the folder that
  // refused the copies, with its reason; it is empty when the stores themselves could not be
  // read.
  virtual void noStoreCopied(const QString& temporaryFolder, const QString& reason) {
    Q_UNUSED(temporaryFolder);
    Q_UNUSED(reason);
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
