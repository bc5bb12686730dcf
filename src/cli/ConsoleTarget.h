// The console scanner's stand-in for the main window: rows go to an output stream as the
// lines of a result dump file, progress to a terminal.
#pragma once

#include <cstdio>
#include <string>

#include "scan/ScanTarget.h"

namespace norvik {

class ConsoleTarget : public TScanTarget {
 public:
  // `out` receives the records; `progress`, when not null, a progress line; `messages` the
  // stores passed over for lack of a private copy. With no `out` the rows are kept instead,
  // for a dump file written at the end.
  ConsoleTarget(std::FILE* out, bool removeDuplicates, std::FILE* progress,
                std::FILE* messages = stderr);

  void progressSetMax(int max) override;
  void progressStep(int count) override;
  void progressReset() override;
  void scanDone() override;
  bool duplicatesChecked() override;
  void appendRows(const QList<ResultRow>& rows) override;
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) override;
  void storeNotCopied(const QString& path, const QString& reason) override;
  void noStoreCopied(const QString& temporaryFolder, const QString& reason) override;

  bool writeFailed() const { return writeFailed_; }
  // Whether the scan read not one history database, since no copy could be made.
  bool noStoreRead() const { return noStoreRead_; }
  int rowCount() const { return rowCount_; }
  const QList<ResultRow>& rows() const { return rows_; }

  // One row as a line of a result dump file: the four fields joined by ";", CR LF, in the
  // ANSI code page.
  static std::string dumpLine(const ResultRow& row);

 private:
  void drawProgress();
  void clearProgress();
  void message(const QString& text);

  std::FILE* out_;
  bool removeDuplicates_;
  std::FILE* progress_;
  bool displaying_ = false;
  int max_ = 0;
  int position_ = 0;
  int shownPercent_ = -1;
  int rowCount_ = 0;
  bool writeFailed_ = false;
  QList<ResultRow> rows_;  // kept when there is no `out`
  std::FILE* messages_;
  bool noStoreRead_ = false;
};

}  // namespace norvik
