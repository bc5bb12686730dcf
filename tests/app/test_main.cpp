// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' entry point: one QApplication for every test. Started with
// --close-during-job (or --close-during-scan), the binary instead plays a user who closes the
// main window while a load job is displaying (or a scan is reading), and exits as the
// program does; with --scan-until-signalled it scans until a signal ends it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "app/Application.h"
#include "app/UntMain.h"
#include "results/ResultModel.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
#include "support/FindWidget.h"
#include "widgets/Widgets.h"

using norvik::test::widget;

namespace {

// The windows over a profiles folder that exists and holds no profile: the folder of this
// program (a temporary one would outlive the quick exit).
std::unique_ptr<norvik::TFrmMain> createWindows() {
  auto FrmMain = norvik::createWindows();
  FrmMain->setProfilesFolder(QCoreApplication::applicationDirPath());
  return FrmMain;
}

// Closes the main window as soon as `busy` says the job is under way, and runs the program.
int closeWhen(QApplication& app, norvik::TFrmMain& FrmMain, std::function<bool()> busy) {
  auto* poll = new QTimer(&FrmMain);
  QObject::connect(poll, &QTimer::timeout, &FrmMain, [&FrmMain, poll, busy = std::move(busy)] {
    if (!busy()) return;
    poll->stop();
    std::printf("closing with a job running: %s\n", FrmMain.jobRunning() ? "yes" : "no");
    std::fflush(stdout);
    FrmMain.close();
  });
  poll->start(1);
  return norvik::runApplication(app, FrmMain);
}

int closeDuringJob(QApplication& app) {
  auto FrmMain = createWindows();
  QString text;
  for (int i = 0; i < 300000; ++i)
    norvik::appendRecord(text, QStringLiteral("kw"), QStringLiteral("title %1").arg(i),
                         QStringLiteral("http://example.com/%1").arg(i), i % 6);
  FrmMain->showStats(1, 2, 3, 4, 5, 6);  // a secondary window open as well
  FrmMain->startLoadJob(text);
  return closeWhen(app, *FrmMain, [&] {
    return widget<norvik::ResultModel>(*FrmMain, "resultModel")->recordCount() > 0;
  });
}

// The same during a scan that is reading a history store (the parent points HOME at one).
int closeDuringScan(QApplication& app) {
  auto FrmMain = createWindows();
  auto* job = new norvik::TScanThread(FrmMain.get());
  job->setStrKey(QStringLiteral("kw\r\n"));
  FrmMain->scanThread = job;
  FrmMain->startJob(job);
  // Rows are being read once the progress bar moves.
  return closeWhen(app, *FrmMain,
                   [&] { return widget<norvik::TVistaProBar>(*FrmMain, "p")->position() > 0; });
}

// A scan of the history the parent points HOME at, as the window runs it; once rows are being
// read it says "reading PID" and waits to be ended by a signal.
int scanUntilSignalled(QApplication& app) {
  auto FrmMain = createWindows();
  auto* job = new norvik::TScanThread(FrmMain.get());
  job->setStrKey(QStringLiteral("kw\r\n"));
  FrmMain->scanThread = job;
  FrmMain->startJob(job);
  auto* poll = new QTimer(FrmMain.get());
  QObject::connect(poll, &QTimer::timeout, FrmMain.get(), [&FrmMain, poll] {
    if (widget<norvik::TVistaProBar>(*FrmMain, "p")->position() == 0) return;
    poll->stop();
    std::printf("reading %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);
  });
  poll->start(1);
  return norvik::runApplication(app, *FrmMain);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--close-during-job") == 0) return closeDuringJob(app);
  if (argc > 1 && std::strcmp(argv[1], "--close-during-scan") == 0) return closeDuringScan(app);
  if (argc > 1 && std::strcmp(argv[1], "--scan-until-signalled") == 0)
    return scanUntilSignalled(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
