// Pieces the window benchmarks share: generated records in scan order, and a run of one job
// in the main window while a 1 ms timer notes how long the main thread goes between two of
// its ticks. The longest such gap is what a user feels as the window not answering.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QApplication;

namespace norvik {
class TScanThread;
}

namespace norvik::bench {

// `count` records as a scan finds them: Chrome, RockMelt, Dragon, Firefox, Opera, Internet
// Explorer, one sixth each.
QString makeRecords(int count);

struct JobRun {
  double totalMs = 0;         // from the start of the job until it is gone
  std::vector<double> gaps;   // between two timer ticks, sorted
  double longest() const { return gaps.empty() ? 0 : gaps.back(); }
  double percentile(double p) const;
  int over(double ms) const;  // how many gaps were longer
};

// Starts the job that `start` gives once the event loop runs, and runs the loop until the
// job is gone. `delayMs` leaves the window time to come up first.
JobRun runJob(QApplication& app, const std::function<TScanThread*()>& start, int delayMs = 0);

}  // namespace norvik::bench
