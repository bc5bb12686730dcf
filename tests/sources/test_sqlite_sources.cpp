// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "scan/ScanTestSupport.h"
#include "scan/StoreRows.h"
#include "scan/UntScanThread.h"
#include "sources/SqliteStore.h"
#include "sources/UntCore.h"
#include "support/Printers.h"
#include "support/TestSupport.h"

using namespace norvik;
using namespace norvik::test;

namespace {

class SqliteSources : public ::testing::Test {
 protected:
  QString chrome() const { return places.chrome; }
  QString rockMelt() const { return places.rockMelt; }
  QString dragon() const { return places.dragon; }
  QString firefox() const { return places.firefox; }
  QString firefoxXdg() const { return places.firefoxXdg; }
  QString opera() const { return places.opera; }
  FakeHome home;
  StorePlaces places = storePlaces(home.path(), home.configPath());
};

#ifndef _WIN32
// A child process that works on a store and then stays (holding its locks) until released,
// or ends at once without closing anything, as a killed browser does.
class Child {
 public:
  explicit Child(const std::function<bool()>& work, bool stay) {
    EXPECT_EQ(::pipe(ready_), 0);
    EXPECT_EQ(::pipe(release_), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready_[0]);
      ::close(release_[1]);
      const char answer = work() ? 'R' : 'E';
      if (::write(ready_[1], &answer, 1) != 1) ::_exit(3);
      if (stay) {
        char c;
        while (::read(release_[0], &c, 1) > 0) {
        }
      }
      ::_exit(0);  // no sqlite3_close: nothing is committed, checkpointed or cleaned
    }
    ::close(ready_[1]);
    ::close(release_[0]);
    char answer = 0;
    EXPECT_EQ(::read(ready_[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'R') << "the child could not prepare the store";
  }
  ~Child() { release(); }
  void release() {
    if (pid_ <= 0) return;
    ::close(release_[1]);
    ::close(ready_[0]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
};

bool run(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
#endif  // !_WIN32

// Asks a job to stop from another thread after a short while, as the window's Stop does.
class StopLater {
 public:
  StopLater(TScanThread& job, int ms)
      : thread_([&job, ms] {
          QThread::msleep(ms);
          job.Terminate();
        }) {}
  ~StopLater() { thread_.join(); }

 private:
  std::thread thread_;
};

// A view that counts up for ever.
constexpr const char* endlessView =
    " AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
    " SELECT i AS id, 'http://kw/' || i AS url, 'kw' AS title, 'http://kw/' || i AS c0url,"
    " 'kw' AS c1title FROM n";

}  // namespace

TEST(StoreRules, TableByFileName) {
  const StoreTable urls{"urls",        "title",           "url",
                        "visit_count", "last_visit_time", VisitClock::chromiumMicros};
  const StoreTable pages{"pages_content", "c1title", "c0url"};
  const StoreTable places{"moz_places",  "title",           "url",
                          "visit_count", "last_visit_date", VisitClock::unixMicros};
  struct Case {
    QString name;
    std::optional<StoreTable> chromium, firefox;
  } cases[] = {
      {"History", urls, {}},
      {"history", urls, {}},
      {"HISTORY", urls, {}},
      {"History Index 2013-05", pages, {}},
      {"History Index 2013-05-journal", pages, {}},  // tried, and fails as no database
      {"INDEX", pages, {}},
      {"Archived History", {}, {}},
      {"History-journal", {}, {}},
      {"History Provider Cache", {}, {}},
      {"places.sqlite", {}, places},
      {"PLACES.SQLITE", {}, places},
      {"places.sqlite-journal", {}, {}},
      {"places.sqlite-wal", {}, {}},
      {"favicons.sqlite", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chromiumTable(c.name), c.chromium) << c.name.toStdString();
    EXPECT_EQ(firefoxTable(c.name), c.firefox) << c.name.toStdString();
  }
}

TEST_F(SqliteSources, SourcesStoresRowsAndKeywordsInOrder) {
  makeChromiumHistory(chrome() + "Default/History", {{"http://a.com/alpha", "Zeta page"},
                                                     {"http://b.com/", "nothing"},
                                                     {"http://zeta.com/alpha", "t"}});
  makeHistoryIndex(chrome() + "Default/History Index 2013-05",
                   {{"http://idx.com/alpha", "Index title"}});
  makeChromiumHistory(chrome() + "Default/Archived History", {{"http://archived/alpha", ""}});
  writeFile(chrome() + "Default/History-journal", "junk");
  writeFile(chrome() + "Default/History Index 2013-05-journal", "not a database");
  makeChromiumHistory(chrome() + "Profile 1/History", {{"http://p1.com/zeta", "x"}});
  makeChromiumHistory(rockMelt() + "Default/History", {{"http://rm/alpha", ""}});
  makeChromiumHistory(dragon() + "Default/History", {{"http://cd/", "zeta; semi"}});
  makeFirefoxPlaces(firefox() + "abc.default/places.sqlite", {{"http://ff/alpha", "Fire"}});
  writeFile(firefox() + "abc.default/places.sqlite-journal", "junk");
  // Linux has a second Firefox folder, Windows none.
  const bool xdg = !firefoxXdg().isEmpty();
  if (xdg) makeFirefoxPlaces(firefoxXdg() + "xyz.default/places.sqlite", {{"http://ffx/zeta", ""}});
  writeFile(opera() + "global_history.dat", "Opera title\nhttp://op/alpha\n12345\n");

  const Scan s = scan("zeta\r\nalpha\r\n", [](FakeTarget&, TestJob& job) {
    job.ieNames = {"http://ie/zeta", "other"};
  });
  EXPECT_EQ(u8(s.records), u8("zeta;Zeta page;http://a.com/alpha;0\r\n"
                              "alpha;Zeta page;http://a.com/alpha;0\r\n"
                              "zeta;t;http://zeta.com/alpha;0\r\n"
                              "alpha;t;http://zeta.com/alpha;0\r\n"
                              "alpha;Index title;http://idx.com/alpha;0\r\n"
                              "zeta;x;http://p1.com/zeta;0\r\n"
                              "alpha;;http://rm/alpha;4\r\n"
                              "zeta;zeta\\comma\\ semi;http://cd/;5\r\n"
                              "alpha;Fire;http://ff/alpha;1\r\n" +
                              QString(xdg ? "zeta;;http://ffx/zeta;1\r\n" : "") +
                              "alpha;Opera title;http://op/alpha;2\r\n"
                              "zeta;--;http://ie/zeta;3\r\n"));
  QStringList stores = {"max 3", "step 3", "reset"};
  for (int i = 0; i < (xdg ? 6 : 5); ++i)
    stores << "max 1"
           << "step 1"
           << "reset";
  EXPECT_EQ(storeLog(s.log), stores);
  EXPECT_EQ(
      s.log.mid(displayStart(s.log)),
      xdg ? QStringList({"expect 12", "max 12", "rows 12", "reset", "stats 6 2 1 1 1 1", "done"})
          : QStringList({"expect 11", "max 11", "rows 11", "reset", "stats 6 1 1 1 1 1", "done"}));
}

TEST_F(SqliteSources, NoKeywordsStillReadsAndShowsEveryStore) {
  makeChromiumHistory(chrome() + "Default/History", {{"http://a", "a"}, {"http://b", "b"}});
  makeChromiumHistory(chrome() + "Profile 1/History", {});
  const Scan s = scan("");
  EXPECT_EQ(u8(s.records), u8(""));
  // A store without rows sends no maximum and no step, but its reset.
  EXPECT_EQ(storeLog(s.log), QStringList({"max 2", "step 2", "reset", "reset"}));
}

TEST_F(SqliteSources, BadStoresAreSkippedAndTheScanGoesOn) {
  writeFile(chrome() + "A/History", "this is not a database, only some text that is long enough");
  writeFile(chrome() + "B/History", "");
  {
    Db db(chrome() + "C/History");  // no urls table
    db.exec("CREATE TABLE other(url, title); INSERT INTO other VALUES('http://c/kw', 'kw');");
  }
  {
    Db db(chrome() + "D/History");  // no title column, one row
    db.exec(
        "CREATE TABLE urls(id INTEGER PRIMARY KEY, url); INSERT INTO urls(url) "
        "VALUES('http://d/kw');");
  }
  {
    Db db(chrome() + "E/History");  // no title column, no rows
    db.exec("CREATE TABLE urls(id INTEGER PRIMARY KEY, url);");
  }
  {
    Db db(chrome() + "F/History");  // columns found by name, letter case ignored
    db.exec(
        "CREATE TABLE urls(ID INTEGER PRIMARY KEY, Title TEXT, URL TEXT);"
        "INSERT INTO urls(URL, Title) VALUES('http://f/kw', 'F');");
  }
  writeFile(firefox() + "p/places.sqlite", QByteArray(4096, '\x55'));
  makeFirefoxPlaces(firefox() + "q/places.sqlite", {{"http://q/kw", "Q"}});

  const Scan s = scan("kw\r\n");
  EXPECT_EQ(u8(s.records), u8("kw;F;http://f/kw;0\r\nkw;Q;http://q/kw;1\r\n"));
  // A file that is no database is named as cut short; an empty one is an empty database, and
  // one without the table or a column is a database of another kind, passed over in silence.
  EXPECT_EQ(storeLog(s.log),
            QStringList({"cut short " + QDir::toNativeSeparators(chrome() + "A/History") +
                             ": file is not a database",
                         "max 1", "reset", "max 1", "step 1", "reset",
                         "cut short " + QDir::toNativeSeparators(firefox() + "p/places.sqlite") +
                             ": file is not a database",
                         "max 1", "step 1", "reset"}));
}

TEST_F(SqliteSources, OddValuesAreReadAsText) {
  const QByteArray mega = QByteArray(1 << 20, 'm') + "kw";
  makeChromiumHistory(chrome() + "Default/History",
                      {{"http://big/", mega},
                       {"http://nul1/", QByteArray("before\0 kw", 10)},
                       {"http://nul2/", QByteArray("kw here\0tail", 12)},
                       {"http://crlf/", "line1\r\nline2 kw\r"},
                       {"http://bad/", "\xFFkw\xFE"},
                       {"http://bom/", "\xEF\xBB\xBFkw"}});
  {
    Db db(chrome() + "Default/History");
    db.exec(
        "INSERT INTO urls(url, title, last_visit_time) VALUES"
        "('http://null/kw', NULL, 0), ('http://int/kw', 12345, 0), ('http://real/kw', 1.5, 0),"
        "(NULL, 'kw null url', 0);");
  }
  const Scan s = scan("kw\r\n");
  // A NUL inside a value is a space, as a line break is: the text after it is matched too.
  EXPECT_EQ(u8(s.records), u8("kw;" + QString::fromLatin1(mega) + ";http://big/;0\r\n" +
                              "kw;before  kw;http://nul1/;0\r\n"
                              "kw;kw here tail;http://nul2/;0\r\n"
                              "kw;line1  line2 kw ;http://crlf/;0\r\n" +
                              QString::fromUtf16(u"kw;\uFFFDkw\uFFFD;http://bad/;0\r\n") +
                              QString::fromUtf16(u"kw;\uFEFFkw;http://bom/;0\r\n") +
                              "kw;;http://null/kw;0\r\n"
                              "kw;12345;http://int/kw;0\r\n"
                              "kw;1.5;http://real/kw;0\r\n"
                              "kw;kw null url;;0\r\n"));
  EXPECT_EQ(storeLog(s.log), QStringList({"max 10", "step 10", "reset"}));
}

TEST_F(SqliteSources, AStoreWhosePathIsLongerThanSqliteOpensIsReadFromACopy) {
  // 600 bytes and more: SQLite cannot open the path where it lies, the system can.
  const QString deep = chrome() + QStringList(3, QString(200, u'p')).join(u'/') + "/History";
  ASSERT_GT(QFile::encodeName(deep).size(), 600);
  // Made where SQLite can make it, then moved there.
  const QString made = home.path() + "/made/History";
  makeChromiumHistory(made, {{"http://deep/kw", "deep kw"}});
  makeDir(QFileInfo(deep).path());
  ASSERT_TRUE(QFile::rename(made, deep));
  makeChromiumHistory(chrome() + "Default/History", {{"http://near/kw", "near kw"}});
#ifndef _WIN32
  EXPECT_FALSE(readableInPlace(deep));
  EXPECT_TRUE(readableInPlace(chrome() + "Default/History"));
#endif
  const Scan s = scan("kw\r\n");
  EXPECT_EQ(u8(s.records), u8("kw;near kw;http://near/kw;0\r\nkw;deep kw;http://deep/kw;0\r\n"));
  EXPECT_EQ(storeLog(s.log), QStringList({"max 1", "step 1", "reset", "max 1", "step 1", "reset"}));
}

#ifndef _WIN32  // a link to a folder
TEST_F(SqliteSources, AStoreSqliteCannotOpenWhereItLiesIsReadFromACopy) {
  // The profile folder is a link to a folder whose path is longer than SQLite takes: the
  // store's own path is short, so it is tried in place, and SQLite, following the link,
  // cannot open it (CANTOPEN). It is copied instead.
  const QString deep = home.path() + "/" + QStringList(3, QString(200, u'q')).join(u'/');
  const QString made = home.path() + "/made/History";
  makeChromiumHistory(made, {{"http://link/kw", "link kw"}});
  makeDir(deep);
  ASSERT_TRUE(QFile::rename(made, deep + "/History"));
  makeDir(chrome());
  ASSERT_TRUE(QFile::link(deep, chrome() + "Default"));
  EXPECT_TRUE(readableInPlace(chrome() + "Default/History"));  // tried in place
  const Scan s = scan("kw\r\n");
  EXPECT_EQ(u8(s.records), u8("kw;link kw;http://link/kw;0\r\n"));
  EXPECT_EQ(storeLog(s.log), QStringList({"max 1", "step 1", "reset"}));
}
#endif

TEST_F(SqliteSources, WhatIsMatchedIsWhatTheRecordHolds) {
  // Marks at the start of a title are characters of it, for the match and the record alike.
  makeChromiumHistory(chrome() + "Default/History", {{"http://two/", "\xEF\xBB\xBF\xEF\xBB\xBFx"},
                                                     {"http://one/", "\xEF\xBB\xBFx"},
                                                     {"\xEF\xBB\xBF\xEF\xBB\xBFhttp://u/", "t"}});
  // (QString::fromUtf16 would drop a leading mark of the test's own texts.)
  const Scan s = scan(QStringView(u"\uFEFF\uFEFF\r\n").toString());
  EXPECT_EQ(u8(s.records), u8(QStringView(u"\uFEFF\uFEFF;\uFEFF\uFEFFx;http://two/;0\r\n"
                                          u"\uFEFF\uFEFF;t;\uFEFF\uFEFFhttp://u/;0\r\n")
                                  .toString()));
}

TEST_F(SqliteSources, AStopDuringChromeEndsTheScan) {
  makeChromiumHistory(chrome() + "Default/History", {{"http://a/kw", "A"}});
  makeHistoryIndex(chrome() + "Default/History Index 2013-05",
                   {{"http://i/kw", "I"}, {"http://j/kw", "J"}});
  makeChromiumHistory(chrome() + "Profile 1/History", {{"http://p/kw", "P"}});
  makeChromiumHistory(rockMelt() + "Default/History", {{"http://rm/kw", ""}});
  makeFirefoxPlaces(firefox() + "x/places.sqlite", {{"http://ff/kw", ""}});
  writeFile(opera() + "global_history.dat", "t\nhttp://op/kw\n1\n");
  int maxCalls = 0;
  const Scan s = scan("kw\r\n", [&](FakeTarget& target, TestJob& job) {
    job.ieNames = {"kw"};
    target.onSetMax = [&] {
      if (++maxCalls == 2) job.Terminate();  // while the second store is read
    };
  });
  EXPECT_EQ(u8(s.records), u8("kw;A;http://a/kw;0\r\n"));
  EXPECT_EQ(s.ieCalls, 0);
  // No reset for the stopped store; the display sees the stop and lists nothing.
  EXPECT_EQ(s.log, QStringList({"max 1", "step 1", "reset", "max 2", "expect 1", "max 1", "reset",
                                "stats 0 0 0 0 0 0", "done"}));
}

#ifndef _WIN32  // the second Firefox location exists only on POSIX systems
TEST_F(SqliteSources, FirefoxFoldersAreSearchedOnceEach) {
  makeFirefoxPlaces(firefox() + "a.default/places.sqlite", {{"http://ff/kw", ""}});
  makeDir(home.configPath() + "/mozilla");
  // The newer location is a link to the classic one: its profiles are read once.
  ASSERT_EQ(::symlink(firefox().chopped(1).toUtf8().constData(),
                      firefoxXdg().chopped(1).toUtf8().constData()),
            0);
  const Scan s = scan("kw\r\n");
  EXPECT_EQ(u8(s.records), u8("kw;;http://ff/kw;1\r\n"));
}
#endif

TEST_F(SqliteSources, TheUsersFilesAreNeverTouchedAndTheCopiesGo) {
  // A store with nothing beside it and no lock on it is read in place; one with a companion
  // file, or that another process holds locked, is copied. Either way no byte of the user's
  // files changes, no file appears beside them, and no copy is left.
  QTemporaryDir tmp;
  const ScopedTemporaryFolder tmpdir(tmp.path());
  const QString history = chrome() + "Default/History";
  makeChromiumHistory(history, {{"http://a/kw", "A"}, {"http://b/", "b"}});
  // Write-ahead log mode, as Firefox keeps it, but closed: no log beside it.
  makeFirefoxPlaces(firefox() + "x/places.sqlite", {{"http://ff/kw", ""}});
  // Windows has no rule for reading in place: every store is copied there.
#ifdef _WIN32
  constexpr bool alwaysCopied = true;
#else
  constexpr bool alwaysCopied = false;
#endif
  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>()> prepare;  // what it holds lasts for the scan
    bool copied;
  } cases[] = {
      {"nothing beside it", [] { return nullptr; }, false},
      {"an empty journal beside it",
       [&] {
         writeFile(history + "-journal", "");
         return nullptr;
       },
       true},
      {"an empty write-ahead log beside it",
       [&] {
         writeFile(history + "-wal", "");
         return nullptr;
       },
       true},
#ifndef _WIN32
      {"another process reading it",
       [&]() -> std::shared_ptr<void> {
         return std::make_shared<Child>(
             [&] {
               sqlite3* db = nullptr;
               if (sqlite3_open(history.toUtf8().constData(), &db) != SQLITE_OK) return false;
               sqlite3_stmt* st = nullptr;  // a read that has begun holds a shared lock
               return sqlite3_prepare_v2(db, "SELECT * FROM urls", -1, &st, nullptr) == SQLITE_OK &&
                      sqlite3_step(st) == SQLITE_ROW;
             },
             true);
       },
       true},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto held = c.prepare();
    const auto before = snapshot(home.path());
    // For each maximum set, whether a copy was read then, and whether one had a name there.
    QList<bool> copyWhileRead, namedCopyWhileRead;
    const Scan s = scan("kw\r\n", [&](FakeTarget& target, TestJob&) {
      target.onSetMax = [&] {
        const bool named = !QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
        namedCopyWhileRead << named;
#ifdef __linux__
        // Read from a copy whose name has gone already.
        copyWhileRead << !openFilesUnder(tmp.path()).isEmpty();
#else
        copyWhileRead << named;
#endif
      };
    });
    EXPECT_EQ(u8(s.records), u8("kw;A;http://a/kw;0\r\nkw;;http://ff/kw;1\r\n"));
    // The two stores', then the display's own.
    EXPECT_EQ(copyWhileRead, QList<bool>({c.copied || alwaysCopied, alwaysCopied, false}));
    // Where an open file can lose its name, a copy has none while it is read; on Windows,
    // where it cannot, every copy is named.
    EXPECT_EQ(namedCopyWhileRead, QList<bool>({alwaysCopied, alwaysCopied, false}));
    EXPECT_EQ(snapshot(home.path()), before);  // no byte changed, no -shm or -journal appeared
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QFile::remove(history + "-journal");
    QFile::remove(history + "-wal");
  }
}

// Another process holding a store: made with fork, so POSIX only.
#ifndef _WIN32
TEST_F(SqliteSources, ALockedStoreIsReadAsOfItsLastCommit) {
  const QString path = chrome() + "Default/History";
  makeChromiumHistory(path, {{"http://committed/kw", "one"}, {"http://committed2/kw", "two"}});
  const QByteArray committed = readFile(path);
  // Another process holds the store locked in the middle of a large write: pages of the
  // uncommitted rows are already in the file, the old ones in its hot journal.
  Child browser(
      [&] {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
        if (!run(db, "PRAGMA cache_size=2; BEGIN EXCLUSIVE;")) return false;
        for (int i = 0; i < 300; ++i)
          if (!run(db,
                   "INSERT INTO urls(url, title, last_visit_time)"
                   " VALUES('http://uncommitted/kw', printf('%.2000c', 'x'), 0);"))
            return false;
        return true;
      },
      true);
  ASSERT_TRUE(QFileInfo::exists(path + "-journal"));
  ASSERT_NE(readFile(path), committed);
  const auto before = snapshot(home.path());
  const Scan s = scan("kw\r\n");
  EXPECT_EQ(u8(s.records), u8("kw;one;http://committed/kw;0\r\nkw;two;http://committed2/kw;0\r\n"));
  EXPECT_EQ(snapshot(home.path()), before);
  browser.release();
}

TEST_F(SqliteSources, AKilledBrowsersWriteAheadLogIsReadInFull) {
  const QString path = firefox() + "x/places.sqlite";
  makeFirefoxPlaces(path, {{"http://old/kw", "old"}});
  {
    Child browser(
        [&] {
          sqlite3* db = nullptr;
          if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
          return run(db,
                     "PRAGMA wal_autocheckpoint=0;"
                     "INSERT INTO moz_places(url, title) VALUES('http://new1/kw', 'new one');"
                     "INSERT INTO moz_places(url, title) VALUES('http://new2/kw', 'new two');");
        },
        false);
  }
  ASSERT_GT(QFileInfo(path + "-wal").size(), 0);  // the newest rows are only there
  ASSERT_TRUE(QFileInfo::exists(path + "-shm"));
  const auto before = snapshot(home.path());
  const Scan s = scan("kw\r\n");
  EXPECT_EQ(u8(s.records), u8("kw;old;http://old/kw;1\r\nkw;new one;http://new1/kw;1\r\nkw;new "
                              "two;http://new2/kw;1\r\n"));
  EXPECT_EQ(snapshot(home.path()), before);
}

TEST_F(SqliteSources, AStoreHeldInExclusiveLockingModeIsReadWithItsLog) {
  // A browser that keeps its store in exclusive locking mode holds it locked for as long as
  // it runs, and its write-ahead log has no -shm file beside it.
  const QString path = chrome() + "Default/History";
  makeChromiumHistory(path, {{"http://old/kw", "old"}});
  Child browser(
      [&] {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) return false;
        return run(
            db,
            "PRAGMA locking_mode=EXCLUSIVE; PRAGMA journal_mode=WAL;"
            "PRAGMA wal_autocheckpoint=0;"
            "INSERT INTO urls(url, title, last_visit_time) VALUES('http://new/kw', 'new', 0);");
      },
      true);
  ASSERT_GT(QFileInfo(path + "-wal").size(), 0);
  ASSERT_FALSE(QFileInfo::exists(path + "-shm"));
  const auto before = snapshot(home.path());
  const Scan s = scan("kw\r\n");
  EXPECT_EQ(u8(s.records), u8("kw;old;http://old/kw;0\r\nkw;new;http://new/kw;0\r\n"));
  EXPECT_EQ(snapshot(home.path()), before);
  browser.release();
}

#endif  // !_WIN32

TEST_F(SqliteSources, AnIndexOverTitleAndUrlDoesNotChangeTheRowOrder) {
  const QString path = chrome() + "Default/History";
  QDir().mkpath(QFileInfo(path).path());
  {
    Db db(path);
    // Wider rows than the index's, as in a real History: SQLite then prefers the index.
    db.exec(
        "CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
        "visit_count INTEGER, last_visit_time INTEGER, other TEXT)");
    db.exec("CREATE INDEX covering ON urls(title, url)");
    db.exec(
        "INSERT INTO urls(url, title, other) VALUES('http://z/kw','zz', randomblob(300)),"
        "('http://a/kw','aa', randomblob(300)), ('http://m/kw','mm', randomblob(300))");
  }
  EXPECT_EQ(scan("kw\r\n").records,
            "kw;zz;http://z/kw;0\r\nkw;aa;http://a/kw;0\r\nkw;mm;http://m/kw;0\r\n");
}

TEST(SqliteSourcesDamage, AStoreDamagedPartWayKeepsItsFirstRecordsAndResetsTheBar) {
  constexpr int pageSize = 1024;
  const struct {
    const char* what;
    int spoilFrom;  // within the damaged leaf page
    bool counted;   // the row count still works
  } cases[] = {
      // The cells of a leaf page are spoiled, its header left: the rows can still be
      // counted, but reading stops at that page.
      {"cells", pageSize / 2, true},
      // The whole page, header too: the count fails as well. The rows before the page are
      // read all the same, and the bar's maximum is their number.
      {"page", 0, false},
  };
  // A small store, and one large enough to be stepped in chunks on two threads: the rows of
  // the chunks after the damage are read too, and must never come.
  for (const int rowCount : {200, 40000})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(rowCount) + " rows");
      FakeHome home;
      const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
      const QString damaged = chrome + "Default/History";
      QDir().mkpath(QFileInfo(damaged).path());
      {
        Db db(damaged);
        db.exec("PRAGMA page_size=1024");
        db.exec("CREATE TABLE urls(id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR)");
        db.exec("BEGIN");
        for (int i = 0; i < rowCount; ++i)
          db.insert("INSERT INTO urls(url, title) VALUES(?, ?)",
                    "http://kw.example/" + QByteArray::number(i) + "/" + QByteArray(60, 'p'),
                    "title " + QByteArray::number(i));
        db.exec("COMMIT");
      }
      QByteArray bytes = readFile(damaged);
      const int pages = int(bytes.size() / pageSize);
      int leaf = -1;
      for (int p = pages / 2; p < pages && leaf < 0; ++p)
        if (quint8(bytes[p * pageSize]) == 0x0D) leaf = p;
      ASSERT_GE(leaf, 0);
      for (int i = c.spoilFrom; i < pageSize; ++i) bytes[leaf * pageSize + i] = char(0xFF);
      writeFile(damaged, bytes);
      makeChromiumHistory(chrome + "Profile 1/History",
                          {{"http://kw/1", "a"}, {"http://kw/2", "b"}});

      const Scan s = scan("kw\r\n");
      const QStringList log = storeLog(s.log);
      ASSERT_GE(log.size(), 3);
      ASSERT_TRUE(log[0].startsWith("max "));
      ASSERT_TRUE(log[1].startsWith("step "));
      const int readBeforeDamage = log[1].mid(5).toInt();
      EXPECT_GT(readBeforeDamage, 0);
      EXPECT_LT(readBeforeDamage, rowCount);
      EXPECT_EQ(log[0].mid(4).toInt(), c.counted ? rowCount : readBeforeDamage);
      // The store is named as cut short, and the bar goes back to 0 before the next store
      // starts.
      EXPECT_EQ(log.mid(2), QStringList({"cut short " + QDir::toNativeSeparators(damaged) +
                                             ": database disk image is malformed",
                                         "reset", "max 2", "step 2", "reset"}));
      EXPECT_EQ(s.records.count("\r\n"), readBeforeDamage + 2);
      // The rows before the damage, in order, and no other.
      const QStringList lines = splitLines(s.records);
      for (int i = 0; i < readBeforeDamage && i < lines.size(); ++i)
        ASSERT_TRUE(lines[i].startsWith(QStringLiteral("kw;title %1;http://kw.example/%1/").arg(i)))
            << u8(lines[i]);
      EXPECT_TRUE(s.records.endsWith("kw;a;http://kw/1;0\r\nkw;b;http://kw/2;0\r\n"));
    }
}

TEST(SqliteStore, OnlyATableIsATable) {
  QTemporaryDir dir;
  const QString path = dir.filePath("store");
  {
    Db db(path);
    db.exec(
        "CREATE TABLE urls(url, title); CREATE VIEW moz_places AS SELECT * FROM urls;"
        "CREATE INDEX pages_content ON urls(url);");
  }
  SqliteDb db;
  ASSERT_TRUE(db.open(path));
  const struct {
    const char* name;
    bool table;
  } cases[] = {
      {"urls", true},           {"URLS", true},    {"moz_places", false},
      {"pages_content", false}, {"visits", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<bool> found = isTable(db, c.name);
    ASSERT_TRUE(found.ok()) << found.error().text.toStdString();
    EXPECT_EQ(*found, c.table);
  }

  // A file that is no database has no schema to look in: an error, not "no such table".
  const QString junk = dir.filePath("junk");
  writeFile(junk, QByteArray(4096, 'x'));
  SqliteDb junkDb;
  ASSERT_TRUE(junkDb.open(junk));  // SQLite reads the file only when asked
  const Result<bool> found = isTable(junkDb, "urls");
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error().code, SQLITE_NOTADB);
  EXPECT_EQ(found.error().text, sqliteReason(SQLITE_NOTADB));
}

TEST(SqliteStore, AStopRequestEndsAQueryThatNeverEnds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("store");
  {
    Db db(path);
    db.exec((std::string("CREATE VIEW endless") + endlessView).c_str());
  }
  for (const bool count : {true, false}) {
    SCOPED_TRACE(count ? "counting" : "stepping");
    FakeTarget target;
    TestJob job(&target);
    SqliteDb db;
    ASSERT_TRUE(db.open(path));
    db.interruptWhen([&job] { return job.Terminated(); });
    const StopLater stop(job, 200);
    if (count) {
      EXPECT_FALSE(countRows(db, "endless"));
    } else {
      SqliteStatement st;
      ASSERT_TRUE(st.prepare(db, "SELECT * FROM endless"));
      qint64 rows = 0;
      Result<SqliteStatement::Step> step = st.step();
      for (; step.ok() && *step == SqliteStatement::Step::row; step = st.step()) ++rows;
      ASSERT_FALSE(step.ok());  // interrupted, not at the end
      EXPECT_TRUE(isInterrupted(step.error().code));
      EXPECT_GT(rows, 0);
    }
    EXPECT_TRUE(job.Terminated());
  }
}

TEST(SqliteStore, TheRowCountsConnectionEndsWithAStopOrWithTheCount) {
  // The rows are counted on a connection and a thread of their own: a stop request, or the
  // count going away (the store is done with), ends what that connection runs, even a count
  // that would never end.
  QTemporaryDir dir;
  const QString path = dir.filePath("store");
  {
    Db db(path);
    db.exec((std::string("CREATE VIEW endless") + endlessView).c_str());
    db.exec("CREATE TABLE urls(url, title); INSERT INTO urls VALUES('u1', 't1'), ('u2', 't2')");
  }
  StoreFile store;
  ASSERT_TRUE(store.open(path));
  {
    SCOPED_TRACE("a table that can be counted");
    SqliteDb db;
    ASSERT_TRUE(store.connect(db));
    RowCount count;
    count.start(&db, "urls", "SELECT url, title FROM urls", [] { return false; });
    const Result<qint64> rows = count.result();
    ASSERT_TRUE(rows) << rows.error().text.toStdString();
    EXPECT_EQ(*rows, 2);
  }
  {
    SCOPED_TRACE("a stop request");
    std::atomic<bool> stopped{false};
    SqliteDb db;
    ASSERT_TRUE(store.connect(db));
    RowCount count;
    count.start(&db, "endless", "SELECT url, title FROM endless",
                [&stopped] { return stopped.load(); });
    std::thread stopper([&stopped] {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      stopped = true;
    });
    const Result<qint64> rows = count.result();
    ASSERT_FALSE(rows);                       // not a part-way count
    EXPECT_EQ(rows.error().code, SQLITE_OK);  // a stop is no failure of the store's
    stopper.join();
  }
  {
    SCOPED_TRACE("the count going away");
    SqliteDb db;
    ASSERT_TRUE(store.connect(db));
    auto count = std::make_unique<RowCount>();
    count->start(&db, "endless", "SELECT url, title FROM endless", {});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(count->ready());
    count.reset();  // returns: the endless count was ended
  }
}

TEST(SqliteSourcesViews, AViewInPlaceOfTheTableIsPassedOver) {
  // A view that never ends where the browser keeps its table: the store is passed over
  // without a notification, and the next store is read. A stop comes from another thread
  // after a while, so a scan that did query the view ends all the same (without the next
  // store's record).
  const struct {
    const char* table;
    const char* store;  // below the browser's folder
    const char* next;
    bool chromium;
  } cases[] = {
      {"urls", "Default/History", "Profile 1/History", true},
      {"pages_content", "Default/History Index 2013-05", "Profile 1/History", true},
      {"moz_places", "a.default/places.sqlite", "b.default/places.sqlite", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    FakeHome home;
    const StorePlaces places = storePlaces(home.path(), home.configPath());
    const QString folder = c.chromium ? places.chrome : places.firefox;
    {
      Db db(folder + c.store);
      db.exec((std::string("CREATE VIEW ") + c.table + endlessView).c_str());
    }
    if (c.chromium)
      makeChromiumHistory(folder + c.next, {{"http://next/kw", "next"}});
    else
      makeFirefoxPlaces(folder + c.next, {{"http://next/kw", "next"}});
    FakeTarget target;
    TestJob job(&target);
    job.setStrKey("kw\r\n");
    {
      const StopLater stop(job, 300);
      job.Execute();
    }
    ASSERT_EQ(job.displayed.size(), 1);
    EXPECT_EQ(
        u8(job.displayed[0]),
        u8(QString("kw;next;http://next/kw;%1\r\n").arg(c.chromium ? groupChrome : groupFirefox)));
    EXPECT_EQ(storeLog(target.log), QStringList({"max 1", "step 1", "reset"}));
  }
}

#ifndef _WIN32  // FIFOs swapped in with POSIX calls
TEST(SqliteSourcesFifo, AFifoSwappedInForAStoreIsNeverWaitedOn) {
  // A store is known to be a regular file only once it is open: a FIFO swapped in between a
  // check and the open would block the scan for ever. Scans run one after the other until
  // the stop, so that some open lands on a FIFO.
  const struct {
    const char* what;
    bool sqlite;
  } cases[] = {{"history databases", true}, {"Opera files", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHome home;
    QStringList files;
    for (int i = 0; i < 2; ++i) {
      if (c.sqlite) {
        files << home.configPath() + QString("/google-chrome/Profile %1/History").arg(i);
        makeChromiumHistory(files.back(), {{"http://a/kw", "A"}});
      } else {
        files << home.path() + QString("/.opera/global_history_%1.dat").arg(i);
        writeFile(files.back(), "A\nhttp://a/kw\n1\n");
      }
    }
    std::mutex mutex;
    bool stopping = false;
    TestJob* running = nullptr;
    int scans = 0;
    const auto work = [&] {
      for (;;) {
        FakeTarget target;
        TestJob job(&target);
        job.setStrKey("kw\r\n");
        {
          const std::lock_guard lock(mutex);
          if (stopping) return;
          running = &job;
        }
        job.Execute();
        const std::lock_guard lock(mutex);
        running = nullptr;
        EXPECT_EQ(job.displayed.size(), 1);
        EXPECT_EQ(target.log.back(), "done");
        ++scans;
      }
    };
    const auto stop = [&] {
      const std::lock_guard lock(mutex);
      stopping = true;
      if (running) running->Terminate();
    };
    const bool blocked = blockedOnSwappedFifo(files, work, stop);
    EXPECT_FALSE(blocked) << scans << " scans ended";
    EXPECT_GT(scans, 0);
  }
}
#endif

#ifndef _WIN32  // TMPDIR, a FIFO and a file size limit
TEST(SqliteSourcesCopies, StoresThatCannotBeCopiedAreNamedAndNoCopyAtAllIsSaid) {
  // Without a private copy a store is passed over; the target is told which and why, and
  // once, when not one store could be copied, that nothing was read.
  enum class Temp { missing, file, sizeLimit, usable };
  const struct {
    const char* what;
    Temp temp;
    bool fifoStore;  // the first store is a FIFO, which cannot be read
    int goodStores;
    QString reason;  // of the stores passed over
    bool temporaryFolder;
  } cases[] = {
      {"no temporary folder", Temp::missing, false, 2, systemReason(ENOENT), true},
      {"a file as temporary folder", Temp::file, false, 2, systemReason(ENOTDIR), true},
      {"a full temporary folder", Temp::sizeLimit, false, 2, systemReason(EFBIG), true},
      {"a store that is a FIFO alone", Temp::usable, true, 0, "It is not a regular file.", false},
      {"a FIFO and a store", Temp::usable, true, 1, "It is not a regular file.", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHome home;
    QTemporaryDir tmp;
    const QString chrome = home.configPath() + "/google-chrome/";
    QStringList passedOver;
    if (c.fifoStore) {
      makeDir(chrome + "A");
      ASSERT_EQ(::mkfifo((chrome + "A/History").toUtf8().constData(), 0600), 0);
      passedOver << chrome + "A/History";
    }
    for (int i = 0; i < c.goodStores; ++i) {
      const QString path = chrome + QString("P%1/History").arg(i);
      makeChromiumHistory(path, {{"http://a/kw", "A"}});
      writeFile(path + "-journal", "");  // copied, not read in place
      if (c.temp != Temp::usable) passedOver << path;
    }
    QString tempPath = tmp.path();
    if (c.temp == Temp::missing) tempPath += "/missing";
    if (c.temp == Temp::file) {
      tempPath += "/file";
      writeFile(tempPath, "");
    }
    const ScopedEnv tmpdir("TMPDIR", tempPath.toUtf8().constData());
    std::optional<FileSizeLimit> limit;
    if (c.temp == Temp::sizeLimit) limit.emplace(64);
    const Scan s = scan("kw\r\n");
    limit.reset();

    QStringList expected;
    for (const QString& path : passedOver)
      expected << "not copied " + path + ": " +
                      (c.temporaryFolder
                           ? "no private copy of it can be made in \"" + tempPath + "\": "
                           : QString("it cannot be read: ")) +
                      c.reason;
    const bool noneCopied = c.temp != Temp::usable || c.goodStores == 0;
    if (noneCopied)
      expected << "none copied " + (c.temporaryFolder ? tempPath : "") + ": " + c.reason;
    QStringList told;
    for (const QString& entry : s.log)
      if (entry.startsWith("not copied") || entry.startsWith("none copied")) told << entry;
    EXPECT_EQ(told, expected);
    EXPECT_EQ(s.records.count("\r\n"), noneCopied ? 0 : c.goodStores);
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
  }
}
#endif

#ifndef _WIN32  // a POSIX file name is bytes
TEST(SqliteSourcesNames, StoresBelowNamesThatAreNotUtf8AreRead) {
  // A file name is bytes: a profile folder or a history file whose name is not valid UTF-8
  // is found and read like any other.
  const struct {
    const char* what;
    const char* made;  // below the fake home, then renamed
    QByteArray renamedFrom, renamedTo;
    int group;
  } cases[] = {
      {"a Chrome profile folder", "/.config/google-chrome/P/History", "/.config/google-chrome/P",
       "/.config/google-chrome/Pro\xFF"
       "file",
       groupChrome},
      {"a Firefox profile folder", "/.mozilla/firefox/x/places.sqlite", "/.mozilla/firefox/x",
       "/.mozilla/firefox/\xC3(.default", groupFirefox},
      {"an Opera history file", "/.opera/global_history.dat", "/.opera/global_history.dat",
       "/.opera/global_history\xED\xA0\x80.dat", groupOpera},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHome home;
    const QString made = home.path() + c.made;
    if (c.group == groupChrome)
      makeChromiumHistory(made, {{"http://a/kw", "A"}});
    else if (c.group == groupFirefox)
      makeFirefoxPlaces(made, {{"http://a/kw", "A"}});
    else
      writeFile(made, "A\nhttp://a/kw\n1\n");
    const QByteArray base = home.path().toUtf8();
    ASSERT_EQ(::rename(base + c.renamedFrom, base + c.renamedTo), 0);
    EXPECT_EQ(u8(scan("kw\r\n").records), u8(QString("kw;A;http://a/kw;%1\r\n").arg(c.group)));
  }
}
#endif

TEST_F(SqliteSources, AStopWhileAHugeKeywordIsPreparedReadsNoStore) {
  makeChromiumHistory(chrome() + "Default/History", {{"http://a/kw", "A"}});
  const Scan s = scan(QString(1 << 22, u'k') + "\r\nkw\r\n",
                      [](FakeTarget&, TestJob& job) { job.Terminate(); });
  EXPECT_EQ(u8(s.records), "");
  EXPECT_EQ(storeLog(s.log), QStringList());
}

TEST_F(SqliteSources, ManyRowsKeepTheirOrderAndEveryRecord) {
  // More rows than a batch holds, and now and then a row larger than a batch's bytes.
  QList<Entry> entries;
  QString expected;
  const QStringList keys = {"alpha", "beta"};
  // Enough rows to be stepped in chunks on two threads where the machine has the cores.
  for (int i = 0; i < 50000; ++i) {
    QByteArray url = "http://site/" + QByteArray::number(i);
    QByteArray title = "t" + QByteArray::number(i);
    if (i % 3 == 0) url += "/alpha";
    if (i % 5 == 0) title += " Beta";
    if (i % 7000 == 0) title += QByteArray(300 * 1024, 'p');
    entries.append({url, title});
    for (const QString& k : keys)
      if (containsText(k, QString::fromLatin1(url)) || containsText(k, QString::fromLatin1(title)))
        appendRecord(expected, k, QString::fromLatin1(title), QString::fromLatin1(url), 0);
  }
  makeChromiumHistory(chrome() + "Default/History", entries);
  const Scan s = scan("alpha\r\nbeta\r\n");
  EXPECT_TRUE(s.records == expected);
  EXPECT_EQ(storeLog(s.log), QStringList({"max 50000", "step 50000", "reset"}));
}

TEST_F(SqliteSources, AStopPartWayThroughAStoreKeepsTheRecordsOfTheRowsBeforeIt) {
  const QString path = chrome() + "Default/History";
  makeNumberedChromiumHistory(path, 40000, "'http://site/kw/' || i", "'t'");
  makeChromiumHistory(rockMelt() + "Default/History", {{"http://rm/kw", ""}});
  const Scan s = scan("kw\r\n", [](FakeTarget& target, TestJob& job) {
    target.onStep = [&] { job.Terminate(); };  // at the first steps handed over
  });
  const QStringList lines = splitLines(s.records);
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_LT(lines.size(), 40000);
  // The records of the rows before the stop, in order, and none after it.
  for (int i = 0; i < lines.size(); ++i)
    ASSERT_EQ(u8(lines[i]), u8(QStringLiteral("kw;t;http://site/kw/%1;0").arg(i + 1)));
  const QStringList log = storeLog(s.log);
  ASSERT_GE(log.size(), 2);
  EXPECT_EQ(log[0], "max 40000");
  EXPECT_TRUE(log[1].startsWith("step "));
  EXPECT_EQ(log.size(), 2);  // no reset: the store was left at its stop check
}

TEST_F(SqliteSources, LargeTablesComeInTheOrderOfOneScanWhateverTheirRowids) {
  // Each table is large enough to be stepped in chunks of rowids where the machine has the
  // cores; the rows must still come as one scan of the table gives them. A column named like
  // the rowid, or a table without rowids, is stepped in one piece; rowids far apart give
  // long chunks, not countless ones.
  const struct {
    const char* what;
    const char* create;
    const char* insert;  // ?1: the row number
  } cases[] = {
      {"rowids in order", "CREATE TABLE urls(id INTEGER PRIMARY KEY, url, title)",
       "INSERT INTO urls(url, title) VALUES('http://s/kw/' || ?1, 't' || ?1)"},
      {"a column named _rowid_, counting down", "CREATE TABLE urls(url, title, _rowid_ INTEGER)",
       "INSERT INTO urls VALUES('http://s/kw/' || ?1, 't' || ?1, 100000 - ?1)"},
      {"no rowids", "CREATE TABLE urls(url TEXT PRIMARY KEY, title) WITHOUT ROWID",
       "INSERT INTO urls VALUES('http://s/kw/' || printf('%06d', ?1), 't' || ?1)"},
      {"rowids far apart", "CREATE TABLE urls(id INTEGER PRIMARY KEY, url, title)",
       "INSERT INTO urls VALUES(CASE WHEN ?1 % 1000 = 0 THEN ?1 / 1000 * 100000000000000000"
       " ELSE ?1 END, 'http://s/kw/' || ?1, 't' || ?1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = chrome() + "Default/History";
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    {
      Db db(path);
      db.exec(c.create);
      db.exec("BEGIN");
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db.handle(), c.insert, -1, &st, nullptr), SQLITE_OK);
      for (int i = 1; i <= 30000; ++i) {
        sqlite3_bind_int(st, 1, i);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
      db.exec("COMMIT");
    }
    // What one scan gives, straight from SQLite.
    QString expected;
    {
      Db db(path);
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "SELECT url, title FROM urls NOT INDEXED", -1, &st,
                                   nullptr),
                SQLITE_OK);
      while (sqlite3_step(st) == SQLITE_ROW)
        appendRecord(expected, "kw",
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                     QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                     0);
      sqlite3_finalize(st);
    }
    const Scan s = scan("kw\r\n");
    EXPECT_EQ(s.records.count("\r\n"), 30000);
    EXPECT_TRUE(s.records == expected);
    EXPECT_EQ(storeLog(s.log), QStringList({"max 30000", "step 30000", "reset"}));
  }
}

TEST_F(SqliteSources, AStoreWrittenWhileItIsReadInPlaceKeepsTheRecordsOfTheRowsReadBefore) {
  // A program writes the store while it is read where it lies (here it raises the change
  // counter, as each of SQLite's write transactions does, once the bar has its maximum).
  // What was read before stays; nothing read after it is taken, whatever it would be.
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads every store from a private copy, never where it lies";
#endif
  const QString path = chrome() + "Default/History";
  makeNumberedChromiumHistory(path, 200000, "'http://site.example/page/' || i",
                              "'A page title ' || printf('%.200c', 'x')");
  for (const bool written : {false, true}) {
    SCOPED_TRACE(written ? "written" : "left alone");
    const Scan s = scan("page\r\n", [&](FakeTarget& target, TestJob&) {
      if (!written) return;
      target.onSetMax = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(24));
        QByteArray counter = f.read(4);
        counter[3] = char(counter[3] + 1);
        ASSERT_TRUE(f.seek(24));
        ASSERT_EQ(f.write(counter), 4);
      };
    });
    const QStringList log = storeLog(s.log);
    const qsizetype lines = s.records.count("\r\n");
    if (!written) {
      EXPECT_EQ(lines, 200000);
      EXPECT_FALSE(log.contains("changed " + path));
      continue;
    }
    EXPECT_TRUE(log.contains("changed " + path)) << u8(log.join(", "));
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 200000);
    // The rows before the write, in order, and no other.
    const QStringList got = splitLines(s.records);
    for (qsizetype i = 0; i < got.size(); ++i)
      ASSERT_TRUE(got[i].startsWith(QStringLiteral("page;A page title x")) &&
                  got[i].endsWith(QStringLiteral(";http://site.example/page/%1;0").arg(i + 1)))
          << u8(got[i]);
  }
}
