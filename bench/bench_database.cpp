// SPDX-License-Identifier: GPL-3.0-or-later
// Database benchmark: a scan of 1,000,000 matches into a SQLite file and into a PostgreSQL
// server, against the same scan written as --format csv to a file. Prints ratios measured in
// one run. The server's address comes from NORVIK_BENCH_POSTGRES (a database whose Norvik
// tables may be replaced); without it that line says it is skipped.
// Usage: bench_database [rows]
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "BenchHistory.h"

namespace {

// Seconds a run of the scanner takes; exits on a failed run.
double runScan(const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  const auto t0 = std::chrono::steady_clock::now();
  p.start(QStringLiteral(NORVIK_SCAN_EXE), args);
  if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::fprintf(stderr, "norvik-scan %s failed (exit %d)\n",
                 args.join(u' ').toLocal8Bit().constData(), p.exitCode());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  QTemporaryDir dir;
  const QString home = dir.filePath("home");
  const QString store = home + "/.config/google-chrome/Default";
  QDir().mkpath(store);
  norvik::bench::makeHistory(store + "/History", rows);
  // Every address holds "://": one match per row.
  const QStringList scan = {"--home", home, "://"};

  const double csv =
      runScan(QStringList{"--format", "csv", "--output", dir.filePath("m.csv")} + scan);
  const double sqlite = runScan(QStringList{"--database", dir.filePath("m.db")} + scan);
  // A second scan into the same file: the sightings are updated rather than made.
  const double sqliteAgain = runScan(QStringList{"--database", dir.filePath("m.db")} + scan);
  std::printf("%d matches: --format csv to a file %.2f s\n", rows, csv);
  std::printf(
      "  --database SQLite file: %.2f s, ratio %.2f; a second scan into it %.2f s, "
      "ratio %.2f\n",
      sqlite, sqlite / csv, sqliteAgain, sqliteAgain / csv);
  const QString server = qEnvironmentVariable("NORVIK_BENCH_POSTGRES");
  if (server.isEmpty()) {
    std::printf("  --database PostgreSQL: skipped (NORVIK_BENCH_POSTGRES is not set)\n");
    return 0;
  }
  const double pg = runScan(QStringList{"--database", server} + scan);
  const double pgAgain = runScan(QStringList{"--database", server} + scan);
  std::printf(
      "  --database PostgreSQL: %.2f s, ratio %.2f; a second scan into it %.2f s, "
      "ratio %.2f\n",
      pg, pg / csv, pgAgain, pgAgain / csv);
  return 0;
}
