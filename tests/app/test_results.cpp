// SPDX-License-Identifier: GPL-3.0-or-later
// The result list and the statistics window after displays: through the window's target
// interface and through real load-only jobs.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "AppTest.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
#include "support/TestSupport.h"
#include "widgets/PieChart.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

const char* const sliceLabels[] = {"Chrome", "FireFox", "Opera", "IExplorer", "RockMelt", "Dragon"};

}  // namespace

TEST_F(WindowsTest, RowsGoToTheirGroupsInAppendOrder) {
  auto* lstresult = widget<ResultView>(*main, "lstresult");
  const QList<ResultRow> rows = {
      {"k1", "t1", "u1", 1}, {"k2", "t2", "u2", 0}, {"k3", "t3", "u3", 1},
      {"k4", "t4", "u4", 5}, {"k5", "t5", "u5", 3},
  };
  main->progressSetMax(10);
  main->appendRows(rows);
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");

  EXPECT_EQ(groupRows(model, 0), QStringList({"k2|t2|u2"}));
  EXPECT_EQ(groupRows(model, 1), QStringList({"k1|t1|u1", "k3|t3|u3"}));
  EXPECT_EQ(groupRows(model, 3), QStringList({"k5|t5|u5"}));
  EXPECT_EQ(groupRows(model, 5), QStringList({"k4|t4|u4"}));
  EXPECT_EQ(model.rows().toList(), rows);  // append order is kept
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->position(), 5);

  // Groups with rows are shown, unfolded, their headers over the three columns; empty groups
  // are not shown.
  bool shown[ResultModel::slotCount] = {};
  for (int slot : {0, 1, 3, 5}) shown[slot] = true;
  for (int slot = 0; slot < ResultModel::slotCount; ++slot) {
    EXPECT_EQ(lstresult->isGroupShown(slot), shown[slot]) << slot;
    if (shown[slot]) {
      EXPECT_FALSE(lstresult->isGroupFolded(slot)) << slot;
      EXPECT_EQ(lstresult->columnSpan(model.groupIndex(slot).row(), 0), 6) << slot;
    }
  }

  // Headers, subtitles and title images of the six groups; rows with image 3.
  const char* const headers[] = {"Google chrome", "FireFox",
                                 "Opera",         "Internet Explorer (bugplorer)",
                                 "RockMelt",      "Comodo Dragon"};
  const int images[] = {5, 6, 7, 8, 25, 26};
  for (int slot = 0; slot < 6; ++slot) {
    EXPECT_EQ(ResultModel::groupHeader(slot), QString::fromLatin1(headers[slot]));
    EXPECT_EQ(ResultModel::groupImage(slot), images[slot]);
    const QModelIndex group = model.groupIndex(slot);
    if (!shown[slot]) {
      EXPECT_FALSE(group.isValid()) << slot;  // no row of the list stands for it
      continue;
    }
    EXPECT_EQ(group.data().toString(), QString::fromLatin1(headers[slot]));
    EXPECT_EQ(qvariant_cast<QIcon>(group.data(Qt::DecorationRole)).cacheKey(),
              main->img.icon(images[slot]).cacheKey());
    EXPECT_FALSE(model.flags(group) & Qt::ItemIsSelectable);
  }
  // Only the groups with rows have a header row, in code order, each followed by its rows.
  ASSERT_EQ(model.rowCount(), 9);
  const struct { int row, slot, rows; } headerRows[] = {{0, 0, 1}, {2, 1, 2}, {5, 3, 1}, {7, 5, 1}};
  for (const auto& h : headerRows) {
    EXPECT_EQ(model.index(h.row, 0), model.groupIndex(h.slot)) << h.slot;
    EXPECT_TRUE(model.isGroup(model.index(h.row, 2))) << h.slot;
    for (int r = 1; r <= h.rows; ++r) {
      EXPECT_FALSE(model.isGroup(model.index(h.row + r, 0))) << h.slot;
      EXPECT_EQ(model.slotOfIndex(model.index(h.row + r, 1)), h.slot);
      EXPECT_EQ(model.index(h.row + r, 0), model.groupRowIndex(h.slot, r - 1));
    }
  }
  EXPECT_EQ(ResultModel::groupSubtitle(2), QStringLiteral("Result found in opera history files"));
  EXPECT_EQ(model.groupIndex(3).data(ResultModel::SubtitleRole).toString(),
            QStringLiteral("Result found in Internet Explorer history files"));
  const QModelIndex first = model.groupRowIndex(1, 0);
  EXPECT_EQ(qvariant_cast<QIcon>(first.data(Qt::DecorationRole)).cacheKey(),
            main->img.icon(3).cacheKey());
  EXPECT_FALSE(model.flags(first) & Qt::ItemIsEditable);
  EXPECT_EQ(model.ordinalOf(model.groupRowIndex(1, 1)), 2);
  EXPECT_EQ(model.ordinalOf(model.index(4, 2)), 2);
  EXPECT_EQ(model.ordinalOf(model.groupIndex(1)), -1);
  EXPECT_EQ(model.indexOfRecord(3), model.index(8, 0));
  EXPECT_EQ(model.indexOfRecord(0, 2), model.index(3, 2));

  // The list's settings.
  ResultView& view = *lstresult;
  EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(view.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_FALSE(view.showGrid());
  EXPECT_FALSE(view.verticalHeader()->isVisible());
  EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(view.rowHeight(0), view.rowHeight(1));  // a header and a row alike
  EXPECT_GE(view.rowHeight(1), view.fontMetrics().height() + 5);
  // A header is drawn over the six columns; the URL column takes the width left over, at
  // least its starting 300 px.
  const int url = std::max(300, view.viewport()->width() - 570);
  EXPECT_EQ(view.visualRect(model.groupIndex(1)).width(), 570 + url);
  const int widths[] = {100, 200, url, 110, 50, 110};
  const char* const titles[] = {"Type", "Title", "URL", "Last visit", "Visits", "Profile"};
  ASSERT_EQ(model.columnCount(), 6);
  EXPECT_EQ(model.headerData(6, Qt::Horizontal), QVariant());
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(view.horizontalHeader()->sectionSize(c), widths[c]);
    EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), QString::fromLatin1(titles[c]));
  }
}

// Qt's model tester watches the model while rows arrive in several batches (a new group
// appearing with each), while a group that holds rows gets more, and while the list is emptied
// and filled again. Every rule it finds broken is a warning.
TEST(ResultModelTest, KeepsTheModelRulesWhileRowsArriveAndTheListIsEmptied) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings << text;
      });
  {
    ResultModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    model.appendRows({{"k1", "t1", "u1", 1}});
    model.appendRows({{"k2", "t2", "u2", 0}, {"k3", "t3", "u3", 1}, {"k4", "t4", "u4", 42}});
    model.appendRows({{"k5", "t5", "u5", 5}, {"k6", "t6", "u6", 1}});
    EXPECT_EQ(model.recordCount(), 6);
    model.clear();
    EXPECT_EQ(model.recordCount(), 0);
    model.appendRows({{"k7", "t7", "u7", 3}});
    EXPECT_EQ(model.recordCount(), 1);
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// The rows of a load taken back: the list, sorted and filtered, is the list it was before
// them, down to the group that came with them, under the model's rules.
TEST(ResultModelTest, KeepFirstGivesTheListAsItWasBeforeTheLaterRows) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings << text;
      });
  const QList<ResultRow> before = {
      {"kw", "b news", "u1", 1}, {"kw", "a news", "u2", 0}, {"kw", "c other", "u3", 1}};
  const QList<ResultRow> later = {
      {"kw", "a2 news", "u4", 1}, {"kw", "z news", "u5", 42}, {"kw", "d news", "u6", 0}};
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered);
    ResultModel expected, model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    for (ResultModel* m : {&expected, &model}) {
      m->sort(ResultModel::titleColumn);
      if (filtered) m->setFilterText("news");
      m->appendRows(before);
    }
    model.appendRows(later);
    ASSERT_EQ(model.recordCount(), 6);
    model.keepFirst(3);
    EXPECT_EQ(model.recordCount(), 3);
    EXPECT_EQ(model.rowCount(), expected.rowCount());
    EXPECT_EQ(model.shownRecords(), expected.shownRecords());
    EXPECT_EQ(model.exportRows().toList(), expected.exportRows().toList());
    EXPECT_FALSE(model.isGroupShown(ResultModel::otherSlot));  // the load's group went
    for (int row = 0; row < expected.rowCount(); ++row)
      EXPECT_EQ(model.index(row, 1).data(), expected.index(row, 1).data()) << row;
    // Rows appended after it come as they would have.
    model.appendRows(later);
    expected.appendRows(later);
    EXPECT_EQ(model.exportRows().toList(), expected.exportRows().toList());
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// The same over folds: a group folded and unfolded, rows arriving in a folded group (which
// unfolds it), a fold of the last group and of the first, and a clear while a group is folded.
TEST(ResultModelTest, KeepsTheModelRulesOverFoldsAndClears) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings << text;
      });
  {
    ResultModel model;
    ResultView view(&model);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    for (int round = 0; round < 3; ++round) {
      for (int b = 0; b < 20; ++b) {
        QList<ResultRow> rows;
        for (int i = 0; i < 7; ++i)
          rows.append({QString("k%1").arg(b * 7 + i), "t", "u", (b + i * i) % 12});
        model.appendRows(rows);
        if (b % 5 == 1) model.setFolded(b % 3, true);
        if (b % 5 == 3) model.setFolded(ResultModel::otherSlot, true);
        if (b % 5 == 4) model.setFolded(b % 3, false);
      }
      int rows = 0;
      for (int slot = 0; slot < ResultModel::slotCount; ++slot)
        if (model.isGroupShown(slot))
          rows += 1 + (model.isFolded(slot) ? 0 : model.groupRowCount(slot));
      EXPECT_EQ(model.rowCount(), rows);
      EXPECT_EQ(model.recordCount(), 140);
      model.setFolded(0, true);
      model.clear();
      EXPECT_EQ(model.rowCount(), 0);
    }
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// A group gets its header row with its first rows, in code order among the groups shown,
// whatever order the rows come in, its rows right after it; the view then hides no row and
// shows every group unfolded.
TEST(ResultModelTest, GroupsAppearWithTheirFirstRowsInCodeOrder) {
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg) warnings << text;
      });
  {
    ResultModel model;
    ResultView view(&model);
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const struct {
      QList<int> codes;  // of the rows of one batch
      QList<int> shown;  // the top-level rows after it, as slots
    } steps[] = {
        {{5}, {5}},
        {{42, 5}, {5, ResultModel::otherSlot}},
        {{0}, {0, 5, ResultModel::otherSlot}},
        {{9, 3, 9}, {0, 3, 5, 9, ResultModel::otherSlot}},
        {{1, 0, 7}, {0, 1, 3, 5, 7, 9, ResultModel::otherSlot}},
    };
    int n = 0;
    for (const auto& step : steps) {
      QList<ResultRow> rows;
      for (int code : step.codes) rows.append({QString("k%1").arg(n++), "t", "u", code});
      model.appendRows(rows);
      QList<int> shown;
      for (int row = 0; row < model.rowCount();) {
        const QModelIndex group = model.index(row, 0);
        ASSERT_TRUE(model.isGroup(group)) << row;
        const int slot = model.slotOfIndex(group);
        shown << slot;
        EXPECT_GT(model.groupRowCount(slot), 0);
        EXPECT_FALSE(view.isGroupFolded(slot)) << row;
        EXPECT_EQ(view.columnSpan(row, 0), 6) << row;
        for (int r = row; r <= row + model.groupRowCount(slot); ++r) {
          EXPECT_FALSE(view.isRowHidden(r)) << r;
          EXPECT_EQ(model.slotOfIndex(model.index(r, 0)), slot) << r;
          EXPECT_EQ(model.isGroup(model.index(r, 0)), r == row) << r;
        }
        row += 1 + model.groupRowCount(slot);
      }
      EXPECT_EQ(shown, step.shown);
      for (int slot = 0; slot < ResultModel::slotCount; ++slot)
        EXPECT_EQ(view.isGroupShown(slot), step.shown.contains(slot)) << slot;
    }
    // The rows carry no children, and say so.
    const QModelIndex row = model.groupRowIndex(5, 0);
    EXPECT_TRUE(model.flags(row) & Qt::ItemNeverHasChildren);
    EXPECT_EQ(model.rowCount(row), 0);
    EXPECT_EQ(view.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

// Batch after batch into the same groups, one row at a time: the lists grow by what they hold,
// not by a part of their room every time (which runs out of memory within a few hundred).
TEST(ResultModelTest, ManySmallBatchesKeepTheirRowsAndOrder) {
  ResultModel model;
  QList<ResultRow> all;
  for (int i = 0; i < 2000; ++i) {
    const ResultRow row{QString("k%1").arg(i), "t", "u", i % 3};
    all.append(row);
    model.appendRows(QList<ResultRow>({row}));
  }
  EXPECT_EQ(model.rows().toList(), all);
  EXPECT_EQ(model.groupRowCount(0) + model.groupRowCount(1) + model.groupRowCount(2), 2000);
  EXPECT_EQ(model.ordinalOf(model.groupRowIndex(1, 666)), 1999);
}

// Each batch of rows is one insertion per group it holds, at the end of that group's block,
// in the group's append order; the rows already in the list keep their order. A group that
// had no rows is inserted with its header first, in code order among the groups shown.
TEST(ResultModelTest, ABatchIsOneInsertionPerGroup) {
  ResultModel model;
  model.appendRows({{"k0", "t", "u", 2}});
  QSignalSpy inserts(&model, &QAbstractItemModel::rowsAboutToBeInserted);
  QList<int> rowsOnInsert;     // the list's rows once each insertion is there
  QList<bool> headerOnInsert;  // whether it starts with a header
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first) {
    rowsOnInsert << model.rowCount();
    headerOnInsert << model.isGroup(model.index(first, 0));
  });
  model.appendRows({{"k1", "t", "u", 1},
                    {"k2", "t", "u", 2},
                    {"k3", "t", "u", 1},
                    {"k4", "t", "u", 42},
                    {"k5", "t", "u", 2},
                    {"k6", "t", "u", 1}});
  ASSERT_EQ(inserts.size(), 3);
  // Firefox: its header and three rows before Opera; Opera's two rows after its "k0"; "Other"
  // with its header at the end.
  const struct { int first, last; } expected[] = {{0, 3}, {6, 7}, {8, 9}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(inserts[i][0].value<QModelIndex>().isValid()) << i;
    EXPECT_EQ(inserts[i][1].toInt(), expected[i].first) << i;
    EXPECT_EQ(inserts[i][2].toInt(), expected[i].last) << i;
  }
  EXPECT_EQ(rowsOnInsert, QList<int>({6, 8, 10}));
  EXPECT_EQ(headerOnInsert, QList<bool>({true, false, true}));
  EXPECT_EQ(model.index(0, 0), model.groupIndex(1));
  EXPECT_EQ(model.index(4, 0), model.groupIndex(2));
  EXPECT_EQ(model.index(8, 0), model.groupIndex(ResultModel::otherSlot));
  EXPECT_EQ(groupRows(model, 1), QStringList({"k1|t|u", "k3|t|u", "k6|t|u"}));
  EXPECT_EQ(groupRows(model, 2), QStringList({"k0|t|u", "k2|t|u", "k5|t|u"}));
  EXPECT_EQ(groupRows(model, ResultModel::otherSlot), QStringList({"k4|t|u"}));
}

// Folding takes a group's rows out of the list in one removal and keeps them counted;
// unfolding puts them back in order in one insertion. Rows that arrive in a folded group
// unfold it: its earlier rows and the new ones come back in one insertion.
TEST(ResultModelTest, FoldingRemovesAGroupsRowsAndUnfoldingPutsThemBack) {
  ResultModel model;
  model.appendRows(
      {{"a", "t", "u", 0}, {"b", "t", "u", 1}, {"c", "t", "u", 0}, {"d", "t", "u", 1}});
  ASSERT_EQ(model.rowCount(), 6);  // H0 a c H1 b d
  QSignalSpy removes(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
  QSignalSpy inserts(&model, &QAbstractItemModel::rowsAboutToBeInserted);
  QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

  model.setFolded(0, true);
  ASSERT_EQ(removes.size(), 1);
  EXPECT_EQ(removes[0][1].toInt(), 1);
  EXPECT_EQ(removes[0][2].toInt(), 2);
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_TRUE(model.isFolded(0));
  EXPECT_EQ(model.groupRowCount(0), 2);  // still counted
  EXPECT_TRUE(model.groupIndex(0).data(ResultModel::FoldedRole).toBool());
  EXPECT_FALSE(model.indexOfRecord(0).isValid());  // not in the list while folded
  EXPECT_EQ(model.index(1, 0), model.groupIndex(1));
  EXPECT_EQ(model.ordinalOf(model.index(2, 0)), 1);
  ASSERT_EQ(changes.size(), 1);  // the header's fold mark
  EXPECT_EQ(changes[0][0].value<QModelIndex>(), model.groupIndex(0));
  model.setFolded(0, true);  // no change
  EXPECT_EQ(removes.size(), 1);

  model.appendRows({{"e", "t", "u", 1}, {"f", "t", "u", 0}});
  ASSERT_EQ(inserts.size(), 2);
  EXPECT_EQ(inserts[0][1].toInt(), 1);  // Chrome's three rows, right after its header
  EXPECT_EQ(inserts[0][2].toInt(), 3);
  EXPECT_EQ(inserts[1][1].toInt(), 7);  // Firefox's "e" after "d"
  EXPECT_EQ(inserts[1][2].toInt(), 7);
  EXPECT_FALSE(model.isFolded(0));
  EXPECT_EQ(groupRows(model, 0), QStringList({"a|t|u", "c|t|u", "f|t|u"}));
  EXPECT_EQ(groupRows(model, 1), QStringList({"b|t|u", "d|t|u", "e|t|u"}));

  model.setFolded(1, true);
  model.setFolded(1, false);
  EXPECT_EQ(inserts.size(), 3);
  EXPECT_EQ(inserts[2][1].toInt(), 5);
  EXPECT_EQ(inserts[2][2].toInt(), 7);
  EXPECT_EQ(groupRows(model, 1), QStringList({"b|t|u", "d|t|u", "e|t|u"}));
  EXPECT_EQ(model.rowCount(), 8);
  model.setFolded(3, true);  // a group without rows has nothing to fold
  EXPECT_FALSE(model.isFolded(3));
}

// A display whose rows reach the window in many batches shows what one row at a time would:
// the rows in append order, each group's rows in that order, the chart's counts and the
// exported file, duplicates removed or not. Qt's model tester watches the list all along.
TEST_F(WindowsTest, RowsThatComeInManyBatchesShowAsOneByOne) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  QRandomGenerator rng(5);
  const int codes[] = {0, 1, 2, 3, 4, 5, 42};
  QList<ResultRow> found;
  for (int i = 0; i < 3000; ++i)
    found.append({QString("k%1").arg(rng.bounded(30)), QString("Title %1").arg(rng.bounded(20)),
                  QString("http://s%1.example/").arg(i % 40), codes[rng.bounded(7)]});
  const QString text = recordText(found);
  static QStringList warnings;  // the model tester's
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg &&
            QByteArrayView(context.category ? context.category : "").startsWith("qt.modeltest"))
          warnings << text;
      });
  QTemporaryDir dir;
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates removed" : "duplicates kept");
    warnings.clear();
    resultModel->clear();
    widget<QCheckBox>(*main, "checkdoublons")->setChecked(duplicates);
    QList<ResultRow> expected;
    QSet<QString> seen;
    QList<double> counts(6, 0);
    for (const ResultRow& row : found) {
      const QString line = recordText({row});
      if (duplicates && seen.contains(line)) continue;
      seen.insert(line);
      expected.append(row);
      if (row.group < 6) ++counts[row.group];
    }
    {
      QAbstractItemModelTester tester(resultModel,
                                      QAbstractItemModelTester::FailureReportingMode::Warning);
      QSignalSpy inserts(resultModel, &QAbstractItemModel::rowsInserted);
      auto* job = new test::TestJob(static_cast<ScanTarget*>(main.get()));
      job->loadonly = true;
      job->data = text;
      job->batchEvery = 2;  // a batch every 128 rows or so
      QPointer<TScanThread> running = job;
      main->startJob(job);
      ASSERT_TRUE(waitFor([&] { return running.isNull(); })) << "the load job did not end";
      EXPECT_GT(inserts.size(), 40);  // it came in many batches
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    EXPECT_EQ(resultModel->rows().toList(), expected);
    for (int slot = 0; slot < ResultModel::slotCount; ++slot) {
      QStringList group;
      for (const ResultRow& row : expected)
        if (ResultModel::slotOf(row.group) == slot)
          group << row.keyword + "|" + row.title + "|" + row.url;
      EXPECT_EQ(groupRows(*resultModel, slot), group) << slot;
    }
    EXPECT_EQ(sliceValues(*main->statsWindow()), counts);
    const QString path = dir.path() + (duplicates ? "/once.csv" : "/all.csv");
    ModalAnswers answers({ModalAnswers::pickFile(path), ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0) << answers.titles().join(",").toStdString();
    EXPECT_EQ(readFile(path), recordText(expected).toUtf8());
  }
  qInstallMessageHandler(previous);
}

TEST_F(WindowsTest, GroupsFoldAndKeepTheirStateWhenEmptied) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  main->appendRows({{"k", "t", "u", 2}});
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  const QModelIndex opera = resultModel->groupIndex(2);
  const QRect header = view.visualRect(opera);
  ASSERT_TRUE(header.isValid());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, header.center());
  EXPECT_TRUE(view.isGroupFolded(2));
  EXPECT_EQ(resultModel->rowCount(), 1);  // the header alone
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, header.center());
  EXPECT_FALSE(view.isGroupFolded(2));
  EXPECT_EQ(resultModel->rowCount(), 2);
  // Clicking a header selects nothing.
  EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());

  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, header.center());
  ASSERT_TRUE(view.isGroupFolded(2));
  resultModel->clear();
  EXPECT_EQ(resultModel->recordCount(), 0);
  EXPECT_EQ(resultModel->rowCount(), 0);
  EXPECT_FALSE(view.isGroupShown(2));
  main->appendRows({{"k", "t", "u", 2}});
  EXPECT_TRUE(view.isGroupShown(2));
  EXPECT_FALSE(view.isGroupFolded(2));
  EXPECT_EQ(view.columnSpan(resultModel->groupIndex(2).row(), 0), 6);
  EXPECT_TRUE(resultModel->indexOfRecord(0).isValid());
}

// A group the user folded is unfolded again when rows arrive in it, however they come:
// a load after "Clean list", a new scan, a load added to the rows there.
TEST_F(WindowsTest, AFoldedGroupIsUnfoldedWhenRowsArriveInIt) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  writeProfile("P", {"kw"});
  main->refreshProfiles();
  clickProfile("P");
  writeFile(storePlaces(home->path(), home->configPath()).opera + "global_history.dat",
            "Opera kw\nhttp://o.example/kw\n1\n");
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  const auto fold = [&](int slot) {
    const QModelIndex group = resultModel->groupIndex(slot);
    const QRect header = view.visualRect(group);
    ASSERT_TRUE(header.isValid()) << slot;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, header.center());
    ASSERT_TRUE(view.isGroupFolded(slot)) << slot;
  };
  const QString operaRow = recordText({{"kw", "Loaded", "http://o2.example/", 2}});
  const struct {
    const char* how;
    std::function<void()> bringRows;  // new rows in the Opera group, none in Chrome's
  } cases[] = {
      {"a load after clean list",
       [&] {
         ModalAnswers answers({ModalAnswers::click(QMessageBox::Yes)});
         widget<QAction>(*main, "Cleanlist1")->trigger();
         EXPECT_EQ(answers.pending(), 0);
         displayText(operaRow);
       }},
      {"a new scan", [&] { scanAndWait(); }},
      {"a load beside the rows", [&] { displayText(operaRow); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    resultModel->clear();
    displayText(recordText({{"kw", "t", "http://o/", 2}, {"kw", "t", "http://c/", 0}}));
    fold(2);
    fold(0);
    c.bringRows();
    ASSERT_GT(resultModel->groupRowCount(2), 0);
    EXPECT_FALSE(view.isGroupFolded(2));
    const QRect last =
        view.visualRect(resultModel->groupRowIndex(2, resultModel->groupRowCount(2) - 1));
    EXPECT_TRUE(last.isValid() && view.viewport()->rect().intersects(last)) << "the row is hidden";
    // A group that got no rows keeps the state the user gave it.
    if (view.isGroupShown(0)) {
      EXPECT_TRUE(view.isGroupFolded(0));
    }
  }
}

TEST_F(WindowsTest, SelectionTakesWholeRowsOfSeveralGroups) {
  main->appendRows({{"a", "ta", "ua", 0}, {"b", "tb", "ub", 1}, {"c", "tc", "uc", 0}});
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  view.selectionModel()->select(model.groupRowIndex(0, 1, 1),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view.selectionModel()->select(model.groupRowIndex(1, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QList<int> ordinals;
  for (const QModelIndex& index : view.selectionModel()->selectedRows())
    ordinals << model.ordinalOf(index);
  std::sort(ordinals.begin(), ordinals.end());
  EXPECT_EQ(ordinals, QList<int>({1, 2}));
  EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 12);  // whole rows
}

// A drag or a shift-click over two groups is one range from a row of the first group to one
// of the next, over the second's header: the header is not selected, and "the selected row"
// is still the one appended first, not the range's top row.
TEST_F(WindowsTest, ARangeOverTwoGroupsSelectsRowsAndGivesTheFirstAppended) {
  main->appendRows({{"a", "ta", "ua", 0}, {"b", "tb", "ub", 1}, {"c", "tc", "uc", 0}});
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");  // H0 a c H1 b
  QApplication::processEvents();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                    view.visualRect(model.indexOfRecord(2, 1)).center());
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    view.visualRect(model.indexOfRecord(1, 1)).center());
  QList<int> ordinals;
  for (const QModelIndex& index : view.selectionModel()->selectedRows())
    ordinals << model.ordinalOf(index);
  std::sort(ordinals.begin(), ordinals.end());
  EXPECT_EQ(ordinals, QList<int>({1, 2}));  // the header between them is not a record
  EXPECT_FALSE(view.selectionModel()->isSelected(model.groupIndex(1)));
  EXPECT_EQ(view.selectedRecord(), 1);
  // One range, as the view makes it, says the same.
  view.selectionModel()->select(QItemSelection(model.indexOfRecord(2), model.indexOfRecord(1, 2)),
                                QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(view.selectedRecord(), 1);
  view.selectionModel()->select(QItemSelection(model.index(0, 0), model.index(0, 2)),
                                QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(view.selectedRecord(), -1);  // a header alone is no row
}

// On a header Left folds its group and Right unfolds it; on a row Left goes to its header.
TEST_F(WindowsTest, LeftAndRightFoldAndUnfoldTheCurrentGroup) {
  main->appendRows({{"a", "ta", "ua", 0}, {"b", "tb", "ub", 1}, {"c", "tc", "uc", 1}});
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");  // H0 a H1 b c
  view.setFocus();
  view.setCurrentIndex(model.indexOfRecord(2));
  QTest::keyClick(&view, Qt::Key_Left);
  EXPECT_EQ(view.currentIndex().row(), model.groupIndex(1).row());
  EXPECT_FALSE(view.isGroupFolded(1));
  QTest::keyClick(&view, Qt::Key_Left);
  EXPECT_TRUE(view.isGroupFolded(1));
  EXPECT_FALSE(view.isGroupFolded(0));
  EXPECT_EQ(model.rowCount(), 3);
  QTest::keyClick(&view, Qt::Key_Right);
  EXPECT_FALSE(view.isGroupFolded(1));
  EXPECT_EQ(groupRows(model, 1), QStringList({"b|tb|ub", "c|tc|uc"}));
  QTest::keyClick(&view, Qt::Key_Right);  // into the group
  EXPECT_EQ(model.ordinalOf(view.currentIndex()), 1);
  QTest::keyClick(&view, Qt::Key_Up);
  QTest::keyClick(&view, Qt::Key_Up);
  QTest::keyClick(&view, Qt::Key_Up);
  EXPECT_EQ(view.currentIndex().row(), model.groupIndex(0).row());
  QTest::keyClick(&view, Qt::Key_Left);
  EXPECT_TRUE(view.isGroupFolded(0));
  EXPECT_EQ(model.groupIndex(1).row(), 1);
}

TEST_F(WindowsTest, ARowOfAnUnknownGroupIsShownInTheOtherGroup) {
  main->appendRows(
      {{"kw", "t", "u", browserGroupCount}, {"kw2", "t2", "u2", -1}, {"kw3", "t3", "u3", 0}});
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  EXPECT_TRUE(widget<ResultView>(*main, "lstresult")->isGroupShown(ResultModel::otherSlot));
  EXPECT_EQ(model.groupIndex(ResultModel::otherSlot).data().toString(), QStringLiteral("Other"));
  EXPECT_EQ(groupRows(model, ResultModel::otherSlot), QStringList({"kw|t|u", "kw2|t2|u2"}));
  const QModelIndex row = model.groupRowIndex(ResultModel::otherSlot, 0);
  // The row keeps its own id.
  EXPECT_EQ(row.data(ResultModel::GroupIdRole).toInt(), browserGroupCount);
  EXPECT_EQ(model.rows().toList()[1].group, -1);
  EXPECT_EQ(groupRows(model, 0), QStringList({"kw3|t3|u3"}));
}

TEST_F(WindowsTest, StatisticsShowSixSlicesInOrder) {
  TFrmStats& stats = *main->statsWindow();
  EXPECT_EQ(widget<PieSeries>(stats, "Series1")->count(), 0);  // no slices until the first display
  main->showStats(1, 2, 3, 4, 5, 6);
  ASSERT_EQ(widget<PieSeries>(stats, "Series1")->count(), 6);
  EXPECT_EQ(widget<PieChart>(stats, "chart")->series(), widget<PieSeries>(stats, "Series1"));
  for (int i = 0; i < 6; ++i) {
    const PieSlice& slice = widget<PieSeries>(stats, "Series1")->slices()[i];
    EXPECT_EQ(slice.label, QString::fromLatin1(sliceLabels[i]));
    EXPECT_EQ(slice.value, i + 1);
    EXPECT_EQ(slice.color, TFrmStats::sliceColor(i));
    EXPECT_EQ(pieLegendText(slice, widget<PieSeries>(stats, "Series1")->total()),
              QStringLiteral("%1 (%2 %) %3")
                  .arg(i + 1)
                  .arg(QString::number(100.0 * (i + 1) / 21, 'f', 1), sliceLabels[i]));
  }
  EXPECT_EQ(TFrmStats::sliceColor(0), QColor(240, 240, 0));
  EXPECT_EQ(TFrmStats::sliceColor(1), QColor(255, 128, 64));
  EXPECT_EQ(TFrmStats::sliceColor(2), QColor(255, 51, 51));
  EXPECT_EQ(TFrmStats::sliceColor(3), QColor(0, 128, 255));
  EXPECT_EQ(TFrmStats::sliceColor(4), QColor(53, 53, 255));
  EXPECT_EQ(TFrmStats::sliceColor(5), QColor(255, 128, 128));
  EXPECT_EQ(widget<PieChart>(stats, "chart")->title(), QStringLiteral("Browsers Matchs Chart"));
  EXPECT_EQ(widget<PieChart>(stats, "chart")->font(), norvikFont());
  EXPECT_GT(widget<PieChart>(stats, "chart")->legendRect().left(),
            widget<PieChart>(stats, "chart")->pieRect().right());  // on its right
  // The pie is the first page, under the pages' tabs: the window is the tabs' height taller.
  EXPECT_EQ(stats.size(), QSize(480, 350 + 24));
  EXPECT_EQ(widget<QTabBar>(stats, "tabs")->geometry(), QRect(0, 0, 480, 24));
  EXPECT_EQ(widget<QStackedWidget>(stats, "stack")->currentWidget(),
            widget<PieChart>(stats, "chart"));
  EXPECT_EQ(widget<PieChart>(stats, "chart")->mapTo(&stats, QPoint(0, 0)), QPoint(0, 24));
  EXPECT_EQ(widget<PieChart>(stats, "chart")->size(), QSize(480, 313));
  EXPECT_EQ(widget<QToolButton>(stats, "spbtn")->geometry(), QRect(383, 8, 89, 22));
  EXPECT_TRUE(stats.isVisible());
  EXPECT_FALSE(stats.isModal());
  // Centred over the main window.
  EXPECT_LE((stats.frameGeometry().center() - main->frameGeometry().center()).manhattanLength(), 2);

  // "Fine" hides it; the next display shows it again with its own counts, never a sum.
  QTest::mouseClick(widget<QToolButton>(stats, "spbtn"), Qt::LeftButton);
  EXPECT_FALSE(stats.isVisible());
  main->showStats(0, 0, 7, 0, 0, 0);
  EXPECT_TRUE(stats.isVisible());
  EXPECT_EQ(sliceValues(stats), QList<double>({0, 0, 7, 0, 0, 0}));
  ASSERT_EQ(widget<PieSeries>(stats, "Series1")->count(), 6);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(pieLegendText(widget<PieSeries>(stats, "Series1")->slices()[i],
                            widget<PieSeries>(stats, "Series1")->total()),
              i == 2 ? QStringLiteral("7 (100.0 %) Opera")
                     : QStringLiteral("0 (0.0 %) %1").arg(sliceLabels[i]));
  // The close box hides it the same way.
  stats.close();
  EXPECT_FALSE(stats.isVisible());
  EXPECT_EQ(main->findChildren<TFrmStats*>().size(), 1);
}

TEST_F(WindowsTest, AddedGroupsHaveTheirOwnHeadersIconsAndSlices) {
  auto* lstresult = widget<ResultView>(*main, "lstresult");
  const QList<ResultRow> rows = {
      {"a", "A", "http://a/", 9},  {"b", "B", "http://b/", 6},  {"c", "C", "http://c/", 0},
      {"d", "D", "http://d/", 6},  {"e", "E", "http://e/", 8},  {"f", "F", "http://f/", 28},
      {"g", "G", "http://g/", 12}, {"h", "H", "http://h/", 12},
  };
  displayText(recordText(rows));
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  struct Group {
    int code;
    const char *header, *subtitle;
    int image;
    QStringList rows;
  } groups[] = {
      {6,
       "Chromium",
       "Result found in Chromium history files",
       27,
       {"b|B|http://b/", "d|D|http://d/"}},
      {7, "Microsoft Edge", "Result found in Microsoft Edge history files", 28, {}},
      {8, "Brave", "Result found in Brave history files", 29, {"e|E|http://e/"}},
      {9, "Vivaldi", "Result found in Vivaldi history files", 30, {"a|A|http://a/"}},
      // Codes of two digits.
      {10, "GNOME Web", "Result found in GNOME Web history files", 31, {}},
      {12,
       "qutebrowser",
       "Result found in qutebrowser history files",
       33,
       {"g|G|http://g/", "h|H|http://h/"}},
      {28, "Arc", "Result found in Arc history files", 49, {"f|F|http://f/"}},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.code);
    const QModelIndex group = model.groupIndex(g.code);
    EXPECT_EQ(ResultModel::groupHeader(g.code), QString::fromLatin1(g.header));
    EXPECT_EQ(ResultModel::groupSubtitle(g.code), QString::fromLatin1(g.subtitle));
    EXPECT_EQ(ResultModel::groupImage(g.code), g.image);
    EXPECT_EQ(lstresult->isGroupShown(g.code), !g.rows.isEmpty());
    if (g.rows.isEmpty()) {
      EXPECT_FALSE(group.isValid());
      continue;
    }
    EXPECT_EQ(group.data().toString(), QString::fromLatin1(g.header));
    EXPECT_EQ(group.data(ResultModel::SubtitleRole).toString(), QString::fromLatin1(g.subtitle));
    EXPECT_EQ(qvariant_cast<QIcon>(group.data(Qt::DecorationRole)).cacheKey(),
              main->img.icon(g.image).cacheKey());
    EXPECT_EQ(groupRows(model, g.code), g.rows);
    EXPECT_EQ(lstresult->isGroupShown(g.code), !g.rows.isEmpty());
  }
  // On screen the added groups follow the six, in code order, before "Other".
  EXPECT_LT(lstresult->visualRect(model.groupIndex(0)).top(),
            lstresult->visualRect(model.groupIndex(6)).top());
  EXPECT_LT(lstresult->visualRect(model.groupIndex(8)).top(),
            lstresult->visualRect(model.groupIndex(9)).top());
  EXPECT_LT(lstresult->visualRect(model.groupIndex(9)).top(),
            lstresult->visualRect(model.groupIndex(12)).top());
  EXPECT_LT(lstresult->visualRect(model.groupIndex(12)).top(),
            lstresult->visualRect(model.groupIndex(28)).top());

  // The chart: the six slices, then one for each added group with matches.
  TFrmStats& stats = *main->statsWindow();
  EXPECT_EQ(sliceValues(stats), QList<double>({1, 0, 0, 0, 0, 0, 2, 1, 1, 2, 1}));
  const QStringList labels = {"Chrome",   "FireFox", "Opera",   "IExplorer",   "RockMelt", "Dragon",
                              "Chromium", "Brave",   "Vivaldi", "qutebrowser", "Arc"};
  const int codes[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 12, 28};
  ASSERT_EQ(widget<PieSeries>(stats, "Series1")->count(), labels.size());
  for (int i = 0; i < labels.size(); ++i) {
    const PieSlice& slice = widget<PieSeries>(stats, "Series1")->slices()[i];
    EXPECT_EQ(slice.label, labels[i]);
    EXPECT_EQ(slice.color, TFrmStats::sliceColor(codes[i]));
    EXPECT_TRUE(pieLegendText(slice, widget<PieSeries>(stats, "Series1")->total())
                    .startsWith(QStringLiteral("%1 (").arg(slice.value)));
    EXPECT_TRUE(pieLegendText(slice, widget<PieSeries>(stats, "Series1")->total())
                    .endsWith(" %) " + labels[i]));
  }
  // Each added slice has a colour of its own.
  QSet<QRgb> colours;
  for (int code = 0; code < browserGroupCount; ++code) colours << TFrmStats::sliceColor(code).rgb();
  EXPECT_EQ(colours.size(), browserGroupCount);

  // A later display without them shows the six alone again.
  displayText(recordText({{"x", "X", "http://x/", 1}}));
  EXPECT_EQ(sliceValues(stats), QList<double>({0, 1, 0, 0, 0, 0}));
  main->showStats(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(widget<PieSeries>(stats, "Series1")->count(), 6);
}

TEST_F(WindowsTest, ALoadJobDisplaysIntoTheWindow) {
  const QList<ResultRow> rows = {
      {"news", "Daily news", "http://news.example/", 0},
      {"news", "Title with\\comma\\ escape", "http://b.example/", 1},
      {"mail", "Mail", "https://mail.example/", 2},
      {"news", "Daily news", "http://news.example/", 0},  // a duplicate line
      {"odd", "Unknown", "http://c.example/", 99},
      {"news", "Dragon page", "http://d.example/", 5},
  };
  displayText(recordText(rows));
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  EXPECT_EQ(model.recordCount(), 5);  // the duplicate removed
  EXPECT_EQ(groupRows(model, 0), QStringList({"news|Daily news|http://news.example/"}));
  EXPECT_EQ(groupRows(model, 1),
            QStringList({"news|Title with\\comma\\ escape|http://b.example/"}));
  EXPECT_EQ(groupRows(model, ResultModel::otherSlot),
            QStringList({"odd|Unknown|http://c.example/"}));
  EXPECT_TRUE(main->statsWindow()->isVisible());
  EXPECT_EQ(sliceValues(*main->statsWindow()),
            QList<double>({1, 1, 1, 0, 0, 1}));  // 99 counts nowhere
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->position(), 0);
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->max(), 5);

  // A second display adds its rows after the first; the chart shows its counts alone.
  widget<QCheckBox>(*main, "checkdoublons")->setChecked(false);
  displayText(recordText({{"x", "X", "http://x.example/", 3}, {"x", "X", "http://x.example/", 3}}));
  EXPECT_EQ(model.recordCount(), 7);
  EXPECT_EQ(groupRows(model, 3).size(), 2);
  EXPECT_EQ(sliceValues(*main->statsWindow()), QList<double>({0, 0, 0, 2, 0, 0}));
  EXPECT_EQ(model.rows().toList().back().keyword, QStringLiteral("x"));

  // An empty display still shows the window, with six slices of 0.
  main->statsWindow()->hide();
  displayText(QString());
  EXPECT_TRUE(main->statsWindow()->isVisible());
  EXPECT_EQ(sliceValues(*main->statsWindow()), QList<double>({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(model.recordCount(), 7);
}

}  // namespace norvik::test
