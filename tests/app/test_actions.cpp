// SPDX-License-Identifier: GPL-3.0-or-later
// The result list's pop-up menu: opening and copying the selected row, emptying the list,
// and exporting the list to a dump file and loading it back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>

#include "AppTest.h"
#include "platform/platform.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "sources/ScanSources.h"
#include "support/Printers.h"
#include "support/TestSupport.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

void selectRecord(TFrmMain& main, int ordinal) {
  widget<ResultView>(main, "lstresult")
      ->selectionModel()
      ->select(widget<ResultModel>(main, "resultModel")->indexOfRecord(ordinal),
               QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Waits until the load job that the last step started has displayed and is gone.
void waitForLoad(TFrmMain& main) {
  ASSERT_TRUE(waitFor([&] { return !main.jobRunning() && main.loadThread.isNull(); }))
      << "the load job did not end";
}

const QString cleanQuestion =
    QStringLiteral("This action will erase the whole result list.\r\nAre you sure ?");

}  // namespace

TEST_F(WindowsTest, TheMenuOffersItsEightEntriesAlwaysEnabled) {
  const QList<QAction*> actions = widget<QMenu>(*main, "popresult")->actions();
  ASSERT_EQ(actions.size(), 12);
  const struct {
    int at;
    QAction* item;
    const char* caption;
    int image;
  } items[] = {
      {0, widget<QAction>(*main, "Openinbrowser1"), "Open in browser", 20},
      {2, widget<QAction>(*main, "CopyTitle1"), "Copy Title", 23},
      {3, widget<QAction>(*main, "CopyURL1"), "Copy URL", 23},
      {4, widget<QAction>(*main, "Copyselectedrows1"), "Copy selected rows", 23},
      {6, widget<QAction>(*main, "Exportdatatofile1"), "Export data to file", 21},
      {7, widget<QAction>(*main, "Loaddatafromfile1"), "Load data from file", 22},
      {9, widget<QAction>(*main, "Cleanlist1"), "Clean list", 24},
      {11, widget<QAction>(*main, "Scanahomefolder1"), "Scan a home folder\u2026", imgMagnifier},
  };
  for (const auto& it : items) {
    EXPECT_EQ(actions[it.at], it.item);
    EXPECT_EQ(it.item->text(), QString::fromUtf8(it.caption));
    EXPECT_EQ(it.item->icon().cacheKey(), main->img.icon(it.image).cacheKey());
    EXPECT_TRUE(it.item->isEnabled());  // with an empty list too
  }
  for (int at : {1, 5, 8, 10}) EXPECT_TRUE(actions[at]->isSeparator());
  EXPECT_EQ(main->saveDialog()->defaultSuffix(), "csv");
  EXPECT_FALSE(main->saveDialog()->testOption(QFileDialog::DontConfirmOverwrite));  // it asks
}

// The save and open dialogs are made the first time Export and Load are used, each by its
// own item, named SD and OD; later uses show the same dialog again.
TEST_F(WindowsTest, TheFileDialogsAreMadeWhenExportAndLoadAreFirstUsed) {
  ASSERT_TRUE(main->findChildren<QFileDialog*>().isEmpty());
  const struct {
    QAction* item;
    QFileDialog* (TFrmMain::*dialog)();  // the window's own way to it
    const char* name;
    QFileDialog::AcceptMode mode;
  } cases[] = {
      {widget<QAction>(*main, "Exportdatatofile1"), &TFrmMain::saveDialog, "SD",
       QFileDialog::AcceptSave},
      {widget<QAction>(*main, "Loaddatafromfile1"), &TFrmMain::openDialog, "OD",
       QFileDialog::AcceptOpen},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QPointer<QWidget> shown;
    const auto note = [&shown](QWidget* w) { shown = w; };
    for (int use = 0; use < 2; ++use) {
      ModalAnswers answers({[&](QWidget* w) {
        note(w);
        ModalAnswers::cancel()(w);
      }});
      c.item->trigger();
      EXPECT_EQ(answers.pending(), 0);
      QFileDialog* dialog = widget<QFileDialog>(*main, c.name);
      EXPECT_EQ(shown.data(), dialog);
      EXPECT_EQ((main.get()->*c.dialog)(), dialog);
      EXPECT_EQ(dialog->acceptMode(), c.mode);
    }
    EXPECT_EQ(main->findChildren<QFileDialog*>().size(), ++made);  // one dialog, used twice
  }
}

TEST_F(WindowsTest, CopyAndOpenTakeTheSelectedRowThatWasAppendedFirst) {
  auto* Openinbrowser1 = widget<QAction>(*main, "Openinbrowser1");
  auto* lstresult = widget<ResultView>(*main, "lstresult");
  // Appended as Firefox, Chrome, Chrome, Firefox: on screen the Chrome group comes first.
  displayText(recordText({{"a", "Title A", "http://a.example/", 1},
                          {"b", "Title B", "www.b.example/page", 0},
                          {"c", "Title C", "http://c.example/", 0},
                          {"d", "Title D; more", "not a web address", 1}}));
  QClipboard* clipboard = QGuiApplication::clipboard();
  UrlCatcher catcher;

  // Nothing selected: nothing is copied or opened.
  clipboard->setText("before");
  widget<QAction>(*main, "CopyURL1")->trigger();
  widget<QAction>(*main, "CopyTitle1")->trigger();
  Openinbrowser1->trigger();
  EXPECT_EQ(clipboard->text(), "before");
  EXPECT_TRUE(catcher.opened.isEmpty());

  // Three rows: B and C (Chrome, at the top of the screen) and A (Firefox, below them).
  for (int ordinal : {1, 2, 0}) selectRecord(*main, ordinal);
  ASSERT_EQ(lstresult->selectionModel()->selectedRows().size(), 3);
  ASSERT_LT(
      lstresult->visualRect(widget<ResultModel>(*main, "resultModel")->indexOfRecord(1)).top(),
      lstresult->visualRect(widget<ResultModel>(*main, "resultModel")->indexOfRecord(0)).top());
  EXPECT_EQ(lstresult->selectedRecord(), 0);
  widget<QAction>(*main, "CopyURL1")->trigger();
  EXPECT_EQ(clipboard->text(), "http://a.example/");
  widget<QAction>(*main, "CopyTitle1")->trigger();
  EXPECT_EQ(clipboard->text(), "Title A");
  Openinbrowser1->trigger();
  EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("http://a.example/")}));

  // Only web addresses open.
  lstresult->clearSelection();
  selectRecord(*main, 3);
  catcher.opened.clear();
  Openinbrowser1->trigger();
  EXPECT_TRUE(catcher.opened.isEmpty());
  selectRecord(*main, 1);  // B was appended before D: "www." opens as http
  Openinbrowser1->trigger();
  EXPECT_EQ(catcher.opened, QList<QUrl>({QUrl("http://www.b.example/page")}));
}

// The list shows a ";" of an entry as the stored escape "\comma\"; what is opened or copied
// is the entry's own text, with ";" again.
TEST_F(WindowsTest, OpenAndCopyHandOnTheEntrysOwnTextNotTheEscape) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  const struct {
    const char* what;
    ResultRow entry;  // as the browser had it
    const char* opened;
  } cases[] = {
      {"a ; in the address",
       {"w", "Widgets", "http://shop.example/?q=widget;sort=asc", 0},
       "http://shop.example/?q=widget;sort=asc"},
      {"several in both",
       {"w", "A; B;; C", "https://x.example/a;b;c", 1},
       "https://x.example/a;b;c"},
      {"none", {"w", "Plain", "http://plain.example/", 2}, "http://plain.example/"},
  };
  QClipboard* clipboard = QGuiApplication::clipboard();
  UrlCatcher catcher;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    resultModel->clear();
    displayText(recordText({c.entry}));  // the record text escapes every ";"
    ASSERT_EQ(resultModel->recordCount(), 1);
    const ResultRow stored = resultModel->rows().toList()[0];
    EXPECT_FALSE(stored.title.contains(u';'));
    EXPECT_EQ(stored.url.count(QStringLiteral("\\comma\\")), c.entry.url.count(u';'));
    // The list shows the stored form.
    const QModelIndex title = resultModel->indexOfRecord(0, 1);
    const QModelIndex url = resultModel->indexOfRecord(0, 2);
    EXPECT_EQ(title.data().toString(), stored.title);
    EXPECT_EQ(url.data().toString(), stored.url);

    selectRecord(*main, 0);
    widget<QAction>(*main, "CopyTitle1")->trigger();
    EXPECT_EQ(clipboard->text(), c.entry.title);
    widget<QAction>(*main, "CopyURL1")->trigger();
    EXPECT_EQ(clipboard->text(), c.entry.url);
    catcher.opened.clear();
    widget<QAction>(*main, "Openinbrowser1")->trigger();
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl(QString::fromLatin1(c.opened)));
    EXPECT_FALSE(catcher.opened[0].toString(QUrl::FullyEncoded).contains("%5C"));  // no backslash
    // Still shown as stored.
    EXPECT_EQ(url.data().toString(), stored.url);
  }
}

TEST_F(WindowsTest, CleanListAsksFirstAndOnlyYesEmptiesTheList) {
  auto* Cleanlist1 = widget<QAction>(*main, "Cleanlist1");
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  // On an empty list it still asks.
  {
    ModalAnswers answers({ModalAnswers::click(QMessageBox::Yes)});
    Cleanlist1->trigger();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].title, "Warning");
    EXPECT_EQ(answers.seen[0].text, cleanQuestion);
    EXPECT_EQ(answers.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(answers.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
  }
  displayText(recordText({{"a", "t", "http://a/", 0}, {"b", "t", "http://b/", 2}}));
  main->showStats(7, 0, 0, 0, 0, 0);
  {
    ModalAnswers answers({ModalAnswers::click(QMessageBox::No)});
    Cleanlist1->trigger();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(resultModel->recordCount(), 2);
  }
  {
    ModalAnswers answers({ModalAnswers::click(QMessageBox::Yes)});
    Cleanlist1->trigger();
    EXPECT_EQ(answers.pending(), 0);
  }
  EXPECT_EQ(resultModel->recordCount(), 0);
  // No group is left in the list; a group comes back with its rows.
  EXPECT_EQ(resultModel->rowCount(), 0);
  for (int slot = 0; slot < ResultModel::slotCount; ++slot) {
    EXPECT_FALSE(resultModel->groupIndex(slot).isValid()) << slot;
    EXPECT_FALSE(widget<ResultView>(*main, "lstresult")->isGroupShown(slot)) << slot;
  }
  EXPECT_EQ(sliceValues(*main->statsWindow()).value(0), 7);  // the chart keeps its last counts
  main->appendRows({{"c", "t", "http://c/", 2}});
  EXPECT_EQ(groupRows(*resultModel, 2), QStringList({"c|t|http://c/"}));
}

TEST_F(WindowsTest, ExportCleanListAndLoadGiveTheSameRowsInTheSameOrderAndGroups) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  QTemporaryDir dir;
  const QString path = dir.path() + "/results.csv";
  // Scan order, so the groups on screen are not the append order; one line twice, a code no
  // browser has, a browser added after the first six, an empty title, a ";" that the display
  // escapes, text outside ASCII.
  const QList<ResultRow> found = {
      {"tv", "News; sport", "http://a.example/", 0},
      {"tv", "", "http://rm.example/", 4},
      {u"caf\u00E9"_qs, u"Cr\u00E8me br\u00FBl\u00E9e"_qs, "http://b.example/", 1},
      {"tv", "odd", "http://odd.example/", 42},
      {"tv", "Brave page", "http://brave.example/", 8},
      {"tv", "News; sport", "http://a.example/", 0},
      {"radio", "Opera page", "http://o.example/", 2},
      {"radio", "--", "history item", 3},
  };
  widget<QCheckBox>(*main, "checkdoublons")->setChecked(false);  // the repeated line stays
  displayText(recordText(found));
  const QList<ResultRow> shown = resultModel->rows().toList();
  ASSERT_EQ(shown.size(), found.size());
  EXPECT_EQ(shown[0].title, "News\\comma\\ sport");
  QStringList groupsShown[ResultModel::slotCount];
  for (int slot = 0; slot < ResultModel::slotCount; ++slot)
    groupsShown[slot] = groupRows(*resultModel, slot);

  {
    ModalAnswers answers({ModalAnswers::pickFile(path), ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(answers.seen[1].title, "Success");
    EXPECT_EQ(answers.seen[1].text,
              "Result list dump was successfully save to \r\n" + QDir::toNativeSeparators(path));
    EXPECT_EQ(answers.seen[1].icon, QMessageBox::Information);
    EXPECT_EQ(answers.seen[1].buttons, QMessageBox::Ok);
  }
  // The append order, not the order on screen.
  // "café" and "Crème brûlée" in the system's code page (Windows-1252 in the Windows tests).
  const std::string cafe = platform::ansiIsUtf8() ? "caf\xC3\xA9;Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
                                                  : "caf\xE9;Cr\xE8me br\xFBl\xE9";
  EXPECT_EQ(readFile(path).toStdString(),
            "tv;News\\comma\\ sport;http://a.example/;0\r\n"
            "tv;;http://rm.example/;4\r\n" +
                cafe +
                "e;http://b.example/;1\r\n"
                "tv;odd;http://odd.example/;42\r\n"
                "tv;Brave page;http://brave.example/;8\r\n"
                "tv;News\\comma\\ sport;http://a.example/;0\r\n"
                "radio;Opera page;http://o.example/;2\r\n"
                "radio;--;history item;3\r\n");

  {
    ModalAnswers answers({ModalAnswers::click(QMessageBox::Yes)});
    widget<QAction>(*main, "Cleanlist1")->trigger();
  }
  ASSERT_EQ(resultModel->recordCount(), 0);
  main->statsWindow()->hide();

  {
    ModalAnswers answers({ModalAnswers::pickFile(path)});
    widget<QAction>(*main, "Loaddatafromfile1")->trigger();
    EXPECT_EQ(answers.pending(), 0);
    waitForLoad(*main);
    EXPECT_EQ(answers.seen.size(), 1);  // no box after a load
  }
  EXPECT_EQ(resultModel->rows().toList(), shown);
  for (int slot = 0; slot < ResultModel::slotCount; ++slot)
    EXPECT_EQ(groupRows(*resultModel, slot), groupsShown[slot]) << slot;
  EXPECT_TRUE(main->statsWindow()->isVisible());
  EXPECT_EQ(sliceValues(*main->statsWindow()), QList<double>({2, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->max(), 8);  // the bar ran over the loaded lines
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->position(), 0);

  // Loaded again, with duplicates removed: the list is not emptied first, and the loaded
  // lines are compared with each other only.
  widget<QCheckBox>(*main, "checkdoublons")->setChecked(true);
  {
    ModalAnswers answers({ModalAnswers::pickFile(path)});
    widget<QAction>(*main, "Loaddatafromfile1")->trigger();
    waitForLoad(*main);
  }
  QList<ResultRow> twice = shown;
  QList<ResultRow> once = shown;
  once.removeAt(5);
  twice.append(once);
  EXPECT_EQ(resultModel->rows().toList(), twice);
  EXPECT_EQ(sliceValues(*main->statsWindow()), QList<double>({1, 1, 1, 1, 1, 0, 1}));
}

TEST_F(WindowsTest, ALoadThatStopsAtALineWhichIsNoRecordSaysSoAfterTheStatistics) {
  struct Case {
    const char* what;
    QByteArray file;
    bool duplicates;
    qsizetype line;  // 0: the file loads whole and nothing is said
    int rows;
  } const cases[] = {
      {"a blank line in the middle", B("a;t;u;0\r\nb;t;u;1\r\n\r\nc;t;u;2\r\n"), false, 3, 2},
      {"five fields, LF only", B("a;t;u;0\nx;y;z;w;1\nc;t;u;2\n"), false, 2, 1},
      {"the first line", B("some text\r\na;t;u;0\r\n"), false, 1, 0},
      {"lone CRs, the last line", B("a;t;u;0\rb;t;u;1\rno group"), false, 3, 2},
      // The line of the file, not of the lines left once duplicates are removed.
      {"after a duplicate removed", B("a;t;u;0\r\na;t;u;0\r\nb;t;u;1\r\nbad;1x\r\n"), true, 4, 2},
      {"a good file", B("a;t;u;0\r\nb;t;u;1\r\n"), false, 0, 2},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    widget<ResultModel>(*main, "resultModel")->clear();
    main->statsWindow()->hide();
    widget<QCheckBox>(*main, "checkdoublons")->setChecked(c.duplicates);
    const QString path = dir.path() + "/load.csv";
    writeFile(path, c.file);
    bool statisticsFirst = false;
    QList<ModalAnswers::Step> steps{ModalAnswers::pickFile(path)};
    if (c.line > 0)
      steps.append([&](QWidget* box) {
        statisticsFirst = main->statsWindow()->isVisible();
        ModalAnswers::click(QMessageBox::Ok)(box);
      });
    ModalAnswers answers(steps);
    widget<QAction>(*main, "Loaddatafromfile1")->trigger();
    waitForLoad(*main);
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), c.rows);
    EXPECT_TRUE(main->statsWindow()->isVisible());
    if (c.line == 0) {
      EXPECT_EQ(answers.seen.size(), 1);  // the file dialog alone
      continue;
    }
    ASSERT_EQ(answers.seen.size(), 2);
    const QString loaded =
        c.rows == 1 ? QStringLiteral("1 row was") : QStringLiteral("%1 rows were").arg(c.rows);
    expectBox(answers.seen[1], "Load data from file",
              QStringLiteral("The file \"%1\" was loaded only in part: line %2 is not a result "
                             "record (keyword;title;URL;browser number).\n%3 loaded from the "
                             "lines before it; line %2 and the lines after it were not loaded.")
                  .arg(QDir::toNativeSeparators(path), QString::number(c.line), loaded),
              QMessageBox::Warning, QMessageBox::Ok);
    EXPECT_TRUE(statisticsFirst);
  }

  // Records handed over as a text, as a scan's are, end the display in silence.
  ModalAnswers answers;
  displayText(QStringLiteral("a;t;u;0\r\n\r\nb;t;u;1\r\n"));
  EXPECT_TRUE(answers.seen.isEmpty());
}

TEST_F(WindowsTest, ExportTakesTheDefaultExtensionWritesAnEmptyListAndCancelWritesNothing) {
  QTemporaryDir dir;
  {
    ModalAnswers answers({ModalAnswers::cancel()});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    EXPECT_EQ(answers.seen.size(), 1);  // no message
  }
  {
    ModalAnswers answers(
        {ModalAnswers::pickFile(dir.path() + "/dump"), ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.seen.size(), 2);
    EXPECT_EQ(answers.seen[1].text, "Result list dump was successfully save to \r\n" +
                                        QDir::toNativeSeparators(dir.path() + "/dump.csv"));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"dump.csv"}));
  {
    // The dialog opens with an empty name box again.
    ModalAnswers answers({ModalAnswers::cancel()});
    exportAndWait();
    ASSERT_EQ(answers.seen.size(), 1);
    EXPECT_EQ(answers.seen[0].text, "");
  }
  EXPECT_EQ(QFileInfo(dir.path() + "/dump.csv").size(), 0);  // an empty list, an empty file

  // A cancelled load starts nothing.
  ModalAnswers answers({ModalAnswers::cancel()});
  widget<QAction>(*main, "Loaddatafromfile1")->trigger();
  EXPECT_EQ(answers.pending(), 0);
  EXPECT_TRUE(main->loadThread.isNull());
  EXPECT_FALSE(main->jobRunning());
}

// An export into a file that cannot be created: the common error box names the file and the
// reason, no success box follows, and the list stays.
TEST_F(WindowsTest, AnExportIntoAMissingFolderShowsTheErrorBox) {
  QTemporaryDir dir;
  displayText(recordText({{"a", "t", "http://a/", 0}}));
  const QString path = dir.path() + "/missing/out.csv";
  ModalAnswers answers({ModalAnswers::pickFile(path), ModalAnswers::click(QMessageBox::Ok)});
  exportAndWait();
  EXPECT_EQ(answers.pending(), 0);
  ASSERT_EQ(answers.seen.size(), 2);  // the error box, and no success box after it
  EXPECT_EQ(answers.seen[1].title, "Norvik");
  EXPECT_EQ(answers.seen[1].icon, QMessageBox::Critical);
  EXPECT_EQ(answers.seen[1].text, "Cannot create file \"" + QDir::toNativeSeparators(path) +
                                      "\". " + fileReason(ENOENT, win32::pathNotFound));
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/missing"));
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 1);
}

TEST_F(WindowsTest, AnExportIntoAReadOnlyFolderShowsTheErrorBoxAndKeepsTheOldFile) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder's read-only flag does not stop writing into it on Windows";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
#endif
  QTemporaryDir dir;
  displayText(recordText({{"a", "t", "http://a/", 0}}));
  writeFile(dir.path() + "/ro/out.csv", "old;file;here;1\r\n");
  ASSERT_TRUE(QFile::setPermissions(dir.path() + "/ro", QFile::ReadOwner | QFile::ExeOwner));
  // The file exists: the dialog asks first, and Yes goes on to the write that fails.
  ModalAnswers answers({ModalAnswers::pickFile(dir.path() + "/ro/out.csv"),
                        ModalAnswers::click(QMessageBox::Yes),
                        ModalAnswers::click(QMessageBox::Ok)});
  exportAndWait();
  EXPECT_EQ(answers.pending(), 0);
  ASSERT_EQ(answers.seen.size(), 3);  // the question, the error box, and no success box
  EXPECT_EQ(answers.seen[2].title, "Norvik");
  EXPECT_EQ(answers.seen[2].icon, QMessageBox::Critical);
  EXPECT_EQ(answers.seen[2].text,
            "Cannot create file \"" + dir.path() + "/ro/out.csv\". " + systemReason(EACCES));
  QFile::setPermissions(dir.path() + "/ro", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(readFile(dir.path() + "/ro/out.csv"), "old;file;here;1\r\n");
  EXPECT_EQ(QDir(dir.path() + "/ro").entryList(QDir::Files | QDir::Hidden),
            QStringList({"out.csv"}));
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 1);
}

// An existing file is replaced only after the save dialog's question: No returns to the
// dialog, where another name or Cancel may follow; Yes replaces it.
TEST_F(WindowsTest, ExportAsksBeforeReplacingAnExistingFile) {
  QTemporaryDir dir;
  const QString old = dir.path() + "/results.csv";
  const QByteArray before = "earlier;export;http://e/;0\r\n";
  displayText(recordText({{"a", "t", "http://a/", 0}}));
  const QByteArray now = "a;t;http://a/;0\r\n";
  const auto question = [](const ModalAnswers::Seen& box, const QString& name) {
    EXPECT_EQ(box.className, "QMessageBox");
    EXPECT_TRUE(box.text.contains(name)) << box.text.toStdString();
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
  };
  const struct {
    const char* what;
    QString typed;        // the name typed in the dialog
    QString afterNo;      // after No: another name, or empty for Cancel
    bool yes;             // Yes to the question
    QByteArray oldAfter;  // the existing file afterwards
  } cases[] = {
      {"No, then Cancel", old, QString(), false, before},
      {"No, then another name", old, dir.path() + "/other.csv", false, before},
      {"Yes", old, QString(), true, now},
      {"a name without its extension", dir.path() + "/results", QString(), true, now},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(old, before);
    QFile::remove(dir.path() + "/other.csv");
    ModalAnswers answers;
    if (c.yes) {
      answers.then(ModalAnswers::pickFile(c.typed)).then(ModalAnswers::click(QMessageBox::Yes));
    } else {
      answers.then(ModalAnswers::returnsToWindow(ModalAnswers::pickFile(c.typed)))
          .then(ModalAnswers::click(QMessageBox::No))
          .then(c.afterNo.isEmpty() ? ModalAnswers::cancel() : ModalAnswers::pickFile(c.afterNo));
    }
    const bool written = c.yes || !c.afterNo.isEmpty();
    if (written) answers.then(ModalAnswers::click(QMessageBox::Ok));
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_GE(answers.seen.size(), 2);
    question(answers.seen[1], "results.csv");
    if (!c.yes) {
      EXPECT_EQ(answers.seen.value(2).className, "QFileDialog");  // back in the dialog
    }
    EXPECT_EQ(readFile(old), c.oldAfter);
    EXPECT_EQ(answers.seen.last().title == "Success", written);
    if (!c.afterNo.isEmpty()) {
      EXPECT_EQ(readFile(c.afterNo), now);
    }
  }
}

TEST_F(WindowsTest, ALoadThatCannotReadTheFileShowsTheErrorBoxAndChangesNothing) {
  QTemporaryDir dir;
  displayText(recordText({{"a", "t", "http://a/", 0}}));
  main->statsWindow()->hide();
  const QString missing = dir.path() + "/missing.csv";
  ModalAnswers answers({ModalAnswers::pickFile(missing), ModalAnswers::click(QMessageBox::Ok)});
  widget<QAction>(*main, "Loaddatafromfile1")->trigger();
  ASSERT_TRUE(waitFor([&] { return answers.pending() == 0; })) << "no error box";
  waitForLoad(*main);
  ASSERT_EQ(answers.seen.size(), 2);
  EXPECT_EQ(answers.seen[1].title, "Norvik");
  EXPECT_EQ(answers.seen[1].icon, QMessageBox::Critical);
  EXPECT_EQ(answers.seen[1].text, "Cannot open file \"" + QDir::toNativeSeparators(missing) +
                                      "\". " + fileReason(ENOENT, win32::fileNotFound));
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 1);
  EXPECT_FALSE(main->statsWindow()->isVisible());
}

TEST_F(WindowsTest, AFileLoadRunsBesideAnotherJobWithoutWaitingForIt) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  // A long display keeps one job busy while a file load runs beside it; the loaded rows
  // come at once, without waiting for the first job's end.
  QString big;
  for (int i = 0; i < 1000000; ++i)
    big += QStringLiteral("big;t;http://big.example/%1;0\r\n").arg(i);
  QTemporaryDir dir;
  const QString path = dir.path() + "/small.csv";
  const char16_t line[] = u"s;t;u;5\r\n";  // in UTF-16 LE with its mark
  writeFile(path, QByteArray("\xFF\xFE", 2) +
                      QByteArray(reinterpret_cast<const char*>(line), sizeof(line) - 2));
  QPointer<TScanThread> first = main->startLoadJob(big);
  ASSERT_TRUE(waitFor([&] { return resultModel->recordCount() > 0; }));
  {
    ModalAnswers answers({ModalAnswers::pickFile(path)});
    widget<QAction>(*main, "Loaddatafromfile1")->trigger();
  }
  EXPECT_NE(main->loadThread, first);  // the field holds the latest load
  ASSERT_TRUE(waitFor([&] { return resultModel->groupRowCount(5) == 1; }));
  EXPECT_FALSE(first.isNull()) << "the first job ended before the file's rows came";
  ASSERT_TRUE(waitFor([&] { return !main->jobRunning(); }, 60000));
  EXPECT_EQ(resultModel->recordCount(), 1000001);
}

TEST_F(WindowsTest, AnExportOntoAFileTheScanReadsIsRefusedWithTheErrorBox) {
  // A history of the fake home, a link to it and its write-ahead log: each is left as it
  // was. (The save dialog adds ".csv" to a name without an extension.)
  const QString store =
      storePlaces(home->path(), home->configPath()).firefox + "abcd.default/places.sqlite";
  makeFirefoxPlaces(store, {{"http://a.example/", "a page"}});
  writeFile(store + "-wal", "log");
  QStringList targets = {store, store + "-wal"};
  QTemporaryDir dir;
  const QString link = dir.path() + "/link.csv";
#ifndef _WIN32  // a Windows shortcut is a file of its own, not a link the system follows
  ASSERT_TRUE(QFile::link(store, link));
  targets << link;
#endif
  const QByteArray history = readFile(store);
  displayText(recordText({{"a", "t", "http://a/", 0}}));
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    const QByteArray before = readFile(target);
    // The file exists: the dialog asks whether to replace it, and Yes still writes nothing.
    ModalAnswers answers({ModalAnswers::pickFile(target), ModalAnswers::click(QMessageBox::Yes),
                          ModalAnswers::click(QMessageBox::Ok)});
    exportAndWait();
    EXPECT_EQ(answers.pending(), 0);
    ASSERT_EQ(answers.seen.size(), 3);  // the question, the error box, and no success box
    EXPECT_TRUE(answers.seen[1].text.contains(QFileInfo(target).fileName()));
    EXPECT_EQ(answers.seen[2].title, "Norvik");
    EXPECT_EQ(answers.seen[2].icon, QMessageBox::Critical);
    const TextFileError refusal{target, scannedFileReason(store), true};
    EXPECT_EQ(answers.seen[2].text, refusal.message());
    EXPECT_EQ(readFile(target), before);
  }
  EXPECT_EQ(readFile(store), history);
#ifndef _WIN32
  EXPECT_TRUE(QFileInfo(link).isSymLink());
#endif
}

}  // namespace norvik::test
