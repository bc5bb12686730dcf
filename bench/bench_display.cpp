// A big display stays smooth. Two runs in the main window (offscreen), while a 1 ms timer
// notes how long the main thread goes between two of its ticks and a 5 ms timer asks the
// progress bar to repaint, noting when it is painted:
//   1. a load-only job displays 100,000 records;
//   2. a scan started with "Scan" and "Yes" reads a 100,000-row History whose every row
//      matches, through the one-second wait after ending the browsers (a recorder stands in
//      for ending them: no process is touched).
// The longest gap is what a user feels as the window not answering; during the wait the
// window takes no input but must go on painting.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Application.h"
#include "app/BrowserCloser.h"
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

bool makeHistory(const QString& path) {
  QDir().mkpath(QFileInfo(path).path());
  sqlite3* db = nullptr;
  if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
  const QByteArray sql = QStringLiteral(
                             "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title "
                             "LONGVARCHAR); INSERT INTO urls(url, title) WITH RECURSIVE n(i) AS "
                             "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) SELECT "
                             "'https://www.site' || (i % 97) || '.example/path/' || i, "
                             "'Page number ' || i || ' about news' FROM n")
                             .arg(recordCount)
                             .toUtf8();
  const bool ok = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// Ends no process; notes when the window asked.
class Recorder : public norvik::TBrowserCloser {
 public:
  explicit Recorder(const QElapsedTimer& clock) : clock_(clock) {}
  void killProcessByName(const QString&) override { askedAt = clock_.nsecsElapsed() / 1e6; }
  void killSurvivors() override { survivorsAt = clock_.nsecsElapsed() / 1e6; }
  double askedAt = -1, survivorsAt = -1;

 private:
  const QElapsedTimer& clock_;
};

// Gaps between the 1 ms ticks and between paints of one widget, with when each gap ended.
class Meter : public QObject {
 public:
  Meter(QWidget* painted, const QElapsedTimer& clock) : painted_(painted), clock_(clock) {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { note(ticks, lastTick_); });
    repainter_.setTimerType(Qt::PreciseTimer);
    repainter_.setInterval(5);
    QObject::connect(&repainter_, &QTimer::timeout, [this] { painted_->update(); });
    painted_->installEventFilter(this);
  }
  void start() {
    ticks.clear();
    paints.clear();
    lastTick_ = lastPaint_ = now();
    ticker_.start();
    repainter_.start();
  }
  void stop() {
    ticker_.stop();
    repainter_.stop();
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && repainter_.isActive()) note(paints, lastPaint_);
    return false;
  }

  struct Gap {
    double endsAt, length;
  };
  std::vector<Gap> ticks, paints;

  // The longest gap that ends within [from, to], and how many gaps there are.
  static std::pair<double, size_t> longest(const std::vector<Gap>& gaps, double from = -1,
                                           double to = 1e300) {
    double most = 0;
    size_t count = 0;
    for (const Gap& g : gaps)
      if (g.endsAt >= from && g.endsAt <= to) {
        most = std::max(most, g.length);
        ++count;
      }
    return {most, count};
  }
  static double percentile99(std::vector<Gap> gaps) {
    if (gaps.empty()) return 0;
    std::sort(gaps.begin(), gaps.end(),
              [](const Gap& a, const Gap& b) { return a.length < b.length; });
    return gaps[size_t(double(gaps.size() - 1) * 0.99)].length;
  }

 private:
  double now() const { return clock_.nsecsElapsed() / 1e6; }
  void note(std::vector<Gap>& gaps, double& last) {
    const double t = now();
    gaps.push_back({t, t - last});
    last = t;
  }
  QWidget* painted_;
  const QElapsedTimer& clock_;
  QTimer ticker_, repainter_;
  double lastTick_ = 0, lastPaint_ = 0;
};

void report(const char* what, const Meter& meter, double totalMs, int rows) {
  const auto [tickGap, tickCount] = Meter::longest(meter.ticks);
  const auto [paintGap, paintCount] = Meter::longest(meter.paints);
  std::printf("%s: %d rows in %.0f ms (%.1f rows per ms)\n", what, rows, totalMs, rows / totalMs);
  std::printf(
      "  timer ticks: %zu, 99th percentile gap %.1f ms, longest gap %.1f ms (target %.0f "
      "ms, ratio %.2f)\n",
      tickCount, Meter::percentile99(meter.ticks), tickGap, targetMs, tickGap / targetMs);
  std::printf("  paints of the progress bar: %zu, longest gap %.1f ms (ratio %.2f)\n", paintCount,
              paintGap, paintGap / targetMs);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The scan reads a home of its own, never the real one.
  QTemporaryDir home, profiles;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
  QApplication app(argc, argv);
  if (!makeHistory(home.path() + "/.config/google-chrome/Default/History")) {
    std::fprintf(stderr, "cannot make the History\n");
    return 1;
  }
  QFile profile(profiles.path() + "/News.nvk");
  if (!profile.open(QIODevice::WriteOnly) || profile.write("news\r\n") != 6) return 1;
  profile.close();

  QElapsedTimer clock;
  clock.start();
  auto FrmMain = norvik::createWindows();
  FrmMain->setProfilesFolder(profiles.path());
  auto* recorder = new Recorder(clock);
  FrmMain->browserCloser.reset(recorder);
  FrmMain->show();
  const QString text = makeRecords();
  Meter meter(FrmMain->p, clock);

  // Each run in a loop of its own: quitting the application would close the windows.
  QEventLoop loop;

  // 1. The load.
  QPointer<norvik::TScanThread> job;
  double startedAt = 0;
  QTimer::singleShot(200, [&] {  // once the window is up
    meter.start();
    startedAt = clock.nsecsElapsed() / 1e6;
    job = FrmMain->startLoadJob(text);
    QObject::connect(job, &QObject::destroyed, &loop, &QEventLoop::quit);
  });
  loop.exec();
  meter.stop();
  report("load", meter, clock.nsecsElapsed() / 1e6 - startedAt,
         FrmMain->resultModel->recordCount());

  // Emptying the full list, as a new scan or "Clean list" does, and painting the result.
  QElapsedTimer clearing;
  clearing.start();
  const int loaded = FrmMain->resultModel->recordCount();
  FrmMain->resultModel->clear();
  QCoreApplication::processEvents();
  FrmMain->lstresult->viewport()->repaint();
  std::printf("emptying the list of %d rows: %.1f ms\n", loaded, clearing.nsecsElapsed() / 1e6);

  // 2. The scan, from the click on the profile to the end of the job.
  QTimer answer;  // answers "Close browsers" with Yes
  QObject::connect(&answer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
  });
  answer.start(5);
  QTimer::singleShot(200, [&] {
    meter.start();
    startedAt = clock.nsecsElapsed() / 1e6;
    FrmMain->lstprof->setCurrentItem(FrmMain->lstprof->topLevelItem(1));
    FrmMain->lstprofClick();
    FrmMain->btnscanClick();
    job = FrmMain->scanThread;
    if (!job) {
      loop.quit();
      return;
    }
    QObject::connect(job, &QObject::destroyed, &loop, &QEventLoop::quit);
  });
  loop.exec();
  meter.stop();
  const int scanned = FrmMain->resultModel->recordCount();
  report("scan", meter, clock.nsecsElapsed() / 1e6 - startedAt, scanned);
  const auto [waitTick, waitTicks] =
      Meter::longest(meter.ticks, recorder->askedAt, recorder->survivorsAt);
  const auto [waitPaint, waitPaints] =
      Meter::longest(meter.paints, recorder->askedAt, recorder->survivorsAt);
  std::printf(
      "  the wait after ending the browsers: %.0f ms, %zu ticks (longest gap %.1f ms), "
      "%zu paints (longest gap %.1f ms)\n",
      recorder->survivorsAt - recorder->askedAt, waitTicks, waitTick, waitPaints, waitPaint);
  return loaded == recordCount && scanned == recordCount ? 0 : 1;
}
