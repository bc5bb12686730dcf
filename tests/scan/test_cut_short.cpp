// SPDX-License-Identifier: GPL-3.0-or-later
// Stores that cannot be read to their end: the job names them to its target, keeps the records
// of the rows read before, and goes on with the next store.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <thread>
#include <vector>

#include "scan/KeywordMatcher.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "support/TestSupport.h"

using namespace norvik;
using namespace norvik::test;

namespace {

constexpr int pageSize = smallPageSize;

// Overwrites page `page` (from 0) of a store with 0xFF from byte `from` of it on.
void spoilPage(const QString& path, int page, int from) {
  QByteArray bytes = readFile(path);
  ASSERT_LE((page + 1) * pageSize, bytes.size());
  for (int i = from; i < pageSize; ++i) bytes[page * pageSize + i] = char(0xFF);
  writeFile(path, bytes);
}

// The first leaf page of the table's rows: the one just after the schema and the root.
int firstLeafPage(const QString& path) {
  const QByteArray bytes = readFile(path);
  for (int p = 1; p * pageSize < bytes.size(); ++p)
    if (quint8(bytes[p * pageSize]) == 0x0D) return p;
  return -1;
}

}  // namespace

TEST(CutShortStores, AStoreThatCannotBeReadIsNamedWithItsReasonAndTheNextIsRead) {
  const struct {
    const char* what;
    std::function<void(const QString&)> make;
    const char* reason;
  } cases[] = {
      {"a file that is no database",
       [](const QString& path) { writeFile(path, QByteArray(8192, 'x')); },
       "file is not a database"},
      {"a store damaged before its first row",
       [](const QString& path) {
         makeSmallPagedHistory(path, 200);
         const int leaf = firstLeafPage(path);
         ASSERT_GT(leaf, 0);
         spoilPage(path, leaf, 0);
       },
       "database disk image is malformed"},
      {"a store whose schema is damaged",
       [](const QString& path) {
         makeSmallPagedHistory(path, 200);
         spoilPage(path, 0, 100);  // the database header stays, the schema's page goes
       },
       "database disk image is malformed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHome home;
    const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
    const QString bad = chrome + "Default/History";
    c.make(bad);
    makeChromiumHistory(chrome + "Profile 1/History", {{"http://kw/1", "a"}, {"http://kw/2", "b"}});
    const Scan s = scan("kw\r\n");
    EXPECT_EQ(u8(s.records), "kw;a;http://kw/1;0\r\nkw;b;http://kw/2;0\r\n");
    const QStringList log = storeLog(s.log);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), "cut short " + QDir::toNativeSeparators(bad) + ": " + c.reason);
    // Whatever the damaged store showed of the bar, the next store is read whole after it.
    EXPECT_EQ(log.mid(log.size() - 3), QStringList({"max 2", "step 2", "reset"}));
    EXPECT_EQ(log.filter("cut short").size(), 1);
  }
}

TEST(CutShortStores, MemoryRunningOutPartWayNamesTheStoreAndKeepsTheRecordsBefore) {
  // The sink runs out of memory at the 300th record of a store of 1,000 matching rows, and
  // for a large store read in chunks on two threads: the records before it stay, the store
  // is named as cut short by memory, and the next store is read.
  for (const int rows : {1000, 60000}) {
    SCOPED_TRACE(rows);
    FakeHome home;
    const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
    const QString big = chrome + "Default/History";
    makeNumberedChromiumHistory(big, rows);
    makeChromiumHistory(chrome + "Profile 1/History", {{"http://other/page", "b"}});
    FakeTarget target;
    TestJob job(&target);
    RunOutSink sink(300);
    job.setRecordSink(&sink);
    job.setStrKey("page\r\n");
    job.Execute();
    ASSERT_EQ(sink.lines.size(), 300);  // 299 of the large store, one of the next
    for (int i = 0; i < 299; ++i)
      ASSERT_EQ(u8(sink.lines[i]),
                "page;A page title;http://site.example/page/" + std::to_string(i + 1) + ";0");
    EXPECT_EQ(u8(sink.lines.last()), "page;b;http://other/page;0");
    EXPECT_EQ(target.log.filter("cut short").join("|"),
              "cut short by memory " + QDir::toNativeSeparators(big) + ": out of memory");
    EXPECT_EQ(target.log.last(), "done");
  }
}

TEST(CutShortStores, ADatabaseOfAnotherKindAnEmptyFileAndAJournalAreNotCutShort) {
  // Passed over as before, in silence: a database of another kind, an empty file, and a
  // store's journal that the search mask takes for a store.
  FakeHome home;
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
  {
    Db db(chrome + "A/History");
    db.exec("CREATE TABLE other(url, title)");
  }
  writeFile(chrome + "B/History", "");
  writeFile(chrome + "C/History Index 2013-05-journal", QByteArray(4096, 'j'));
  const Scan s = scan("kw\r\n");
  EXPECT_EQ(storeLog(s.log), QStringList());
}

TEST(SharedMatcher, TwoThreadsMatchThroughOneMatcherAsEachWouldAlone) {
  // One matcher, read by two threads at once, each with a search of its own: each finds what
  // a search on its own finds. The matcher is only read (its methods are const), and each
  // search's state is its own, so the threads share nothing they write.
  const QStringList keys = {"news", "tv", "radio", "ws", "éclair", "NEWS"};
  const KeywordMatcher matcher(keys);
  const std::vector<QByteArray> texts = {"http://news.example/tv",
                                         "radio and TV",
                                         "nothing here",
                                         QByteArray("\xC3\x89") + "CLAIR news",
                                         "WS",
                                         ""};
  std::vector<std::vector<int>> alone;
  {
    KeywordSearch search(matcher);
    for (const QByteArray& t : texts) {
      search.beginRow();
      search.feedUtf8(t.constData(), t.size());
      alone.push_back(search.hits());
    }
  }
  EXPECT_EQ(alone[0], std::vector<int>({0, 1, 3, 5}));
  EXPECT_EQ(alone[3], std::vector<int>({0, 3, 4, 5}));
  std::atomic<int> mismatches{0};
  std::atomic<bool> go{false};
  auto work = [&](size_t offset) {
    KeywordSearch search(matcher);
    while (!go.load()) std::this_thread::yield();
    for (int round = 0; round < 20000; ++round) {
      const size_t i = (size_t(round) + offset) % texts.size();
      search.beginRow();
      search.feedUtf8(texts[i].constData(), texts[i].size());
      if (search.hits() != alone[i]) ++mismatches;
    }
  };
  std::thread a(work, 0), b(work, 3);
  go = true;
  a.join();
  b.join();
  EXPECT_EQ(mismatches.load(), 0);
}
