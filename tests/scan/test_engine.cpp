// SPDX-License-Identifier: GPL-3.0-or-later
// The scan engine driven alone, on the test's thread, with no job, no target and no event
// loop: the events it tells, in order, and where a stop request ends it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "records/RecordWriter.h"
#include "scan/ScanEngine.h"
#include "scan/ScanTestSupport.h"
#include "sources/ScanSources.h"
#include "support/TestSupport.h"

using namespace norvik;
using namespace norvik::test;

namespace {

// Logs every event; runs of steps are merged ("step N"), as a window would add them up.
class LogEvents : public ScanEvents {
 public:
  void progressSetMax(int max) override { log << QStringLiteral("max %1").arg(max); }
  void progressStep() override {
    if (!log.isEmpty() && log.last().startsWith("step ")) {
      log.last() = QStringLiteral("step %1").arg(log.last().mid(5).toInt() + 1);
      return;
    }
    log << QStringLiteral("step 1");
  }
  void progressReset() override { log << QStringLiteral("reset"); }
  void storeNotCopied(const QString& path, const QString& reason) override {
    log << "not copied " + path + ": " + reason;
  }
  void storeChangedWhileRead(const QString& path) override { log << "changed " + path; }
  void storeCutShort(const QString& path, const QString& reason, bool outOfMemory) override {
    log << (outOfMemory ? "cut short by memory " : "cut short ") + path + ": " + reason;
  }
  void noStoreCopied(const QString& folder, const QString& reason) override {
    log << "none copied " + folder + ": " + reason;
  }

  QStringList log;
};

// A sink that writes the lines as the console does, into memory, and may ask for the stop at
// its `stopAt`-th record (counted from 1; 0: never).
class StoppingWriter : public RecordWriter {
 public:
  StoppingWriter(QBuffer* out, std::atomic<bool>& stop, int stopAt)
      : RecordWriter(out, false), stop_(stop), stopAt_(stopAt) {}
  void add(int keyword) override {
    RecordWriter::add(keyword);
    if (++added_ == stopAt_) stop_.store(true);
  }

 private:
  std::atomic<bool>& stop_;
  int stopAt_;
  int added_ = 0;
};

struct EngineRun {
  bool whole = false;  // what run() gave
  QStringList log;
  QByteArray lines;
};

// One scan with the engine on this thread, the sources of the home that is set.
EngineRun runEngine(
    const QStringList& keywords, int stopAt = 0,
    const ScanEngine::NameList& ieNames = [] { return QStringList(); }) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  std::atomic<bool> stop{false};
  StoppingWriter writer(&out, stop, stopAt);
  LogEvents events;
  ScanEngine engine(writer, events, [&stop] { return stop.load(); });
  engine.setIEHistoryNames(ieNames);
  EngineRun r;
  r.whole = engine.run(keywords);
  EXPECT_TRUE(writer.flush());
  r.log = events.log;
  r.lines = out.data();
  return r;
}

constexpr int pageSize = smallPageSize;

// A Chromium History of `rows` rows on pages of 1 KiB, every address holding "kw", whose last
// leaf page of rows is spoilt: its rows before that page can be read, the rest cannot.
void makeHistoryDamagedPartWay(const QString& path, int rows) {
  makeSmallPagedHistory(path, rows);
  QByteArray bytes = readFile(path);
  int lastLeaf = -1;
  for (int p = 1; p * pageSize < bytes.size(); ++p)
    if (quint8(bytes[p * pageSize]) == 0x0D) lastLeaf = p;
  ASSERT_GT(lastLeaf, 2);
  for (int i = 0; i < pageSize; ++i) bytes[lastLeaf * pageSize + i] = char(0xFF);
  writeFile(path, bytes);
}

}  // namespace

TEST(ScanEngine, AStoreCutShortPartWayTellsItsProgressThenTheCutThenTheReset) {
  FakeHome home;
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "";
  const QString damaged = chrome + "Default/History";
  makeHistoryDamagedPartWay(damaged, 200);
  makeChromiumHistory(chrome + "Profile 1/History", {{"http://kw/1", "a"}, {"http://kw/2", "b"}});

  const EngineRun r = runEngine({"kw"});
  EXPECT_TRUE(r.whole);
  // The rows before the spoilt page gave their records; the next store gave its two.
  const QList<QByteArray> lines = r.lines.split('\n');
  const qsizetype records = lines.size() - 1;  // after the last CR LF comes nothing
  ASSERT_GT(records, 2);
  ASSERT_LT(records, 200 + 2);
  const qsizetype damagedRecords = records - 2;
  EXPECT_TRUE(r.lines.startsWith("kw;title 0;http://kw.example/0/"));
  EXPECT_TRUE(r.lines.endsWith("kw;a;http://kw/1;0\r\nkw;b;http://kw/2;0\r\n"));

  // The damaged store: its maximum (what could be counted), a step for each row read, the
  // cut, its reset; then the next store whole.
  ASSERT_EQ(r.log.size(), 7) << r.log.join(" | ").toStdString();
  ASSERT_TRUE(r.log[0].startsWith("max "));
  EXPECT_GE(r.log[0].mid(4).toInt(), damagedRecords);
  EXPECT_EQ(r.log[1], QStringLiteral("step %1").arg(damagedRecords));
  EXPECT_EQ(r.log[2], "cut short " + QDir::toNativeSeparators(damaged) +
                          ": database disk image is malformed");
  EXPECT_EQ(r.log.mid(3), QStringList({"reset", "max 2", "step 2", "reset"}));
}

TEST(ScanEngine, AStopEndsTheScanAtTheNextCheckWithNothingToldAfterIt) {
  FakeHome home;
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "";
  // Every odd row holds the keyword, every even one not.
  makeNumberedChromiumHistory(
      chrome + "Default/History", 50,
      "CASE WHEN i % 2 = 1 THEN 'http://site.example/page/' || i ELSE 'http://x/' || i END",
      "'A title'");
  makeChromiumHistory(chrome + "Profile 1/History", {{"http://site.example/page/x", "b"}});
  int ieCalls = 0;
  const EngineRun r = runEngine({"page"}, 5, [&ieCalls] {
    ++ieCalls;
    return QStringList{"page"};
  });
  EXPECT_FALSE(r.whole);
  // The fifth record (row 9) asks for the stop: its row still ends with its step, the check
  // before row 10 ends the store, with no reset, and no other store or source is read.
  QByteArray expected;
  for (int i = 1; i <= 9; i += 2)
    expected += "page;A title;http://site.example/page/" + QByteArray::number(i) + ";0\r\n";
  EXPECT_EQ(r.lines, expected);
  EXPECT_EQ(r.log, QStringList({"max 50", "step 9"}));
  EXPECT_EQ(ieCalls, 0);
}

TEST(ScanEngine, SourcesAreReadInTheOrderGivenAndTheNamesComeFromWhereTheyAreSet) {
  FakeHome home;
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "";
  makeChromiumHistory(chrome + "Default/History", {{"http://kw/chrome", "c"}});
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  std::atomic<bool> stop{false};
  StoppingWriter writer(&out, stop, 0);
  LogEvents events;
  ScanEngine engine(writer, events, [] { return false; });
  // The Internet Explorer source first, then Chrome's folder: the order given, not the usual.
  engine.setSources({{groupInternetExplorer, StoreKind::ieHistory, {}},
                     {groupChrome, StoreKind::chromium, {chrome}}});
  engine.setIEHistoryNames([] { return QStringList{"kw.example/ie", "other"}; });
  EXPECT_TRUE(engine.run({"kw", "none"}));
  ASSERT_TRUE(writer.flush());
  EXPECT_EQ(out.data(), "kw;--;kw.example/ie;3\r\nkw;c;http://kw/chrome;0\r\n");
  EXPECT_EQ(events.log, QStringList({"max 1", "step 1", "reset"}));
}

#ifndef _WIN32  // a FIFO
TEST(ScanEngine, AStoreThatCannotBeReadAtAllIsToldOnceAsNoneCopied) {
  FakeHome home;
  const QString store = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  QDir().mkpath(QFileInfo(store).path());
  ASSERT_EQ(::mkfifo(store.toUtf8().constData(), 0600), 0);  // found, and never read
  const EngineRun r = runEngine({"kw"});
  EXPECT_TRUE(r.whole);
  EXPECT_TRUE(r.lines.isEmpty());
  EXPECT_EQ(r.log,
            QStringList({"not copied " + store + ": it cannot be read: It is not a regular file.",
                         "none copied : It is not a regular file."}));
}
#endif

// Every store is told before it is read, numbered among all the stores the scan found (which
// are those --list-sources lists), with its browser group; a folder linked twice is one store.
TEST(ScanEngine, EveryStoreIsToldStartedAsFileNOfMWithItsGroupBeforeItIsRead) {
  class StartEvents : public LogEvents {
   public:
    void storeStarted(int number, int total, int group, const QString& path) override {
      log << QStringLiteral("start %1 of %2, group %3: %4")
                 .arg(number)
                 .arg(total)
                 .arg(group)
                 .arg(path);
    }
  };
  FakeHome home;
  const StorePlaces places = storePlaces(home.path(), home.configPath());
  makeChromiumHistory(places.chrome + "Default/History", {{"http://kw/a", "a"}});
  makeChromiumHistory(places.chrome + "Profile 1/History", {});  // no rows: no maximum
  makeFirefoxPlaces(places.firefox + "abc.default/places.sqlite", {{"http://kw/f", "f"}});
  writeFile(places.opera + "global_history.dat", "Old Opera\nhttp://opera12/kw\n1\n");
#ifndef _WIN32
  // Flatpak's Chrome folder linked to the native one: its stores are the same, read once.
  QDir().mkpath(home.path() + "/.var/app/com.google.Chrome/config");
  ASSERT_TRUE(
      QFile::link(places.chrome, home.path() + "/.var/app/com.google.Chrome/config/google-chrome"));
#endif

  QBuffer out;
  out.open(QIODevice::WriteOnly);
  std::atomic<bool> stop{false};
  StoppingWriter writer(&out, stop, 0);
  StartEvents events;
  ScanEngine engine(writer, events, [] { return false; });
  engine.setIEHistoryNames([] { return QStringList(); });
  ASSERT_TRUE(engine.run({"kw"}));

  const QList<SourceStore> listed = listSourceStores();
#ifdef _WIN32
  // The shell's History folder (Internet Explorer's) is one more store on Windows, the last.
  ASSERT_EQ(listed.size(), 5);
  EXPECT_EQ(listed[4].group, groupInternetExplorer);
#else
  ASSERT_EQ(listed.size(), 4);
#endif
  QStringList starts;
  for (const QString& entry : events.log)
    if (entry.startsWith("start ")) starts << entry;
  QStringList expected;
  for (qsizetype i = 0; i < listed.size(); ++i)
    expected << QStringLiteral("start %1 of %2, group %3: %4")
                    .arg(i + 1)
                    .arg(listed.size())
                    .arg(listed[i].group)
                    .arg(listed[i].path);
  EXPECT_EQ(starts, expected);
  EXPECT_EQ(listed[0].path, QDir::toNativeSeparators(places.chrome + "Default/History"));
  EXPECT_EQ(listed[3].group, groupOpera);
  // Each start comes before what its store tells: the first store's maximum follows it, and
  // the store without rows tells its start and its reset alone.
  ASSERT_GE(events.log.size(), 7);
  EXPECT_EQ(events.log.mid(0, 7), QStringList({expected[0], "max 1", "step 1", "reset", expected[1],
                                               "reset", expected[2]}));
}
