// SPDX-License-Identifier: GPL-3.0-or-later
// The "Visited" range of the window (the scan's and the list's) and "Scan a home folder…".
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <optional>

#include "AppTest.h"
#include "results/FilterBox.h"
#include "results/ResultModel.h"
#include "results/VisitedBox.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

constexpr qint64 chromiumEpochMs = 11644473600000;  // 1601-01-01 to 1970-01-01
constexpr qint64 dayMs = 86400000;
// 2027-01-04T00:00 in the zone CET-1.
constexpr qint64 jan4 = 1799017200000;

// A Chromium History of the entries, each last visited at its instant (ms since 1970; 0 for
// an entry that a store keeps without a visit time).
void makeVisitedHistory(const QString& path, const QList<std::pair<Entry, qint64>>& entries) {
  QList<Entry> plain;
  for (const auto& [entry, at] : entries) plain.append(entry);
  makeChromiumHistory(path, plain);
  Db db(path);
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const qint64 at = entries[i].second;
    const QByteArray micros = at ? QByteArray::number((at + chromiumEpochMs) * 1000) : "0";
    db.exec("UPDATE urls SET last_visit_time = " + micros +
            " WHERE id = " + QByteArray::number(i + 1));
  }
}

QStringList titles(const ResultModel& model) {
  QStringList out;
  for (const int ordinal : model.shownRecords()) out.append(model.record(ordinal).title);
  return out;
}

class VisitedTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    tz_.emplace("TZ", "CET-1");  // an hour ahead of UTC, no summer time
    tzset();
    widget<VisitedBox>(*main, "pvisited")->setClock([] { return QDate(2027, 1, 4); });
    writeProfile("News", {"news"});
    main->refreshProfiles();
    clickProfile("News");
  }
  void TearDown() override {
    WindowsTest::TearDown();
    tz_.reset();
    tzset();
  }
  // Entries of every age in the Chrome store of `home`: today, 29 days back, 30 days back
  // (a millisecond before the 30 days' first midnight), last year, none.
  static void makeAges(const QString& chromeFolder) {
    makeVisitedHistory(chromeFolder + "Default/History",
                       {{{"https://a.example/news", "news today"}, jan4 + 3600000},
                        {{"https://b.example/news", "news 29 days back"}, jan4 - 29 * dayMs},
                        {{"https://c.example/news", "news 30 days back"}, jan4 - 29 * dayMs - 1},
                        {{"https://d.example/news", "news last year"}, jan4 - 40 * dayMs},
                        {{"https://e.example/news", "news without a time"}, 0}});
  }
  std::optional<ScopedEnv> tz_;
};

// Scans a home from the menu's handler and waits for the job to be gone.
void scanHomeAndWait(TFrmMain& main, const QString& home) {
  main.scanHome(home);
  ASSERT_FALSE(main.scanThread.isNull()) << "no scan started";
  QPointer<TScanThread> job = main.scanThread;
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000)) << "the scan did not end";
}

}  // namespace

TEST_F(VisitedTest, TheChoiceListsThePresetsAndBetweenShowsTwoDateFields) {
  auto* pvisited = widget<VisitedBox>(*main, "pvisited");
  QStringList items;
  for (int i = 0; i < pvisited->choice->count(); ++i) items.append(pvisited->choice->itemText(i));
  EXPECT_EQ(items, QStringList({"Any time", "Today", "Last 7 days", "Last 30 days", "This year",
                                "Between\u2026"}));
  EXPECT_EQ(pvisited->preset(), VisitPreset::anyTime);
  EXPECT_FALSE(pvisited->range().bounded());
  EXPECT_FALSE(pvisited->fromDate->isVisible());
  // Right of the filter box, on its row.
  EXPECT_EQ(pvisited->geometry().top(), widget<FilterBox>(*main, "edtfilter")->geometry().top());
  EXPECT_EQ(pvisited->geometry().left(),
            widget<FilterBox>(*main, "edtfilter")->geometry().right() + 1);
  const int narrow = pvisited->width();

  pvisited->setPreset(VisitPreset::between);
  EXPECT_TRUE(pvisited->fromDate->isVisible());
  EXPECT_TRUE(pvisited->toDate->isVisible());
  EXPECT_GT(pvisited->width(), narrow);
  // The last day never comes before the first.
  pvisited->setDays(QDate(2026, 12, 1), QDate(2026, 12, 24));
  pvisited->toDate->setDate(QDate(2026, 11, 30));
  EXPECT_EQ(pvisited->firstDay(), QDate(2026, 11, 30));
  EXPECT_EQ(pvisited->rangeText(), "visited between 2026-11-30 and 2026-11-30");
}

TEST_F(VisitedTest, AScanOfTheLast30DaysListsWhatSinceItsFirstDayLists) {
  auto* pvisited = widget<VisitedBox>(*main, "pvisited");
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  auto* lblstatus = widget<StatusLine>(*main, "lblstatus");
  makeAges(storePlaces(home->path(), home->configPath()).chrome);
  pvisited->setPreset(VisitPreset::last30Days);
  EXPECT_EQ(pvisited->range().from, parseVisitBound("2026-12-06", false));
  scanAndWait();
  EXPECT_EQ(titles(*resultModel), QStringList({"news today", "news 29 days back"}));
  EXPECT_EQ(resultModel->recordCount(),
            2);  // left out of the scan, not only hidden
  EXPECT_TRUE(lblstatus->text().endsWith(" \u00B7 visited last 30 days (since 2026-12-06)"))
      << u8(lblstatus->text());

  // Back to any time: a new scan lists every entry, the one without a time as well.
  pvisited->setPreset(VisitPreset::anyTime);
  EXPECT_EQ(lblstatus->text(), "Google chrome 2 \u00B7 2 rows");
  scanAndWait();
  EXPECT_EQ(resultModel->recordCount(), 5);
}

TEST_F(VisitedTest, TheRangeFiltersTheRowsListedAlreadyWithTheFilterText) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  auto* pvisited = widget<VisitedBox>(*main, "pvisited");
  makeAges(storePlaces(home->path(), home->configPath()).chrome);
  scanAndWait();
  ASSERT_EQ(resultModel->recordCount(), 5);
  const struct {
    VisitPreset preset;
    QStringList listed;
  } cases[] = {
      {VisitPreset::today, {"news today"}},
      {VisitPreset::last7Days, {"news today"}},
      {VisitPreset::last30Days, {"news today", "news 29 days back"}},
      {VisitPreset::thisYear, {"news today"}},
      {VisitPreset::anyTime,
       {"news today", "news 29 days back", "news 30 days back", "news last year",
        "news without a time"}},
  };
  for (const auto& c : cases) {
    pvisited->setPreset(c.preset);
    EXPECT_EQ(titles(*resultModel), c.listed) << u8(VisitedBox::presetCaption(c.preset));
  }
  // With a text both must hold. The range's last day ends at its last millisecond.
  pvisited->setPreset(VisitPreset::between);
  pvisited->setDays(QDate(2026, 11, 1), QDate(2026, 12, 5));
  EXPECT_EQ(titles(*resultModel), QStringList({"news 30 days back", "news last year"}));
  resultModel->setFilterText("days");
  EXPECT_EQ(titles(*resultModel), QStringList({"news 30 days back"}));
  EXPECT_EQ(widget<StatusLine>(*main, "lblstatus")->text(),
            "Google chrome 1 of 5 \u00B7 1 of 5 rows \u00B7 visited between 2026-11-01 and "
            "2026-12-05");
  resultModel->setFilterText("day");  // a letter taken back
  EXPECT_EQ(titles(*resultModel), QStringList({"news 30 days back"}));
  resultModel->setFilterText("");
  EXPECT_EQ(titles(*resultModel), QStringList({"news 30 days back", "news last year"}));
  // Taking the range away keeps the text's rows.
  resultModel->setFilterText("day");
  pvisited->setPreset(VisitPreset::anyTime);
  EXPECT_EQ(titles(*resultModel),
            QStringList({"news today", "news 29 days back", "news 30 days back"}));
}

TEST_F(VisitedTest, AnotherHomeIsScannedAsTheConsolesHomeWithoutClosingABrowser) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  auto* lblstatus = widget<StatusLine>(*main, "lblstatus");
  // A Linux home and a Windows user folder on a mounted disk, in the disk's letter case.
  QTemporaryDir disk;
  const QString linuxHome = disk.path() + "/home/bob";
  makeChromiumHistory(linuxHome + "/.config/google-chrome/Profile 2/History",
                      {{"https://bob.example/news", "Bob's news"}});
  makeFirefoxPlaces(linuxHome + "/.mozilla/firefox/b.default/places.sqlite",
                    {{"https://bob.mozilla.example/", "news by Firefox"}});
  const QString user = disk.path() + "/Users/alice";
  makeChromiumHistory(user + "/appdata/LOCAL/Google/Chrome/User Data/Default/History",
                      {{"https://alice.example/news", "Alice's news"}});
  // This user's own stores are not read.
  makeChromiumHistory(storePlaces(home->path(), home->configPath()).chrome + "Default/History",
                      {{"https://mine.example/news", "my news"}});
  const auto before = snapshot(disk.path());

  scanHomeAndWait(*main, linuxHome);
  EXPECT_TRUE(closer->calls.isEmpty()) << u8(closer->calls.join(' '));
  EXPECT_TRUE(boxes->titles().isEmpty()) << u8(boxes->titles().join(' '));
  EXPECT_EQ(resultModel->rows().toList(),
            QList<ResultRow>({{"news", "Bob's news", "https://bob.example/news", 0},
                              {"news", "news by Firefox", "https://bob.mozilla.example/", 1}}));
  EXPECT_EQ(resultModel->rows().at(0).store()->profile, "Profile 2");
  EXPECT_TRUE(lblstatus->text().endsWith(" \u00B7 home " + QDir::toNativeSeparators(linuxHome)))
      << u8(lblstatus->text());

  scanHomeAndWait(*main, user + "/");
  EXPECT_EQ(resultModel->rows().toList(),
            QList<ResultRow>({{"news", "Alice's news", "https://alice.example/news", 0}}));
  EXPECT_TRUE(closer->calls.isEmpty());
  EXPECT_EQ(snapshot(disk.path()), before);

  // A scan of this user's histories says no home again.
  scanAndWait();
  EXPECT_EQ(titles(*resultModel), QStringList({"my news"}));
  EXPECT_FALSE(lblstatus->text().contains("home")) << u8(lblstatus->text());
}

TEST_F(VisitedTest, TheUsersOwnHomeAsksScansQuestionAndAFolderThatCannotBeReadIsSaid) {
  boxes->then(ModalAnswers::click(QMessageBox::No));
  main->scanHome(QDir::homePath() + "/");  // this user's own, however written
  EXPECT_TRUE(main->scanThread.isNull());
  EXPECT_EQ(boxes->titles(), QStringList({"Close browsers"}));

  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  main->scanHome(home->path() + "/none");
  EXPECT_TRUE(main->scanThread.isNull());
  ASSERT_EQ(boxes->seen.size(), 2);
  expectBox(boxes->seen[1], "Scan a home folder",
            "The home folder \"" + QDir::toNativeSeparators(home->path() + "/none") +
                "\" cannot be read: it does not exist",
            QMessageBox::Critical, QMessageBox::Ok);
}

TEST_F(VisitedTest, CtrlShiftOChoosesTheFolderAndTheRangeHoldsForTheHome) {
  QTemporaryDir other;
  makeAges(other.path() + "/.config/google-chrome/");
  widget<VisitedBox>(*main, "pvisited")->setPreset(VisitPreset::today);
  EXPECT_EQ(widget<QAction>(*main, "Scanahomefolder1")->text(), "Scan a home folder\u2026");
  EXPECT_TRUE(widget<QMenu>(*main, "popresult")
                  ->actions()
                  .contains(widget<QAction>(*main, "Scanahomefolder1")));
  boxes->then(ModalAnswers::pickFile(other.path()));
  QTest::keyClick(main.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(boxes->seen.size(), 1);
  EXPECT_EQ(boxes->seen[0].className, "QFileDialog");
  ASSERT_FALSE(main->scanThread.isNull()) << "no scan started";
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000));
  EXPECT_EQ(titles(*widget<ResultModel>(*main, "resultModel")), QStringList({"news today"}));
  EXPECT_TRUE(closer->calls.isEmpty());
}

// The browsers' own stores below another home: the window's rows are the console's, line for
// line, with the range as --since and --until and without.
TEST_F(VisitedTest, AHomeScanWithARangeListsWhatTheConsoleListsOfThatHome) {
  auto* pvisited = widget<VisitedBox>(*main, "pvisited");
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
#ifdef _WIN32
  // The stores are placed where this system's browsers keep them, which on Windows is no home
  // folder's layout; the Windows user folder has a test of its own below.
  GTEST_SKIP() << "the fixture home has the Linux layout only on Linux";
#endif
  QTemporaryDir other;
  const QString config = other.path() + "/.config";
  placeBrowserStores(other.path(), config, NORVIK_BROWSER_FIXTURES);
  writeProfile("Fixture", {"Norvik", "mozilla", "fixture"});
  main->refreshProfiles();
  clickProfile("Fixture");
  const auto console = [&](const QStringList& range) {
    QProcess scanner;
    scanner.start(NORVIK_SCAN_EXE, QStringList{"--home", other.path(), "--remove-duplicates"} +
                                       range + QStringList{"Norvik", "mozilla", "fixture"});
    EXPECT_TRUE(scanner.waitForFinished(60000));
    EXPECT_EQ(scanner.exitCode(), 0) << scanner.readAllStandardError().toStdString();
    return QString::fromUtf8(scanner.readAllStandardOutput());
  };
  // The stores' visits lie in December 2026.
  pvisited->setPreset(VisitPreset::between);
  pvisited->setDays(QDate(2026, 12, 1), QDate(2026, 12, 31));
  scanHomeAndWait(*main, other.path());
  const QString ranged = console({"--since", "2026-12-01", "--until", "2026-12-31"});
  EXPECT_FALSE(ranged.isEmpty());
  EXPECT_EQ(resultModel->rows().dumpText(), ranged);

  pvisited->setPreset(VisitPreset::anyTime);
  scanHomeAndWait(*main, other.path());
  const QString all = console({});
  EXPECT_GT(all.size(), ranged.size());  // the bookmarks never visited as well
  EXPECT_EQ(resultModel->rows().dumpText(), all);

  // "Last 30 days" of the window's day is --since of that day 29 days before.
  pvisited->setPreset(VisitPreset::last30Days);
  scanHomeAndWait(*main, other.path());
  EXPECT_EQ(resultModel->rows().dumpText(), console({"--since", "2026-12-06"}));
  EXPECT_TRUE(closer->calls.isEmpty());
}

TEST_F(VisitedTest, AWindowsUserFolderScanListsWhatTheConsoleListsOfIt) {
  // The browsers' own stores where they lie in a Windows user folder, in the disk's case.
  QTemporaryDir disk;
  const QString user = disk.path() + "/Users/carol";
  const QString chromium = user + "/AppData/Local/Chromium/User Data/Default/History";
  const QString firefox =
      user + "/AppData/Roaming/mozilla/firefox/profiles/f.default/places.sqlite";
  for (const QString& to : {chromium, firefox}) QDir().mkpath(QFileInfo(to).path());
  ASSERT_TRUE(QFile::copy(NORVIK_BROWSER_FIXTURES "/chromium/History", chromium));
  ASSERT_TRUE(QFile::copy(NORVIK_BROWSER_FIXTURES "/firefox/places.sqlite", firefox));
  writeProfile("Fixture", {"Norvik", "mozilla"});
  main->refreshProfiles();
  clickProfile("Fixture");
  scanHomeAndWait(*main, user);
  QProcess scanner;
  scanner.start(NORVIK_SCAN_EXE, {"--home", user, "--remove-duplicates", "Norvik", "mozilla"});
  ASSERT_TRUE(scanner.waitForFinished(60000));
  const QString console = QString::fromUtf8(scanner.readAllStandardOutput());
  EXPECT_TRUE(console.contains(";6\r\n") && console.contains(";1\r\n")) << u8(console);
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->rows().dumpText(), console);
  EXPECT_TRUE(closer->calls.isEmpty());
}

}  // namespace norvik::test
