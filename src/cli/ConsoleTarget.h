// SPDX-License-Identifier: GPL-3.0-or-later
// The console scanner's stand-in for the main window: progress goes to a terminal, and any
// rows a display appends go out as the lines of a result dump file.
#pragma once

#include <cstdio>

#include "records/RecordWriter.h"
#include "scan/ScanEngine.h"
#include "scan/ScanTarget.h"

namespace norvik {

class ConsoleTarget : public ScanTarget {
 public:
  // `records` receives the rows; `progress`, when not null, a progress line; `messages` the
  // stores passed over for lack of a private copy, and those cut short.
  ConsoleTarget(RecordWriter* records, std::FILE* progress, std::FILE* messages = stderr);

  void progressSetMax(int max) override;
  void progressStep(int count) override;
  void progressReset() override;
  void scanDone() override;
  // The records are written from now on: the progress line is taken away for good.
  void beginDisplay();
  void appendRows(const ResultRows& rows) override;
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) override;
  void storeNotCopied(const QString& path, const QString& reason) override;
  void storeChangedWhileRead(const QString& path) override;
  void noStoreCopied(const QString& temporaryFolder, const QString& reason) override;
  void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) override;
  void folderNotListed(const QString& path, const QString& reason) override;

  // What a scan engine tells, drawn and named here as the calls above do: a step per row.
  ScanEvents& events() { return *this; }

  // Around records written to the terminal that shows the progress line: the line is taken
  // away before them and drawn again below them.
  void stepAside() { clearProgress(); }
  void stepBack() { drawProgress(); }
  // Whether the scan read not one history database: no copy could be made, or not one row
  // of any could be read.
  bool noStoreRead() const { return noStoreRead_; }
  // Whether a history could not be read to its end, or at all, or a folder where histories
  // are looked for could not be listed (each named on the messages stream).
  bool someStoreCutShort() const { return cutShort_; }

 private:
  void drawProgress();
  void clearProgress();
  void message(const QString& text);
  // Says once that the lines kept to remove duplicates stay in memory, and why.
  void sayDuplicatesInMemory();

  RecordWriter* records_;
  std::FILE* progress_;
  bool displaying_ = false;
  int max_ = 0;
  int position_ = 0;
  int shownPercent_ = -1;
  std::FILE* messages_;
  bool noStoreRead_ = false;
  bool cutShort_ = false;
  bool duplicatesInMemoryTold_ = false;
};

}  // namespace norvik
