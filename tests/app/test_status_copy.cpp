// SPDX-License-Identifier: GPL-3.0-or-later
// The status line under the result list (its texts, and the window keeping it up to date) and
// the text "Copy selected rows" forms: its header, its order, the entries' own texts, and
// many rows. The texts are formed without a window.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTest>

#include "AppTest.h"
#include "results/ResultCopy.h"
#include "results/ResultModel.h"
#include "results/ResultStatus.h"
#include "results/ResultView.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

// Rows appended as Firefox, Chrome, Chrome, Firefox, Opera; shown H0 b c H1 a d H2 e.
const QList<ResultRow> someRows = {
    {"a", "Title A", "http://a.example/", 1},
    {"b", "B \\comma\\ more", "http://b.example/x\\comma\\y", 0},
    {"c\\comma\\k", "Tab\there", "http://c.example/", 0},
    {"d", "Title D", "http://d.example/", 1},
    {"e", "Title E", "http://e.example/", 2},
};

QItemSelection rowsOf(const QAbstractItemModel& model, int top, int bottom) {
  return QItemSelection(model.index(top, 0), model.index(bottom, model.columnCount() - 1));
}

const QString header = QStringLiteral("Type\tTitle\tURL\n");

}  // namespace

TEST(RowCountsText, NamesEachGroupThatHasRowsByItsCaptionThenTheTotal) {
  struct Case {
    QList<ResultRow> rows;
    const char* text;
  };
  const Case cases[] = {
      {{}, "0 rows"},
      {{{"k", "t", "u", 0}}, "Google chrome 1 \u00B7 1 row"},
      {someRows, "Google chrome 2 \u00B7 FireFox 2 \u00B7 Opera 1 \u00B7 5 rows"},
      {{{"k", "t", "u", 9}, {"k", "t", "u", 3}, {"k", "t", "u", 77}, {"k", "t", "u", 3}},
       "Internet Explorer (bugplorer) 2 \u00B7 Vivaldi 1 \u00B7 Other 1 \u00B7 4 rows"},
  };
  for (const Case& c : cases) {
    ResultModel model;
    model.appendRows(c.rows);
    EXPECT_EQ(rowCountsText(model), QString::fromUtf8(c.text));
  }
  // A folded group counts its rows all the same.
  ResultModel model;
  model.appendRows(someRows);
  model.setFolded(0, true);
  EXPECT_EQ(rowCountsText(model),
            QString::fromUtf8("Google chrome 2 \u00B7 FireFox 2 \u00B7 Opera 1 \u00B7 5 rows"));
  // A filter: each group and the total say how many of their rows it lets through, a group
  // left with none as well; cleared, the counts are whole again.
  model.setFilterText(QStringLiteral("title"));
  EXPECT_EQ(rowCountsText(model), QString::fromUtf8("Google chrome 0 of 2 \u00B7 FireFox 2 of 2 "
                                                    "\u00B7 Opera 1 of 1 \u00B7 3 of 5 rows"));
  model.setFilterText({});
  EXPECT_EQ(rowCountsText(model),
            QString::fromUtf8("Google chrome 2 \u00B7 FireFox 2 \u00B7 Opera 1 \u00B7 5 rows"));
}

TEST(StoreReadingText, SaysFileNOfMTheBrowserAndThePath) {
  EXPECT_EQ(storeReadingText(3, 7, 1, "/h/.mozilla/firefox/x/places.sqlite"),
            QString::fromUtf8("File 3 of 7 \u00B7 FireFox \u00B7 ") +
                QDir::toNativeSeparators("/h/.mozilla/firefox/x/places.sqlite"));
  EXPECT_EQ(storeReadingText(1, 1, 6, "C"),
            QString::fromUtf8("File 1 of 1 \u00B7 Chromium \u00B7 C"));
}

TEST(SelectedRowsText, AHeaderLineThenTheSelectedRowsInTheListsOrderWithTheirOwnTexts) {
  ResultModel model;
  model.appendRows(someRows);
  const QList<int> columns = {0, 1, 2};
  // Every row, the headers' rows inside the selection: the group headers are no rows.
  qsizetype rows = -1;
  EXPECT_EQ(selectedRowsText(model, rowsOf(model, 0, model.rowCount() - 1), columns, &rows),
            header +
                "b\tB ; more\thttp://b.example/x;y\n"
                "c;k\tTab here\thttp://c.example/\n"
                "a\tTitle A\thttp://a.example/\n"
                "d\tTitle D\thttp://d.example/\n"
                "e\tTitle E\thttp://e.example/\n");
  EXPECT_EQ(rows, 5);

  // Ranges given out of order and overlapping: each row once, in the list's order.
  QItemSelection scattered = rowsOf(model, 7, 7);                               // e
  scattered.merge(rowsOf(model, 4, 5), QItemSelectionModel::Select);            // a d
  scattered.merge(rowsOf(model, 1, 1), QItemSelectionModel::Select);            // b
  scattered.append(QItemSelectionRange(model.index(5, 0), model.index(5, 2)));  // d again
  EXPECT_EQ(selectedRowsText(model, scattered, columns, &rows),
            header +
                "b\tB ; more\thttp://b.example/x;y\n"
                "a\tTitle A\thttp://a.example/\n"
                "d\tTitle D\thttp://d.example/\n"
                "e\tTitle E\thttp://e.example/\n");
  EXPECT_EQ(rows, 4);

  // The columns shown, in the order shown.
  EXPECT_EQ(selectedRowsText(model, rowsOf(model, 4, 4), {2, 0}),
            "URL\tType\nhttp://a.example/\ta\n");

  // Nothing selected, a header alone: the header line alone, no row.
  EXPECT_EQ(selectedRowsText(model, QItemSelection(), columns, &rows), header);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(selectedRowsText(model, rowsOf(model, 3, 3), columns, &rows), header);
  EXPECT_EQ(rows, 0);

  // A folded group's rows are not in the list, and so not copied.
  model.setFolded(0, true);  // H0 H1 a d H2 e
  EXPECT_EQ(selectedRowsText(model, rowsOf(model, 0, model.rowCount() - 1), columns, &rows),
            header +
                "a\tTitle A\thttp://a.example/\n"
                "d\tTitle D\thttp://d.example/\n"
                "e\tTitle E\thttp://e.example/\n");
}

// Through a model that sorts the list (or filters it), the rows come in that model's order.
TEST(SelectedRowsText, FollowsTheOrderOfAModelThatSortsTheList) {
  ResultModel model;
  model.appendRows(someRows);
  QSortFilterProxyModel sorted;
  sorted.setSourceModel(&model);
  sorted.setSortRole(ResultModel::OrdinalRole);
  sorted.sort(0, Qt::DescendingOrder);  // the last appended first; the headers (-1) last
  EXPECT_EQ(selectedRowsText(sorted, rowsOf(sorted, 0, sorted.rowCount() - 1), {0, 1, 2}),
            header +
                "e\tTitle E\thttp://e.example/\n"
                "d\tTitle D\thttp://d.example/\n"
                "c;k\tTab here\thttp://c.example/\n"
                "b\tB ; more\thttp://b.example/x;y\n"
                "a\tTitle A\thttp://a.example/\n");
}

TEST(SelectedRowsText, ALineBreakOrATabInsideAFieldIsASpace) {
  ResultModel model;
  model.appendRows({{"k\tw", "line\none\r\ntwo", "http://x/\t", 0}});
  EXPECT_EQ(selectedRowsText(model, rowsOf(model, 1, 1), {0, 1, 2}),
            header + "k w\tline one  two\thttp://x/ \n");
}

// The status line counts the rows as they arrive, when the list is emptied and after a load.
TEST_F(WindowsTest, TheStatusLineCountsTheRowsOfEachBrowserAsTheyArrive) {
  auto* lblstatus = widget<StatusLine>(*main, "lblstatus");
  EXPECT_EQ(lblstatus->text(), "0 rows");
  EXPECT_TRUE(lblstatus->activity().isEmpty());
  main->appendRows({{"k", "t", "u", 0}});
  EXPECT_EQ(lblstatus->text(), QString::fromUtf8("Google chrome 1 \u00B7 1 row"));
  main->appendRows({{"k", "t", "u", 1}, {"k", "t", "u2", 0}});
  EXPECT_EQ(lblstatus->text(), QString::fromUtf8("Google chrome 2 \u00B7 FireFox 1 \u00B7 3 rows"));
  widget<ResultView>(*main, "lstresult")->setGroupFolded(0, true);
  EXPECT_EQ(lblstatus->text(), QString::fromUtf8("Google chrome 2 \u00B7 FireFox 1 \u00B7 3 rows"));
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  widget<QAction>(*main, "Cleanlist1")->trigger();
  EXPECT_EQ(lblstatus->text(), "0 rows");
  displayText(recordText({{"k", "t", "u", 2}, {"k", "t", "u", 2}, {"k", "t", "v", 2}}));
  EXPECT_EQ(lblstatus->text(),
            QString::fromUtf8("Opera 2 \u00B7 2 rows"));  // duplicates out
  // The line lies under the list, across the window.
  EXPECT_EQ(lblstatus->geometry().top(),
            widget<ResultView>(*main, "lstresult")->geometry().bottom() + 1);
  EXPECT_EQ(lblstatus->width(), main->width());
}

// While a scan reads a store the line names it, "file n of m" and its browser, beside the
// counts; the scan's end takes it away.
TEST_F(WindowsTest, TheStatusLineNamesTheStoreAScanReads) {
  auto* lblstatus = widget<StatusLine>(*main, "lblstatus");
  const QString store = storePlaces(home->path(), home->configPath()).chrome + "Default/History";
  makeLargeHistory(store, 1000000, "A page about kw");
  writeProfile("P", {"kw"});
  main->refreshProfiles();
  clickProfile("P");
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_FALSE(job.isNull());
  ASSERT_TRUE(waitFor([&] { return widget<TVistaProBar>(*main, "p")->position() > 0; }, 30000))
      << "no row was read";
#ifdef _WIN32
  const char* const first = "File 1 of 2";  // the shell's History folder is the second store
#else
  const char* const first = "File 1 of 1";
#endif
  const QString reading = QString::fromUtf8(first) +
                          QString::fromUtf8(" \u00B7 Google chrome \u00B7 ") +
                          QDir::toNativeSeparators(store);
  EXPECT_EQ(lblstatus->activity(), reading);
  main->resize(1600, 900);  // wide enough for the whole path, however long the system's is
  QApplication::processEvents();
  EXPECT_EQ(lblstatus->shownActivity(), reading);

  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  QTest::mouseClick(widget<QToolButton>(*main, "btnstop"), Qt::LeftButton);
  EXPECT_TRUE(lblstatus->activity().isEmpty());
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 30000));
  EXPECT_TRUE(lblstatus->activity().isEmpty());
  EXPECT_EQ(lblstatus->text(), "0 rows");
}

// Where the line is too narrow for both texts, the activity is cut short in its middle and
// keeps its ends; the counts stay whole.
TEST_F(WindowsTest, TheStatusLineCutsALongActivityShortInItsMiddle) {
  StatusLine& line = *widget<StatusLine>(*main, "lblstatus");
  line.setText("Google chrome 12 \u00B7 12 rows");
  const QString reading = storeReadingText(
      2, 9, 0, "/home/someone/.config/google-chrome/" + QString(60, u'x') + "/History");
  line.setActivity(reading);
  main->resize(1200, 587);
  EXPECT_EQ(line.shownActivity(), reading);
  main->resize(main->minimumWidth(), 587);
  const QString shown = line.shownActivity();
  EXPECT_LT(shown.size(), reading.size());
  EXPECT_TRUE(shown.startsWith("File 2 of 9")) << u8(shown);
  EXPECT_TRUE(shown.endsWith(QDir::toNativeSeparators("/History"))) << u8(shown);
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << u8(shown);
  EXPECT_LE(line.fontMetrics().horizontalAdvance(line.text()) +
                line.fontMetrics().horizontalAdvance(shown),
            line.width());
  line.setActivity(QString());
  EXPECT_TRUE(line.shownActivity().isEmpty());
}

// Counts wider than the line, as several groups give at the window's minimum width, end in
// an ellipsis inside the line instead of running past its edge; a wide line shows them whole.
TEST_F(WindowsTest, TheStatusLineCutsCountsWiderThanTheLineAtTheirEnd) {
  StatusLine& line = *widget<StatusLine>(*main, "lblstatus");
  const QString counts =
      "Google chrome 3 \u00B7 FireFox 2 \u00B7 Opera 1 \u00B7 Internet Explorer (bugplorer) 1 "
      "\u00B7 Comodo Dragon 1 \u00B7 Chromium 4 \u00B7 Microsoft Edge 2 \u00B7 14 rows";
  line.setText(counts);
  main->resize(1200, 587);
  EXPECT_EQ(line.shownText(), counts);
  main->resize(main->minimumWidth(), 587);
  ASSERT_GT(line.fontMetrics().horizontalAdvance(counts), line.width());
  const QString shown = line.shownText();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << u8(shown);
  EXPECT_TRUE(shown.startsWith("Google chrome 3")) << u8(shown);
  EXPECT_LE(line.fontMetrics().horizontalAdvance(shown), line.width());
  EXPECT_EQ(line.text(), counts);  // what the line holds is unchanged
}

// "Copy selected rows" copies the rows selected in the list's order, by group, with a header
// line; "Copy Title" and "Copy URL" still take the row appended first alone.
TEST_F(WindowsTest, CopySelectedRowsCopiesEverySelectedRowAndCopyURLTheFirstAppended) {
  main->appendRows(someRows);
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  const ResultModel& model = *widget<ResultModel>(*main, "resultModel");
  for (int ordinal : {3, 1, 0})
    view.selectionModel()->select(model.indexOfRecord(ordinal),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QClipboard* clipboard = QGuiApplication::clipboard();
  widget<QAction>(*main, "Copyselectedrows1")->trigger();
  // The rows loaded from text carry no visits: their last three cells are empty.
  EXPECT_EQ(clipboard->text(),
            "Type\tTitle\tURL\tLast visit\tVisits\tProfile\n"
            "b\tB ; more\thttp://b.example/x;y\t\t\t\n"
            "a\tTitle A\thttp://a.example/\t\t\t\n"
            "d\tTitle D\thttp://d.example/\t\t\t\n");
  widget<QAction>(*main, "CopyURL1")->trigger();
  EXPECT_EQ(clipboard->text(), "http://a.example/");
  // A column the header hides is not copied.
  for (int column : {ResultModel::titleColumn, ResultModel::lastVisitColumn,
                     ResultModel::visitsColumn, ResultModel::profileColumn})
    view.horizontalHeader()->hideSection(column);
  widget<QAction>(*main, "Copyselectedrows1")->trigger();
  EXPECT_EQ(clipboard->text(),
            "Type\tURL\nb\thttp://b.example/x;y\na\thttp://a.example/\n"
            "d\thttp://d.example/\n");
}

// Many rows: every one of them, once, in the list's order.
TEST_F(WindowsTest, CopySelectedRowsTakesEveryOneOfManyRows) {
  constexpr int count = 200000;
  QList<ResultRow> rows;
  rows.reserve(count);
  for (int i = 0; i < count; ++i)
    rows.append({"kw", QStringLiteral("Title %1").arg(i),
                 QStringLiteral("http://x.example/%1").arg(i), i % 3 == 0 ? 1 : 0});
  main->appendRows(rows);
  widget<ResultView>(*main, "lstresult")->selectAll();
  widget<QAction>(*main, "Copyselectedrows1")->trigger();
  const QString text = QGuiApplication::clipboard()->text();
  const QStringList lines = text.split(u'\n');
  ASSERT_EQ(lines.size(), count + 2);  // the header, the rows, and nothing after the last
  EXPECT_EQ(lines.first(), "Type\tTitle\tURL\tLast visit\tVisits\tProfile");
  EXPECT_TRUE(lines.last().isEmpty());
  // Chrome's rows (i % 3 != 0) first, in append order, then Firefox's.
  EXPECT_EQ(lines[1], "kw\tTitle 1\thttp://x.example/1\t\t\t");
  EXPECT_EQ(lines[2], "kw\tTitle 2\thttp://x.example/2\t\t\t");
  EXPECT_EQ(lines[3], "kw\tTitle 4\thttp://x.example/4\t\t\t");
  const int chrome = count - (count + 2) / 3;
  EXPECT_EQ(lines[chrome],
            QStringLiteral("kw\tTitle %1\thttp://x.example/%1\t\t\t").arg(count - 1));
  EXPECT_EQ(lines[chrome + 1], "kw\tTitle 0\thttp://x.example/0\t\t\t");
  EXPECT_EQ(lines[count], QStringLiteral("kw\tTitle %1\thttp://x.example/%1\t\t\t").arg(count - 2));
}

}  // namespace norvik::test
