// A big display stays smooth. The main window (offscreen) gets 100,000 records twice: loaded
// by a load-only job, and found by a scan of a generated History with realistic keywords,
// whose rows are read and matched on threads beside the main one. Meanwhile a 1 ms timer
// notes how long the main thread goes between two of its ticks; the longest such gap is what
// a user feels as the window not answering.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "BenchHistory.h"
#include "app/Application.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "scan/UntCore.h"
#include "scan/UntScanThread.h"

namespace {

constexpr int recordCount = 100000;
constexpr double targetMs = 100.0;
// Rows of the generated History: 100 realistic keywords find a record in a bit less than
// half of them, more than recordCount in all.
constexpr int historyRows = 240000;

QString makeRecords() {
  QString text;
  text.reserve(recordCount * 80);
  static const char* const keywords[] = {"news", "mail", "travel", "recipe", "music"};
  for (int i = 0; i < recordCount; ++i) {
    // Scan order: Chrome, RockMelt, Dragon, Firefox, Opera, Internet Explorer.
    static const int order[] = {0, 4, 5, 1, 2, 3};
    const int group = order[(i * 6) / recordCount];
    norvik::appendRecord(text, QString::fromLatin1(keywords[i % 5]),
                         QStringLiteral("Page number %1 about %2").arg(i).arg(keywords[i % 5]),
                         QStringLiteral("https://www.site%1.example/path/%2").arg(i % 97).arg(i),
                         group);
  }
  return text;
}

// Runs the event loop while the job that `start` starts runs, and prints what the timer saw.
bool watch(QApplication& app, norvik::TFrmMain* FrmMain, const char* what,
           const std::function<norvik::TScanThread*()>& start) {
  std::vector<double> gaps;
  gaps.reserve(200000);
  double longestAt = 0, longestSeen = 0;  // when the longest gap ended, from the start
  double firstRowAt = -1;                 // when the first row was there
  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const double gap = sinceTick.nsecsElapsed() / 1e6;
    gaps.push_back(gap);
    if (firstRowAt < 0 && FrmMain->resultModel->recordCount() > 0)
      firstRowAt = clock.nsecsElapsed() / 1e6;
    if (gap > longestSeen) {
      longestSeen = gap;
      longestAt = clock.nsecsElapsed() / 1e6;
    }
    sinceTick.restart();
  });

  QPointer<norvik::TScanThread> job;
  QTimer::singleShot(200, [&] {  // once the window is up
    clock.start();
    sinceTick.start();
    ticker.start();
    job = start();
    QObject::connect(job, &QObject::destroyed, &app, [&] {
      ticker.stop();
      app.quit();
    });
  });
  app.exec();
  const double totalMs = clock.nsecsElapsed() / 1e6;

  std::sort(gaps.begin(), gaps.end());
  const double longest = gaps.empty() ? 0 : gaps.back();
  const double p99 = gaps.empty() ? 0 : gaps[size_t(double(gaps.size() - 1) * 0.99)];
  const int rows = FrmMain->resultModel->recordCount();
  const int gapsOver50 =
      int(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 50; }));
  std::printf("%s\n", what);
  std::printf("records shown: %d\n", rows);
  std::printf("time: %.0f ms (%.1f rows per ms), the first row there after %.0f ms\n", totalMs,
              rows / totalMs, firstRowAt);
  std::printf("timer ticks: %zu, gaps over 50 ms: %d\n", gaps.size(), gapsOver50);
  std::printf("99th percentile gap: %.1f ms\n", p99);
  std::printf(
      "longest gap between two processed events: %.1f ms, ending %.0f ms after the start"
      " (target %.0f ms, ratio %.2f)\n",
      longest, longestAt, targetMs, longest / targetMs);
  return rows >= recordCount;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The scan reads a generated History in a home of its own.
  QTemporaryDir home;
  ::setenv("HOME", home.path().toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8().constData(), 1);
  norvik::bench::makeHistory(home.path() + "/.config/google-chrome/Default/History", historyRows);

  QApplication app(argc, argv);
  auto FrmMain = norvik::createWindows();
  FrmMain->show();
  const QString text = makeRecords();

  bool ok = watch(app, FrmMain.get(), "1. 100,000 records loaded",
                  [&] { return FrmMain->startLoadJob(text); });

  // Emptying the full list, as a new scan or "Clean list" does, and painting the result.
  QElapsedTimer clearing;
  clearing.start();
  const int loaded = FrmMain->resultModel->recordCount();
  FrmMain->resultModel->clear();
  QCoreApplication::processEvents();
  FrmMain->lstresult->viewport()->repaint();
  std::printf("emptying the list of %d rows: %.1f ms\n\n", loaded, clearing.nsecsElapsed() / 1e6);

  const QStringList keys = norvik::bench::Words(norvik::bench::historySeed).realisticKeywords(100);
  ok &= watch(app, FrmMain.get(), "2. a scan with 100 realistic keywords", [&] {
    auto* job = new norvik::TScanThread(static_cast<norvik::TScanTarget*>(FrmMain.get()));
    FrmMain->scanThread = job;
    job->setStrKey(keys.join("\r\n") + "\r\n");
    job->setLoadOnly(false);
    job->setData(QString());
    FrmMain->startJob(job);
    return job;
  });
  return ok ? 0 : 1;
}
