// SPDX-License-Identifier: GPL-3.0-or-later
// Matches as compact rows against the record text they stand for: the rows a scan shows, their
// order, the counts and the progress are those of the scan's records written as a text and
// displayed from it, duplicates removed or not.
#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

#include "records/ResultRows.h"
#include "scan/KeywordMatcher.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
#include "support/TestSupport.h"

using namespace norvik;
using test::FakeHome;
using test::FakeTarget;
using test::storePlaces;
using test::TestJob;

namespace {

// The records as a record text, each field formed from what the scan found: the text that
// DisplayResult is given for a load of the scan's dump file.
class RecordTextSink : public RecordSink {
 public:
  QString text;
  void begin(const QStringList& keywords) override {
    for (const QString& k : keywords) keywords_.append(recordField(k));
  }
  void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                 int group) override {
    entry(decodeUtf8(title, titleSize), decodeUtf8(url, urlSize), group);
  }
  void entry(const QString& title, const QString& url, int group) override {
    title_ = recordField(title);
    url_ = recordField(url);
    group_ = group;
  }
  void add(int keyword) override { joinRecord(text, keywords_[keyword], title_, url_, group_); }

 private:
  QStringList keywords_;
  QString title_, url_;
  int group_ = 0;
};

// What the display showed: the rows, and the calls from the first of the display ("expect N") to
// the statistics.
struct Shown {
  QList<ResultRow> rows;
  QStringList log;
};

// Rows that reached the list while the stores were read ("found N", before the display) count
// as the display's own: the display then logs what a display of them all does.
Shown displayPart(const FakeTarget& target) {
  const qsizetype start = test::displayStart(target.log);
  int found = 0;
  for (const QString& entry : target.log.mid(0, start))
    if (entry.startsWith("found ")) found += entry.mid(6).toInt();
  QStringList log = target.log.mid(start);
  log.removeAll("done");
  if (found > 0 && log.size() > 2) {
    EXPECT_EQ(log[2], QString("step %1").arg(found));  // the bar past the rows found
    log.removeAt(2);
    log[0] = QString("expect %1").arg(log[0].mid(7).toInt() + found);
    if (log.value(2).startsWith("rows "))
      log[2] = QString("rows %1").arg(log[2].mid(5).toInt() + found);
    else
      log.insert(2, QString("rows %1").arg(found));
  }
  return {target.rows, log};
}

// The lines of a record text, the first of each line kept where duplicates are removed.
QString linesKept(const QString& text, bool duplicates) {
  QList<QStringView> lines = splitLineViews(text);
  if (duplicates) removeDuplicateLines(lines);
  QString kept;
  for (QStringView l : lines) {
    kept += l;
    kept += u"\r\n";
  }
  return kept;
}

const QStringList ieNames = {"http://ie.example/news;today", QString("ie ") + QChar(0xD800) + "x",
                             "http://ie.example/plain"};

// A scan of the current home through the row path, and the text path: the same scan with its
// records written as a text, then that text displayed by a load.
std::pair<Shown, Shown> bothPaths(const QString& keys, bool duplicates) {
  FakeTarget rowTarget;
  TestJob rowJob(&rowTarget);
  rowJob.setRemoveDuplicates(duplicates);
  rowJob.ieNames = ieNames;
  rowJob.setStrKey(keys);
  rowJob.Execute();

  RecordTextSink records;
  FakeTarget scanTarget;
  TestJob textScan(&scanTarget);
  textScan.ieNames = ieNames;
  textScan.setStrKey(keys);
  textScan.setRecordSink(&records);
  textScan.Execute();

  FakeTarget loadTarget;
  TestJob load(&loadTarget);
  load.setRemoveDuplicates(duplicates);
  load.setLoadOnly(true);
  load.setData(records.text);
  load.Execute();
  // The rows a scan is shown from are the lines of its records, duplicates left out as the
  // stores were read: no row of a duplicate is kept until the display.
  EXPECT_EQ(rowJob.displayed, QStringList({linesKept(records.text, duplicates)}));
  return {displayPart(rowTarget), displayPart(loadTarget)};
}

// Rows by group, each group in append order: what the list shows under each header.
QMap<int, QList<ResultRow>> byGroup(const QList<ResultRow>& rows) {
  QMap<int, QList<ResultRow>> groups;
  for (const ResultRow& r : rows) groups[r.group].append(r);
  return groups;
}

void expectSame(const std::pair<Shown, Shown>& paths, qsizetype atLeast) {
  const auto& [rows, text] = paths;
  EXPECT_GE(rows.rows.size(), atLeast);
  EXPECT_EQ(rows.rows, text.rows);
  EXPECT_EQ(byGroup(rows.rows), byGroup(text.rows));
  EXPECT_EQ(rows.log, text.log);  // maximum, rows, reset and the counts of the chart
  EXPECT_EQ(ResultRows::fromRows(rows.rows).dumpText(), ResultRows::fromRows(text.rows).dumpText());
}

}  // namespace

TEST(ResultRows, FieldBytesGiveTheTextBackAndEqualBytesAreEqualTexts) {
  const QString texts[] = {
      "",
      "plain ascii",
      QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"),  // two, three, four bytes
      QString(QChar(0xD800)),                                          // a lone high surrogate
      QString(QChar(0xDC00)) + "x",                                    // a lone low one
      QString(QChar(0xDBFF)) + QChar(0xDFFF),                          // the last pair
      QString(QChar(0xFEFF)) + "mark",
      QString(QChar(0xFFFD)),
      QString(QChar(0x7FF)) + QChar(0x800) + QChar(0xFFFF),
  };
  QSet<QByteArray> seen;
  for (const QString& t : texts) {
    SCOPED_TRACE(t.toStdString());
    std::string bytes;
    appendFieldBytes(bytes, t);
    EXPECT_EQ(fieldText(bytes), t);
    seen.insert(QByteArray::fromStdString(bytes));
    // A text without lone surrogates is written as its UTF-8.
    if (t.isValidUtf16()) {
      EXPECT_EQ(QByteArray::fromStdString(bytes), t.toUtf8());
    }
  }
  EXPECT_EQ(seen.size(), qsizetype(std::size(texts)));  // no two texts share their bytes
  // A lone surrogate and the replacement character are different texts, and bytes.
  std::string a, b;
  appendFieldBytes(a, QString(QChar(0xD800)));
  appendFieldBytes(b, QString(QChar(0xFFFD)));
  EXPECT_NE(a, b);
}

TEST(ResultRows, EntriesFormedFromSqliteBytesAreThoseOfTheirTexts) {
  const QByteArray values[] = {"News; sport",
                               "line\r\nbreak",
                               "Caf\xC3\xA9",
                               "bad \xFF\xFE byte",
                               "\xED\xA0\x80 encoded surrogate",
                               "\xEF\xBB\xBF mark",
                               ""};
  for (const QByteArray& v : values) {
    SCOPED_TRACE(v.toStdString());
    std::string fromBytes, fromText;
    formEntryUtf8(fromBytes, v.constData(), v.size(), "u;1", 3, 5);
    formEntryText(fromText, recordField(decodeUtf8(v.constData(), v.size())), u"u\\comma\\1", 5);
    EXPECT_EQ(fromBytes, fromText);
  }
}

TEST(ResultRows, RemovingDuplicatesKeepsTheFirstOfEveryLine) {
  // Keywords listed twice, fields that differ only in case or in their group, many repeats.
  QRandomGenerator rng(3);
  const QString keywords[] = {"a", "b", "A", "a", "c;d", "c\\comma\\d"};
  QList<ResultRow> rows;
  for (int i = 0; i < 20000; ++i)
    rows.append({recordField(keywords[rng.bounded(6)]), QString("T%1").arg(rng.bounded(9)),
                 QString("u%1").arg(rng.bounded(7)), int(rng.bounded(3))});
  ResultRows compact = ResultRows::fromRows(rows);
  compact.removeDuplicates();
  QString text;
  for (const ResultRow& r : rows) joinRecord(text, r.keyword, r.title, r.url, r.group);
  const QString kept = linesKept(text, true);
  EXPECT_EQ(compact.dumpText(), kept);
  EXPECT_LT(compact.size(), rows.size());
  EXPECT_GT(compact.size(), 100);
}

// A copy of the rows (what an export writes) shares their table, and keeps the rows as they
// were while the rows it was taken of change: rows appended into the block it shares, rows
// moved down by removing duplicates, rows cut off, all of them cleared. The rows changed end
// as the same change leaves rows that share nothing.
TEST(ResultRows, ACopySharesTheTableAndKeepsItsRowsWhileTheOriginalChanges) {
  const qsizetype n = qsizetype(RowTable::blockRows) * 2 + 100;
  QList<ResultRow> list;
  for (qsizetype i = 0; i < n; ++i)  // every row twice: removing duplicates moves nearly all
    list.append({"kw", QString("t%1").arg(i / 2), QString("u%1").arg(i / 2), int(i / 2 % 3)});
  const ResultRows base = ResultRows::fromRows(list);
  const ResultRows more = ResultRows::fromRows({{"kw2", "more", "m", 1}, {"kw", "t0", "u0", 0}});
  const QString baseText = base.dumpText();
  const struct {
    const char* name;
    std::function<void(ResultRows&)> change;
  } changes[] = {
      {"append", [&](ResultRows& r) { r.append(more); }},
      {"remove duplicates", [](ResultRows& r) { r.removeDuplicates(); }},
      {"keep first", [](ResultRows& r) { r.keepFirst(qsizetype(RowTable::blockRows) + 5); }},
      {"keep first, append",
       [&](ResultRows& r) {
         r.keepFirst(7);
         r.append(more);
       }},
      {"clear, append",
       [&](ResultRows& r) {
         r.clear();
         r.append(more);
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    ResultRows rows = base;
    const ResultRows copy = rows;
    EXPECT_EQ(&copy.at(0), &base.at(0));  // shared, not copied
    EXPECT_EQ(&copy.at(n - 1), &base.at(n - 1));
    ResultRows alone = ResultRows::fromRows(list);  // shares nothing
    c.change(rows);
    c.change(alone);
    EXPECT_EQ(rows.dumpText(), alone.dumpText());
    EXPECT_NE(rows.dumpText(), baseText);
    EXPECT_EQ(copy.dumpText(), baseText);
    EXPECT_EQ(base.dumpText(), baseText);
  }
}

TEST(ResultRows, ABatchKeepsWhatItsRowsPointIntoWhenTheirJobHasGone) {
  ResultRows batch;
  QList<ResultRow> expected;
  {
    auto source = std::make_unique<ResultRows>();
    RowSink sink;
    sink.begin({"kw", "other"});
    // Past one piece of the arena, so that the batch holds several.
    const QByteArray big(300 * 1024, 'x');
    for (int i = 0; i < 12; ++i) {
      const QByteArray title = QByteArray::number(i) + big;
      sink.entryUtf8(title.constData(), title.size(), "http://a/", 9, i % 6);
      sink.add(0);
      sink.add(1);
      expected.append({"kw", QString::fromLatin1(title), "http://a/", i % 6});
      expected.append({"other", QString::fromLatin1(title), "http://a/", i % 6});
    }
    size_t chunk = 0;
    for (qsizetype i = 0; i < sink.rows().size(); ++i) batch.appendFrom(sink.rows(), i, chunk);
  }
  EXPECT_EQ(batch.toList(), expected);
}

TEST(ResultRows, AScanShowsWhatItsRecordTextShowsOnTheFixtureStores) {
  FakeHome home;
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome + "Default/";
  test::makeChromiumHistory(chrome + "History",
                            {{"http://a.example/news;1", "News; today"},
                             {"http://a.example/news;1", "News; today"},  // the same entry twice
                             {"http://b.example/", "Two\r\nlines of news"},
                             {"http://c.example/caf\xC3\xA9", "Caf\xC3\xA9 news \xE2\x82\xAC"},
                             {"http://d.example/bad\xFF", "bad \xFE bytes news"},
                             {"http://e.example/news", ""},
                             {"http://f.example/NEWS", "Upper case NEWS"},
                             {"http://g.example/sport", "Sport only"}});
  test::makeHistoryIndex(
      chrome + "History Index 2013-01",
      {{"http://h.example/news", "Indexed news"}, {"http://a.example/news;1", "News; today"}});
  test::makeFirefoxPlaces(
      storePlaces(home.path(), home.configPath()).firefox + "p.default/places.sqlite",
      {{"http://ff.example/news", "Firefox news"},
       {"http://a.example/news;1", "News; today"},
       {"http://ff.example/news", "Firefox news"}});
  // Opera's history in UTF-16 with a lone surrogate in a title.
  QString opera = QString("Opera ") + QChar(0xDC01) + " news\nhttp://op.example/news\n1\n" +
                  "Opera sport\nhttp://op.example/sport\n1\n";
  QByteArray utf16("\xFF\xFE", 2);
  utf16.append(reinterpret_cast<const char*>(opera.utf16()), opera.size() * 2);
  test::writeFile(storePlaces(home.path(), home.configPath()).opera + "global_history.dat", utf16);

  // "news" twice: its lines are equal lines. "ie;" has its ";" escaped in every line.
  const QString keys =
      "news\r\nsport\r\nnews\r\nexample\r\nie\r\n" + QString(QChar(0xD800)) + "\r\nCaf\u00E9\r\n";
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates removed" : "duplicates kept");
    const auto paths = bothPaths(keys, duplicates);
    expectSame(paths, 20);
    // "news" listed twice makes equal lines: they are taken out with the duplicates.
    QSet<QString> lines;
    for (const ResultRow& r : paths.first.rows)
      lines.insert(recordLine(r.keyword, r.title, r.url, r.group));
    if (duplicates)
      EXPECT_EQ(lines.size(), paths.first.rows.size());
    else
      EXPECT_LT(lines.size(), paths.first.rows.size());
  }
}

TEST(ResultRows, AScanShowsWhatItsRecordTextShowsOnALargeHome) {
  FakeHome home;
  // 200,000 rows with many repeated entries, ";" in addresses, non-ASCII titles.
  test::makeNumberedChromiumHistory(
      storePlaces(home.path(), home.configPath()).chrome + "Default/History", 200000,
      "'http://site' || (i % 3000) || '.example/p;' || (i % 7)",
      "CASE i % 4 WHEN 0 THEN 'Caf' || char(233) || ' news ' || (i % 50) WHEN 1 THEN 'Weather "
      "and sport' WHEN 2 THEN 'news; page ' || (i % 900) ELSE 'Other ' || (i % 13) END");
  const QString keys = "news\r\nsport\r\nexample/p;3\r\nsite12\r\nnews\r\ncaf\u00E9\r\n";
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates removed" : "duplicates kept");
    expectSame(bothPaths(keys, duplicates), duplicates ? 1000 : 200000);
  }
}

TEST(ResultRows, AScanStoppedBeforeItsDisplayShowsNoRows) {
  FakeHome home;
  test::makeChromiumHistory(storePlaces(home.path(), home.configPath()).chrome + "Default/History",
                            {{"http://a/news", "News"}, {"http://b/news", "More news"}});
  FakeTarget target;
  TestJob job(&target);
  job.setStrKey("news\r\n");
  // Stopped once the stores are read: the display sets its maximum and shows nothing.
  target.onStep = [&] { job.Terminate(); };
  job.Execute();
  ASSERT_EQ(job.displayed.size(), 1);
  EXPECT_FALSE(job.displayed[0].isEmpty());  // it had found records
  EXPECT_TRUE(target.rows.isEmpty());
  const QStringList log = displayPart(target).log;
  ASSERT_EQ(log.size(), 4);
  EXPECT_TRUE(log[0].startsWith("expect ")) << log[0].toStdString();
  EXPECT_EQ(log[1], QString("max %1").arg(job.displayed[0].count("\r\n")));
  EXPECT_EQ(log.mid(2), QStringList({"reset", "stats 0 0 0 0 0 0"}));
}

TEST(ResultRows, AStopDuringTheDisplayOfAScanKeepsTheRowsSoFar) {
  FakeHome home;
  test::makeNumberedChromiumHistory(
      storePlaces(home.path(), home.configPath()).chrome + "Default/History", 5000,
      "'http://site.example/news/' || i", "'Page ' || i");
  FakeTarget whole;
  TestJob all(&whole);
  all.setStrKey("news\r\nsite\r\n");
  all.Execute();
  ASSERT_EQ(whole.rows.size(), 10000);

  FakeTarget target;
  TestJob job(&target);
  job.setStrKey("news\r\nsite\r\n");
  bool displaying = false;
  target.onSetMax = [&] { displaying = test::displayStart(target.log) >= 0; };
  target.onRows = [&] {
    if (displaying) job.Terminate();
  };
  job.Execute();
  const qsizetype n = target.rows.size();
  ASSERT_GT(n, 0);
  EXPECT_LT(n, 10000);
  EXPECT_EQ(target.rows, whole.rows.mid(0, n));
  EXPECT_EQ(displayPart(target).log,
            QStringList({"expect 10000", "max 10000", QString("rows %1").arg(n), "reset",
                         QString("stats %1 0 0 0 0 0").arg(n)}));
}

namespace {

// "visits|last|profile|store" of a row, "-" for a detail it has not got, "none" for a row
// without details.
QString detailText(const CompactRow& row) {
  if (!row.hasDetails()) return QStringLiteral("none");
  const auto n = [](const std::optional<qint64>& v) {
    return v ? QString::number(*v) : QStringLiteral("-");
  };
  const EntryDetails d = row.details();
  EXPECT_EQ(d.visits, row.visits());
  EXPECT_EQ(d.lastVisit, row.lastVisit());
  EXPECT_EQ(d.profile, row.store()->profile);
  EXPECT_EQ(d.store, row.store()->store);
  return QStringList{n(d.visits), n(d.lastVisit), d.profile, d.store}.join(u'|');
}

}  // namespace

// Each entry keeps the details given just before it, whichever way its texts come; an entry
// with no details before it has none, and neither has a loaded row. A store is kept once in
// the job's table, however many entries it gave, and a batch keeps the details readable
// after the job has gone.
TEST(ResultRows, EntriesKeepTheDetailsGivenBeforeThemAndStoresAreKeptOncePerJob) {
  ResultRows batch;
  qsizetype stores = 0;
  {
    RowSink sink;
    sink.begin({"kw", "two"});
    sink.entryDetails(test::detailsOf(7, 1797801147000, "Default", "/h/Default/History"));
    sink.entryUtf8("Title a", 7, "http://a/", 9, 0);
    sink.add(0);
    sink.add(1);
    // The same store in strings of their own; neither visits nor a time.
    sink.entryDetails(test::detailsOf(std::nullopt, std::nullopt, "Default", "/h/Default/History"));
    sink.entry("Title; b", "http://b/", 0);
    sink.add(0);
    // No details before this one.
    sink.entryUtf8("Title c", 7, "http://c/", 9, 0);
    sink.add(1);
    // Formed ahead, from another store; a visit before 1970 and no visits counted.
    sink.entryDetails(test::detailsOf(0, -5, "p.default", "/h/p.default/places.sqlite"));
    std::string formed;
    formEntryUtf8(formed, "Title d", 7, "http://d/", 9, 1);
    sink.entryFormed("Title d", 7, "http://d/", 9, 1, formed.data(), formed.size());
    sink.add(0);
    // Details given before an entry are used once: the next entry has none of them.
    sink.entryUtf8("Title e", 7, "http://e/", 9, 1);
    sink.add(0);
    stores = sink.rows().keywords().storeCount();
    size_t chunk = 0;
    for (qsizetype i = 0; i < sink.rows().size(); ++i) batch.appendFrom(sink.rows(), i, chunk);
  }
  EXPECT_EQ(stores, 2);
  QStringList got;
  for (const CompactRow& r : batch.rows()) got << detailText(r);
  EXPECT_EQ(got, QStringList({"7|1797801147000|Default|/h/Default/History",
                              "7|1797801147000|Default|/h/Default/History",
                              "-|-|Default|/h/Default/History", "none",
                              "0|-5|p.default|/h/p.default/places.sqlite", "none"}));
  // The texts are those of the entries, as before.
  EXPECT_EQ(batch.row(2), ResultRow({"kw", "Title\\comma\\ b", "http://b/", 0}));
  EXPECT_EQ(batch.row(4), ResultRow({"kw", "Title d", "http://d/", 1}));
  // The two rows of one entry share its bytes and details.
  EXPECT_EQ(batch.at(0).entry, batch.at(1).entry);
  EXPECT_EQ(batch.at(0).store(), batch.at(2).store());

  const ResultRows loaded = ResultRows::fromRows({{"kw", "t", "u", 0}, {"kw", "t2", "u2", 7}});
  for (const CompactRow& r : loaded.rows()) {
    EXPECT_FALSE(r.hasDetails());
    EXPECT_EQ(r.visits(), std::nullopt);
    EXPECT_EQ(r.lastVisit(), std::nullopt);
    EXPECT_EQ(r.store(), nullptr);
    EXPECT_TRUE(r.details().profile.isEmpty());
  }
}

// Duplicates are the same line, whatever the details: the first row stays with its own.
TEST(ResultRows, DetailsDoNotMakeTwoEqualLinesDifferent) {
  RowSink sink;
  sink.begin({"kw"});
  sink.entryDetails(test::detailsOf(3, 1000, "Default", "/h/Default/History"));
  sink.entryUtf8("T", 1, "http://a/", 9, 0);
  sink.add(0);
  sink.entryUtf8("T", 1, "http://a/", 9, 0);  // an index file's copy of it, without details
  sink.add(0);
  sink.entryDetails(test::detailsOf(9, 2000, "Profile 1", "/h/Profile 1/History"));
  sink.entryUtf8("T", 1, "http://a/", 9, 0);
  sink.add(0);
  sink.entryDetails(test::detailsOf(3, 1000, "Default", "/h/Default/History"));
  sink.entryUtf8("T", 1, "http://other/", 13, 0);
  sink.add(0);
  ResultRows& rows = sink.rows();
  rows.removeDuplicates();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(detailText(rows.at(0)), "3|1000|Default|/h/Default/History");
  EXPECT_EQ(rows.row(1).url, "http://other/");
}

// Left out as the records come, duplicates go as the display took them out of every row at
// the end: the first of each line stays, whichever way its entry came (texts, SQLite's bytes,
// formed ahead by the sink's own form), and a keyword listed twice keeps no row twice.
TEST(ResultRows, ASinkThatRemovesDuplicatesKeepsWhatRemovingThemAfterwardsKeeps) {
  QRandomGenerator rng(11);
  const QStringList keywords = {"a", "b", "A", "a", "c;d", "c\\comma\\d", "a"};
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates removed" : "all kept");
    RowSink removing, all;
    removing.setRemoveDuplicates(duplicates);
    removing.begin(keywords);
    all.begin(keywords);
    for (int i = 0; i < 20000; ++i) {
      const QByteArray title = "T" + QByteArray::number(rng.bounded(9));
      const QByteArray url = "u;" + QByteArray::number(rng.bounded(7));
      const int group = int(rng.bounded(3));
      const int way = int(rng.bounded(3));
      std::string formed;
      removing.entryForm()(formed, title.constData(), title.size(), url.constData(), url.size(),
                           group);
      for (RowSink* sink : {&removing, &all}) {
        if (way == 0)
          sink->entry(QString::fromLatin1(title), QString::fromLatin1(url), group);
        else if (way == 1 || sink == &all)
          sink->entryUtf8(title.constData(), title.size(), url.constData(), url.size(), group);
        else
          sink->entryFormed(title.constData(), title.size(), url.constData(), url.size(), group,
                            formed.data(), formed.size());
      }
      // One to three keywords, in the order of the list, as the matcher gives them.
      std::vector<int> hits;
      for (int k = 0; k < keywords.size(); ++k)
        if (rng.bounded(3) == 0) hits.push_back(k);
      for (const int k : hits) {
        removing.add(k);
        all.add(k);
      }
    }
    removing.end();
    ResultRows& kept = removing.rows();
    EXPECT_EQ(kept.dumpText(), linesKept(all.rows().dumpText(), duplicates));
    if (duplicates) {
      EXPECT_GT(kept.size(), 100);
      EXPECT_LT(kept.size(), all.rows().size() / 10);
    } else {
      EXPECT_EQ(kept.size(), all.rows().size());
    }
  }
}

// Stores read one after another, a large one on two stepping threads in chunks: of a line
// found in two stores the first store's row stays, of a line a store holds many times its
// first row (in the order of the store's rows), whichever thread stepped it.
TEST(ResultRows, DuplicatesReadInParallelKeepTheFirstRowFound) {
  FakeHome home;
  const QString chrome = storePlaces(home.path(), home.configPath()).chrome;
  // 60,000 rows, past the size that is read on two threads, every line 60 times over, the
  // visit count its rowid; the second store has the same lines and some of its own.
  for (const char* profile : {"Default", "Profile 1"}) {
    const QString path = chrome + profile + "/History";
    const bool first = QString(profile) == "Default";
    test::makeNumberedChromiumHistory(path, 60000,
                                      first ? "'http://site.example/news/' || (i % 1000)"
                                            : "'http://site.example/news/' || (i % 1500)",
                                      "'News page'");
    test::Db db(path);
    db.exec("UPDATE urls SET visit_count = id");
  }
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates removed" : "all kept");
    FakeTarget target;
    TestJob job(&target);
    job.setRemoveDuplicates(duplicates);
    job.setStrKey("news\r\n");
    job.Execute();
    ASSERT_EQ(target.compact.size(), duplicates ? 1500 : 120000);
    if (!duplicates) continue;
    // The profiles' folders are read in the order of their names.
    const QString firstStore = QDir::toNativeSeparators(chrome + "Default/History");
    for (qsizetype i = 0; i < target.compact.size(); ++i) {
      const CompactRow& r = target.compact.at(i);
      SCOPED_TRACE(i);
      // 1..999 then 1000 (rowid 1000), then the second store's own 1000..1499.
      const qint64 line = i < 1000 ? (i + 1) % 1000 : i;
      EXPECT_EQ(fieldText(r.url()), QString("http://site.example/news/%1").arg(line));
      if (i < 1000) {
        EXPECT_EQ(r.store()->store, firstStore);
        EXPECT_EQ(r.visits(), i + 1);  // the first of its 60 rows
      } else {
        EXPECT_NE(r.store()->store, firstStore);
        EXPECT_EQ(r.visits(), i);  // rowid 1000..1499: i % 1500 first comes at i
      }
    }
  }
}
