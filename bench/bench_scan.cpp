// Scan benchmark: prints ratios measured in one run, so they hold on any machine.
//
// 1. A Chromium-style History of 200,000 rows with realistic addresses and titles, scanned by
//    the job with 1, 10, 100 and 1,000 keywords; the ratio is the scan's time over the floor,
//    the time of just reading every url and title of that table through the SQLite C API.
// 2. Peak memory of a scan of 1,000,000 rows against one of 1,000 rows, each in a child
//    process of its own (VmHWM).
// 3. DisplayResult with duplicate removal on 100,000 records, over the cost of only cutting
//    the same text into lines and fields.
//
// Usage: bench_scan [--rows N]
//        bench_scan --make-history PATH ROWS   (only makes a History file)
// The internal --memory-child HOME runs one scan and prints its peak memory.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "scan/SqliteStore.h"
#include "scan/UntCore.h"
#include "scan/UntScanThread.h"

using namespace norvik;

namespace {

// ---- realistic history data -------------------------------------------------------------

class Words {
 public:
  explicit Words(quint32 seed) : rng_(seed) {
    static const char* syllables[] = {"ka",  "lo",  "mi",  "ne",  "ra",  "to",  "su",  "vi",
                                      "pe",  "da",  "ri",  "mo",  "la",  "ze",  "fo",  "gu",
                                      "ba",  "chi", "ter", "son", "ver", "mar", "lin", "dor",
                                      "pra", "stu", "ex",  "in",  "on"};
    const int ns = int(std::size(syllables));
    for (int i = 0; i < 5000; ++i) {
      std::string w;
      const int parts = 2 + int(rng_.bounded(3));
      for (int p = 0; p < parts; ++p) w += syllables[rng_.bounded(ns)];
      vocabulary_.push_back(w);
    }
    // Zipf-like frequencies: the word of rank r is used about 1/r as often as the first.
    double sum = 0;
    for (int r = 1; r <= int(vocabulary_.size()); ++r) cumulative_.push_back(sum += 1.0 / r);
    for (double& c : cumulative_) c /= sum;
    for (int i = 0; i < 3000; ++i) {
      std::string host = word();
      if (rng_.bounded(3) == 0) host += "-" + word();
      static const char* tlds[] = {".com", ".org", ".net", ".de", ".fr", ".co.uk", ".io"};
      static const char* subs[] = {"www.", "", "news.", "shop.", "blog.", "m.", "forum."};
      hosts_.push_back(std::string(subs[rng_.bounded(7)]) + host + tlds[rng_.bounded(7)]);
    }
  }

  const std::string& word() {
    const double x = rng_.generateDouble();
    const auto it = std::lower_bound(cumulative_.begin(), cumulative_.end(), x);
    return vocabulary_[size_t(
        std::min<ptrdiff_t>(it - cumulative_.begin(), ptrdiff_t(vocabulary_.size()) - 1))];
  }
  const std::string& rareWord() { return vocabulary_[1000 + rng_.bounded(4000)]; }

  std::string url() {
    std::string u = rng_.bounded(5) == 0 ? "http://" : "https://";
    u += hosts_[size_t(std::min<quint32>(rng_.bounded(3000), rng_.bounded(3000)))];
    const int segments = int(rng_.bounded(5));
    for (int s = 0; s < segments; ++s) {
      u += '/';
      u += word();
      if (rng_.bounded(2)) u += "-" + word();
    }
    if (rng_.bounded(3) == 0)
      u += "?id=" + std::to_string(rng_.bounded(1000000)) + "&ref=" + word();
    return u;
  }

  std::string title() {
    static const char* accented[] = {"Caf\xC3\xA9", "M\xC3\xBCller", "\xC3\xA9t\xC3\xA9",
                                     "\xE4\xB8\x96\xE7\x95\x8C",
                                     "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"};
    std::string t;
    const int n = 2 + int(rng_.bounded(10));
    for (int i = 0; i < n; ++i) {
      if (i) t += ' ';
      std::string w = (rng_.bounded(25) == 0) ? accented[rng_.bounded(5)] : word();
      if (i == 0 || rng_.bounded(4) == 0)
        w[0] = char(std::toupper(static_cast<unsigned char>(w[0])));
      t += w;
    }
    if (rng_.bounded(2)) t += " - " + hosts_[rng_.bounded(3000)];
    return t;
  }

  // A keyword profile: mostly words that do not occur in the history, every twentieth a
  // long, rare word that does.
  QStringList keywords(int n) {
    QStringList keys;
    static const char* other[] = {"qua", "xy", "jo", "wee", "ply", "zin", "kro", "vax", "fje"};
    for (int i = 0; i < n; ++i) {
      if (i % 20 == 19) {
        std::string w;
        while (w.size() < 8) w = rareWord();
        keys << QString::fromStdString(w);
        continue;
      }
      std::string w;
      const int parts = 2 + int(rng_.bounded(3));
      for (int p = 0; p < parts; ++p) w += other[rng_.bounded(9)];
      keys << QString::fromStdString(w);
    }
    if (n == 1) keys = {QString::fromStdString(rareWord())};
    if (n == 0) keys.clear();
    return keys;
  }

 private:
  QRandomGenerator rng_;
  std::vector<std::string> vocabulary_;
  std::vector<double> cumulative_;
  std::vector<std::string> hosts_;
};

void check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

void makeHistory(const QString& path, int rows) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile::remove(path);
  sqlite3* db = nullptr;
  check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
  check(
      sqlite3_exec(db,
                   "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                   "CREATE TABLE urls(id INTEGER PRIMARY KEY AUTOINCREMENT, url LONGVARCHAR,"
                   " title LONGVARCHAR, visit_count INTEGER DEFAULT 0 NOT NULL,"
                   " typed_count INTEGER DEFAULT 0 NOT NULL, last_visit_time INTEGER NOT NULL,"
                   " hidden INTEGER DEFAULT 0 NOT NULL);"
                   "CREATE TABLE visits(id INTEGER PRIMARY KEY AUTOINCREMENT, url INTEGER NOT NULL,"
                   " visit_time INTEGER NOT NULL, from_visit INTEGER, transition INTEGER DEFAULT 0"
                   " NOT NULL, segment_id INTEGER, visit_duration INTEGER DEFAULT 0 NOT NULL);"
                   "BEGIN;",
                   nullptr, nullptr, nullptr),
      db, "schema");
  sqlite3_stmt* url = nullptr;
  sqlite3_stmt* visit = nullptr;
  check(sqlite3_prepare_v2(db,
                           "INSERT INTO urls(url, title, visit_count, typed_count, last_visit_time)"
                           " VALUES(?, ?, ?, ?, ?)",
                           -1, &url, nullptr),
        db, "prepare");
  check(sqlite3_prepare_v2(
            db, "INSERT INTO visits(url, visit_time, transition) VALUES(?, ?, 805306368)", -1,
            &visit, nullptr),
        db, "prepare");
  Words words(1234);
  for (int i = 0; i < rows; ++i) {
    const std::string u = words.url(), t = words.title();
    sqlite3_bind_text(url, 1, u.data(), int(u.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(url, 2, t.data(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(url, 3, 1 + i % 17);
    sqlite3_bind_int(url, 4, i % 3);
    sqlite3_bind_int64(url, 5, 13300000000000000LL + i);
    check(sqlite3_step(url), db, "insert");
    sqlite3_reset(url);
    sqlite3_bind_int64(visit, 1, sqlite3_last_insert_rowid(db));
    sqlite3_bind_int64(visit, 2, 13300000000000000LL + i);
    check(sqlite3_step(visit), db, "insert");
    sqlite3_reset(visit);
  }
  sqlite3_finalize(url);
  sqlite3_finalize(visit);
  check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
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

// A window that takes everything and shows nothing.
class NullTarget : public TScanTarget {
 public:
  void progressSetMax(int) override {}
  void progressStep(int) override {}
  void progressReset() override {}
  void scanDone() override {}
  bool duplicatesChecked() override { return duplicates; }
  void appendRows(const QList<ResultRow>& r) override { rows += r.size(); }
  void showStats(int, int, int, int, int, int) override {}
  bool duplicates = false;
  qsizetype rows = 0;
};

void pointHomeAt(const QString& home) {
  ::setenv("HOME", home.toUtf8().constData(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8().constData(), 1);
  QDir().mkpath(home + "/tmp");
  ::setenv("TMPDIR", (home + "/tmp").toUtf8().constData(), 1);
}

qsizetype scanOnce(const QStringList& keys) {
  NullTarget target;
  TScanThread job(&target);
  job.setStrKey(keys.isEmpty() ? QString() : keys.join("\r\n") + "\r\n");
  job.Execute();
  return target.rows;
}

qint64 floorRead(const QString& path) {
  sqlite3* db = nullptr;
  // The same connection flags as the scan uses: one thread, no locking of the connection.
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                  nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT url, title FROM urls", -1, &st, nullptr);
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

long peakKiB() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

int memoryChild(const QString& home) {
  pointHomeAt(home);
  Words words(99);
  const qsizetype rows = scanOnce(words.keywords(100));
  std::printf("%ld %lld\n", peakKiB(), static_cast<long long>(rows));
  return 0;
}

long childPeak(const QString& home, long long* matches) {
  QProcess p;
  p.start(QCoreApplication::applicationFilePath(), {"--memory-child", home});
  p.waitForFinished(-1);
  const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
  if (parts.size() != 2) return -1;
  *matches = parts[1].toLongLong();
  return parts[0].toLong();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == "--memory-child") return memoryChild(args[2]);
  if (args.size() >= 4 && args[1] == "--scan-home") {  // profiling: scans HOME N times [K words]
    pointHomeAt(args[2]);
    const QStringList keys = Words(99).keywords(args.size() > 4 ? args[4].toInt() : 100);
    for (int i = 0; i < args[3].toInt(); ++i) scanOnce(keys);
    return 0;
  }
  if (args.size() == 4 && args[1] == "--make-history") {
    makeHistory(args[2], args[3].toInt());
    return 0;
  }
  int rows = 200000;
  if (args.size() == 3 && args[1] == "--rows") rows = args[2].toInt();

  QTemporaryDir dir;
  const QString home = dir.path() + "/home";
  const QString history = home + "/.config/google-chrome/Default/History";
  std::printf("making a History of %d rows...\n", rows);
  std::fflush(stdout);
  makeHistory(history, rows);
  std::printf("History: %.1f MiB\n", double(QFileInfo(history).size()) / (1 << 20));
  pointHomeAt(home);

  // 1. Scan time over the floor. Floor and scans take turns, and each keeps its best time,
  //    so that other work on the machine disturbs the ratios as little as possible.
  // No keywords at all: the store is still copied, counted and read, which shows what every
  // scan costs before any matching.
  const int counts[] = {0, 1, 10, 100, 1000};
  std::vector<QStringList> keys;
  for (int n : counts) keys.push_back(Words(99).keywords(n));
  std::vector<double> scanTime(std::size(counts), 1e100);
  std::vector<qsizetype> matches(std::size(counts), 0);
  double floorTime = 1e100, copyTime = 1e100, countTime = 1e100;
  qint64 sink = 0;
  for (int round = 0; round < 15; ++round) {
    floorTime = std::min(floorTime, seconds([&] { sink += floorRead(history); }));
    copyTime = std::min(copyTime, seconds([&] {
                          StoreCopy copy;
                          sink += copy.make(history);
                        }));
    countTime = std::min(countTime, seconds([&] {
                           SqliteDb db;
                           db.open(history);
                           sink += countRows(db, "urls").value_or(0);
                         }));
    for (size_t i = 0; i < std::size(counts); ++i)
      scanTime[i] = std::min(scanTime[i], seconds([&] { matches[i] = scanOnce(keys[i]); }));
  }
  std::printf("\nfloor (SELECT url, title through the C API): %.1f ms\n", floorTime * 1e3);
  std::printf(
      "parts of every scan: the private copy %.1f ms (%.2f of the floor), the row count"
      " %.1f ms (%.2f)\n",
      copyTime * 1e3, copyTime / floorTime, countTime * 1e3, countTime / floorTime);
  std::printf("%10s %10s %10s %8s %22s\n", "keywords", "matches", "scan ms", "ratio",
              "ratio without copy");
  for (size_t i = 0; i < std::size(counts); ++i)
    std::printf("%10d %10lld %10.1f %8.2f %22.2f\n", counts[i], static_cast<long long>(matches[i]),
                scanTime[i] * 1e3, scanTime[i] / floorTime, (scanTime[i] - copyTime) / floorTime);
  std::printf("targets: <= 1.5 at 100 keywords, <= 3 at 1,000\n");
  std::fflush(stdout);

  // 2. Peak memory, 1,000,000 rows against 1,000.
  std::printf("\nmaking Histories of 1,000 and 1,000,000 rows for the memory test...\n");
  std::fflush(stdout);
  const QString smallHome = dir.path() + "/small", bigHome = dir.path() + "/big";
  makeHistory(smallHome + "/.config/google-chrome/Default/History", 1000);
  makeHistory(bigHome + "/.config/google-chrome/Default/History", 1000000);
  long long smallMatches = 0, bigMatches = 0;
  const long smallPeak = childPeak(smallHome, &smallMatches);
  const long bigPeak = childPeak(bigHome, &bigMatches);
  std::printf(
      "peak memory (VmHWM), 100 keywords: 1,000 rows %.1f MiB (%lld matches), "
      "1,000,000 rows %.1f MiB (%lld matches): difference %.1f MiB (target <= 64)\n",
      smallPeak / 1024.0, smallMatches, bigPeak / 1024.0, bigMatches,
      (bigPeak - smallPeak) / 1024.0);
  QDir(smallHome).removeRecursively();
  QDir(bigHome).removeRecursively();

  // 3. DisplayResult on 100,000 records against cutting them into lines and fields.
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
  qsizetype cut = 0;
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
    target.duplicates = true;
    TScanThread job(&target);
    job.DisplayResult(text);
    shown = target.rows;
  });
  std::printf(
      "\nDisplayResult, 100,000 records with duplicate removal (%lld rows kept): %.1f ms;"
      " lines and fields alone %.1f ms: ratio %.2f (target <= 3)\n",
      static_cast<long long>(shown), display * 1e3, split * 1e3, display / split);
  return sink == 42 && cut == 42 ? 1 : 0;  // keeps the measured work from being left out
}
