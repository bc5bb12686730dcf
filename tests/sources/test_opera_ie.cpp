// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "support/TestSupport.h"

using namespace norvik;
using namespace norvik::test;

namespace {

// The record text of a scan of a fake home that holds only what the test put there.
QString scanRecords(const QString& keys, const QStringList& ieNames = {}, bool stopFirst = false,
                    int* ieCalls = nullptr) {
  FakeTarget target;
  TestJob job(&target);
  job.setStrKey(keys);
  job.ieNames = ieNames;
  if (stopFirst) job.Terminate();
  job.Execute();
  if (ieCalls) *ieCalls = job.ieCalls;
  EXPECT_EQ(target.log.back(), "done");
  return job.displayed.value(0);
}

QByteArray utf16(const QString& text, bool bigEndian) {
  QByteArray out = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
  for (QChar c : text) {
    const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

}  // namespace

TEST(OperaSource, LineRules) {
  struct Case {
    const char* name;
    QByteArray file;
    QString keys;
    QString records;
  } cases[] = {
      {"title, address in any case, a number", "Title\nHTTP://Ex.com/kw\n1234\n", "kw",
       "kw;Title;HTTP://Ex.com/kw;2\r\n"},
      {"a title line that holds its address", "http://a/kw\nhttp://a/kw\n99\n", "kw",
       "kw;http://a/kw;http://a/kw;2\r\n"},
      {"two addresses in a row", "t\nwww.first/kw\nwww.second/kw\nx\n", "kw",
       "kw;www.first/kw;www.second/kw;2\r\n"},
      {"the secure scheme is an address", "T\nhttps://s/kw\n1\n", "kw", "kw;T;https://s/kw;2\r\n"},
      {"the secure scheme in any case", "T\nHttpS://S/kw\n1\n", "kw", "kw;T;HttpS://S/kw;2\r\n"},
      {"a title that passes the test is the secure address's title",
       "before\nwww.title kw\nhttps://s/\n1\n", "kw", "kw;www.title kw;https://s/;2\r\n"},
      {"an address on the last line", "t\nhttp://last/kw\r\n", "kw", ""},
      {"an empty file", "", "kw", ""},
      {"a file of one line", "http://x/kw", "kw", ""},
      {"an address on the first line gets an empty title", "http://first/kw\nnext\n", "kw",
       "kw;;http://first/kw;2\r\n"},
      {"found in title and address: one record", "Title kw\nhttp://x/kw\n1\n", "kw",
       "kw;Title kw;http://x/kw;2\r\n"},
      {"two keywords: two records in keyword order", "Title kw\nhttp://x/\n1\n", "title\r\nkw",
       "title;Title kw;http://x/;2\r\nkw;Title kw;http://x/;2\r\n"},
      {"lone CR line ends", "t\rhttp://cr/kw\r1", "kw", "kw;t;http://cr/kw;2\r\n"},
      {"empty lines count as lines", "\nhttp://e/kw\n\n", "kw", "kw;;http://e/kw;2\r\n"},
      {"a ; in the title is escaped", "a;b\nhttp://x/kw\n1\n", "kw",
       "kw;a\\comma\\b;http://x/kw;2\r\n"},
      {"a NUL ends the text", QByteArray("t\nhttp://a/kw\n1\n\0t\nhttp://b/kw\n2\n", 31), "kw",
       "kw;t;http://a/kw;2\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHome home;
    writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat", c.file);
    EXPECT_EQ(u8(scanRecords(c.keys)), u8(c.records));
  }
}

TEST(OperaSource, Encodings) {
  const QString text = QString::fromUtf16(u"Caf\u00E9 \u4E16\u754C kw\r\nhttp://x/\u00E9\r\n1\r\n");
  const QString record = QString::fromUtf16(u"kw;Caf\u00E9 \u4E16\u754C kw;http://x/\u00E9;2\r\n");
  struct Case {
    const char* name;
    QByteArray file;
    QString records;
  } cases[] = {
      {"UTF-16 LE with its mark", utf16(text, false), record},
      {"UTF-16 BE with its mark", utf16(text, true), record},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + text.toUtf8(), record},
      {"UTF-8 without a mark (the code page here)", text.toUtf8(), record},
      {"8-bit (Windows-1252)", "Caf\xE9 \x80 kw\r\nhttp://x/\xE9\r\n1\r\n",
       QString::fromUtf16(u"kw;Caf\u00E9 \u20AC kw;http://x/\u00E9;2\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHome home;
    writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat", c.file);
    EXPECT_EQ(u8(scanRecords("kw")), u8(c.records));
  }
}

TEST(OperaSource, EveryFoundFileInOrderAndALineOfAMegabyte) {
  FakeHome home;
  const QByteArray mega(1 << 20, 'm');
  writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat",
            mega + " kw\nhttp://a/\n1\n");
  writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat.old",
            "old\nhttp://b/kw\n1\n");
  writeFile(storePlaces(home.path(), home.configPath()).opera + "sub/global_history.dat",
            "sub\nhttp://c/kw\n1\n");
  writeFile(storePlaces(home.path(), home.configPath()).opera + "typed_history.xml",
            "t\nhttp://d/kw\n1\n");
  EXPECT_EQ(u8(scanRecords("kw")), u8("kw;" + QString::fromLatin1(mega) +
                                      " kw;http://a/;2\r\n"
                                      "kw;old;http://b/kw;2\r\n"
                                      "kw;sub;http://c/kw;2\r\n"));
}

TEST(IESource, MatchingLoopOverTheGivenNames) {
  FakeHome home;
  int calls = 0;
  const QStringList names = {"http://ie/KW;x", "other", QString::fromUtf16(u"Stra\u00DFe kw kw"),
                             "Visited: user@http://site/"};
  EXPECT_EQ(u8(scanRecords(QString::fromUtf16(u"kw\r\nKW\r\n\r\nSTRA\u00DFE\r\nsite"), names, false,
                           &calls)),
            u8(QString::fromUtf16(u"kw;--;http://ie/KW\\comma\\x;3\r\n"
                                  u"KW;--;http://ie/KW\\comma\\x;3\r\n"
                                  u"kw;--;Stra\u00DFe kw kw;3\r\n"
                                  u"KW;--;Stra\u00DFe kw kw;3\r\n"
                                  u"STRA\u00DFE;--;Stra\u00DFe kw kw;3\r\n"
                                  u"site;--;Visited: user@http://site/;3\r\n")));
  EXPECT_EQ(calls, 1);
}

TEST(IESource, AStoppedJobTakesNoName) {
  FakeHome home;
  int calls = 0;
  EXPECT_EQ(scanRecords("kw", {"kw"}, true, &calls), "");
  EXPECT_EQ(calls, 1);  // no check between sources: the list is taken, then the first check
}

TEST(IESource, OnThisPlatformTheHistoryFolderIsEmpty) {
  // The job's own source of names, without a test's list.
  class PlainJob : public TScanThread {
   public:
    using TScanThread::TScanThread;
    QStringList names() { return ieHistoryNames(); }
  };
  PlainJob job(nullptr);
#ifndef _WIN32
  EXPECT_TRUE(job.names().isEmpty());
#endif
}

#ifndef _WIN32  // a named pipe in the file system is POSIX's
TEST(OperaSource, APipeNamedLikeAHistoryFileIsPassedOver) {
  FakeHome home;
  test::makeDir(storePlaces(home.path(), home.configPath()).opera);
  ASSERT_EQ(::mkfifo((storePlaces(home.path(), home.configPath()).opera + "global_history.dat")
                         .toUtf8()
                         .constData(),
                     0600),
            0);
  writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat.bak",
            "t\nhttp://a/kw\n1\n");
  EXPECT_EQ(u8(scanRecords("kw")), u8("kw;t;http://a/kw;2\r\n"));
}
#endif
