// A big display stays smooth. The main window (offscreen) gets 100,000 records twice: loaded
// by a load-only job, and found by a scan of a generated History with realistic keywords,
// whose rows are read and matched on threads beside the main one. Meanwhile a 1 ms timer
// notes how long the main thread goes between two of its ticks; the longest such gap is what
// a user feels as the window not answering.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "BenchHistory.h"
#include "BenchWindow.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "scan/UntScanThread.h"

namespace {

// Rows of the generated History: 100 realistic keywords find a record in a bit less than
// half of them, more than recordCount in all.
constexpr int historyRows = 240000;

void printRun(const norvik::bench::JobRun& run, int rows) {
  std::printf("time: %.0f ms (%.1f rows per ms)\n", run.totalMs, rows / run.totalMs);
  std::printf("timer ticks: %zu, gaps over 50 ms: %d\n", run.gaps.size(), run.over(50));
  std::printf("99th percentile gap: %.1f ms\n", run.percentile(0.99));
  std::printf(
      "longest gap between two processed events: %.1f ms, ending %.0f ms after the start"
      " (target %.0f ms, ratio %.2f)\n",
      run.longest(), run.longestEndMs, norvik::bench::targetMs,
      run.longest() / norvik::bench::targetMs);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The scan reads a generated History in a home of its own.
  QTemporaryDir home;
  ::setenv("HOME", home.path().toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
  norvik::bench::makeHistory(home.path() + "/.config/google-chrome/Default/History", historyRows);

  norvik::bench::Windows windows(argc, argv);
  QApplication& app = windows.app;
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();
  const QString text = norvik::bench::makeRecords(norvik::bench::recordCount);

  // Once the window is up.
  const auto load = norvik::bench::runJob(
      app, [&] { return FrmMain->startLoadJob(text); }, 200);
  const int rows = FrmMain->resultModel->recordCount();
  std::printf("1. records loaded: %d of %d\n", rows, norvik::bench::recordCount);
  printRun(load, rows);

  // Emptying the full list, as a new scan or "Clean list" does, and painting the result.
  QElapsedTimer clearing;
  clearing.start();
  FrmMain->resultModel->clear();
  QCoreApplication::processEvents();
  FrmMain->lstresult->viewport()->repaint();
  std::printf("emptying the list of %d rows: %.1f ms\n", rows, clearing.nsecsElapsed() / 1e6);

  const QStringList keys = norvik::bench::Words(norvik::bench::historySeed).realisticKeywords(100);
  const auto scan = norvik::bench::runJob(app, [&] {
    auto* job = new norvik::TScanThread(static_cast<norvik::TScanTarget*>(FrmMain));
    FrmMain->scanThread = job;
    job->setStrKey(keys.join("\r\n") + "\r\n");
    job->setLoadOnly(false);
    job->setData(QString());
    FrmMain->startJob(job);
    return job;
  });
  const int found = FrmMain->resultModel->recordCount();
  std::printf("\n2. a scan of %d rows with 100 realistic keywords: %d records shown\n", historyRows,
              found);
  printRun(scan, found);
  return rows == norvik::bench::recordCount && found >= norvik::bench::recordCount ? 0 : 1;
}
