// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"

using namespace norvik;
using test::FakeTarget;
using test::TestJob;

namespace {

struct Shown {
  QList<ResultRow> rows;
  QStringList log;
};

Shown display(const QString& text, bool duplicates = false, bool stopFirst = false) {
  FakeTarget target;
  TestJob job(&target);
  job.setRemoveDuplicates(duplicates);
  if (stopFirst) job.Terminate();
  job.DisplayResult(text);
  EXPECT_EQ(target.position, 0);
  return {target.rows, target.log};
}

QString stats(int a, int b, int c, int d, int e, int f) {
  return QString("stats %1 %2 %3 %4 %5 %6").arg(a).arg(b).arg(c).arg(d).arg(e).arg(f);
}

// The added groups' counts as the target logs them, those of the codes given, 0 elsewhere.
QString added(std::initializer_list<std::pair<int, int>> counts) {
  QString text = " +";
  for (int code = classicGroupCount; code < browserGroupCount; ++code) {
    int n = 0;
    for (const auto& [c, count] : counts)
      if (c == code) n = count;
    text += QString(" %1").arg(n);
  }
  return text;
}

}  // namespace

TEST(DisplayResult, EmptyTextShowsEmptyStatistics) {
  const Shown s = display("");
  EXPECT_TRUE(s.rows.isEmpty());
  EXPECT_EQ(s.log, QStringList({"expect 0", "max 0", "reset", stats(0, 0, 0, 0, 0, 0)}));
}

TEST(DisplayResult, RowsCountsAndTheOrderOfCalls) {
  const Shown s = display(
      "tv;News\\comma\\ sport;a\\comma\\b;0\r\nk;t;u;1\r\nk;t;u;2\r\nk;t;u;3\r\n"
      "k;t;u;4\r\nk;t;u;5\r\nk;t;u;5\r\n");
  ASSERT_EQ(s.rows.size(), 7);
  // The escape reaches the row unchanged.
  EXPECT_EQ(s.rows[0], (ResultRow{"tv", "News\\comma\\ sport", "a\\comma\\b", 0}));
  EXPECT_EQ(s.rows[6], (ResultRow{"k", "t", "u", 5}));
  EXPECT_EQ(s.log, QStringList({"expect 7", "max 7", "rows 7", "reset", stats(1, 1, 1, 1, 1, 2)}));
}

TEST(DisplayResult, AddedGroupsAreCountedByTheirCodes) {
  // Codes of two digits too; past the last group a code is counted nowhere.
  const Shown s = display(
      "a;t;u;6\r\nb;t;u;7\r\nc;t;u;7\r\nd;t;u;9\r\ne;t;u;0\r\nf;t;u;28\r\ng;t;u;12\r\n"
      "h;t;u;" +
      QString::number(browserGroupCount) + "\r\n");
  ASSERT_EQ(s.rows.size(), 8);
  EXPECT_EQ(s.rows[1], (ResultRow{"b", "t", "u", 7}));
  EXPECT_EQ(s.rows[5], (ResultRow{"f", "t", "u", 28}));
  EXPECT_EQ(s.log.back(),
            stats(1, 0, 0, 0, 0, 0) + added({{6, 1}, {7, 2}, {9, 1}, {12, 1}, {28, 1}}));
  // One added group alone: the six classic counts stay 0.
  EXPECT_EQ(display("a;t;u;8\r\n").log.back(), stats(0, 0, 0, 0, 0, 0) + added({{8, 1}}));
}

TEST(DisplayResult, DuplicateRemoval) {
  const QString text = "a;t;u;0\r\nb;t;u;0\r\na;t;u;0\r\nA;t;u;0\r\na;t;u;1\r\nb;t;u;0\r\n";
  const Shown on = display(text, true);
  EXPECT_EQ(on.rows,
            QList<ResultRow>(
                {{"a", "t", "u", 0}, {"b", "t", "u", 0}, {"A", "t", "u", 0}, {"a", "t", "u", 1}}));
  EXPECT_EQ(on.log[1], "max 4");
  const Shown off = display(text, false);
  EXPECT_EQ(off.rows.size(), 6);
  EXPECT_EQ(off.log[1], "max 6");
}

TEST(DisplayResult, LineSplitting) {
  // CR LF, lone LF and lone CR end lines; a final break adds no empty line.
  const Shown s = display("a;t;u;0\nb;t;u;1\rc;t;u;2\r\nd;t;u;3");
  ASSERT_EQ(s.rows.size(), 4);
  EXPECT_EQ(s.rows[3].keyword, "d");
  EXPECT_EQ(s.log.back(), stats(1, 1, 1, 1, 0, 0));
  // LF CR is two line ends, so an empty line between: the display ends there.
  EXPECT_EQ(display("a;t;u;0\n\rb;t;u;0\r\n").rows.size(), 1);
}

TEST(DisplayResult, FieldSplittingAndGroupCodes) {
  struct Case {
    QString line;
    bool shown;
    ResultRow row;
  } cases[] = {
      {"kw;t;u;0", true, {"kw", "t", "u", 0}},
      {"abc;2", true, {"abc", "", "", 2}},  // fewer ";": the rest carries over
      {"a;b;2", true, {"a", "b", "", 2}},
      {"5", true, {"", "", "", 5}},
      {";;;1", true, {"", "", "", 1}},
      {" k ; t ; u ;3", true, {" k ", " t ", " u ", 3}},  // nothing trimmed
      {"kw;t;u;7", true, {"kw", "t", "u", 7}},
      {"kw;t;u;+4", true, {"kw", "t", "u", 4}},
      {"kw;t;u;-1", true, {"kw", "t", "u", -1}},
      {"kw;t;u;0004", true, {"kw", "t", "u", 4}},
      {"kw;t;u;2147483647", true, {"kw", "t", "u", 2147483647}},
      {"kw;t;u;-2147483648", true, {"kw", "t", "u", int(-2147483648LL)}},
      {"kw;t;u;2147483648", false, {}},
      {"kw;t;u;-2147483649", false, {}},
      {"kw;t;u;99999999999999999999", false, {}},
      {"a;b;c;d;2", false, {}},
      {"kw;t;u;", false, {}},
      {"kw;t;u;x", false, {}},
      {"kw;t;u; 1", false, {}},
      {"kw;t;u;1 ", false, {}},
      {"kw;t;u;0x1", false, {}},
      {"kw;t;u;$1", false, {}},
      {"kw;t;u;+", false, {}},
      {"kw;t;u;-", false, {}},
      {"kw;t;u;+-1", false, {}},
      {QString("kw;t;u;") + QChar(0x0661), false, {}},  // a digit, but not a decimal ASCII one
      {"kw", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    // A good line after the one tested shows whether the display went on.
    const Shown s = display(c.line + "\r\nnext;t;u;0\r\n");
    if (c.shown) {
      ASSERT_EQ(s.rows.size(), 2);
      EXPECT_EQ(s.rows[0], c.row);
    } else {
      EXPECT_TRUE(s.rows.isEmpty());
      EXPECT_EQ(s.log, QStringList({"expect 2", "max 2", "reset", stats(0, 0, 0, 0, 0, 0)}));
    }
  }
}

TEST(DisplayResult, ABadLineEndsTheDisplayWithTheCountsSoFar) {
  const Shown s = display("kw;t;u;0\r\n\r\nkw2;t2;u2;1\r\n");
  EXPECT_EQ(s.rows, QList<ResultRow>({{"kw", "t", "u", 0}}));
  EXPECT_EQ(s.log, QStringList({"expect 3", "max 3", "rows 1", "reset", stats(1, 0, 0, 0, 0, 0)}));
  // An unknown group gets its row and is counted nowhere.
  const Shown unknown = display("kw;t;u;" + QString::number(browserGroupCount) + "\r\n");
  EXPECT_EQ(unknown.rows.size(), 1);
  EXPECT_EQ(unknown.log.back(), stats(0, 0, 0, 0, 0, 0));
}

TEST(DisplayResult, AStoppedJobListsNothingButShowsTheStatistics) {
  const Shown s = display("a;t;u;0\r\nb;t;u;1\r\n", false, true);
  EXPECT_TRUE(s.rows.isEmpty());
  EXPECT_EQ(s.log, QStringList({"expect 2", "max 2", "reset", stats(0, 0, 0, 0, 0, 0)}));
}

TEST(DisplayResult, AStopDuringTheDisplayKeepsTheRowsSoFar) {
  QString text;
  for (int i = 0; i < 5000; ++i) text += QString("k%1;t;u;%2\r\n").arg(i).arg(i % 2);
  FakeTarget target;
  TestJob job(&target);
  target.onRows = [&] { job.Terminate(); };
  job.DisplayResult(text);
  const int n = int(target.rows.size());
  ASSERT_GT(n, 0);
  EXPECT_LT(n, 5000);
  for (int i = 0; i < n; ++i) EXPECT_EQ(target.rows[i].keyword, QString("k%1").arg(i));
  EXPECT_EQ(target.log, QStringList({"expect 5000", "max 5000", QString("rows %1").arg(n), "reset",
                                     stats((n + 1) / 2, n / 2, 0, 0, 0, 0)}));
  EXPECT_EQ(target.position, 0);
}

TEST(DisplayResult, BatchesShowWhatRowByRowCallsWould) {
  // Many lines with duplicates spread out: the rows, their order, the maximum, the position
  // after every batch and the counts are those of one call per row.
  QRandomGenerator rng(7);
  QStringList lines;
  for (int i = 0; i < 6000; ++i)
    lines << QString("k%1;t%2;u;%3").arg(rng.bounded(300)).arg(rng.bounded(5)).arg(rng.bounded(6));
  QList<ResultRow> expected;
  QStringList seen;
  int counts[6] = {};
  for (const QString& l : lines) {
    if (seen.contains(l)) continue;  // the plain rule: compare with every line kept so far
    seen << l;
    const QStringList f = l.split(';');
    expected.append({f[0], f[1], f[2], f[3].toInt()});
    ++counts[f[3].toInt()];
  }
  FakeTarget target;
  QList<int> positions;
  target.onRows = [&] {
    positions << target.position;
    EXPECT_EQ(target.position, target.rows.size());
    EXPECT_LE(target.position, target.max);
  };
  TestJob job(&target);
  job.setRemoveDuplicates(true);
  job.DisplayResult(lines.join("\r\n") + "\r\n");
  EXPECT_EQ(target.rows, expected);
  EXPECT_EQ(target.log,
            QStringList({QString("expect %1").arg(expected.size()),
                         QString("max %1").arg(expected.size()),
                         QString("rows %1").arg(expected.size()), "reset",
                         stats(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5])}));
  EXPECT_GT(positions.size(), 1);  // it did come in batches
  EXPECT_EQ(target.position, 0);
}

// Rows go over in batches bounded by time, not by count: the first of a display at once,
// the others when the interval has passed since the last, whatever their number. However
// they are cut, the rows, their order, the maximum, the log and the counts are those of one
// call per row, duplicates removed or not.
TEST(DisplayResult, RowsComeInBatchesBoundedByTime) {
  QRandomGenerator rng(11);
  QStringList lines;
  for (int i = 0; i < 20000; ++i) {
    const int group = rng.bounded(8) == 7 ? 42 : rng.bounded(6);  // an unknown code now and then
    lines << QString("k%1;t%2;u%3;%4")
                 .arg(rng.bounded(40))
                 .arg(rng.bounded(20))
                 .arg(i % 50)
                 .arg(group);
  }
  const QString text = lines.join("\r\n") + "\r\n";
  const struct {
    const char* clock;
    int batchEvery;
  } clocks[] = {{"the job's own", 0}, {"never passes", -1}, {"passes at every other look", 2}};
  for (const bool duplicates : {false, true}) {
    QList<ResultRow> expected;
    QSet<QString> seen;
    int counts[6] = {};
    for (const QString& l : lines) {
      if (duplicates && seen.contains(l)) continue;
      seen.insert(l);
      const QStringList f = l.split(';');
      expected.append({f[0], f[1], f[2], f[3].toInt()});
      if (f[3].toInt() < 6) ++counts[f[3].toInt()];  // 42 counts nowhere
    }
    for (const auto& c : clocks) {
      SCOPED_TRACE(std::string(c.clock) + (duplicates ? ", duplicates removed" : ""));
      FakeTarget target;
      QList<int> batches;                                           // the rows of each batch
      target.onRows = [&] { batches << int(target.rows.size()); };  // rows so far
      TestJob job(&target);
      job.setRemoveDuplicates(duplicates);
      job.batchEvery = c.batchEvery;
      job.DisplayResult(text);
      EXPECT_EQ(target.rows, expected);
      EXPECT_EQ(
          target.log,
          QStringList({QString("expect %1").arg(expected.size()),
                       QString("max %1").arg(expected.size()),
                       QString("rows %1").arg(expected.size()), "reset",
                       stats(counts[0], counts[1], counts[2], counts[3], counts[4], counts[5])}));
      ASSERT_FALSE(batches.isEmpty());
      for (int i = int(batches.size()) - 1; i > 0; --i) batches[i] -= batches[i - 1];
      EXPECT_EQ(batches.first(), 1);  // the first row is shown at once
      if (c.batchEvery < 0) {
        // The interval never passed: the rest with the end steps, in one batch.
        EXPECT_EQ(batches, QList<int>({1, int(expected.size()) - 1}));
      }
      if (c.batchEvery > 0) {
        // A batch at every other look at the clock, which is read every clockEvery rows.
        EXPECT_GE(batches.size(), expected.size() / (4 * TScanThread::clockEvery));
      }
    }
  }
}

// However fast the rows come, no batch holds more than maxBatchRows of them, so that the
// window is never held up long by one; the rows and their order are those of one by one.
TEST(DisplayResult, ABatchHoldsAtMostMaxBatchRows) {
  const int n = TScanThread::maxBatchRows * 2 + 5000;
  QString text;
  for (int i = 0; i < n; ++i) text += QString("k;t%1;u;%2\r\n").arg(i).arg(i % 3);
  FakeTarget target;
  QList<int> batches;  // the rows so far, at each batch
  target.onRows = [&] { batches << int(target.rows.size()); };
  TestJob job(&target);
  job.batchEvery = -1;  // the interval never passes
  job.DisplayResult(text);
  ASSERT_EQ(target.rows.size(), n);
  EXPECT_EQ(target.rows[n - 1].title, QString("t%1").arg(n - 1));
  for (int i = int(batches.size()) - 1; i > 0; --i) batches[i] -= batches[i - 1];
  EXPECT_EQ(batches, QList<int>({1, TScanThread::maxBatchRows, TScanThread::maxBatchRows,
                                 n - 1 - 2 * TScanThread::maxBatchRows}));
}

TEST(RecordHelpers, SplitAndParse) {
  EXPECT_EQ(splitLineViews(u"a\r\n\r\nb\n"), QList<QStringView>({u"a", u"", u"b"}));
  EXPECT_TRUE(splitLineViews(u"").isEmpty());
  QList<QStringView> l = {u"x", u"y", u"x", u"z", u"y"};
  removeDuplicateLines(l);
  EXPECT_EQ(l, QList<QStringView>({u"x", u"y", u"z"}));
  const RecordFields f = splitRecordFields(u"a;b;c;d;2");
  EXPECT_EQ(f.group, u"d;2");
  EXPECT_EQ(parseGroupCode(u"-0"), 0);
  EXPECT_FALSE(parseGroupCode(u""));
}
