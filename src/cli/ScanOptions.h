// SPDX-License-Identifier: GPL-3.0-or-later
// norvik-scan's command line: the options a run was given, or why they are refused. Every
// rule of the options is here (which may be given once only, which go together, what a
// date, a format or a keyword may be, the keywords of a profile file); what the run then
// does with the files and the database they name is the program's.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "records/ExportFormats.h"
#include "scan/VisitRange.h"
#include "text/Result.h"

namespace norvik {

// The exit status of a run whose arguments are refused.
constexpr int exitBadArguments = 2;

struct ScanOptions {
  enum class Action {
    scan,         // search the histories for the keywords
    help,         // -h, --help
    version,      // --version
    listSources,  // --list-sources: the history files a scan would read
  };
  Action action = Action::scan;
  QStringList homes;                // --home DIR, in the order given; none: the current user's
  QStringList keywords;             // those given, or the lines of the profile file
  QString profileFile;              // --profile FILE; empty without it
  QString outputFile;               // --output FILE; empty: standard output
  std::optional<QString> database;  // --database TARGET
  OutputFormat format = OutputFormat::dump;
  VisitRange range;  // --since, --until
  bool removeDuplicates = false;
};

// Why the arguments are refused: the message to show (without the program's name) and the
// exit status.
struct ArgumentError {
  QString message;
  int exitCode = exitBadArguments;
};

// The options of `arguments` (the program's name first, as the system gives them, each
// decoded as a file name). Reads the profile file that --profile names.
Expected<ScanOptions, ArgumentError> parseScanOptions(const QStringList& arguments);

}  // namespace norvik
