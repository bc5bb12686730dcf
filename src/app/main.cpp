// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QSettings>
#include <QStringList>

#include <cstdio>

#include "NorvikVersion.h"
#include "app/Application.h"
#include "app/StartArguments.h"
#include "app/UntMain.h"
#include "platform/platform.h"
#include "profiles/ProfilesFolder.h"

namespace {

QStringList commandLine(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

// --help, --version or a wrong command line: answered on the terminal, no window opened. On
// Windows a program started from a console answers there too, and one started with none (from
// Explorer, a shortcut) in a message box; the exit codes are the same.
int answer(const norvik::StartRequest& request) {
  using Action = norvik::StartRequest::Action;
  if (!norvik::platform::reachConsole()) {
    const bool error = request.action == Action::error;
    const QString text =
        error ? QStringLiteral("%1\n\nTry 'norvik --help' for more information.").arg(request.error)
        : request.action == Action::help ? norvik::helpText()
                                         : norvik::versionText();
    norvik::platform::showAnswerBox(u"Norvik", text.toStdU16String(), error);
    return error ? 2 : 0;
  }
  if (request.action == Action::error) {
    std::fprintf(stderr, "norvik: %s\nTry 'norvik --help' for more information.\n",
                 request.error.toLocal8Bit().constData());
    return 2;
  }
  const QString text = request.action == Action::help ? norvik::helpText() : norvik::versionText();
  std::fputs(text.toLocal8Bit().constData(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  using Action = norvik::StartRequest::Action;
  // Answered before Qt starts, so that it needs no display. Only Qt's own options (-platform,
  // -style ...) wait for the application object, which takes them away; the rest is looked
  // at again then.
  norvik::StartRequest request = norvik::parseStartArguments(commandLine(argc, argv));
  const bool forQt =
      request.action == Action::error && norvik::holdsQtOption(commandLine(argc, argv));
  if (request.action != Action::window && !forQt) return answer(request);

  QApplication app(argc, argv);
  if (forQt) {
    request = norvik::parseStartArguments(QCoreApplication::arguments());
    if (request.action != Action::window) return answer(request);
  }
  QCoreApplication::setApplicationVersion(QStringLiteral(NORVIK_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(NORVIK_APP_ID));

  auto FrmMain = norvik::createWindows();
  // Beside the program when it is there (the build tree, a portable copy); otherwise the
  // user's own folder, made with the installed samples on the first start.
  const QString programFolder = QCoreApplication::applicationDirPath();
  FrmMain->setProfilesFolder(
      norvik::findProfilesFolder(programFolder, norvik::installedSampleProfiles(programFolder)));
  FrmMain->setSettings(norvik::openSettings());
  return norvik::runApplication(app, *FrmMain);
}
