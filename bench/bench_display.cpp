// A big display stays smooth. Two runs in the main window (offscreen), while a 1 ms timer
// notes how long the main thread goes between two of its ticks:
//   1. a load-only job displays 100,000 records;
//   2. a scan started with "Scan" and "Yes" reads a History of 240,000 rows laid out as a
//      browser writes it, with a profile of 100 realistic keywords that find more than
//      100,000 records; its rows are read and matched on threads beside the main one. Through
//      the wait for the browsers to close (a closer that finds no process stands in)
//      and all along, the progress bar is asked to repaint every 5 ms and its paints are
//      noted.
// The longest gap is what a user feels as the window not answering; during the wait the
// window takes no input but must go on painting.
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

#include "BenchHistory.h"
#include "BenchWindow.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "scan/UntScanThread.h"
#include "text/TextFile.h"

namespace {

// Rows of the generated History: 100 realistic keywords find a record in a bit less than
// half of them, more than recordCount in all.
constexpr int historyRows = 240000;

void printRun(const char* what, const norvik::bench::JobRun& run, int rows) {
  std::printf("%s: %d rows in %.0f ms (%.1f rows per ms)\n", what, rows, run.totalMs,
              rows / run.totalMs);
  std::printf("  timer ticks: %zu, gaps over 50 ms: %d, 99th percentile gap: %.1f ms\n",
              run.gaps.size(), run.over(50), run.percentile(0.99));
  std::printf("  longest gap between two processed events: %.1f ms (target %.0f ms, ratio %.2f)\n",
              run.longest(), norvik::bench::targetMs, run.longest() / norvik::bench::targetMs);
}

}  // namespace

int main(int argc, char* argv[]) {
  norvik::bench::Windows windows(argc, argv);
  QApplication& app = windows.app;
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();
  const QString text = norvik::bench::makeRecords(norvik::bench::recordCount);

  // 1. The load, once the window is up.
  const auto load = norvik::bench::runJob(
      app, [&] { return FrmMain->startLoadJob(text); }, 200);
  const int loaded = FrmMain->resultModel->recordCount();
  printRun("load", load, loaded);

  // Emptying the full list, as a new scan or "Clean list" does, and painting the result.
  QElapsedTimer clearing;
  clearing.start();
  FrmMain->resultModel->clear();
  QCoreApplication::processEvents();
  FrmMain->lstresult->viewport()->repaint();
  std::printf("emptying the list of %d rows: %.1f ms\n", loaded, clearing.nsecsElapsed() / 1e6);

  // 2. The scan, from the click on the profile to the end of the job.
  norvik::bench::makeHistory(windows.home.path() + "/.config/google-chrome/Default/History",
                             historyRows);
  if (!norvik::writeTextLines(
          windows.profiles.path() + "/News.nvk",
          norvik::bench::Words(norvik::bench::historySeed).realisticKeywords(100)))
    return 1;
  FrmMain->refreshProfiles();
  QTimer answer;  // "Close browsers": Yes
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
  });
  answer.start(5);
  // The first row ends the reading of the stores and begins the display.
  double firstRowAt = -1;
  QObject::connect(FrmMain->resultModel, &QAbstractItemModel::rowsInserted, [&] {
    if (firstRowAt < 0) firstRowAt = norvik::bench::nowMs();
  });
  const auto scan = norvik::bench::runJob(
      app,
      [&]() -> norvik::TScanThread* {
        FrmMain->lstprof->setCurrentItem(FrmMain->lstprof->topLevelItem(1));
        FrmMain->lstprofClick();
        FrmMain->btnscanClick();
        return FrmMain->scanThread;
      },
      200, FrmMain->p);
  const int scanned = FrmMain->resultModel->recordCount();
  printRun("scan", scan, scanned);
  const auto paint = norvik::bench::longestWithin(scan.paints, 0, 1e300);
  std::printf("  paints of the progress bar: %zu, longest gap %.1f ms (ratio %.2f)\n", paint.second,
              paint.first, paint.first / norvik::bench::targetMs);
  const double from = windows.closer->askedAt, to = windows.closer->survivorsAt;
  const auto waitTicks = norvik::bench::longestWithin(scan.ticks, from, to);
  const auto waitPaints = norvik::bench::longestWithin(scan.paints, from, to);
  std::printf(
      "  the wait for the browsers to close: %.0f ms, %zu ticks (longest gap %.1f ms), "
      "%zu paints (longest gap %.1f ms)\n",
      to - from, waitTicks.second, waitTicks.first, waitPaints.second, waitPaints.first);
  // Reading and matching run beside the main thread; the display then appends the rows.
  const auto readTicks = norvik::bench::longestWithin(scan.ticks, to, firstRowAt);
  const auto shownTicks = norvik::bench::longestWithin(scan.ticks, firstRowAt, 1e300);
  std::printf(
      "  reading the stores: %.0f ms, longest gap %.1f ms; displaying the rows: longest gap"
      " %.1f ms\n",
      firstRowAt - to, readTicks.first, shownTicks.first);
  return loaded == norvik::bench::recordCount && scanned >= norvik::bench::recordCount ? 0 : 1;
}
