// A big display stays smooth: 100,000 records loaded by a load-only job into the main window
// (offscreen), while a 1 ms timer notes how long the main thread goes between two of its
// ticks. The longest such gap is what a user feels as the window not answering.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Application.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "scan/UntCore.h"
#include "scan/UntScanThread.h"

namespace {

constexpr int recordCount = 100000;
constexpr double targetMs = 100.0;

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

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  auto FrmMain = norvik::createWindows();
  FrmMain->show();
  const QString text = makeRecords();

  std::vector<double> gaps;
  gaps.reserve(200000);
  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    gaps.push_back(sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
  });

  QPointer<norvik::TScanThread> job;
  QTimer::singleShot(200, [&] {  // once the window is up
    clock.start();
    sinceTick.start();
    ticker.start();
    job = FrmMain->startLoadJob(text);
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
  std::printf("records loaded: %d of %d\n", rows, recordCount);
  std::printf("display time: %.0f ms (%.1f rows per ms)\n", totalMs, rows / totalMs);
  std::printf("timer ticks: %zu, gaps over 50 ms: %d\n", gaps.size(), gapsOver50);
  std::printf("99th percentile gap: %.1f ms\n", p99);
  std::printf("longest gap between two processed events: %.1f ms (target %.0f ms, ratio %.2f)\n",
              longest, targetMs, longest / targetMs);

  // Emptying the full list, as a new scan or "Clean list" does, and painting the result.
  QElapsedTimer clearing;
  clearing.start();
  FrmMain->resultModel->clear();
  QCoreApplication::processEvents();
  FrmMain->lstresult->viewport()->repaint();
  std::printf("emptying the list of %d rows: %.1f ms\n", rows, clearing.nsecsElapsed() / 1e6);
  return rows == recordCount ? 0 : 1;
}
