// A big display stays smooth: 100,000 records loaded by a load-only job into the main window
// (offscreen), while a 1 ms timer notes how long the main thread goes between two of its
// ticks. The longest such gap is what a user feels as the window not answering.
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "BenchWindow.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"

int main(int argc, char* argv[]) {
  norvik::bench::Windows windows(argc, argv);
  QApplication& app = windows.app;
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();
  const QString text = norvik::bench::makeRecords(norvik::bench::recordCount);

  // Once the window is up.
  const auto run = norvik::bench::runJob(
      app, [&] { return FrmMain->startLoadJob(text); }, 200);

  const int rows = FrmMain->resultModel->recordCount();
  std::printf("records loaded: %d of %d\n", rows, norvik::bench::recordCount);
  std::printf("display time: %.0f ms (%.1f rows per ms)\n", run.totalMs, rows / run.totalMs);
  std::printf("timer ticks: %zu, gaps over 50 ms: %d\n", run.gaps.size(), run.over(50));
  std::printf("99th percentile gap: %.1f ms\n", run.percentile(0.99));
  std::printf("longest gap between two processed events: %.1f ms (target %.0f ms, ratio %.2f)\n",
              run.longest(), norvik::bench::targetMs, run.longest() / norvik::bench::targetMs);

  // Emptying the full list, as a new scan or "Clean list" does, and painting the result.
  QElapsedTimer clearing;
  clearing.start();
  FrmMain->resultModel->clear();
  QCoreApplication::processEvents();
  FrmMain->lstresult->viewport()->repaint();
  std::printf("emptying the list of %d rows: %.1f ms\n", rows, clearing.nsecsElapsed() / 1e6);
  return rows == norvik::bench::recordCount ? 0 : 1;
}
