#include "app/Application.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "app/UntAbout.h"
#include "app/UntMain.h"
#include "profiles/UntKeywords.h"
#include "results/UntStats.h"
#include "scan/SqliteStore.h"

namespace norvik {

std::unique_ptr<TFrmMain> createWindows() {
  auto FrmMain = std::make_unique<TFrmMain>();
  auto* FrmKey = new TFrmKey(&FrmMain->img, FrmMain.get());
  auto* FrmAbout = new TFrmAbout(FrmMain.get());
  auto* FrmStats = new TFrmStats(FrmMain.get());
  FrmMain->setWindows(FrmKey, FrmAbout, FrmStats);
  return FrmMain;
}

int runApplication(QApplication& app, TFrmMain& FrmMain) {
  FrmMain.show();
  const int code = app.exec();
  if (FrmMain.jobRunning()) {
    // A worker may be waiting for the main thread, which will never answer again: end
    // the process here rather than destroy the windows under it.
    // The job's private copies of history files would outlive it: remove them first.
    removeLiveStoreCopies();
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace norvik
