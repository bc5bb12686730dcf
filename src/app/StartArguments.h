// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line: --help and --version, and nothing else of its own.
#pragma once

#include <QString>
#include <QStringList>

namespace norvik {

struct StartRequest {
  enum class Action { window, help, version, error };
  Action action = Action::window;
  QString error;  // for Action::error: what was wrong, as one sentence
};

// What the command line asks for (the program's name first, as argv has it). No argument:
// the window. --help or --version (also -h, -help, -version): that text alone, --help first.
// Any other option, or an argument without either of them, is an error.
StartRequest parseStartArguments(const QStringList& arguments);

// Whether an argument is one of the options that Qt itself takes from a program's command
// line (-platform, -style, -display ...), which the application object removes before the
// program sees them.
bool holdsQtOption(const QStringList& arguments);

// "norvik 2.0"
QString versionText();
// The text of --help.
QString helpText();

}  // namespace norvik
