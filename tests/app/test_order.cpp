// SPDX-License-Identifier: GPL-3.0-or-later
// The result list sorted by a header click and narrowed by the filter box: the rows each
// group lists, in order, after each step; the selection over a change of order; the filter
// box's keys and its settling; what Export writes of the rows shown.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <set>

#include "AppTest.h"
#include "results/FilterBox.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/VisitedBox.h"
#include "support/TestSupport.h"

namespace norvik::test {

namespace {

// The addresses a group lists, top to bottom: each row's address names it.
QStringList urls(const ResultModel& model, int slot) {
  QStringList out;
  for (int r = 0; r < model.groupRowCount(slot); ++r)
    out << model.groupRowIndex(slot, r, 2).data().toString();
  return out;
}

void clickHeader(ResultView& view, int column) {
  QHeaderView* header = view.horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Rows of two groups, in scan order: titles that differ in letter case only, two equal ones
// (u1 and u6), and one outside ASCII.
const QList<ResultRow> sortRows = {
    {"k", "beta", "u0", 0},  {"k", "Alpha", "u1", 0}, {"k", "alpha", "u2", 0},
    {"k", "b", "u3", 1},     {"k", "gamma", "u4", 0}, {"k", "\u00C9cole", "u5", 1},
    {"k", "Alpha", "u6", 0},
};

std::set<int> selectedOrdinals(const ResultView& view) {
  std::set<int> out;
  for (const QModelIndex& index : view.selectionModel()->selectedRows())
    out.insert(view.resultModel()->ordinalOf(index));
  return out;
}

}  // namespace

TEST_F(WindowsTest, HeaderClicksSortEachGroupAscendingDescendingAndBackToTheOrderFound) {
  main->appendRows(sortRows);
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  QHeaderView* header = view.horizontalHeader();
  struct Step {
    int column;  // the header clicked
    int sortColumn;
    Qt::SortOrder order;
    QStringList group0, group1;
  } const steps[] = {
      // Letter case folded ("alpha" with "Alpha", not after "gamma"), then bytes ("Alpha"
      // before "alpha"); the two equal titles keep their append order both ways.
      {1, 1, Qt::AscendingOrder, {"u1", "u6", "u2", "u0", "u4"}, {"u3", "u5"}},
      {1, 1, Qt::DescendingOrder, {"u4", "u0", "u2", "u1", "u6"}, {"u5", "u3"}},
      {1, -1, Qt::AscendingOrder, {"u0", "u1", "u2", "u4", "u6"}, {"u3", "u5"}},
      // Another column starts ascending, whatever the last one was.
      {1, 1, Qt::AscendingOrder, {"u1", "u6", "u2", "u0", "u4"}, {"u3", "u5"}},
      {2, 2, Qt::AscendingOrder, {"u0", "u1", "u2", "u4", "u6"}, {"u3", "u5"}},
      {2, 2, Qt::DescendingOrder, {"u6", "u4", "u2", "u1", "u0"}, {"u5", "u3"}},
      // Equal keywords: every row ties, and the append order stays in both directions.
      {0, 0, Qt::AscendingOrder, {"u0", "u1", "u2", "u4", "u6"}, {"u3", "u5"}},
      {0, 0, Qt::DescendingOrder, {"u0", "u1", "u2", "u4", "u6"}, {"u3", "u5"}},
      {0, -1, Qt::AscendingOrder, {"u0", "u1", "u2", "u4", "u6"}, {"u3", "u5"}},
  };
  int n = 0;
  for (const Step& s : steps) {
    clickHeader(view, s.column);
    EXPECT_EQ(model.sortColumn(), s.sortColumn) << "step " << n;
    if (s.sortColumn >= 0) {
      EXPECT_EQ(model.sortOrder(), s.order) << "step " << n;
    }
    EXPECT_EQ(urls(model, 0), s.group0) << "step " << n;
    EXPECT_EQ(urls(model, 1), s.group1) << "step " << n;
    // The header's mark says the same.
    EXPECT_EQ(header->sortIndicatorSection(), s.sortColumn) << "step " << n;
    if (s.sortColumn >= 0) {
      EXPECT_EQ(header->sortIndicatorOrder(), s.order) << "step " << n;
    }
    // The rows themselves stay in append order, and every header spans the row.
    EXPECT_EQ(model.rows().toList(), sortRows) << "step " << n;
    EXPECT_EQ(view.columnSpan(model.groupIndex(1).row(), 0), ResultModel::columnCount_)
        << "step " << n;
    EXPECT_EQ(view.columnSpan(model.groupIndex(0).row(), 0), ResultModel::columnCount_)
        << "step " << n;
    ++n;
  }
}

TEST_F(WindowsTest, RowsAppendedWhileSortedGoToTheirSortedPlaces) {
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  main->appendRows(sortRows);
  clickHeader(view, 1);
  view.setGroupFolded(1, true);
  // A title between others, one equal to two there already (after them), a new group, and
  // a row into the folded group, which opens.
  main->appendRows(
      {{"k", "b", "u7", 0}, {"k", "alpha", "u8", 0}, {"k", "zz", "u9", 3}, {"k", "a", "u10", 1}});
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u6", "u2", "u8", "u7", "u0", "u4"}));
  EXPECT_FALSE(view.isGroupFolded(1));
  EXPECT_EQ(urls(model, 1), QStringList({"u10", "u3", "u5"}));
  EXPECT_EQ(urls(model, 3), QStringList({"u9"}));
  EXPECT_EQ(view.columnSpan(model.groupIndex(3).row(), 0), ResultModel::columnCount_);
  // Descending: the new rows are placed by the same rule; ties keep their append order.
  clickHeader(view, 1);
  main->appendRows({{"k", "ALPHA", "u11", 0}, {"k", "alpha", "u12", 0}});
  EXPECT_EQ(urls(model, 0), QStringList({"u4", "u0", "u7", "u2", "u8", "u12", "u1", "u6", "u11"}));
  EXPECT_EQ(model.rowCount(), 3 + 9 + 3 + 1);
  // The list emptied and filled again stays sorted.
  model.clear();
  main->appendRows(sortRows);
  EXPECT_EQ(urls(model, 0), QStringList({"u4", "u0", "u2", "u1", "u6"}));
}

// Rows a job hands over to a sorted list go after their group's rows while it runs (sorting
// each batch into a large list would hold the window every time), and are sorted in at once
// when the last job is over.
TEST_F(WindowsTest, RowsOfAJobAreSortedInWhenTheJobIsOver) {
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  main->appendRows(sortRows);
  clickHeader(*widget<ResultView>(*main, "lstresult"), 1);
  model.setFilterText(QStringLiteral("a"));  // lists "beta", "Alpha", "alpha", "gamma", ...
  model.holdOrder();
  model.holdOrder();  // two jobs at once
  main->appendRows({{"k", "b", "u7", 0}, {"k", "aardvark", "u8", 0}, {"k", "zeta", "u9", 0}});
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u6", "u2", "u0", "u4", "u8", "u9"}));
  model.releaseOrder();
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u6", "u2", "u0", "u4", "u8", "u9"}));
  model.releaseOrder();
  EXPECT_EQ(urls(model, 0), QStringList({"u8", "u1", "u6", "u2", "u0", "u4", "u9"}));
  model.setFilterText({});
  EXPECT_EQ(urls(model, 0), QStringList({"u8", "u1", "u6", "u2", "u7", "u0", "u4", "u9"}));
  EXPECT_FALSE(model.orderHeld());

  // A load job while sorted: held while it runs, sorted once it is over.
  model.clear();
  displayText(QStringLiteral("k;gamma;g1;0\r\nk;alpha;a1;0\r\nk;beta;b1;0\r\n"));
  ASSERT_TRUE(waitFor([&] { return !model.orderHeld(); }));
  EXPECT_EQ(urls(model, 0), QStringList({"a1", "b1", "g1"}));
}

TEST_F(WindowsTest, FoldingWorksWhileSortedAndFiltered) {
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  main->appendRows(sortRows);
  clickHeader(view, 1);
  view.setGroupFolded(0, true);
  EXPECT_FALSE(model.groupRowIndex(0, 0).isValid());
  EXPECT_EQ(model.rowCount(), 1 + 1 + 2);
  model.setFilterText(QStringLiteral("a"));  // alpha, Alpha, beta, gamma; not "b" or "École"
  EXPECT_TRUE(view.isGroupFolded(0));
  EXPECT_EQ(model.rowCount(), 1 + 1 + 0);
  EXPECT_EQ(model.groupIndex(0).data(ResultModel::CountRole).toString(), "5 of 5");
  view.setGroupFolded(0, false);
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u6", "u2", "u0", "u4"}));
  model.setFilterText(QStringLiteral("alp"));
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u6", "u2"}));
  view.setGroupFolded(1, true);  // a group that lists nothing folds and unfolds too
  EXPECT_TRUE(view.isGroupFolded(1));
  view.setGroupFolded(1, false);
  EXPECT_FALSE(view.isGroupFolded(1));
  EXPECT_EQ(model.rowCount(), 1 + 3 + 1);
}

TEST_F(WindowsTest, TheSelectionAndTheCurrentRowFollowTheirRowsOverASortAndAFilter) {
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  main->appendRows(sortRows);
  view.selectionModel()->select(model.indexOfRecord(2),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view.selectionModel()->setCurrentIndex(model.indexOfRecord(4, 1),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(selectedOrdinals(view), std::set<int>({2, 4}));
  clickHeader(view, 1);
  EXPECT_EQ(selectedOrdinals(view), std::set<int>({2, 4}));
  EXPECT_EQ(model.ordinalOf(view.currentIndex()), 4);
  EXPECT_EQ(view.currentIndex().column(), 1);
  EXPECT_EQ(view.selectedRecord(), 2);  // the first appended, wherever it is now
  clickHeader(view, 1);
  EXPECT_EQ(selectedOrdinals(view), std::set<int>({2, 4}));
  // A filter that hides one of them: it leaves the selection, and nothing stale stays.
  model.setFilterText(QStringLiteral("gam"));
  EXPECT_EQ(selectedOrdinals(view), std::set<int>({4}));
  EXPECT_EQ(view.selectedRecord(), 4);
  for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
    EXPECT_TRUE(index.isValid());
  model.setFilterText(QStringLiteral("zzz"));  // hides every row
  EXPECT_TRUE(view.selectionModel()->selectedIndexes().isEmpty());
  EXPECT_EQ(view.selectedRecord(), -1);
  EXPECT_FALSE(view.currentIndex().isValid());
}

// Qt's model tester watches the model through sorts, filters, folds and rows arriving while
// sorted and filtered; every rule it finds broken is a warning.
TEST(ResultModelTest, KeepsTheModelRulesOverSortsFiltersAndFolds) {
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
    model.appendRows(sortRows);
    model.sort(1, Qt::AscendingOrder);
    model.appendRows({{"k", "m", "u7", 0}, {"k", "n", "u8", 4}});
    model.setFilterText(QStringLiteral("a"));
    model.appendRows({{"k", "xa", "u9", 5}, {"k", "xy", "u10", 0}});
    model.setFolded(0, true);
    model.sort(2, Qt::DescendingOrder);
    model.appendRows({{"k", "ya", "u11", 0}});
    model.setFilterText(QString());
    model.sort(-1);
    model.setFilterText(QStringLiteral("zz"));
    model.appendRows({{"k", "zz", "u12", 6}});
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
  }
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}

TEST_F(WindowsTest, TheFilterListsRowsWhoseKeywordTitleOrAddressHoldsItAndCountsThem) {
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  main->appendRows({
      {"news", "Morning paper", "http://a.example/", 0},
      {"tv", "Evening NEWS", "http://b.example/", 0},
      {"tv", "Weather", "http://news.example/", 0},
      {"tv", "Sport", "http://c.example/", 1},
      {"tv", "Caf\u00E9\\comma\\ bar", "http://d.example/", 1},  // as the list shows ";"
  });
  struct Case {
    const char16_t* text;
    QStringList group0, group1;
    const char* count0;
    const char* count1;
  } const cases[] = {
      {u"news",
       {"http://a.example/", "http://b.example/", "http://news.example/"},
       {},
       "3 of 3",
       "0 of 2"},
      {u"NeWs",
       {"http://a.example/", "http://b.example/", "http://news.example/"},
       {},
       "3 of 3",
       "0 of 2"},
      {u"caf\u00C9", {}, {"http://d.example/"}, "0 of 3", "1 of 2"},
      {u"; bar", {}, {"http://d.example/"}, "0 of 3", "1 of 2"},
      {u"evening", {"http://b.example/"}, {}, "1 of 3", "0 of 2"},
      {u"c.example", {}, {"http://c.example/"}, "0 of 3", "1 of 2"},
      {u"",
       {"http://a.example/", "http://b.example/", "http://news.example/"},
       {"http://c.example/", "http://d.example/"},
       "",
       ""},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf16(c.text);
    model.setFilterText(text);
    EXPECT_EQ(model.isFiltered(), !text.isEmpty());
    EXPECT_EQ(urls(model, 0), c.group0) << text.toStdString();
    EXPECT_EQ(urls(model, 1), c.group1) << text.toStdString();
    // A group that lists none of its rows keeps its header, which says so.
    EXPECT_TRUE(model.isGroupShown(0) && model.isGroupShown(1));
    EXPECT_EQ(model.groupIndex(0).data(ResultModel::CountRole).toString(), c.count0);
    EXPECT_EQ(model.groupIndex(1).data(ResultModel::CountRole).toString(), c.count1);
    EXPECT_EQ(model.rowCount(), 2 + c.group0.size() + c.group1.size());
  }
  // Rows that arrive while a filter is set are listed when they pass, and counted either way.
  model.setFilterText(QStringLiteral("news"));
  main->appendRows({{"tv", "more news", "http://e.example/", 1}, {"tv", "x", "http://f/", 1}});
  EXPECT_EQ(urls(model, 1), QStringList({"http://e.example/"}));
  EXPECT_EQ(model.groupIndex(1).data(ResultModel::CountRole).toString(), "1 of 4");
}

TEST_F(WindowsTest, ALetterTakenBackListsWhatTheShorterTextListedWithRowsAppendedSince) {
  ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  main->appendRows(sortRows);
  model.setFilterText(QStringLiteral("a"));
  EXPECT_EQ(urls(model, 0), QStringList({"u0", "u1", "u2", "u4", "u6"}));
  model.setFilterText(QStringLiteral("al"));
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u2", "u6"}));
  main->appendRows({{"k", "salt", "u7", 0}, {"k", "xa", "u8", 0}});
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u2", "u6", "u7"}));
  model.setFilterText(QStringLiteral("alp"));
  main->appendRows({{"k", "zeta", "u9", 0}});
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u2", "u6"}));
  // Back, letter by letter: each text lists what it would list typed afresh.
  model.setFilterText(QStringLiteral("al"));
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u2", "u6", "u7"}));
  model.setFilterText(QStringLiteral("a"));
  EXPECT_EQ(urls(model, 0), QStringList({"u0", "u1", "u2", "u4", "u6", "u7", "u8", "u9"}));
  EXPECT_EQ(model.groupIndex(0).data(ResultModel::CountRole).toString(), "8 of 8");
  // Another text, then the same again: tested afresh, the same rows.
  model.setFilterText(QStringLiteral("t"));
  EXPECT_EQ(urls(model, 0), QStringList({"u0", "u7", "u9"}));
  model.setFilterText(QStringLiteral("al"));
  EXPECT_EQ(urls(model, 0), QStringList({"u1", "u2", "u6", "u7"}));
}

TEST_F(WindowsTest, TheFilterBoxSitsAboveTheListAndCtrlFAndEscapeWork) {
  auto* lstresult = widget<ResultView>(*main, "lstresult");
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  FilterBox* box = widget<FilterBox>(*main, "edtfilter");
  EXPECT_EQ(box->placeholderText(), "Filter");
  EXPECT_EQ(box->geometry().bottom() + 1, lstresult->geometry().top());
  // It shares the row with the "Visited" choice at its right end.
  EXPECT_EQ(box->width() + widget<VisitedBox>(*main, "pvisited")->width(), lstresult->width());
  main->appendRows(sortRows);
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  lstresult->setFocus();
  ASSERT_FALSE(box->hasFocus());

  struct Key {
    const char* what;
    QWidget* to;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool boxFocused;
    const char* boxText;
    const char* filter;
  } const keys[] = {
      {"Ctrl+F in the list", lstresult, Qt::Key_F, Qt::ControlModifier, true, "", ""},
      {"a letter", box, Qt::Key_A, Qt::NoModifier, true, "a", ""},  // not yet settled
      {"Escape in the box", box, Qt::Key_Escape, Qt::NoModifier, true, "", ""},
  };
  for (const Key& k : keys) {
    QTest::keyClick(k.to, k.key, k.modifiers);
    EXPECT_EQ(box->hasFocus(), k.boxFocused) << k.what;
    EXPECT_EQ(box->text(), k.boxText) << k.what;
    EXPECT_EQ(resultModel->filterText(), k.filter) << k.what;
  }

  // Escape clears a filter that has settled at once, without waiting.
  QTest::keyClicks(box, "gam");
  ASSERT_TRUE(waitFor([&] { return resultModel->filterText() == "gam"; }));
  EXPECT_EQ(urls(*resultModel, 0), QStringList({"u4"}));
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_EQ(box->text(), "");
  EXPECT_EQ(resultModel->filterText(), "");
  EXPECT_FALSE(box->settleTimer()->isActive());
  EXPECT_EQ(urls(*resultModel, 0).size(), 5);

  // With nothing to clear, Escape is not the box's: the window may take it.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(box, &escape);
  EXPECT_FALSE(escape.isAccepted());
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
  override.ignore();
  QApplication::sendEvent(box, &override);
  EXPECT_FALSE(override.isAccepted());
  box->setText(QStringLiteral("x"));
  QKeyEvent overrideSet(QEvent::ShortcutOverride, Qt::Key_Escape, Qt::NoModifier);
  overrideSet.ignore();
  QApplication::sendEvent(box, &overrideSet);
  EXPECT_TRUE(overrideSet.isAccepted());  // a filter to clear: the box's own, before a shortcut
}

TEST_F(WindowsTest, TypingSeveralLettersFiltersOnceWhenTheTextHasSettled) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  FilterBox* box = widget<FilterBox>(*main, "edtfilter");
  main->appendRows(sortRows);
  QSignalSpy handed(box, &FilterBox::filterChanged);
  QSignalSpy reordered(resultModel, &ResultModel::orderChanged);
  EXPECT_EQ(box->settleTimer()->interval(), FilterBox::settleTime);
  EXPECT_EQ(FilterBox::settleTime, 150);
  for (const char letter : {'a', 'l', 'p'}) {
    QTest::keyClick(box, letter);
    // Each key starts the timer again; nothing is filtered yet.
    EXPECT_TRUE(box->settleTimer()->isActive()) << letter;
    EXPECT_EQ(handed.count(), 0) << letter;
    EXPECT_EQ(resultModel->filterText(), "") << letter;
  }
  ASSERT_TRUE(waitFor([&] { return handed.count() > 0; }));
  EXPECT_EQ(handed.count(), 1);
  EXPECT_EQ(handed[0][0].toString(), "alp");
  EXPECT_EQ(reordered.count(), 1);  // the list changed once
  EXPECT_EQ(urls(*resultModel, 0), QStringList({"u1", "u2", "u6"}));
  // The timer's end with the text as it was hands nothing on again.
  box->settleTimer()->start();
  ASSERT_TRUE(waitFor([&] { return !box->settleTimer()->isActive(); }));
  EXPECT_EQ(handed.count(), 1);
}

TEST_F(WindowsTest, ExportWritesTheRowsShownSortedInTheListsOrderUnsortedInAppendOrder) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  QTemporaryDir dir;
  int files = 0;
  main->appendRows(sortRows);
  auto exported = [&] {
    const QString path = dir.path() + QStringLiteral("/shown%1.csv").arg(++files);
    ModalAnswers answers({ModalAnswers::pickFile(path), ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    // The system's code page: UTF-8, or Windows-1252 in the Windows tests.
    const QByteArray bytes = readFile(path);
    return platform::ansiIsUtf8() ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
  };
  // Filtered, in the order found: the rows shown, in append order across the groups.
  resultModel->setFilterText(QStringLiteral("a"));
  EXPECT_EQ(exported(),
            "k;beta;u0;0\r\nk;Alpha;u1;0\r\nk;alpha;u2;0\r\nk;gamma;u4;0\r\nk;Alpha;u6;0\r\n");
  resultModel->setFilterText(QStringLiteral("b"));
  EXPECT_EQ(exported(), "k;beta;u0;0\r\nk;b;u3;1\r\n");
  // Sorted: the list's order, group by group.
  clickHeader(*widget<ResultView>(*main, "lstresult"), 1);
  clickHeader(*widget<ResultView>(*main, "lstresult"), 1);
  resultModel->setFilterText(QStringLiteral("e"));
  EXPECT_EQ(exported(), "k;beta;u0;0\r\nk;\u00C9cole;u5;1\r\n");
  resultModel->setFilterText(QString());
  EXPECT_EQ(resultModel->shownRecords(), std::vector<int>({4, 0, 2, 1, 6, 5, 3}));
  EXPECT_EQ(exported(),
            "k;gamma;u4;0\r\nk;beta;u0;0\r\nk;alpha;u2;0\r\nk;Alpha;u1;0\r\nk;Alpha;u6;0\r\n"
            "k;\u00C9cole;u5;1\r\nk;b;u3;1\r\n");
}

}  // namespace norvik::test
