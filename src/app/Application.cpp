// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <QApplication>
#include <QSettings>

#include <csignal>

#include "NorvikVersion.h"
#include "app/UntMain.h"
#include "sources/SqliteStore.h"

namespace norvik {

namespace {

// A signal that ends the program (a kill, a hang-up, Ctrl-C in the terminal that started it)
// first removes the private copies of history files that a scan holds, then ends it as the
// signal would have. Nothing here allocates or takes a lock.
extern "C" void onEndSignal(int sig) {
  removeLiveStoreCopies();
  std::signal(sig, SIG_DFL);
  std::raise(sig);  // held while the handler runs: it ends the program once this returns
}

void removeCopiesOnEndSignals() {
#ifndef _WIN32
  struct sigaction action = {};
  action.sa_handler = onEndSignal;
  sigemptyset(&action.sa_mask);
  const int ends[] = {SIGTERM, SIGHUP, SIGINT};
  for (int sig : ends) sigaddset(&action.sa_mask, sig);
  for (int sig : ends) {
    // A signal the program was started to ignore (nohup) stays ignored.
    struct sigaction old = {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &action, nullptr);
  }
#else
  std::signal(SIGINT, onEndSignal);
  std::signal(SIGTERM, onEndSignal);
#endif
}

}  // namespace

std::unique_ptr<TFrmMain> createWindows() {
  auto FrmMain = std::make_unique<TFrmMain>();
  FrmMain->wantWindows();
  return FrmMain;
}

std::unique_ptr<QSettings> openSettings() {
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                     QStringLiteral("norvik"), QStringLiteral(NORVIK_APP_ID));
}

int runApplication(QApplication& /*app*/, TFrmMain& FrmMain) {
  removeCopiesOnEndSignals();
  FrmMain.show();
  const int code = QApplication::exec();
  // A job still under way is asked to stop; it never waits for this thread, so it ends
  // soon, its private copies of history files with it. One that has not ended in time
  // (a disk that does not answer) has its copies removed here before the program ends.
  if (!FrmMain.stopJobs(TFrmMain::jobEndWait)) removeLiveStoreCopies();
  return code;
}

}  // namespace norvik
