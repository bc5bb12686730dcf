// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ScannerProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace norvik::test {

ScannerRun runScannerProcess(const QStringList& args, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(NORVIK_SCAN_EXE), args);
  // EXPECT does not return: after a timeout the result is still built, and p's destructor then
  // kills the scanner.
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

}  // namespace norvik::test
