// SPDX-License-Identifier: GPL-3.0-or-later
// The window's display, whole and smooth, against floors measured in the same run. Each
// window runs in a child process of its own (offscreen), so that its peak memory is its own:
//   1. a load-only job displays 100,000 records, while a 1 ms timer notes how long the main
//      thread goes between two of its ticks (the longest gap is what a user feels as the
//      window not answering);
//   2. a scan started with "Scan" and "Yes" reads a Chromium History of 1,000,000 rows laid
//      out as a browser writes it, with a profile of 100 realistic keywords (some 450,000
//      records), then of 1,000 (target 3 times the floor): the time from Yes to the statistics
//      window, less the wait for the browsers to close (a closer that finds no process stands in),
//      against the sqlite3 shell printing url and title of the same table to /dev/null; minimum and
//      median of several runs each, taking turns; the window's peak memory (VmHWM) and its longest
//      gap;
//   3. start-up: from starting the program to its main window shown, against a program that
//      shows an empty Qt window;
//   4. one batch of 1,000 rows appended to the list and laid out, with 100,000, 500,000 and
//      2,000,000 rows shown already, against the same batch into an empty list: what a batch
//      costs in proportion to the rows it joins;
//   5. the list's order and filter with 1,000,000 rows shown (--rows): one click on a
//      column's header (ascending, descending, the order found again) against the target of
//      500 ms, and one keystroke of a filter typed letter by letter (each letter narrowing,
//      then one taken back) against 100 ms, each to the list laid out and painted again; and
//      a batch of 65,536 rows appended into the sorted list.
//
//   6. the rows of a display handed over by a job, 1,000,000 and 10,000,000 of them (where the
//      memory is free), the list told how many are coming and, against it, grown as they
//      come: the main thread's time appending them, and the longest gap between two ticks
//      by the rows shown then.
//
//   The window's memory by the rows it shows (also alone, with --memory-only): peak and bytes
//   per row at 100 and 1,000 keywords, and 9 profiles of the same keywords against one.
//
// Usage: bench_display [--rows N] [--runs N]
//          [--order-only | --start-only | --display-only | --memory-only [--home DIR]]
// Internal: --load, --scan HOME KEYWORDS, --start main|empty, --batch SHOWN [SIZE],
// --order ROWS, --display ROWS [grown] run one child and print what it measured.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BenchHistory.h"
#include "BenchWindow.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "scan/UntScanThread.h"
#include "support/FindWidget.h"
#include "text/TextFile.h"
#include "widgets/Widgets.h"

using norvik::test::widget;

namespace {

using norvik::bench::nowMs;

constexpr int defaultRows = 1000000;
constexpr int defaultRuns = 3;
constexpr int startRuns = 7;

// A line of /proc/self/status ("VmHWM:   123 kB") in KiB; -1 where it cannot be read.
long statusKiB(const char* key) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QByteArray prefix = QByteArray(key) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ')[0].toLong();
  return -1;
}

void printRun(const char* what, const norvik::bench::JobRun& run, int rows) {
  std::printf("%s: %d rows in %.0f ms (%.1f rows per ms)\n", what, rows, run.totalMs,
              rows / run.totalMs);
  std::printf("  timer ticks: %zu, gaps over 50 ms: %d, 99th percentile gap: %.1f ms\n",
              run.gaps.size(), run.over(50), run.percentile(0.99));
  std::printf("  longest gap between two processed events: %.1f ms (target 50 ms, ratio %.2f)\n",
              run.longest(), run.longest() / 50.0);
}

// --- children ------------------------------------------------------------------------------

int loadChild(int argc, char** argv) {
  norvik::bench::Windows windows(argc, argv);
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();
  const QString text = norvik::bench::makeRecords(norvik::bench::recordCount);
  const auto load = norvik::bench::runJob(
      windows.app, [&] { return FrmMain->startLoadJob(text); }, 200);
  const int loaded = widget<norvik::ResultModel>(*FrmMain, "resultModel")->recordCount();
  printRun("load", load, loaded);

  // Emptying the full list, as a new scan or "Clean list" does, and painting the result.
  QElapsedTimer clearing;
  clearing.start();
  widget<norvik::ResultModel>(*FrmMain, "resultModel")->clear();
  QCoreApplication::processEvents();
  widget<norvik::ResultView>(*FrmMain, "lstresult")->viewport()->repaint();
  std::printf("emptying the list of %d rows: %.1f ms\n", loaded, clearing.nsecsElapsed() / 1e6);
  return loaded == norvik::bench::recordCount ? 0 : 1;
}

// Notes when a widget is first shown.
class ShowLog : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show && shownAt < 0) shownAt = nowMs();
    return false;
  }
  double shownAt = -1;
};

// One scan of the History under `home`, from the click on the profile to the end of the job.
// Prints "scan MS ROWS GAP KIB ...": Yes to the statistics window less the wait, the rows
// shown, the longest gap after the wait, the peak memory, the gaps while reading and while
// displaying, the display's time and the keywords listed. With `profiles` > 1 that many
// profiles hold the same keywords, and the scan is of "All profiles".
int scanChild(int argc, char** argv, const QString& home, int keywords, int profiles) {
  norvik::bench::Windows windows(argc, argv, home);
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();
  const QStringList words =
      norvik::bench::Words(norvik::bench::historySeed).realisticKeywords(keywords);
  for (int p = 1; p <= profiles; ++p)
    if (!norvik::writeTextLines(
            windows.profiles.path() + (profiles == 1 ? QStringLiteral("/News.nvk")
                                                     : QStringLiteral("/News%1.nvk").arg(p)),
            words))
      return 1;
  FrmMain->refreshProfiles();
  double yesAt = -1;
  QTimer answer;  // "Close browsers": Yes
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
        if (yesAt < 0) yesAt = nowMs();
        yes->click();
      }
  });
  answer.start(5);
  ShowLog stats;
  FrmMain->statsWindow()->installEventFilter(&stats);
  // The first row ends the reading of the stores and begins the display.
  double firstRowAt = -1;
  QObject::connect(widget<norvik::ResultModel>(*FrmMain, "resultModel"),
                   &QAbstractItemModel::rowsInserted, [&] {
                     if (firstRowAt < 0) firstRowAt = nowMs();
                   });
  const auto scan = norvik::bench::runJob(
      windows.app,
      [&]() -> norvik::TScanThread* {
        // "All profiles" heads the list.
        auto* lstprof = widget<QTreeWidget>(*FrmMain, "lstprof");
        lstprof->setCurrentItem(lstprof->topLevelItem(profiles == 1 ? 1 : 0));
        FrmMain->lstprofClick();
        FrmMain->btnscanClick();
        return FrmMain->scanThread;
      },
      200, widget<norvik::TVistaProBar>(*FrmMain, "p"));
  const int rows = widget<norvik::ResultModel>(*FrmMain, "resultModel")->recordCount();
  const double wait = windows.closer->survivorsAt - windows.closer->askedAt;
  const auto afterWait =
      norvik::bench::longestWithin(scan.ticks, windows.closer->survivorsAt, 1e300);
  const auto reading =
      norvik::bench::longestWithin(scan.ticks, windows.closer->survivorsAt, firstRowAt);
  const auto display = norvik::bench::longestWithin(scan.ticks, firstRowAt, 1e300);
  if (yesAt < 0 || stats.shownAt < 0 || wait < 0 || firstRowAt < 0) return 1;
  std::printf("scan %.1f %d %.1f %ld %.1f %.1f %.1f %d\n", stats.shownAt - yesAt - wait, rows,
              afterWait.first, statusKiB("VmHWM"), reading.first, display.first,
              stats.shownAt - firstRowAt,
              widget<QTreeWidget>(*FrmMain, "lstkeys")->topLevelItemCount());
  return 0;
}

// Shows the main window as the program does, an empty Qt window, or (`text`) one that shows
// a line of text in the program's font, which loads the font database as any text does; and
// says so once the event loop has shown it.
int startChild(int argc, char** argv, bool main, bool text = false) {
  if (main) {
    norvik::bench::Windows windows(argc, argv);
    QTimer::singleShot(0, [] {
      std::printf("shown\n");
      std::fflush(stdout);
      QCoreApplication::quit();
    });
    return QApplication::exec();
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QWidget window;
  window.resize(623, 587);
  if (text) {
    auto* label = new QLabel(QStringLiteral("Norvik"), &window);
    label->setFont(norvik::norvikFont());
  }
  window.show();
  QTimer::singleShot(0, [] {
    std::printf("shown\n");
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  return QApplication::exec();
}

struct Times {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  double min() const {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
  }
  double median() const {
    if (values.empty()) return 0;
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
};

// Rows as a history gives them: titles in mixed letter case, some outside ASCII, and
// addresses that share their first bytes with many others.
norvik::ResultRows historyRows(int from, int n) {
  static const char* const words[] = {"News",      "weather", "Sport",  "recipes", "Travel",
                                      "caf\u00E9", "Music",   "garden", "Science", "\u00C9cole"};
  QList<norvik::ResultRow> rows;
  rows.reserve(n);
  for (int i = from; i < from + n; ++i) {
    const unsigned h = unsigned(i) * 2654435761u;
    rows.append({QStringLiteral("keyword%1").arg(h % 100),
                 QStringLiteral("%1 and %2, page %3")
                     .arg(QString::fromUtf8(words[h % 10]), QString::fromUtf8(words[(h >> 8) % 10]))
                     .arg(h % 100000),
                 QStringLiteral("https://www.site%1.example/path/page?id=%2").arg(h % 5000).arg(h),
                 int((h >> 16) % 6)});
  }
  return norvik::ResultRows::fromRows(rows);
}

// The window as a job's target, every call passed on to it, its appending timed. Without
// room, the list is not told how many rows are coming: it grows as the batches come.
class TimingTarget : public norvik::ScanTarget {
 public:
  TimingTarget(norvik::TFrmMain& window, bool room) : window_(window), room_(room) {}

  void progressSetMax(int max) override { window_.progressSetMax(max); }
  void progressStep(int count) override { window_.progressStep(count); }
  void progressReset() override { window_.progressReset(); }
  void scanDone() override { window_.scanDone(); }
  void expectRows(qsizetype rows) override {
    if (room_) window_.expectRows(rows);
  }
  void appendRows(const norvik::ResultRows& rows) override {
    const double start = nowMs();
    window_.appendRows(rows);
    const double end = nowMs();
    appendMs += end - start;
    longestAppend = std::max(longestAppend, end - start);
    shown.push_back({end, widget<norvik::ResultModel>(window_, "resultModel")->recordCount()});
  }
  void showStats(int chromec, int ffc, int opc, int iec, int rmc, int cdc) override {
    window_.showStats(chromec, ffc, opc, iec, rmc, cdc);
  }
  void storeNotCopied(const QString&, const QString&) override {}
  void storeChangedWhileRead(const QString&) override {}
  void storeCutShort(const QString&, const QString&, bool) override {}
  void noStoreCopied(const QString&, const QString&) override {}
  QObject* targetContext() override { return &window_; }

  double appendMs = 0, longestAppend = 0;
  struct Shown {
    double at;
    int rows;
  };
  std::vector<Shown> shown;  // the rows listed after each batch, and when

 private:
  norvik::TFrmMain& window_;
  bool room_;
};

// A job that displays rows made beforehand, as a scan's display does once the stores are read.
class RowsJob : public norvik::TScanThread {
 public:
  RowsJob(norvik::ScanTarget* target, norvik::ResultRows rows)
      : TScanThread(target), rows_(std::move(rows)) {}

 protected:
  void run() override { DisplayRows(rows_); }

 private:
  norvik::ResultRows rows_;
};

// The sizes the longest gap is given by: the rows shown when it ended.
constexpr int gapSizes[] = {450000, 1300000, 4400000, 6200000, 10000000};
constexpr int gapSizeCount = int(sizeof gapSizes / sizeof gapSizes[0]);

// Prints "display APPEND LONGEST G1 .. G5": the main thread's time in appending `total` rows
// handed over by a job, its longest single append, and the longest event-loop gap while the
// rows shown were at most each of gapSizes (-1 where the list never got there).
int displayChild(int argc, char** argv, int total, bool room) {
  norvik::bench::Windows windows(argc, argv);
  norvik::TFrmMain* FrmMain = windows.FrmMain.get();
  widget<QCheckBox>(*FrmMain, "checkdoublons")->setChecked(false);
  norvik::ResultRows rows;
  for (int done = 0; done < total; done += 65536)
    rows.append(historyRows(done, std::min(65536, total - done)));
  TimingTarget target(*FrmMain, room);
  const auto run = norvik::bench::runJob(
      windows.app,
      [&]() -> norvik::TScanThread* {
        auto* job = new RowsJob(&target, std::move(rows));
        FrmMain->startJob(job);
        return job;
      },
      200);
  if (widget<norvik::ResultModel>(*FrmMain, "resultModel")->recordCount() != total) return 1;
  double longest[gapSizeCount];
  std::fill(std::begin(longest), std::end(longest), -1.0);
  // The gaps of the appending alone, from its first batch to the end of its last (the
  // statistics that follow are not the list's).
  const double firstAt = target.shown.empty() ? 0 : target.shown.front().at;
  const double lastAt = target.shown.empty() ? 0 : target.shown.back().at;
  for (const auto& gap : run.ticks) {
    if (gap.endsAt < firstAt || gap.endsAt > lastAt) continue;
    int rowsShown = 0;
    for (const auto& s : target.shown)
      if (s.at <= gap.endsAt) rowsShown = s.rows;
    for (int k = 0; k < gapSizeCount; ++k)
      if (rowsShown <= gapSizes[k] && (k == 0 || rowsShown > gapSizes[k - 1]))
        longest[k] = std::max(longest[k], gap.ms);
  }
  std::printf("display %.1f %.1f", target.appendMs, target.longestAppend);
  for (const double g : longest) std::printf(" %.1f", g);
  std::printf("\n");
  return 0;
}

// Prints "batch MS": the median of 15 batches of `size` rows (1,000 unless told) appended to a
// list that shows `shown` rows already, each laid out and painted before the next.
int batchChild(int argc, char** argv, int shown, int size) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  norvik::ResultModel model;
  norvik::ResultView view(&model);
  view.resize(623, 302);
  view.show();
  auto rowsOf = [](int from, int n) {
    QList<norvik::ResultRow> rows;
    rows.reserve(n);
    for (int i = from; i < from + n; ++i)
      rows.append(
          {QStringLiteral("keyword%1").arg(i % 100),
           QStringLiteral("A page title of some length, number %1").arg(i),
           QStringLiteral("https://www.site%1.example/path/to/page?id=%2").arg(i % 5000).arg(i),
           (i * 7) % 6});
    return norvik::ResultRows::fromRows(rows);
  };
  for (int done = 0; done < shown; done += 100000)
    model.appendRows(rowsOf(done, std::min(100000, shown - done)));
  QCoreApplication::processEvents();
  view.viewport()->repaint();
  Times batches;
  for (int b = 0; b < 15; ++b) {
    const norvik::ResultRows batch = rowsOf(shown + b * size, size);
    QElapsedTimer clock;
    clock.start();
    model.appendRows(batch);
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    batches.add(clock.nsecsElapsed() / 1e6);
  }
  std::printf("batch %.3f\n", batches.median());
  return 0;
}

// Prints "order" and the times in ms: three header clicks on Title, three on URL, each
// keystroke of the filter, a batch into the sorted list, the same while a job holds the order,
// and the order's release.
int orderChild(int argc, char** argv, int total) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  norvik::ResultModel model;
  norvik::ResultView view(&model);
  view.resize(1200, 700);
  view.show();
  for (int done = 0; done < total; done += 65536)
    model.appendRows(historyRows(done, std::min(65536, total - done)));
  QCoreApplication::processEvents();
  view.viewport()->repaint();
  auto timed = [&](auto&& step) {
    QElapsedTimer clock;
    clock.start();
    step();
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    return clock.nsecsElapsed() / 1e6;
  };
  std::printf("order");
  for (const int column : {1, 2})
    for (int click = 0; click < 3; ++click)
      std::printf(" %.1f", timed([&] { view.sortClicked(column); }));
  view.sortClicked(1);  // Title, ascending, while the filter is typed
  const char* const typed[] = {"e", "ew", "ews", "ew"};
  for (const char* text : typed)
    std::printf(" %.1f", timed([&] { model.setFilterText(QString::fromLatin1(text)); }));
  model.setFilterText(QString());
  // The batches are made before the clock starts: only the list's part is timed.
  const norvik::ResultRows batch = historyRows(total, 65536);
  const norvik::ResultRows nextBatch = historyRows(total + 65536, 65536);
  std::printf(" %.1f", timed([&] { model.appendRows(batch); }));
  // As a job hands its batches over: held, then sorted in once when it is over.
  model.holdOrder();
  std::printf(" %.1f", timed([&] { model.appendRows(nextBatch); }));
  std::printf(" %.1f", timed([&] { model.releaseOrder(); }));
  std::printf("\n");
  return 0;
}

// --- the run -------------------------------------------------------------------------------

QByteArray runChild(const QStringList& args);

// 5. The order and the filter.
int orderRun(int rows) {
  const QList<QByteArray> out =
      runChild({QStringLiteral("--order"), QString::number(rows)}).trimmed().split(' ');
  if (out.size() != 14 || out[0] != "order") return 1;
  auto ms = [&](int i) { return out[i].toDouble(); };
  // The sort and the filter work on a few threads: what else the machine was doing counts.
  QFile loadavg(QStringLiteral("/proc/loadavg"));
  if (loadavg.open(QIODevice::ReadOnly))
    std::printf("load average while the list was ordered: %s, %d cores\n",
                loadavg.readLine().split(' ').mid(0, 3).join(' ').constData(),
                std::max(1, QThread::idealThreadCount()));
  const char* const clicks[] = {"ascending", "descending", "the order found"};
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 3; ++k)
      std::printf("a click on %s with %d rows, %s: %.0f ms, ratio %.2f to the target of 500 ms\n",
                  c == 0 ? "\"Title\"" : "\"URL\"", rows, clicks[k], ms(1 + c * 3 + k),
                  ms(1 + c * 3 + k) / 500);
  const char* const typed[] = {"e", "ew", "ews", "ew (one taken back)"};
  for (int k = 0; k < 4; ++k)
    std::printf(
        "the filter \"%s\" over %d rows sorted by title: %.0f ms, ratio %.2f to the target"
        " of 100 ms\n",
        typed[k], rows, ms(7 + k), ms(7 + k) / 100);
  std::printf("a batch of 65,536 rows into the %d rows sorted by title: %.0f ms\n", rows, ms(11));
  std::printf(
      "the same while a job hands its rows over: %.0f ms a batch, %.0f ms to sort them in"
      " when it is over\n",
      ms(12), ms(13));
  return 0;
}

// Runs a child of this program; its standard output, or nothing when it failed.
QByteArray runChild(const QStringList& args) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QCoreApplication::applicationFilePath(), args);
  if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
      child.exitCode() != 0)
    return {};
  return child.readAllStandardOutput();
}

// The time from starting a program to the line it prints once its window is shown.
double startTime(const QString& kind) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), kind});
  while (!child.canReadLine() && child.state() != QProcess::NotRunning) child.waitForReadyRead(-1);
  const double ms = clock.nsecsElapsed() / 1e6;
  child.waitForFinished(-1);
  return child.exitCode() == 0 ? ms : -1;
}

// One scan child of `home`; its fields, or none when it failed.
QList<QByteArray> scanOnce(const QString& home, int keywords, int profiles) {
  QList<QByteArray> out = runChild({QStringLiteral("--scan"), home, QString::number(keywords),
                                    QString::number(profiles)})
                              .trimmed()
                              .split(' ');
  if (out.size() != 9 || out[0] != "scan") return {};
  return out;
}

// The window's memory against the rows it shows: at 100 and 1,000 keywords, the rows shown,
// the peak memory and the bytes per row; then the same keywords in 9 profiles scanned under
// "All profiles" (every line found 9 times, 8 of them duplicates) against one profile.
// The lowest peak of `runs` runs each.
int memoryRun(const QString& home, int rows, int runs) {
  struct Peak {
    long kib = -1;
    int shown = 0, listed = 0;
  };
  auto peakOf = [&](int keywords, int profiles) {
    Peak p;
    for (int run = 0; run < runs; ++run) {
      const QList<QByteArray> out = scanOnce(home, keywords, profiles);
      if (out.isEmpty()) return Peak();
      const long kib = out[4].toLong();
      if (p.kib < 0 || kib < p.kib) p.kib = kib;
      p.shown = out[2].toInt();
      p.listed = out[8].toInt();
    }
    return p;
  };
  for (const int keywords : {100, 1000}) {
    const Peak p = peakOf(keywords, 1);
    if (p.kib < 0) return 1;
    std::printf(
        "memory, %d-row History, %d realistic keywords: %d rows shown, peak %.0f MiB (VmHWM,"
        " least of %d), %.0f bytes per row shown (target 200)\n",
        rows, keywords, p.shown, p.kib / 1024.0, runs, p.shown ? p.kib * 1024.0 / p.shown : 0.0);
    std::fflush(stdout);
  }
  const Peak one = peakOf(100, 1);
  const Peak nine = peakOf(100, 9);
  if (one.kib < 0 || nine.kib < 0) return 1;
  std::printf(
      "memory, 9 profiles of the same 100 keywords (%d listed) under \"All profiles\": %d rows"
      " shown, peak %.0f MiB; one profile (%d listed): %d rows shown, peak %.0f MiB; ratio %.2f"
      " (target 1.2)\n",
      nine.listed, nine.shown, nine.kib / 1024.0, one.listed, one.shown, one.kib / 1024.0,
      double(nine.kib) / double(one.kib));
  std::fflush(stdout);
  return 0;
}

double sqliteShell(const QString& history) {
  QProcess shell;
  shell.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  shell.start(QStringLiteral("sqlite3"), {history, QStringLiteral("SELECT url,title FROM urls")});
  if (!shell.waitForFinished(-1) || shell.exitCode() != 0) return -1;
  return clock.nsecsElapsed() / 1e6;
}

// Start-up of the main window and of an empty Qt window, taking turns.
int startRun(int runs) {
  Times mainStart, emptyStart, textStart;
  for (int run = 0; run < runs; ++run) {
    mainStart.add(startTime(QStringLiteral("main")));
    emptyStart.add(startTime(QStringLiteral("empty")));
    textStart.add(startTime(QStringLiteral("text")));
  }
  if (mainStart.min() < 0 || emptyStart.min() < 0 || textStart.min() < 0) return 1;
  std::printf(
      "start-up to the window shown, %d runs: main window %.1f ms (median %.1f), empty Qt window"
      " %.1f ms (median %.1f), ratio %.2f (median %.2f; target 1.5)\n",
      runs, mainStart.min(), mainStart.median(), emptyStart.min(), emptyStart.median(),
      mainStart.min() / emptyStart.min(), mainStart.median() / emptyStart.median());
  std::printf(
      "  a Qt window with one label in the program's font (its font database loaded): %.1f ms"
      " (median %.1f); the main window %.2f of it (median %.2f)\n",
      textStart.min(), textStart.median(), mainStart.min() / textStart.min(),
      mainStart.median() / textStart.median());
  std::fflush(stdout);
  return 0;
}

// 6. The rows of a display handed over by a job, at 1M and 10M rows (the larger where the
// machine has the memory free), the list told how many are coming and not.
int displayRun() {
  for (const int total : {1000000, 10000000}) {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    long availableKiB = -1;
    if (meminfo.open(QIODevice::ReadOnly))
      for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine())
        if (line.startsWith("MemAvailable:"))
          availableKiB = line.mid(13).trimmed().split(' ')[0].toLong();
    // Some 250 bytes a row at the peak, job and list together.
    if (availableKiB >= 0 && availableKiB < long(total) / 4 * 2) {
      std::printf("%d rows handed over: passed over, %ld MiB free\n", total, availableKiB / 1024);
      continue;
    }
    for (const bool room : {true, false}) {
      QStringList args = {QStringLiteral("--display"), QString::number(total)};
      if (!room) args << QStringLiteral("grown");
      const QList<QByteArray> out = runChild(args).trimmed().split(' ');
      if (out.size() != 3 + gapSizeCount || out[0] != "display") return 1;
      std::printf(
          "%d rows handed over by a job, %s: the main thread appending %.0f ms in all (target"
          " 100 ms at 2.18M), %.1f ms at most at once; longest gap while the rows shown were",
          total, room ? "the list told how many" : "the list grown as they come", out[1].toDouble(),
          out[2].toDouble());
      for (int k = 0; k < gapSizeCount; ++k)
        if (out[3 + k].toDouble() >= 0)
          std::printf("%s up to %.2fM %.1f ms", k ? "," : "", gapSizes[k] / 1e6,
                      out[3 + k].toDouble());
      std::printf(" (target 30 ms)\n");
      std::fflush(stdout);
    }
  }
  return 0;
}

int orchestrate(int argc, char** argv) {
  int rows = defaultRows, runs = defaultRuns;
  bool orderOnly = false, startOnly = false, displayOnly = false, memoryOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--order-only")) orderOnly = true;
    if (!std::strcmp(argv[i], "--start-only")) startOnly = true;
    if (!std::strcmp(argv[i], "--display-only")) displayOnly = true;
    if (!std::strcmp(argv[i], "--memory-only")) memoryOnly = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--rows"))
      rows = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs"))
      runs = std::max(1, std::atoi(argv[++i]));
  }
  QCoreApplication app(argc, argv);
  if (orderOnly) return orderRun(rows);
  if (startOnly) return startRun(std::max(runs, startRuns));
  if (displayOnly) return displayRun();
  if (memoryOnly) {
    // --home DIR keeps the History made there for the next run (one of 10M rows takes a while).
    QString kept;
    for (int i = 1; i + 1 < argc; ++i)
      if (!std::strcmp(argv[i], "--home")) kept = QString::fromLocal8Bit(argv[i + 1]);
    QTemporaryDir temporary;
    const QString home = kept.isEmpty() ? temporary.path() : kept;
    const QString history = home + QStringLiteral("/.config/google-chrome/Default/History");
    QDir().mkpath(QFileInfo(history).path());
    if (kept.isEmpty() || !QFileInfo::exists(history)) norvik::bench::makeHistory(history, rows);
    return memoryRun(home, rows, runs);
  }

  // 1. The load.
  const QByteArray load = runChild({QStringLiteral("--load")});
  if (load.isEmpty()) return 1;
  std::fputs(load.constData(), stdout);

  // 2. The scan.
  QTemporaryDir home;
  const QString history = home.path() + QStringLiteral("/.config/google-chrome/Default/History");
  QDir().mkpath(QFileInfo(history).path());
  norvik::bench::makeHistory(history, rows);
  for (const int keywords : {100, 1000}) {
    Times window, shell, displaying;
    long peak = 0;
    int shown = 0;
    double gap = 0, readGap = 0, displayGap = 0;
    for (int run = 0; run < runs; ++run) {
      const double floor = sqliteShell(history);
      const QList<QByteArray> out = scanOnce(home.path(), keywords, 1);
      if (floor < 0 || out.isEmpty()) return 1;
      shell.add(floor);
      window.add(out[1].toDouble());
      shown = out[2].toInt();
      gap = std::max(gap, out[3].toDouble());
      peak = std::max(peak, out[4].toLong());
      readGap = std::max(readGap, out[5].toDouble());
      displayGap = std::max(displayGap, out[6].toDouble());
      displaying.add(out[7].toDouble());
    }
    std::printf(
        "scan of a %d-row History, %d realistic keywords, %d rows shown, %d runs:\n"
        "  Yes to the statistics window, less the wait: %.0f ms (median %.0f)\n"
        "  sqlite3 printing url and title to /dev/null: %.0f ms (median %.0f)\n"
        "  ratio %.2f (median %.2f; target %s)\n"
        "  peak memory of the window: %.0f MiB, %.0f bytes per row shown\n"
        "  longest gap between two processed events after the wait: %.1f ms (target 50 ms)\n"
        "    while the stores are read: %.1f ms; from the first row to the statistics window"
        " (%.0f ms, median %.0f): %.1f ms\n",
        rows, keywords, shown, runs, window.min(), window.median(), shell.min(), shell.median(),
        window.min() / shell.min(), window.median() / shell.median(), keywords <= 100 ? "2" : "3",
        peak / 1024.0, shown ? peak * 1024.0 / shown : 0.0, gap, readGap, displaying.min(),
        displaying.median(), displayGap);
    std::fflush(stdout);
  }
  if (memoryRun(home.path(), rows, runs) != 0) return 1;

  // 3. Start-up, taking turns.
  if (startRun(startRuns) != 0) return 1;

  // 4. A batch against the rows it joins.
  double intoEmpty = -1;
  for (const int shown : {0, 100000, 500000, 2000000}) {
    const QList<QByteArray> out =
        runChild({QStringLiteral("--batch"), QString::number(shown)}).trimmed().split(' ');
    if (out.size() != 2 || out[0] != "batch") return 1;
    const double ms = out[1].toDouble();
    if (shown == 0) intoEmpty = ms;
    std::printf(
        "a batch of 1,000 rows into a list of %d rows: %.2f ms (median of 15), ratio %.1f"
        " to an empty list\n",
        shown, ms, intoEmpty > 0 ? ms / intoEmpty : 0.0);
  }
  if (orderRun(rows) != 0) return 1;
  return displayRun();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2 && !std::strcmp(argv[1], "--load")) return loadChild(argc, argv);
  if (argc >= 4 && !std::strcmp(argv[1], "--scan"))
    return scanChild(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]),
                     argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1);
  if (argc >= 3 && !std::strcmp(argv[1], "--batch"))
    return batchChild(argc, argv, std::atoi(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 1000);
  if (argc >= 3 && !std::strcmp(argv[1], "--display"))
    return displayChild(argc, argv, std::atoi(argv[2]),
                        argc < 4 || std::strcmp(argv[3], "grown") != 0);
  if (argc >= 3 && !std::strcmp(argv[1], "--order"))
    return orderChild(argc, argv, std::atoi(argv[2]));
  if (argc >= 3 && !std::strcmp(argv[1], "--start"))
    return startChild(argc, argv, !std::strcmp(argv[2], "main"), !std::strcmp(argv[2], "text"));
  return orchestrate(argc, argv);
}
