// SPDX-License-Identifier: GPL-3.0-or-later
// Export benchmark: the window's Export of a large list, measured in one run.
//
// 2,000,000 rows (as a scan makes them, with their details) are exported in each form (the
// result dump file, CSV and the HTML report) by the window's export job on its thread, while
// the main thread runs its event loop with a 1 ms timer. Printed for each form: the peak
// memory over the resident size before the export (Linux: VmHWM after /proc/self/clear_refs
// resets it), the longest gap between two timer ticks (target < 50 ms), and the export's time
// against `cat` copying the file it wrote to another one on the same disk.
//
// Usage: bench_export [ROWS]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "records/ResultRows.h"
#include "results/ExportFile.h"

namespace {

// A line of /proc/self/status ("VmHWM:   123 kB") in bytes; -1 when it cannot be read.
long long statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
      return std::atoll(line.c_str() + n + 1) * 1024;
  return -1;
}

bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return bool(clear);
}

norvik::ResultRows makeRows(int n) {
  norvik::RowSink sink;
  QStringList keywords;
  for (int k = 0; k < 100; ++k) keywords << QStringLiteral("keyword%1").arg(k);
  sink.begin(keywords);
  for (int i = 0; i < n; ++i) {
    norvik::EntryDetails d;
    d.visits = i % 17;
    d.lastVisit = 1797801147000LL + i * 1000LL;
    d.profile = QStringLiteral("Default");
    d.store = QStringLiteral("/home/u/.config/google-chrome/Default/History");
    sink.entryDetails(d);
    const std::string title = "Today's headlines, page " + std::to_string(i) + " & world news";
    const std::string url =
        "https://news.example.org/articles/" + std::to_string(i * 7919) + "/index.html?ref=front";
    sink.entryUtf8(title.data(), qsizetype(title.size()), url.data(), qsizetype(url.size()),
                   i % 10);
    sink.add(i % 100);
  }
  return sink.rows();
}

double catSeconds(const QString& from, const QString& to) {
  const auto t0 = std::chrono::steady_clock::now();
  QProcess p;
  p.setStandardOutputFile(to);
  p.start(QStringLiteral("cat"), {from});
  p.waitForFinished(-1);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 2000000;
  QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-export-XXXXXX"));
  norvik::ResultRows rows = makeRows(n);
  std::printf("%d rows\n", n);
  std::printf("%-6s %10s %10s %12s %10s %10s %8s\n", "form", "file MB", "peak MiB", "longest gap",
              "export s", "cat s", "ratio");
  const struct {
    norvik::ExportFormat format;
    const char* name;
  } forms[] = {{norvik::ExportFormat::dump, "dump"},
               {norvik::ExportFormat::csv, "csv"},
               {norvik::ExportFormat::html, "html"}};
  for (const auto& f : forms) {
    const QString path = dir.path() + QStringLiteral("/out.") + QLatin1String(f.name);
    const bool peakReset = resetPeak();
    const long long before = statusBytes("VmRSS");
    auto* job = new norvik::ExportThread(path, f.format, rows);
    QElapsedTimer tick, total;
    qint64 longest = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { longest = std::max(longest, tick.restart()); });
    bool ok = false;
    QObject::connect(job, &norvik::ExportThread::ended,
                     [&](norvik::ExportEnd end, const QString& message, bool) {
                       ok = end == norvik::ExportEnd::written;
                       if (!ok) std::fprintf(stderr, "%s\n", qPrintable(message));
                     });
    QObject::connect(job, &QThread::finished, &app, &QCoreApplication::quit);
    total.start();
    tick.start();
    timer.start();
    job->start();
    QCoreApplication::exec();
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    timer.stop();
    job->wait();
    delete job;
    const long long peak = statusBytes("VmHWM");
    if (!ok) return 1;
    const double cat = catSeconds(path, path + QStringLiteral(".copy"));
    std::printf("%-6s %10.1f %10.1f %9lld ms %10.2f %10.2f %8.2f\n", f.name,
                double(QFileInfo(path).size()) / 1e6,
                peakReset && before > 0 ? double(peak - before) / (1 << 20) : -1.0, longest,
                seconds, cat, seconds / cat);
    QFile::remove(path + QStringLiteral(".copy"));
    QFile::remove(path);
  }
  std::printf("targets: peak <= 64 MiB over the list's own, longest gap < 50 ms\n");
  return 0;
}
