// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a result dump file of 100,000 records into the main window (offscreen), against
// displaying the same records already in memory: the whole time of the file load as a ratio
// of the display alone, and the longest time the main thread went without answering during
// each (a 1 ms timer notes the gaps between its ticks).
#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchWindow.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "support/FindWidget.h"
#include "text/TextFile.h"

using norvik::test::widget;

namespace {

constexpr int rounds = 3;  // alternating, the best of each kept

}  // namespace

int main(int argc, char* argv[]) {
  norvik::bench::Windows windows(argc, argv);
  QApplication& app = windows.app;
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();

  const QString text = norvik::bench::makeRecords(norvik::bench::recordCount);
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/results.csv");
  norvik::TextFileError error;
  if (!norvik::writeTextFile(path, norvik::encodeText(text), &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error.message()));
    return 1;
  }
  // Duplicates removed, as the window starts: the load then does everything a load does.
  std::printf("dump file: %d records, %.1f MB, \"Remove duplicates entries\" %s\n",
              norvik::bench::recordCount, QFileInfo(path).size() / 1e6,
              FrmMain->duplicatesChecked() ? "checked" : "off");

  // A first display, not counted, once the window is up: the statistics window opens for
  // the first time and the list lays out its groups. Then both kinds in turn.
  norvik::bench::runJob(
      app, [&] { return FrmMain->startLoadJob(text); }, 200);
  double displayMs = 0, loadMs = 0;    // the best time of each kind
  double displayGap = 0, loadGap = 0;  // the longest gap of each kind, over every round
  norvik::bench::JobRun worstLoad;
  bool complete = true;
  for (int round = 0; round < rounds; ++round) {
    for (bool fromFile : {false, true}) {
      widget<norvik::ResultModel>(*FrmMain, "resultModel")->clear();
      const auto run = norvik::bench::runJob(app, [&] {
        return fromFile ? FrmMain->startFileLoadJob(path) : FrmMain->startLoadJob(text);
      });
      complete = complete && widget<norvik::ResultModel>(*FrmMain, "resultModel")->recordCount() ==
                                 norvik::bench::recordCount;
      double& ms = fromFile ? loadMs : displayMs;
      double& gap = fromFile ? loadGap : displayGap;
      if (round == 0 || run.totalMs < ms) ms = run.totalMs;
      if (run.longest() > gap) gap = run.longest();
      if (fromFile && run.longest() >= worstLoad.longest()) worstLoad = run;
    }
  }

  std::printf("display of the records in memory: %.0f ms, longest gap %.1f ms\n", displayMs,
              displayGap);
  std::printf("load of the file (read, decode, display): %.0f ms, longest gap %.1f ms\n", loadMs,
              loadGap);
  std::printf("load time as a ratio of the display alone: %.2f (best of %d rounds each)\n",
              loadMs / displayMs, rounds);
  std::printf(
      "longest gap between two processed events during a load: %.1f ms (target %.0f ms, ratio "
      "%.2f); in that load: 99th percentile %.1f ms, gaps over 50 ms: %d\n",
      loadGap, norvik::bench::targetMs, loadGap / norvik::bench::targetMs,
      worstLoad.percentile(0.99), worstLoad.over(50));
  return complete ? 0 : 1;
}
