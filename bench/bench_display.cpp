// A big display stays smooth. Two runs in the main window (offscreen), while a 1 ms timer
// notes how long the main thread goes between two of its ticks:
//   1. a load-only job displays 100,000 records;
//   2. a scan started with "Scan" and "Yes" reads a 100,000-row History whose every row
//      matches, through the second's wait after ending the browsers (a closer that ends no
//      process stands in), while the progress bar is asked to repaint every 5 ms and its
//      paints are noted.
// The longest gap is what a user feels as the window not answering; during the wait the
// window takes no input but must go on painting.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>

#include <sqlite3.h>

#include <cstdio>

#include "BenchWindow.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "scan/UntScanThread.h"

namespace {

bool makeHistory(const QString& path, int rows) {
  QDir().mkpath(QFileInfo(path).path());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
  const QByteArray sql = QStringLiteral(
                             "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                             "LONGVARCHAR); INSERT INTO urls(url, title) WITH RECURSIVE n(i) AS "
                             "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT "
                             "'https://www.site' || (i % 97) || '.example/path/' || i, "
                             "'Page number ' || i || ' about news' FROM n")
                             .arg(rows)
                             .toUtf8();
  const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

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
  if (!makeHistory(windows.home.path() + "/.config/google-chrome/Default/History",
                   norvik::bench::recordCount)) {
    std::fprintf(stderr, "cannot make the History\n");
    return 1;
  }
  QFile profile(windows.profiles.path() + "/News.nvk");
  if (!profile.open(QIODevice::WriteOnly) || profile.write("news\r\n") != 6) return 1;
  profile.close();
  FrmMain->refreshProfiles();
  QTimer answer;  // "Close browsers": Yes
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
  });
  answer.start(5);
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
      "  the wait after ending the browsers: %.0f ms, %zu ticks (longest gap %.1f ms), "
      "%zu paints (longest gap %.1f ms)\n",
      to - from, waitTicks.second, waitTicks.first, waitPaints.second, waitPaints.first);
  return loaded == norvik::bench::recordCount && scanned == norvik::bench::recordCount ? 0 : 1;
}
