// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the matches of one scan from a Norvik database file (norvik-scan --database): the
// list of its scans to choose from, and a load job that lists the chosen scan's matches
// with their visit details.
#pragma once

#include <QString>

#include "scan/ScanDatabase.h"
#include "scan/UntScanThread.h"

namespace norvik {

// How a scan is offered in the chooser: its start (UTC), machine and user, profiles, status
// and count of matches.
QString scanChoiceText(const ScanSummary& scan);

// A load-only job that reads the matches of one scan of a database file on its own thread
// and displays them as the rows of a scan, details included. A file that cannot be read
// displays nothing: the job only sends readFailed and ends.
class LoadDatabaseThread : public TScanThread {
  Q_OBJECT

 public:
  LoadDatabaseThread(ScanTarget* target, const QString& path, qint64 scanId);

  // Reads the scan's matches and displays them; false (and the reason) when they cannot be
  // read. run() calls it; tests call it on their own thread.
  bool load(QString* error);

 signals:
  void readFailed(const QString& message);

 protected:
  void run() override;

 private:
  QString path_;
  qint64 scanId_;
};

}  // namespace norvik
