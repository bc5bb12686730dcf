// SPDX-License-Identifier: GPL-3.0-or-later
// The console scanner run as a process of its own, for the console tests.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace norvik::test {

// What a run of the scanner gave.
struct ScannerRun {
  int exitCode = -1;
  QByteArray out, err;
};

// Runs the scanner with `args` in `env` and waits for it (a minute at most); a run that does
// not end, or ends by a signal, is a failure of the calling test.
ScannerRun runScannerProcess(const QStringList& args, const QProcessEnvironment& env);

}  // namespace norvik::test
