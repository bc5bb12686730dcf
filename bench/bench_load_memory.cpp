// SPDX-License-Identifier: GPL-3.0-or-later
// The memory a load job needs for a result dump file: the peak resident size while the
// file is read, decoded and made into rows that a list holds, above what the process held
// before, as a ratio of the file's size; duplicates kept and taken out. For comparison, the
// same rows made from the file's text decoded whole first (a text of UTF-16, so that form
// alone takes 2.0 for a file of ASCII records).
//
//   bench_load_memory [MB]      writes a dump file of about MB megabytes (default 256) in a
//                               temporary folder, loads it, prints the ratios
//   bench_load_memory --file F  loads the file F alone (for /usr/bin/time -v)
//
// Linux only: the peak is read from /proc/self/status after /proc/self/clear_refs resets it.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "records/ResultRows.h"
#include "results/DumpFile.h"
#include "scan/ScanTarget.h"
#include "scan/UntScanThread.h"
#include "text/TextFile.h"

namespace {

// A line of /proc/self/status ("VmHWM:   123 kB") in bytes; -1 when it cannot be read.
long long statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t keyLength = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':')
      return std::atoll(line.c_str() + keyLength + 1) * 1024;
  return -1;
}

bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return bool(clear);
}

// Records like those a scan writes, about 150 bytes each, written in pieces so that the
// writer itself holds little memory.
bool writeDumpFile(const QString& path, qint64 bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QByteArray block;
  qint64 written = 0;
  for (qint64 i = 0; written < bytes; ++i) {
    block += "news " + QByteArray::number(i % 100) + ";Today's headlines, page " +
             QByteArray::number(i) + " \\comma\\ world;https://news.example.org/articles/" +
             QByteArray::number(i * 7919) + "/index.html?ref=front;" + QByteArray::number(i % 6) +
             "\r\n";
    if (block.size() >= (1 << 20)) {
      if (file.write(block) != block.size()) return false;
      written += block.size();
      block.clear();
    }
  }
  return file.write(block) == block.size();
}

// The list's side of a load: the rows it holds, as the window's list holds them.
class ListTarget : public norvik::ScanTarget {
 public:
  void progressSetMax(int) override {}
  void progressStep(int) override {}
  void progressReset() override {}
  void scanDone() override {}
  void appendRows(const norvik::ResultRows& rows) override { list.append(rows); }
  void dropLastRows(qsizetype count) override { list.keepFirst(list.size() - count); }
  void showStats(int, int, int, int, int, int) override {}
  void storeNotCopied(const QString&, const QString&) override {}
  void storeChangedWhileRead(const QString&) override {}
  void storeCutShort(const QString&, const QString&, bool) override {}
  void noStoreCopied(const QString&, const QString&) override {}

  norvik::ResultRows list;
};

// The peak of one load, above the resident size before it, as a ratio of the file's size;
// negative when it cannot be measured. `whole`: the text decoded whole first.
double measure(const QString& path, bool duplicates, bool whole, qsizetype* rows) {
#ifdef __GLIBC__
  malloc_trim(0);  // what the load before let go, given back
#endif
  const qint64 size = QFileInfo(path).size();
  if (!resetPeak()) return -1;
  const long long before = statusBytes("VmRSS");
  ListTarget target;
  {
    if (whole) {
      norvik::TScanThread job(&target);
      job.setLoadOnly(true);
      job.setRemoveDuplicates(duplicates);
      const auto text = norvik::readTextFile(path);
      if (!text) return -1;
      job.setData(*text);
      job.Execute();
    } else {
      norvik::LoadFileThread job(&target, path);
      job.setLoadOnly(true);
      job.setRemoveDuplicates(duplicates);
      norvik::TextFileError error;
      if (!job.readData(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return -1;
      }
      job.Execute();
    }
  }
  const long long peak = statusBytes("VmHWM");
  *rows = target.list.size();
  if (before < 0 || peak < 0 || size <= 0) return -1;
  return double(peak - before) / double(size);
}

int readAndMeasure(const QString& path) {
  std::printf("file %.1f MB\n", QFileInfo(path).size() / 1e6);
  for (const bool whole : {false, true})
    for (const bool duplicates : {false, true}) {
      qsizetype rows = 0;
      const double ratio = measure(path, duplicates, whole, &rows);
      if (ratio < 0) {
        std::fprintf(stderr, "the peak resident size cannot be measured here\n");
        return 1;
      }
      std::printf("%-28s duplicates %-5s %9lld rows in the list: peak / file size %.2f%s\n",
                  whole ? "rows from the whole text," : "streamed load (the job's),",
                  duplicates ? "out," : "kept,", static_cast<long long>(rows), ratio,
                  whole ? "" : " (target 2.0)");
    }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 3 && std::strcmp(argv[1], "--file") == 0)
    return readAndMeasure(QString::fromLocal8Bit(argv[2]));
  const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 256;
  if (megabytes <= 0) {
    std::fprintf(stderr, "usage: bench_load_memory [MB] | --file FILE\n");
    return 2;
  }
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/results.csv");
  if (!writeDumpFile(path, megabytes * 1000 * 1000)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return 1;
  }
  return readAndMeasure(path);
}
