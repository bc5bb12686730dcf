// SPDX-License-Identifier: GPL-3.0-or-later
// Ending the browsers before a scan: the one way the main window reaches running processes.
// The image names it looks for are browserImageNames() of the group table (sources/UntCore.h);
// the platform layer tells which programs an image name stands for.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/platform.h"

namespace norvik {

// The profile folder a browser process reads, from its command line: Chromium's
// --user-data-dir=FOLDER (also -user-data-dir=), Firefox's -profile FOLDER (also --profile,
// --profile=FOLDER, any letter case), the last one given winning as in the browsers; a
// relative folder is taken from `workingFolder`. Empty when the command line names none: the
// browser then reads its default folders. Arguments after "--" are not switches.
QString profileFolderOf(const QStringList& args, const QString& workingFolder);

// A Windows command line cut into its arguments as the C runtime cuts it: blanks separate
// them, double quotes group blanks into one and are removed, 2n backslashes before a quote
// give n, 2n+1 give n and a literal quote.
QStringList splitWindowsCommandLine(const QString& line);

// Whether `store` lies in `folder` or below it. Both are compared as absolute clean paths,
// links resolved where they exist; letter case is ignored on Windows.
bool liesUnder(const QString& store, const QString& folder);

// How the main window ends the browsers: only those whose profile folder holds a store the
// scan is about to read, and first as their user would, so that a browser saves what it holds
// (Chromium commits its last visits, Firefox its session): a Chromium-based browser by the
// request its own Quit answers, every window at once (askToQuit), the others by closing their
// windows. Nothing
// is signalled without the user's word: a browser that has not closed after the wait, or that
// no window of reaches, is reported, and the window asks whether to wait longer, to end it,
// to scan without closing or to cancel. Tests put a recorder in the place of the process
// operations, so that no test ever ends a real browser of the machine it runs on.
class BrowserCloser {
 public:
  // The schedule, in milliseconds.
  static constexpr int minimumWait = 1000;  // after asking anything, the wait lasts this long
  static constexpr int windowWait = 10000;  // how long closed windows are waited for at a time
  static constexpr int killDelay = 1000;    // from the signal to ending at once

  // Where the wait stands.
  enum class Wait {
    over,     // nothing is left to wait for
    going,    // asked browsers are still closing
    askUser,  // one is still open after the wait, or cannot be reached: the user decides
  };

  virtual ~BrowserCloser() = default;

  // Finds every running process that one of the image names names, each once however many
  // names match it, keeps those whose profile folder holds one of `stores` (the helpers of a
  // browser, its renderers, zygote and content processes, go with their browser) and asks
  // each browser to quit, or each of them to close by its windows. Nothing is forced here.
  // Gives the number of processes kept.
  int askToClose(const QStringList& imageNames, const QStringList& stores);

  // Run again and again during the wait, with the time since askToClose. Gives over once
  // every kept process has ended (never before minimumWait, but at once when none was kept);
  // askUser once the wait (windowWait) has passed with one still open, or at once for one no
  // window of was reached; going otherwise. After endStillOpen the survivors of the signal
  // are killed killDelay later.
  virtual Wait poll(qint64 elapsed);

  // The names of the browsers still open, each once, in the order they were found.
  QStringList stillOpen();
  // The whole seconds left of the wait, rounded up; 0 when it is over.
  int secondsLeft(qint64 elapsed) const;
  // The user's answers: another windowWait from now; or the signal (SIGTERM, Windows ends at
  // once) for every process still open, and SIGKILL killDelay later for one that survives it.
  void waitLonger(qint64 elapsed);
  void endStillOpen(qint64 elapsed);

 protected:
  // The operations on processes (platform.h).
  virtual std::vector<platform::EndingProcess> findProcesses(const QString& imageName);
  virtual bool askToQuit(const platform::EndingProcess& process);
  virtual std::vector<bool> askWindowsToClose(const std::vector<platform::EndingProcess>& list);
  virtual bool isRunning(const platform::EndingProcess& process);
  virtual void terminateProcess(const platform::EndingProcess& process);
  virtual void killProcess(const platform::EndingProcess& process);
  // The process's arguments and working folder; false where they cannot be read.
  virtual bool commandLine(const platform::EndingProcess& process, QStringList& args,
                           QString& workingFolder);
  // The folders a browser of that group reads when its command line names none: the data
  // folders the scan searches for it.
  virtual QStringList defaultFolders(int group);

 private:
  struct Closing {
    platform::EndingProcess process;
    int group = 0;
    QStringList args = {};        // its command line, where it was read
    bool byWindow = false;        // it was asked to quit, or its windows to close
    bool waitsForWindow = false;  // it, or a parent it ends with, was asked by its windows
    bool gone = false;
    qint64 signalledAt = -1;
    bool killed = false;
    bool open() const { return !gone && !killed; }
  };
  bool readsAnyOf(Closing& c, const QStringList& stores);
  std::vector<Closing> closing_;
  qint64 deadline_ = 0;
};

}  // namespace norvik
