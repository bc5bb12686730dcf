// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces the window benchmarks share: generated records in scan order, and a run of one job
// in the main window while a 1 ms timer notes how long the main thread goes between two of
// its ticks (and, when asked, a 5 ms timer how long a widget goes between two paints). The
// longest such gap is what a user feels as the window not answering.
#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include "app/BrowserCloser.h"

class QWidget;

namespace norvik {
class TFrmMain;
class TScanThread;
}  // namespace norvik

namespace norvik::bench {

// What both window benchmarks load, and the longest gap a user should never feel.
inline constexpr int recordCount = 100000;
inline constexpr double targetMs = 100.0;

// Milliseconds on a steady clock, the one that every time below is given in.
double nowMs();

// Finds no process: notes when the window asked the browsers to close and when its wait
// for them ended.
class TimingCloser : public BrowserCloser {
 public:
  Wait poll(qint64 elapsed) override {
    const Wait state = BrowserCloser::poll(elapsed);
    if (state == Wait::over) survivorsAt = nowMs();
    return state;
  }
  // With nothing found there is no wait: it is over as soon as the processes are listed.
  std::vector<platform::EndingProcess> findProcesses(const QString&) override {
    askedAt = survivorsAt = nowMs();
    return {};
  }
  double askedAt = -1, survivorsAt = -1;
};

// The application and its windows as start-up creates them, the main window shown; on the
// offscreen platform unless QT_QPA_PLATFORM names another. A home and a profiles folder of
// their own (empty), so that no benchmark reads the real ones, and a closer that ends no
// process. With `homeAt`, that folder is the home instead (a History made beforehand).
struct Windows {
  Windows(int& argc, char** argv, const QString& homeAt = {});
  ~Windows();
  QTemporaryDir home, profiles;
  QString homePath;  // the home in use
  QApplication app;
  std::unique_ptr<TFrmMain> FrmMain;
  TimingCloser* closer;  // owned by the main window
};

// `count` records as a scan finds them: Chrome, RockMelt, Dragon, Firefox, Opera, Internet
// Explorer, one sixth each.
QString makeRecords(int count);

// One gap, and when it ended.
struct Gap {
  double endsAt;
  double ms;
};
// The longest of the gaps that ended between from and to, and how many did.
std::pair<double, size_t> longestWithin(const std::vector<Gap>& gaps, double from, double to);

struct JobRun {
  double totalMs = 0;        // from the start of the job until it is gone
  std::vector<double> gaps;  // between two timer ticks, sorted
  std::vector<Gap> ticks;    // the same gaps in the order they came
  std::vector<Gap> paints;   // between two paints of the watched widget, in order
  double longest() const { return gaps.empty() ? 0 : gaps.back(); }
  double percentile(double p) const;
  int over(double ms) const;  // how many gaps were longer
};

// Starts the job that `start` gives once the event loop runs, and runs a loop until the job
// is gone (a loop of its own: quitting the application would close the windows). `delayMs`
// leaves the window time to come up first. With `painted`, that widget is asked to repaint
// every 5 ms and its paints are noted.
JobRun runJob(QApplication& app, const std::function<TScanThread*()>& start, int delayMs = 0,
              QWidget* painted = nullptr);

}  // namespace norvik::bench
