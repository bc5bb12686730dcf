// SPDX-License-Identifier: GPL-3.0-or-later
#include "BenchWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>

#include "app/Application.h"
#include "app/UntMain.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"

namespace norvik::bench {

namespace {
// Passes argc through so that it can run inside the initialiser of app: the platform has to be in
// the environment before QApplication is constructed.
int& offscreenFirst(int& argc) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return argc;
}

// Notes the paints of one widget.
class PaintLog : public QObject {
 public:
  explicit PaintLog(std::vector<Gap>& gaps) : gaps_(gaps), last_(nowMs()) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const double t = nowMs();
      gaps_.push_back({t, t - last_});
      last_ = t;
    }
    return false;
  }

 private:
  std::vector<Gap>& gaps_;
  double last_;
};

}  // namespace

double nowMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Windows::Windows(int& argc, char** argv, const QString& homeAt)
    : homePath(homeAt.isEmpty() ? home.path() : homeAt), app(offscreenFirst(argc), argv) {
  qputenv("HOME", homePath.toUtf8());
  qputenv("XDG_CONFIG_HOME", (homePath + QStringLiteral("/.config")).toUtf8());
  FrmMain = createWindows();
  FrmMain->setProfilesFolder(profiles.path());
  closer = new TimingCloser;
  FrmMain->browserCloser.reset(closer);
  FrmMain->show();
}

// Defined here, where TFrmMain is a complete type and its unique_ptr can delete it.
Windows::~Windows() = default;

QString makeRecords(int count) {
  QString text;
  text.reserve(qsizetype(count) * 80);
  static const char* const keywords[] = {"news", "mail", "travel", "recipe", "music"};
  for (int i = 0; i < count; ++i) {
    // Scan order: Chrome, RockMelt, Dragon, Firefox, Opera, Internet Explorer.
    static const int order[] = {0, 4, 5, 1, 2, 3};
    // Of 100,000 records, number 20,000 gives 120,000 / 100,000 = 1 and so group 4. The 64-bit
    // product keeps large counts from overflowing.
    const int group = order[int(qint64(i) * 6 / count)];
    appendRecord(text, QString::fromLatin1(keywords[i % 5]),
                 QStringLiteral("Page number %1 about %2").arg(i).arg(keywords[i % 5]),
                 QStringLiteral("https://www.site%1.example/path/%2").arg(i % 97).arg(i), group);
  }
  return text;
}

double JobRun::percentile(double p) const {
  // Rounds the position down: with 200 gaps and p = 0.99, 197.01 picks index 197.
  return gaps.empty() ? 0 : gaps[size_t(double(gaps.size() - 1) * p)];
}

int JobRun::over(double ms) const {
  return int(std::count_if(gaps.begin(), gaps.end(), [ms](double g) { return g > ms; }));
}

std::pair<double, size_t> longestWithin(const std::vector<Gap>& gaps, double from, double to) {
  double most = 0;
  size_t count = 0;
  // A gap counts in full by its end, even when it began before from.
  for (const Gap& g : gaps)
    if (g.endsAt >= from && g.endsAt <= to) {
      most = std::max(most, g.ms);
      ++count;
    }
  return {most, count};
}

JobRun runJob(QApplication& app, const std::function<TScanThread*()>& start, int delayMs,
              QWidget* painted) {
  JobRun run;
  run.gaps.reserve(200000);
  run.ticks.reserve(200000);
  double started = 0, lastTick = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const double t = nowMs();
    run.ticks.push_back({t, t - lastTick});
    lastTick = t;
  });
  QTimer repainter;
  repainter.setTimerType(Qt::PreciseTimer);
  repainter.setInterval(5);
  if (painted)
    QObject::connect(&repainter, &QTimer::timeout, painted, [painted] { painted->update(); });
  std::unique_ptr<PaintLog> paints;

  QEventLoop loop;
  QPointer<TScanThread> job;
  QTimer::singleShot(delayMs, &app, [&] {
    // The clock starts before start(), so the time that call blocks the thread shows up in the
    // gaps.
    started = lastTick = nowMs();
    ticker.start();
    if (painted) {
      paints = std::make_unique<PaintLog>(run.paints);
      painted->installEventFilter(paints.get());
      repainter.start();
    }
    job = start();
    // With no job, nothing would ever quit the loop.
    if (!job) {
      loop.quit();
      return;
    }
    // Waits for the job's destruction rather than the end of its work, so clean-up counts too.
    QObject::connect(job, &QObject::destroyed, &loop, &QEventLoop::quit);
  });
  loop.exec();
  ticker.stop();
  repainter.stop();
  if (painted && paints) painted->removeEventFilter(paints.get());
  run.totalMs = nowMs() - started;
  // Copied before sorting, since ticks must keep its order in time.
  for (const Gap& g : run.ticks) run.gaps.push_back(g.ms);
  std::sort(run.gaps.begin(), run.gaps.end());
  return run;
}

}  // namespace norvik::bench
