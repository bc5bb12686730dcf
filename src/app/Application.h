// SPDX-License-Identifier: GPL-3.0-or-later
// Program start: the four windows, created once in their fixed order, and the message loop.
#pragma once

#include <memory>

class QApplication;
class QSettings;

namespace norvik {

class TFrmMain;

// Creates the main window, which makes the profile editor, the about box and the statistics
// window when each is first needed. The secondary windows are hidden until shown, owned by
// the main window and have no taskbar buttons of their own.
std::unique_ptr<TFrmMain> createWindows();

// The settings the window keeps between runs, by the application id: on Linux a file of the
// INI form in $XDG_CONFIG_HOME/norvik, on Windows the user's registry.
std::unique_ptr<QSettings> openSettings();

// Shows the main window and runs the message loop until it is closed. A job still running
// then is asked to stop and waited for (TFrmMain::jobEndWait at most); the loop's exit code
// is returned.
// SIGTERM, SIGHUP and SIGINT end the program as they would, once the private copies of
// history files that a scan holds are removed.
int runApplication(QApplication& app, TFrmMain& FrmMain);

}  // namespace norvik
