// The console scanner's stand-in for the main window: progress goes to a terminal, and any
// rows a display appends go out as the lines of a result dump file.
#pragma once

#include <cstdio>

#include "scan/RecordWriter.h"
#include "scan/ScanTarget.h"

namespace norvik {

class ConsoleTarget : public TScanTarget {
 public:
  // `records` receives the rows; `progress`, when not null, a progress line.
  ConsoleTarget(RecordWriter* records, std::FILE* progress);

  void progressSetMax(int max) override;
  void progressStep(int count) override;
  void progressReset() override;
  void scanDone() override;
  bool duplicatesChecked() override;
  void appendRows(const QList<ResultRow>& rows) override;
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) override;

  // Around records written to the terminal that shows the progress line: the line is taken
  // away before them and drawn again below them.
  void stepAside() { clearProgress(); }
  void stepBack() { drawProgress(); }

 private:
  void drawProgress();
  void clearProgress();

  RecordWriter* records_;
  std::FILE* progress_;
  bool displaying_ = false;
  int max_ = 0;
  int position_ = 0;
  int shownPercent_ = -1;
};

}  // namespace norvik
