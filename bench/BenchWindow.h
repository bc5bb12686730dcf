// Pieces the window benchmarks share: generated records in scan order, and a run of one job
// in the main window while a 1 ms timer notes how long the main thread goes between two of
// its ticks. The longest such gap is what a user feels as the window not answering.
#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace norvik {
class TFrmMain;
class TScanThread;
}  // namespace norvik

namespace norvik::bench {

// What both window benchmarks load, and the longest gap a user should never feel.
inline constexpr int recordCount = 100000;
inline constexpr double targetMs = 100.0;

// The application and its windows as start-up creates them, the main window shown; on the
// offscreen platform unless QT_QPA_PLATFORM names another.
struct Windows {
  Windows(int& argc, char** argv);
  ~Windows();
  QApplication app;
  std::unique_ptr<TFrmMain> FrmMain;
};

// `count` records as a scan finds them: Chrome, RockMelt, Dragon, Firefox, Opera, Internet
// Explorer, one sixth each.
QString makeRecords(int count);

struct JobRun {
  double totalMs = 0;        // from the start of the job until it is gone
  std::vector<double> gaps;  // between two timer ticks, sorted
  double longestEndMs = 0;   // when the longest gap ended, from the start
  double longest() const { return gaps.empty() ? 0 : gaps.back(); }
  double percentile(double p) const;
  int over(double ms) const;  // how many gaps were longer
};

// Starts the job that `start` gives once the event loop runs, and runs the loop until the
// job is gone. `delayMs` leaves the window time to come up first.
JobRun runJob(QApplication& app, const std::function<TScanThread*()>& start, int delayMs = 0);

}  // namespace norvik::bench
