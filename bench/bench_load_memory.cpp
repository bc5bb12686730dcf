// The memory a load job needs to read and decode a result dump file: the peak resident size
// while the file is read, above what the process held before, as a ratio of the file's size.
// The text in memory is UTF-16, so 2.0 is the floor for a file of ASCII records.
//
//   bench_load_memory [MB]      writes a dump file of about MB megabytes (default 256) in a
//                               temporary folder, reads it, prints the ratio
//   bench_load_memory --file F  reads the file F alone (for /usr/bin/time -v)
//
// Linux only: the peak is read from /proc/self/status after /proc/self/clear_refs resets it.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "results/DumpFile.h"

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

int readAndMeasure(const QString& path) {
  const qint64 size = QFileInfo(path).size();
  const bool peakReset = resetPeak();
  const long long before = statusBytes("VmRSS");
  norvik::TLoadFileThread job(nullptr, path);
  if (const auto read = job.readData(); !read) {
    std::fprintf(stderr, "%s\n", qPrintable(read.error().message()));
    return 1;
  }
  const long long peak = statusBytes("VmHWM");
  if (!peakReset || before < 0 || peak < 0 || size <= 0) {
    std::fprintf(stderr, "the peak resident size cannot be measured here\n");
    return 1;
  }
  std::printf("file %.1f MB; resident before the read %.1f MB, peak during it %.1f MB\n",
              size / 1e6, before / 1e6, peak / 1e6);
  std::printf(
      "peak memory of the read as a ratio of the file's size: %.2f (target 2.5, "
      "UTF-16 floor 2.0)\n",
      double(peak - before) / double(size));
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
