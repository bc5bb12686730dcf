// SPDX-License-Identifier: GPL-3.0-or-later
// Scan benchmark: prints ratios measured in one run, so they hold on any machine.
//
// A Chromium History of 200,000 rows with the tables and indexes a browser writes is searched
// with two keyword sets: a sparse one that hardly matches, and a realistic one of words and
// site names taken from the data (at 100 keywords at least a third of the rows match).
// 1. The scan job against the floor: the time of just reading every url and title of the
//    table through the SQLite C API. Both jobs: the console's, which writes its records as it
//    finds them, and the window's, which keeps its record text and runs the display.
// 2. norvik-scan end to end against the sqlite3 command-line shell printing the same two
//    columns, both as child processes with output to /dev/null, taking turns; minimum and
//    median of several runs each. Then, at 100 realistic keywords, norvik-scan --format csv
//    and --format jsonl (which read the visit columns too) against the dump scan (which
//    does not), the three taking turns.
// 3. Peak memory (VmHWM) of norvik-scan over 1,000,000 rows against 1,000 rows, 1,000
//    realistic keywords; and the same for the window's job, which keeps its record text.
//    Over the 1,000,000 rows, norvik-scan --remove-duplicates against the plain scan: peak
//    memory at 100 and 1,000 realistic keywords, and the time at 100 against the sqlite3
//    shell printing the same two columns, the three taking turns.
// 4. DisplayResult with duplicate removal on 100,000 records, over the cost of only cutting
//    the same text into lines and fields.
// 5. The keyword matcher's memory per keyword character, while it is built (peak) and once
//    built, for one keyword of 20,000,000 characters and for 1,000,000 keywords of 20, each in
//    a child process of its own; and what 1, 2 and 4 threads matching at once through it hold,
//    over the matcher alone.
// 6. A realistic History of 1,000,000 rows (its own, whatever --rows says) searched with 100
//    and 1,000 realistic keywords by the window's job (a TScanThread with a target that
//    shows nothing) and by the console's scan, against the floor of just reading the table
//    through the C API; minimum and median of --runs rounds in which the four take turns:
//    the fourth is the window's job with duplicates removed.
// 7. A range of visits that holds the later half of the rows (--since the first visit of the
//    middle row) against the full scan, at 100 realistic keywords: norvik-scan end to end as
//    child processes and the window's job, each taking turns with its full scan; minimum
//    and median of --runs each.
//
// Usage: bench_scan [--rows N] [--runs N] [--parts 1234567]   (which of the parts to run)
//        bench_scan --make-history PATH ROWS   (only makes a History file)
//        bench_scan --scan-home HOME N [K [sparse|realistic [window]]]   (scans, to profile)
//        bench_scan --write-profile PATH K [sparse|realistic]   (only writes a profile file)
// Internal: --memory-child HOME K runs one job; --peak-of FILE COMMAND... measures a command;
// --matcher-child COUNT LENGTH builds one matcher and prints what it took.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchHistory.h"
#include "records/RecordWriter.h"
#include "scan/KeywordMatcher.h"
#include "scan/ScanEngine.h"
#include "scan/UntScanThread.h"
#include "scan/VisitRange.h"
#include "sources/SqliteStore.h"
#include "sources/UntCore.h"
#include "text/TextFile.h"

extern char** environ;

using namespace norvik;
using namespace norvik::bench;

namespace {

constexpr int keywordCounts[] = {1, 10, 100, 1000};

QStringList keywordSet(bool realistic, int n) {
  return realistic ? Words(historySeed).realisticKeywords(n) : Words(99).sparseKeywords(n);
}

// ---- measuring ----------------------------------------------------------------------------

double seconds(const std::function<void()>& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of several runs: the least disturbed one.
double best(int runs, const std::function<void()>& fn) {
  double b = 1e100;
  for (int i = 0; i < runs; ++i) b = std::min(b, seconds(fn));
  return b;
}

struct Times {
  std::vector<double> all;
  void add(double t) { all.push_back(t); }
  double min() const { return *std::min_element(all.begin(), all.end()); }
  double median() const {
    std::vector<double> s = all;
    std::sort(s.begin(), s.end());
    const size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
};

// A window that takes everything and shows nothing.
class NullTarget : public ScanTarget {
 public:
  void progressSetMax(int) override {}
  void progressStep(int) override {}
  void progressReset() override {}
  void scanDone() override {}
  void appendRows(const ResultRows& r) override { rows += r.size(); }
  void showStats(int, int, int, int, int, int) override {}
  void storeNotCopied(const QString&, const QString&) override {}
  void storeChangedWhileRead(const QString&) override {}
  void storeCutShort(const QString&, const QString&, bool) override {}
  void noStoreCopied(const QString&, const QString&) override {}
  qsizetype rows = 0;
};

void pointHomeAt(const QString& home) {
  ::setenv("HOME", home.toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8().constData(), 1);
  QDir().mkpath(home + "/tmp");
  ::setenv("TMPDIR", (home + "/tmp").toUtf8().constData(), 1);
}

QString keywordText(const QStringList& keys) {
  return keys.isEmpty() ? QString() : keys.join("\r\n") + "\r\n";
}

// The window's job: records into the record text, then the display.
qsizetype scanOnce(const QStringList& keys, VisitRange range = {}, bool duplicates = false) {
  NullTarget target;
  TScanThread job(&target);
  job.setRemoveDuplicates(duplicates);
  job.setVisitRange(range);
  job.setStrKey(keywordText(keys));
  job.Execute();
  return target.rows;
}

// Scan events that go nowhere.
class NullEvents : public ScanEvents {
 public:
  void progressSetMax(int) override {}
  void progressStep() override {}
  void progressReset() override {}
  void storeNotCopied(const QString&, const QString&) override {}
  void storeChangedWhileRead(const QString&) override {}
  void storeCutShort(const QString&, const QString&, bool) override {}
  void noStoreCopied(const QString&, const QString&) override {}
};

// The console scanner's scan: the engine driven directly, records written as they are
// found, here to /dev/null.
qint64 consoleScanOnce(const QStringList& keys) {
  QFile out("/dev/null");
  out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  RecordWriter records(&out, false);
  NullEvents events;
  ScanEngine engine(records, events, [] { return false; });
  engine.run(splitLines(keywordText(keys)));
  records.flush();
  return records.lineCount();
}

sqlite3* openFloor(const QString& path, sqlite3_stmt** st) {
  sqlite3* db = nullptr;
  // The same connection flags as the scan uses: one thread, no locking of the connection.
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                  nullptr);
  sqlite3_prepare_v2(db, "SELECT url, title FROM urls", -1, st, nullptr);
  return db;
}

qint64 floorRead(const QString& path) {
  sqlite3_stmt* st = nullptr;
  sqlite3* db = openFloor(path, &st);
  qint64 bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const unsigned char* u = sqlite3_column_text(st, 0);
    const unsigned char* t = sqlite3_column_text(st, 1);
    bytes +=
        sqlite3_column_bytes(st, 0) + sqlite3_column_bytes(st, 1) + (u ? u[0] : 0) + (t ? t[0] : 0);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return bytes;
}

// How many rows hold at least one of the keywords.
qint64 matchingRows(const QString& path, const QStringList& keys) {
  const KeywordMatcher keywords(keys);
  KeywordSearch matcher(keywords);
  sqlite3_stmt* st = nullptr;
  sqlite3* db = openFloor(path, &st);
  qint64 rows = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    matcher.beginRow();
    matcher.feedUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                     sqlite3_column_bytes(st, 0));
    matcher.feedUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                     sqlite3_column_bytes(st, 1));
    rows += matcher.hasHits();
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// A child process with HOME and the rest pointed at `home` and its output sent to /dev/null.
struct ChildRun {
  double seconds = 0;
  int status = -1;
};

ChildRun runChild(const QStringList& args, const QString& home) {
  std::vector<std::string> argStore, envStore;
  for (const QString& a : args) argStore.push_back(a.toStdString());
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.starts_with("HOME=") || s.starts_with("XDG_CONFIG_HOME=") || s.starts_with("TMPDIR="))
      continue;
    envStore.push_back(s);
  }
  envStore.push_back("HOME=" + home.toStdString());
  envStore.push_back("XDG_CONFIG_HOME=" + (home + "/.config").toStdString());
  envStore.push_back("TMPDIR=" + (home + "/tmp").toStdString());
  std::vector<char*> argv, envp;
  for (std::string& s : argStore) argv.push_back(s.data());
  for (std::string& s : envStore) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  pid_t pid = -1;
  const auto t0 = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  ::waitpid(pid, &run.status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", argv[0], run.status);
    std::exit(1);
  }
  return run;
}

QString writeProfile(const QString& folder, const QString& name, const QStringList& keys) {
  QString path = folder + "/" + name + ".nvk";
  if (!writeTextLines(path, keys)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  return path;
}

long statusKiB(const char* field) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray name = QByteArray(field) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').first().toLong();
  return -1;
}

// Builds a matcher from `count` random keywords of `length` characters and prints the growth
// of the peak and of the resident memory, in bytes, and the keyword characters.
int matcherChild(int count, int length) {
  // Letters, digits and a few letters beyond ASCII, as keywords hold them.
  const QString alphabet = QString::fromUtf8(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -._"
      "\xC3\xA9\xC3\x9F\xD0\xB4\xD0\x96\xE4\xB8\x96");
  QRandomGenerator rng(17);
  QStringList keys;
  for (int k = 0; k < count; ++k) {
    QString key(length, Qt::Uninitialized);
    for (QChar& c : key) c = alphabet[int(rng.bounded(int(alphabet.size())))];
    keys << key;
  }
  // The peak starts again from what is resident now (Linux 4.0 and later).
  QFile reset("/proc/self/clear_refs");
  if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) return 1;
  reset.close();
  const long before = statusKiB("VmRSS");
  std::optional<KeywordMatcher> matcher;
  matcher.emplace(keys);
  const long peak = statusKiB("VmHWM"), after = statusKiB("VmRSS");
  std::printf("%ld %ld %lld %d", (peak - before) * 1024, (after - before) * 1024,
              static_cast<long long>(count) * length, int(matcher->isDense()));
  // The matcher shared by 1, 2 and 4 threads that match at once, each with its search (as
  // the scan's matching threads are): what all of it holds, against the matcher alone.
  for (const int threads : {1, 2, 4}) {
    std::vector<std::optional<KeywordSearch>> searches(static_cast<size_t>(threads));
    std::vector<std::thread> running;
    running.reserve(size_t(threads));
    for (int t = 0; t < threads; ++t)
      running.emplace_back([&, t] {
        KeywordSearch& search = searches[size_t(t)].emplace(*matcher);
        search.beginRow();
        search.feed(QStringView(keys.first()).left(4096));
        search.feed(QStringView(keys.last()).left(4096));
      });
    for (std::thread& t : running) t.join();
    std::printf(" %ld", (statusKiB("VmRSS") - before) * 1024);
  }
  std::printf("\n");
  return 0;
}

int memoryChild(const QString& home, int keywords) {
  pointHomeAt(home);
  scanOnce(keywordSet(true, keywords));
  return 0;
}

// The peak memory of a command run with HOME at `home`.
long peakOf(const QStringList& command, const QString& home) {
  const QString out = home + "/peak.txt";
  runChild(QStringList{QCoreApplication::applicationFilePath(), "--peak-of", out} + command, home);
  QFile f(out);
  if (!f.open(QIODevice::ReadOnly)) return -1;
  return f.readAll().trimmed().toLong();
}

}  // namespace

// --peak-of FILE COMMAND...: runs the command and writes its peak memory to FILE. The peak
// that wait4 reports for a child also counts the memory of the process it was forked from, so
// the command is forked from this small process, before Qt or any data is loaded.
int peakOf(char* file, char** command) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execvp(command[0], command);
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  ::wait4(pid, &status, 0, &usage);
  std::FILE* out = std::fopen(file, "w");
  if (!out) return 1;
  std::fprintf(out, "%ld\n", usage.ru_maxrss);
  std::fclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char* argv[]) {
  if (argc >= 4 && std::string(argv[1]) == "--peak-of") return peakOf(argv[2], argv + 3);
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 4 && args[1] == "--memory-child") return memoryChild(args[2], args[3].toInt());
  if (args.size() == 4 && args[1] == "--matcher-child")
    return matcherChild(args[2].toInt(), args[3].toInt());
  if (args.size() >= 4 && args[1] == "--scan-home") {
    pointHomeAt(args[2]);
    const QStringList keys = keywordSet(!(args.size() > 5 && args[5] == "sparse"),
                                        args.size() > 4 ? args[4].toInt() : 100);
    const bool window = args.size() > 6 && args[6] == "window";
    for (int i = 0; i < args[3].toInt(); ++i)
      window ? void(scanOnce(keys)) : void(consoleScanOnce(keys));
    return 0;
  }
  if (args.size() >= 4 && args[1] == "--write-profile") {
    const QStringList keys = keywordSet(!(args.size() > 4 && args[4] == "sparse"), args[3].toInt());
    if (!writeTextLines(args[2], keys)) return 1;
    return 0;
  }
  if (args.size() == 4 && args[1] == "--make-history") {
    makeHistory(args[2], args[3].toInt());
    return 0;
  }
  int rows = 200000, runs = 7;
  QString parts = "1234567";
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--rows") rows = args[i + 1].toInt();
    if (args[i] == "--runs") runs = args[i + 1].toInt();
    if (args[i] == "--parts") parts = args[i + 1];
  }

  QTemporaryDir dir;
  const QString home = dir.path() + "/home";
  const QString history = home + "/.config/google-chrome/Default/History";
  std::printf("making a History of %d rows...\n", rows);
  std::fflush(stdout);
  makeHistory(history, rows);
  std::printf("History: %.1f MiB\n", double(QFileInfo(history).size()) / (1 << 20));
  pointHomeAt(home);

  struct Set {
    const char* name;
    bool realistic;
  };
  const Set sets[] = {{"sparse", false}, {"realistic", true}};
  std::vector<QStringList> keys;  // set-major, in keywordCounts order
  for (const Set& s : sets)
    for (int n : keywordCounts) keys.push_back(keywordSet(s.realistic, n));
  const size_t configs = keys.size();
  const size_t perSet = std::size(keywordCounts);

  qint64 sink = 0;
  qsizetype cut = 0;
  const QString profiles = dir.path() + "/profiles";
  QDir().mkpath(profiles);

  // 1. Scan time over the floor. Floor and scans take turns, and each keeps its best time and
  //    its median, so that other work on the machine disturbs the ratios as little as possible.
  //    No keywords at all: the store is still read, which shows what every scan costs before
  //    any matching.
  if (parts.contains('1')) {
    std::vector<Times> scanTime(configs), consoleTime(configs);
    Times floorTime, emptyTime, copyTime, countTime;
    std::vector<qsizetype> matches(configs, 0);
    std::vector<qint64> written(configs, 0);
    const int rounds = 9;
    std::printf("scanning, %d rounds...\n", rounds);
    std::fflush(stdout);
    for (int round = 0; round < rounds; ++round) {
      floorTime.add(seconds([&] { sink += floorRead(history); }));
      copyTime.add(seconds([&] {
        StoreCopy copy;
        sink += copy.make(history);
      }));
      countTime.add(seconds([&] {
        SqliteDb db;
        db.open(history);
        sink += countRows(db, "urls").value_or(0);
      }));
      emptyTime.add(seconds([&] { sink += scanOnce({}); }));
      for (size_t i = 0; i < configs; ++i) {
        scanTime[i].add(seconds([&] { matches[i] = scanOnce(keys[i]); }));
        consoleTime[i].add(seconds([&] { written[i] = consoleScanOnce(keys[i]); }));
      }
    }
    const double floorMin = floorTime.min(), floorMedian = floorTime.median();
    std::printf(
        "\n1. The scan job against the floor (SELECT url, title through the C API), in this "
        "process:"
        "\n   the console's scan writes its records as it finds them (here to /dev/null); the"
        "\n   window's job keeps its record text and then runs the display\n");
    std::printf("floor: %.1f ms (median %.1f)\n", floorMin * 1e3, floorMedian * 1e3);
    std::printf("parts: a private copy %.1f ms (%.2f of the floor), the row count %.1f ms (%.2f)\n",
                copyTime.min() * 1e3, copyTime.min() / floorMin, countTime.min() * 1e3,
                countTime.min() / floorMin);
    std::printf("window's job, no keywords: %.1f ms, ratio %.2f\n", emptyTime.min() * 1e3,
                emptyTime.min() / floorMin);
    std::printf("%10s %9s %10s %9s %12s %8s %8s %12s %8s %8s\n", "set", "keywords", "matches",
                "rows hit", "console ms", "ratio", "median", "window ms", "ratio", "median");
    for (size_t i = 0; i < configs; ++i) {
      const Set& s = sets[i / perSet];
      const qint64 hit = matchingRows(history, keys[i]);
      if (written[i] != matches[i]) {
        std::fprintf(stderr, "the console's scan wrote %lld records, the window's showed %lld\n",
                     static_cast<long long>(written[i]), static_cast<long long>(matches[i]));
        return 1;
      }
      std::printf("%10s %9d %10lld %8.1f%% %12.1f %8.2f %8.2f %12.1f %8.2f %8.2f\n", s.name,
                  int(keys[i].size()), static_cast<long long>(matches[i]),
                  100.0 * double(hit) / rows, consoleTime[i].min() * 1e3,
                  consoleTime[i].min() / floorMin, consoleTime[i].median() / floorMedian,
                  scanTime[i].min() * 1e3, scanTime[i].min() / floorMin,
                  scanTime[i].median() / floorMedian);
    }
    std::printf(
        "targets (realistic, the scan as the console runs it): <= 1.5 at 100 keywords,"
        " <= 2 at 1,000\n");
    std::fflush(stdout);
  }

  // 2. End to end: norvik-scan against the sqlite3 shell, as child processes taking turns.
  if (parts.contains('2')) {
    std::printf(
        "\n2. norvik-scan end to end against sqlite3 %s \"SELECT url,title FROM urls\", output to"
        " /dev/null, %d runs each, taking turns\n",
        "History", runs);
    std::printf("%10s %9s %12s %12s %12s %12s %8s %8s\n", "set", "keywords", "scan min ms",
                "scan median", "sqlite3 min", "sqlite3 med", "ratio", "median");
    for (size_t i = 0; i < configs; ++i) {
      const Set& s = sets[i / perSet];
      const QString profile = writeProfile(profiles, QString::number(i), keys[i]);
      Times scanner, shell;
      for (int r = 0; r < runs; ++r) {
        shell.add(runChild({"sqlite3", history, "SELECT url,title FROM urls"}, home).seconds);
        scanner.add(runChild({NORVIK_SCAN_EXE, "--profile", profile}, home).seconds);
      }
      std::printf("%10s %9d %12.1f %12.1f %12.1f %12.1f %8.2f %8.2f\n", s.name, int(keys[i].size()),
                  scanner.min() * 1e3, scanner.median() * 1e3, shell.min() * 1e3,
                  shell.median() * 1e3, scanner.min() / shell.min(),
                  scanner.median() / shell.median());
      std::fflush(stdout);
    }
    std::printf("target (realistic): <= 1.5 at 100 keywords\n");

    // The export formats against the dump lines, at 100 and 1,000 realistic keywords.
    for (const size_t at :
         {perSet + 2, perSet + 3}) {  // realistic, keywordCounts {1, 10, 100, 1000}
      const QString profile = writeProfile(profiles, QStringLiteral("formats"), keys[at]);
      Times dumpTime, csvTime, jsonTime;
      for (int r = 0; r < runs; ++r) {
        dumpTime.add(runChild({NORVIK_SCAN_EXE, "--profile", profile}, home).seconds);
        csvTime.add(
            runChild({NORVIK_SCAN_EXE, "--format", "csv", "--profile", profile}, home).seconds);
        jsonTime.add(
            runChild({NORVIK_SCAN_EXE, "--format", "jsonl", "--profile", profile}, home).seconds);
      }
      std::printf(
          "formats at %d realistic keywords: dump %.1f ms (median %.1f), csv %.2f of it"
          " (median %.2f), jsonl %.2f (median %.2f); target <= 1.3\n",
          int(keys[at].size()), dumpTime.min() * 1e3, dumpTime.median() * 1e3,
          csvTime.min() / dumpTime.min(), csvTime.median() / dumpTime.median(),
          jsonTime.min() / dumpTime.min(), jsonTime.median() / dumpTime.median());
      std::fflush(stdout);
    }
  }

  // 3. Peak memory, 1,000,000 rows against 1,000, 1,000 realistic keywords.
  if (parts.contains('3')) {
    std::printf("\nmaking Histories of 1,000 and 1,000,000 rows for the memory test...\n");
    std::fflush(stdout);
    const QString smallHome = dir.path() + "/small", bigHome = dir.path() + "/big";
    makeHistory(smallHome + "/.config/google-chrome/Default/History", 1000);
    makeHistory(bigHome + "/.config/google-chrome/Default/History", 1000000);
    const QString profile = writeProfile(profiles, "memory", keywordSet(true, 1000));
    const long smallScan = peakOf({NORVIK_SCAN_EXE, "--profile", profile}, smallHome);
    const long bigScan = peakOf({NORVIK_SCAN_EXE, "--profile", profile}, bigHome);
    std::printf(
        "3. peak memory (the VmHWM of each process, as wait4 gives it), 1,000 realistic keywords\n"
        "norvik-scan: 1,000 rows %.1f MiB, 1,000,000 rows %.1f MiB: difference %.1f MiB"
        " (target <= 64)\n",
        smallScan / 1024.0, bigScan / 1024.0, (bigScan - smallScan) / 1024.0);
    const QString self = QCoreApplication::applicationFilePath();
    const long smallJob = peakOf({self, "--memory-child", smallHome, "1000"}, smallHome);
    const long bigJob = peakOf({self, "--memory-child", bigHome, "1000"}, bigHome);
    std::printf(
        "the window's job (keeps its record text): 1,000 rows %.1f MiB, 1,000,000 rows %.1f MiB:"
        " difference %.1f MiB\n",
        smallJob / 1024.0, bigJob / 1024.0, (bigJob - smallJob) / 1024.0);

    // Duplicate removal over the million rows. Its arena goes to TMPDIR past a small budget.
    QDir().mkpath(bigHome + "/tmp");
    std::printf(
        "norvik-scan --remove-duplicates over 1,000,000 rows (target: peak <= 1.5 of the"
        " plain scan's, time <= 1.0 of sqlite3's at 100 keywords):\n");
    for (const int k : {100, 1000}) {
      const QString keys =
          writeProfile(profiles, "dedup" + QString::number(k), keywordSet(true, k));
      const long plain = peakOf({NORVIK_SCAN_EXE, "--profile", keys}, bigHome);
      const long dedup =
          peakOf({NORVIK_SCAN_EXE, "--remove-duplicates", "--profile", keys}, bigHome);
      std::printf("  %4d realistic keywords: peak %.1f MiB, plain scan %.1f MiB: ratio %.2f\n", k,
                  dedup / 1024.0, plain / 1024.0, double(dedup) / double(plain));
    }
    const QString keys = profiles + "/dedup100.nvk";
    const QString bigHistory = bigHome + "/.config/google-chrome/Default/History";
    Times shell, plain, dedup;
    for (int r = 0; r < runs; ++r) {
      shell.add(runChild({"sqlite3", bigHistory, "SELECT url,title FROM urls"}, bigHome).seconds);
      plain.add(runChild({NORVIK_SCAN_EXE, "--profile", keys}, bigHome).seconds);
      dedup.add(
          runChild({NORVIK_SCAN_EXE, "--remove-duplicates", "--profile", keys}, bigHome).seconds);
    }
    std::printf(
        "   100 realistic keywords, %d runs each: sqlite3 %.1f ms (median %.1f), plain scan %.1f ms"
        " (%.1f): ratio %.2f (median %.2f), --remove-duplicates %.1f ms (%.1f): ratio %.2f"
        " (median %.2f)\n",
        runs, shell.min() * 1e3, shell.median() * 1e3, plain.min() * 1e3, plain.median() * 1e3,
        plain.min() / shell.min(), plain.median() / shell.median(), dedup.min() * 1e3,
        dedup.median() * 1e3, dedup.min() / shell.min(), dedup.median() / shell.median());
    QDir(smallHome).removeRecursively();
    QDir(bigHome).removeRecursively();
  }

  // 4. DisplayResult on 100,000 records against cutting them into lines and fields.
  if (parts.contains('4')) {
    QString text;
    {
      Words words(7);
      std::vector<QString> made;
      for (int i = 0; i < 100000; ++i) {
        if (i > 0 && i % 10 == 0) {  // one record in ten repeats an earlier one
          text += made[QRandomGenerator::global()->bounded(int(made.size()))];
          continue;
        }
        made.push_back(recordLine(QString::fromStdString(words.word()),
                                  QString::fromStdString(words.title()),
                                  QString::fromStdString(words.url()), i % 6));
        text += made.back();
      }
    }
    const double split = best(7, [&] {
      for (const QStringView line : splitLineViews(text)) {
        const RecordFields f = splitRecordFields(line);
        const QString a = f.keyword.toString(), b = f.title.toString(), c = f.url.toString();
        cut += a.size() + b.size() + c.size() + f.group.size();
      }
    });
    qsizetype shown = 0;
    const double display = best(7, [&] {
      NullTarget target;
      TScanThread job(&target);
      job.setRemoveDuplicates(true);
      job.DisplayResult(text);
      shown = target.rows;
    });
    std::printf(
        "\n4. DisplayResult, 100,000 records with duplicate removal (%lld rows kept): %.1f ms;"
        " lines and fields alone %.1f ms: ratio %.2f (target <= 3)\n",
        static_cast<long long>(shown), display * 1e3, split * 1e3, display / split);
  }

  if (parts.contains('5')) {
    // 5. The matcher's memory per keyword character.
    std::printf("\n5. keyword matcher, bytes per keyword character (target <= 16):\n");
    for (const auto& [count, length] : {std::pair{1, 20000000}, std::pair{1000000, 20}}) {
      QProcess p;
      p.start(QCoreApplication::applicationFilePath(),
              {"--matcher-child", QString::number(count), QString::number(length)});
      p.waitForFinished(-1);
      const QList<QByteArray> fields = p.readAllStandardOutput().trimmed().split(' ');
      if (fields.size() != 7) {
        std::printf("  %d keywords of %d characters: the child failed\n", count, length);
        continue;
      }
      const double chars = fields[2].toDouble();
      std::printf(
          "  %d keyword(s) of %d characters (%s table): %.1f while built, %.1f once built\n", count,
          length, fields[3] == "1" ? "dense" : "sparse", fields[0].toDouble() / chars,
          fields[1].toDouble() / chars);
      std::printf(
          "    matched on 1, 2 and 4 threads at once: %.2f, %.2f and %.2f times the matcher "
          "alone (target <= 1.1: one matcher, shared)\n",
          fields[4].toDouble() / fields[1].toDouble(), fields[5].toDouble() / fields[1].toDouble(),
          fields[6].toDouble() / fields[1].toDouble());
    }
  }
  // 6. The window's job and the console's scan over a million realistic rows.
  if (parts.contains('6')) {
    const QString bigHome = dir.path() + "/million";
    const QString bigHistory = bigHome + "/.config/google-chrome/Default/History";
    std::printf("\nmaking a History of 1,000,000 rows...\n");
    std::fflush(stdout);
    makeHistory(bigHistory, 1000000);
    pointHomeAt(bigHome);
    const int counts[] = {100, 1000};
    std::vector<QStringList> bigKeys;
    for (const int n : counts) bigKeys.push_back(keywordSet(true, n));
    Times floorTime;
    std::vector<Times> windowTime(std::size(counts)), consoleTime(std::size(counts)),
        onceTime(std::size(counts));
    std::vector<qsizetype> shown(std::size(counts), 0), shownOnce(std::size(counts), 0);
    std::vector<qint64> written(std::size(counts), 0);
    for (int round = 0; round < runs; ++round) {
      floorTime.add(seconds([&] { sink += floorRead(bigHistory); }));
      for (size_t i = 0; i < bigKeys.size(); ++i) {
        windowTime[i].add(seconds([&] { shown[i] = scanOnce(bigKeys[i]); }));
        consoleTime[i].add(seconds([&] { written[i] = consoleScanOnce(bigKeys[i]); }));
        onceTime[i].add(seconds([&] { shownOnce[i] = scanOnce(bigKeys[i], {}, true); }));
      }
    }
    std::printf(
        "6. 1,000,000 realistic rows, %d rounds: the window's job (record text, then the display)"
        " and the console's scan (records written as found, here to /dev/null) against the floor"
        " (SELECT url, title through the C API)\n",
        runs);
    std::printf("floor: %.1f ms (median %.1f)\n", floorTime.min() * 1e3, floorTime.median() * 1e3);
    std::printf("%9s %10s %12s %8s %8s %12s %8s %8s\n", "keywords", "matches", "window ms", "ratio",
                "median", "console ms", "ratio", "median");
    for (size_t i = 0; i < bigKeys.size(); ++i) {
      if (written[i] != shown[i]) {
        std::fprintf(stderr, "the console wrote %lld records, the window's job showed %lld\n",
                     static_cast<long long>(written[i]), static_cast<long long>(shown[i]));
        return 1;
      }
      std::printf("%9d %10lld %12.1f %8.2f %8.2f %12.1f %8.2f %8.2f\n", counts[i],
                  static_cast<long long>(shown[i]), windowTime[i].min() * 1e3,
                  windowTime[i].min() / floorTime.min(),
                  windowTime[i].median() / floorTime.median(), consoleTime[i].min() * 1e3,
                  consoleTime[i].min() / floorTime.min(),
                  consoleTime[i].median() / floorTime.median());
    }
    // "Remove duplicates entries" checked, as the window starts: what leaving the duplicates
    // out costs the window's job.
    for (size_t i = 0; i < bigKeys.size(); ++i)
      std::printf(
          "the window's job at %d keywords with duplicates removed: %lld rows shown, %.1f ms"
          " (median %.1f), ratio %.2f (median %.2f) to the floor, %.2f (median %.2f) to the job"
          " that keeps them\n",
          counts[i], static_cast<long long>(shownOnce[i]), onceTime[i].min() * 1e3,
          onceTime[i].median() * 1e3, onceTime[i].min() / floorTime.min(),
          onceTime[i].median() / floorTime.median(), onceTime[i].min() / windowTime[i].min(),
          onceTime[i].median() / windowTime[i].median());
    std::fflush(stdout);
    QDir(bigHome).removeRecursively();
    pointHomeAt(home);
  }
  // 7. The later half of the rows by their last visit against every row.
  if (parts.contains('7')) {
    // makeHistory's row i (from 0) was last visited at 13300000000000000 + i * 1000000 µs
    // since 1601: whole seconds, one apart.
    const qint64 firstMs = (13300000000000000LL - 11644473600LL * 1000000) / 1000;
    const qint64 sinceMs = firstMs + qint64(rows / 2) * 1000;
    const QString since = QDateTime::fromMSecsSinceEpoch(sinceMs, Qt::UTC).toString(Qt::ISODate);
    const QStringList& hundred = keys[perSet + 2];  // realistic, keywordCounts {1, 10, 100, ...}
    const QString profile = writeProfile(profiles, QStringLiteral("since"), hundred);
    Times full, half, windowFull, windowHalf;
    qsizetype shownFull = 0, shownHalf = 0;
    for (int r = 0; r < runs; ++r) {
      full.add(runChild({NORVIK_SCAN_EXE, "--profile", profile}, home).seconds);
      half.add(runChild({NORVIK_SCAN_EXE, "--since", since, "--profile", profile}, home).seconds);
      windowFull.add(seconds([&] { shownFull = scanOnce(hundred); }));
      windowHalf.add(seconds([&] { shownHalf = scanOnce(hundred, {sinceMs, std::nullopt}); }));
    }
    std::printf(
        "\n7. --since %s (the later %d of %d rows) against the full scan, 100 realistic "
        "keywords, %d runs each, taking turns\n",
        qPrintable(since), rows - rows / 2, rows, runs);
    std::printf(
        "norvik-scan: full %.1f ms (median %.1f), --since %.1f ms (median %.1f): ratio %.2f "
        "(median %.2f)\n",
        full.min() * 1e3, full.median() * 1e3, half.min() * 1e3, half.median() * 1e3,
        half.min() / full.min(), half.median() / full.median());
    std::printf(
        "window's job: full %.1f ms (median %.1f, %lld rows shown), the range %.1f ms (median "
        "%.1f, %lld rows shown): ratio %.2f (median %.2f)\n",
        windowFull.min() * 1e3, windowFull.median() * 1e3, static_cast<long long>(shownFull),
        windowHalf.min() * 1e3, windowHalf.median() * 1e3, static_cast<long long>(shownHalf),
        windowHalf.min() / windowFull.min(), windowHalf.median() / windowFull.median());
    std::printf("target: <= 0.6 of the full scan\n");
    std::fflush(stdout);
  }
  return sink == 42 && cut == 42 ? 1 : 0;  // keeps the measured work from being left out
}
