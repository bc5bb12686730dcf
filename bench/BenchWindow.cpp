#include "BenchWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>

#include "app/Application.h"
#include "app/UntMain.h"
#include "scan/UntCore.h"
#include "scan/UntScanThread.h"

namespace norvik::bench {

namespace {
int& offscreenFirst(int& argc) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}
}  // namespace

Windows::Windows(int& argc, char** argv) : app(offscreenFirst(argc), argv) {
  FrmMain = createWindows();
  FrmMain->show();
}

Windows::~Windows() = default;

QString makeRecords(int count) {
  QString text;
  text.reserve(qsizetype(count) * 80);
  static const char* const keywords[] = {"news", "mail", "travel", "recipe", "music"};
  for (int i = 0; i < count; ++i) {
    // Scan order: Chrome, RockMelt, Dragon, Firefox, Opera, Internet Explorer.
    static const int order[] = {0, 4, 5, 1, 2, 3};
    const int group = order[int(qint64(i) * 6 / count)];
    appendRecord(text, QString::fromLatin1(keywords[i % 5]),
                 QStringLiteral("Page number %1 about %2").arg(i).arg(keywords[i % 5]),
                 QStringLiteral("https://www.site%1.example/path/%2").arg(i % 97).arg(i), group);
  }
  return text;
}

double JobRun::percentile(double p) const {
  return gaps.empty() ? 0 : gaps[size_t(double(gaps.size() - 1) * p)];
}

int JobRun::over(double ms) const {
  return int(std::count_if(gaps.begin(), gaps.end(), [ms](double g) { return g > ms; }));
}

JobRun runJob(QApplication& app, const std::function<TScanThread*()>& start, int delayMs) {
  JobRun run;
  run.gaps.reserve(200000);
  QElapsedTimer clock;
  QElapsedTimer sinceTick;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  double longest = 0;
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const double gap = sinceTick.nsecsElapsed() / 1e6;
    run.gaps.push_back(gap);
    if (gap > longest) {
      longest = gap;
      run.longestEndMs = clock.nsecsElapsed() / 1e6;
    }
    sinceTick.restart();
  });

  QPointer<TScanThread> job;
  QTimer::singleShot(delayMs, &app, [&] {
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
  run.totalMs = clock.nsecsElapsed() / 1e6;
  std::sort(run.gaps.begin(), run.gaps.end());
  return run;
}

}  // namespace norvik::bench
