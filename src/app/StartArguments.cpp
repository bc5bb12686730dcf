// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartArguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "NorvikVersion.h"

namespace norvik {

StartRequest parseStartArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  // "-help" is "--help", as for norvik-scan; no bundle of one-letter options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version(QStringLiteral("version"), QString());
  parser.addOption(help);
  parser.addOption(version);
  if (!parser.parse(arguments)) return {StartRequest::Action::error, parser.errorText()};
  if (parser.isSet(help)) return {StartRequest::Action::help, {}};
  if (parser.isSet(version)) return {StartRequest::Action::version, {}};
  if (!parser.positionalArguments().isEmpty())
    return {StartRequest::Action::error,
            QStringLiteral("the window takes no arguments, but was given \"%1\".")
                .arg(parser.positionalArguments().constFirst())};
  return {};
}

bool holdsQtOption(const QStringList& arguments) {
  // The options of QGuiApplication and QApplication, as their manuals list them.
  static const QStringList qtOptions = {
      QStringLiteral("platform"),      QStringLiteral("platformpluginpath"),
      QStringLiteral("platformtheme"), QStringLiteral("plugin"),
      QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
      QStringLiteral("qwindowicon"),   QStringLiteral("qwindowtitle"),
      QStringLiteral("reverse"),       QStringLiteral("session"),
      QStringLiteral("display"),       QStringLiteral("geometry"),
      QStringLiteral("style"),         QStringLiteral("stylesheet"),
      QStringLiteral("widgetcount"),
  };
  // Starts at 1 to pass over the program's name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    QString name = arguments[i];
    if (name == QLatin1String("--")) break;  // what follows is no option
    if (!name.startsWith(u'-')) continue;
    // One or two dashes go, then any value: "--platform=xcb" becomes "platform". A lone "-"
    // becomes empty and matches nothing.
    name.remove(0, name.startsWith(QLatin1String("--")) ? 2 : 1);
    if (const qsizetype equals = name.indexOf(u'='); equals >= 0) name.truncate(equals);
    if (qtOptions.contains(name)) return true;
  }
  return false;
}

// NORVIK_VERSION must be a string literal, as it is joined to its neighbours at compile time.
QString versionText() {
  return QStringLiteral("norvik " NORVIK_VERSION "\n");
}

QString helpText() {
  return QStringLiteral(
      "Usage: norvik [--help | --version]\n"
      "\n"
      "Opens Norvik's window, which searches the browsing history that Chrome, RockMelt,\n"
      "Comodo Dragon, Firefox, Opera, Internet Explorer, Chromium, Microsoft Edge, Brave,\n"
      "Vivaldi, GNOME Web, Falkon, qutebrowser and the Firefox and Chromium families' other\n"
      "browsers keep for the current user for the keywords of your keyword profiles, and\n"
      "lists every entry that holds one. norvik-scan runs the same scan in a terminal\n"
      "(norvik-scan --list-sources names every history it reads).\n"
      "\n"
      "The keyword profiles are the files of the folder \"Profiles\" beside the program, when\n"
      "there is one; otherwise of $XDG_DATA_HOME/norvik/Profiles (by default\n"
      "~/.local/share/norvik/Profiles), which the first start makes with copies of the sample\n"
      "profiles installed with the program.\n"
      "\n"
      "Options:\n"
      "  -h, --help   show this help\n"
      "  --version    show the version\n"
      "The options of Qt itself, such as -platform and -style, are taken as Qt takes them.\n"
      "\n"
      "Exit status: 0, or 2 for an option or argument the window does not take.\n");
}

}  // namespace norvik
