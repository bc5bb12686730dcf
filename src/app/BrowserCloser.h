// Ending the browsers before a scan: the one way the main window reaches running processes.
// The image names it ends are browserImageNames() of the group table (sources/UntCore.h); the
// platform layer tells which programs an image name stands for.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/platform.h"

namespace norvik {

// How the main window ends the browsers: first as their user would, by closing their
// windows, so that a browser saves what it holds (Chromium commits its last visits, Firefox
// its session); the survivors of the wait are then asked to end by a signal, and killed a
// moment later. Tests put a recorder in the place of the process operations, so that no
// test ever ends a real browser of the machine it runs on.
class TBrowserCloser {
 public:
  // The schedule, in milliseconds after askToClose.
  static constexpr int minimumWait = 1000;  // the wait lasts at least this long
  static constexpr int windowWait = 10000;  // at most this long for closed windows to end
  static constexpr int killDelay = 1000;    // from the signal to ending at once

  virtual ~TBrowserCloser() = default;

  // Finds every running process that one of the image names names, each once however many
  // names match it, and asks each to close by its windows. One with no window reached, and
  // no parent among those asked (whose helper processes end with it), is asked to end at
  // once by the signal path. Gives the number of processes found.
  int askToClose(const QStringList& imageNames);

  // Run again and again during the wait, with the time since askToClose: once every process
  // asked by its windows has ended, or windowWait has passed, the survivors are asked to end
  // (SIGTERM; Windows ends them at once); killDelay after that, those still running are
  // killed. Gives true when nothing is left to wait for, never before minimumWait.
  virtual bool closed(qint64 elapsed);

 protected:
  // The operations on processes (platform.h).
  virtual std::vector<platform::EndingProcess> findProcesses(const QString& imageName);
  virtual std::vector<bool> askWindowsToClose(const std::vector<platform::EndingProcess>& list);
  virtual bool isRunning(const platform::EndingProcess& process);
  virtual void terminateProcess(const platform::EndingProcess& process);
  virtual void killProcess(const platform::EndingProcess& process);

 private:
  struct Closing {
    platform::EndingProcess process;
    bool byWindow = false;        // its windows were asked to close
    bool waitsForWindow = false;  // it, or a parent it ends with, was asked by its windows
    bool gone = false;
    qint64 signalledAt = -1;
    bool killed = false;
  };
  std::vector<Closing> closing_;
  bool windowPhase_ = false;
};

}  // namespace norvik
