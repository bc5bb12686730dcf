// SPDX-License-Identifier: GPL-3.0-or-later
// Scan and Stop in the window: the checks and questions, ending the browsers (through the
// recorder, never for real), the wait that keeps painting, the scan over real stores in a
// fake home, the statistics, and the whole job a user does in the window.
#include <gtest/gtest.h>

#include <qpa/qwindowsysteminterface.h>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <cerrno>

#include "AppTest.h"
#include "app/UntAbout.h"
#include "records/RecordWriter.h"
#include "results/DumpFile.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "scan/ScanTestSupport.h"
#include "scan/UntScanThread.h"
#include "sources/UntCore.h"

namespace norvik::test {

namespace {

// The image names looked up before a scan, in order: the classic list, then the names of
// the browsers added to it.
const QStringList expectedImageNames = {
    "chrome.exe",    "iexplore.exe", "firefox.exe", "opera.exe",  "rockmelt.exe",
    "dragon.exe",
#ifdef _WIN32
    "msedge.exe",    "brave.exe",    "vivaldi.exe", "falkon.exe", "qutebrowser.exe",
    "librewolf.exe", "waterfox.exe", "floorp.exe",  "zen.exe",    "palemoon.exe",
    "seamonkey.exe", "thorium.exe",  "Arc.exe",
#else
    "opera",      "chromium",     "msedge",         "brave",     "vivaldi-bin",  "epiphany",
    "falkon",     "qutebrowser",  "librewolf",      "waterfox",  "floorp",       "zen",
    "palemoon",   "seamonkey",    "yandex_browser", "thorium",
#endif
};

// Queues a click on the widget, or a key typed into the focused one, as the window system
// delivers them: they wait in its queue until the event loop takes them.
void queueClick(QWidget* widget) {
  QWindow* window = widget->window()->windowHandle();
  const QPoint centre = widget->rect().center();
  const QPointF local = widget->mapTo(widget->window(), centre);
  const QPointF global = widget->mapToGlobal(centre);
  QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
      window, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
  QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
      window, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}
void queueKey(QWidget* widget, Qt::Key key, const QString& text) {
  QWindow* window = widget->window()->windowHandle();
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        window, type, key, Qt::NoModifier, text);
}

// Waits until the input queued to the widget's window so far has been delivered: a key that
// nothing uses, queued after it, has arrived (the system's events come in order), and then
// what that input posted has run.
void waitForQueuedInput(QWidget* widget) {
  struct Marker : QObject {
    bool arrived = false;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F35)
        arrived = true;
      return false;
    }
  } marker;
  qApp->installEventFilter(&marker);
  queueKey(widget, Qt::Key_F35, QString());
  EXPECT_TRUE(waitFor([&] { return marker.arrived; }, 10000)) << "the queued input never came";
  qApp->removeEventFilter(&marker);
  runQueuedWork();
}

// Notes when the watched widget was painted and when a timer ticked.
class PaintWatch : public QObject {
 public:
  PaintWatch(QWidget* widget, const QElapsedTimer& clock) : widget_(widget), clock_(clock) {
    widget->installEventFilter(this);
    QObject::connect(&ticker_, &QTimer::timeout, this, [this] {
      ticks << clock_.elapsed();
      widget_->update();
    });
    ticker_.start(10);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) paints << clock_.elapsed();
    return false;
  }
  static int within(const QList<qint64>& times, qint64 from, qint64 to) {
    return int(
        std::count_if(times.begin(), times.end(), [&](qint64 t) { return t > from && t < to; }));
  }
  QList<qint64> paints, ticks;

 private:
  QWidget* widget_;
  const QElapsedTimer& clock_;
  QTimer ticker_;
};

class ScanTest : public WindowsTest {
 protected:
  // Stores of the three kinds the scan reads here, in the fake home.
  void makeStores() {
    makeChromiumHistory(storePlaces(home->path(), home->configPath()).chrome + "Default/History",
                        {{"https://news.example/today", "Today's news"},
                         {"https://weather.example/", "Weather in Oslo"},
                         {"https://shop.example/cart", "Shop with news"},
                         {"https://plain.example/", "Nothing here"}});
    makeFirefoxPlaces(
        storePlaces(home->path(), home->configPath()).firefox + "abc.default/places.sqlite",
        {{"https://news.mozilla.example/", "Firefox"}, {"https://x.example/", "WEATHER"}});
    writeFile(storePlaces(home->path(), home->configPath()).opera + "global_history.dat",
              "Opera news\nhttp://opera.example/news\n1360000000\n-1\n");
  }
};

}  // namespace

TEST_F(ScanTest, WithoutKeywordsScanShowsTheErrorBoxAndNothingElse) {
  writeProfile("Empty", {});
  main->refreshProfiles();
  displayText(recordText({{"k", "t", "u", 0}}));
  for (const char* click : {"", "Empty"}) {  // no profile chosen, a profile without keywords
    SCOPED_TRACE(click);
    if (*click) clickProfile(click);
    boxes->seen.clear();
    boxes->then(ModalAnswers::click(QMessageBox::Ok));
    QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
    ASSERT_EQ(boxes->seen.size(), 1);
    expectBox(boxes->seen[0], "Error", "Please select first a profile in the list !",
              QMessageBox::Critical, QMessageBox::Ok);
    EXPECT_TRUE(closer->calls.isEmpty());
    EXPECT_TRUE(main->scanThread.isNull());
    EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 1);
  }
}

TEST_F(ScanTest, AnsweringNoEndsNoBrowserAndStartsNothing) {
  writeProfile("P", {"news"});
  main->refreshProfiles();
  clickProfile("P");
  displayText(recordText({{"k", "t", "u", 0}}));
  boxes->then(ModalAnswers::click(QMessageBox::No));
  QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
  ASSERT_EQ(boxes->seen.size(), 1);
  expectBox(boxes->seen[0], "Close browsers",
            "This action will close all running browsers, do you wan't to continue ?",
            QMessageBox::Question);
  EXPECT_TRUE(closer->calls.isEmpty());
  EXPECT_TRUE(main->scanThread.isNull());
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 1);
  EXPECT_TRUE(widget<QToolButton>(*main, "btnscan")->isVisible());
}

// The rows a scan shows, their groups, the chart and the exported file are those of the scan's
// records written as a dump file (as the console writes them) and of that file loaded back,
// duplicates removed or not.
TEST_F(ScanTest, AScanShowsAndExportsWhatItsRecordsLoadedFromADumpFileShowAndExport) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  makeStores();
  makeChromiumHistory(storePlaces(home->path(), home->configPath()).chrome + "Profile 1/History",
                      {{"https://news.example/today", "Today's news"},  // as in Default
                       {"https://a.example/x;y", "News; sport"},
                       {"https://b.example/caf\xC3\xA9", "Caf\xC3\xA9 news \xE2\x82\xAC"},
                       {"https://c.example/bad\xFF", "Bad \xFE news"},
                       {"https://d.example/sport", ""}});
  const QStringList keywords = {"news", "sport", "news", u"caf\u00E9"_qs, "example/"};
  writeProfile("P", keywords);
  main->refreshProfiles();
  clickProfile("P");
  QTemporaryDir dir;
  const QString dumpFile = dir.path() + "/records.csv";
  const QString exported = dir.path() + "/exported.csv";
  for (const bool duplicates : {false, true}) {
    SCOPED_TRACE(duplicates ? "duplicates removed" : "duplicates kept");
    QBuffer records;
    // Read back too: a dump file the code page cannot hold is written again as UTF-8.
    records.open(QIODevice::ReadWrite);
    {
      RecordWriter writer(&records, duplicates, RecordWriter::Form::dumpFile);
      TScanThread job(nullptr);
      job.setStrKey(keywords.join("\r\n"));
      job.setRecordSink(&writer);
      job.Execute();
      ASSERT_TRUE(writer.finish());
    }
    writeFile(dumpFile, records.data());

    widget<QCheckBox>(*main, "checkdoublons")->setChecked(duplicates);
    scanAndWait();
    ASSERT_GE(resultModel->recordCount(), duplicates ? 10 : 15);
    ASSERT_TRUE(writeDumpFile(exported, resultModel->rows()));
    EXPECT_EQ(readFile(exported), records.data());
    const QList<ResultRow> scanned = resultModel->rows().toList();
    QStringList groups[ResultModel::slotCount];
    for (int slot = 0; slot < ResultModel::slotCount; ++slot)
      groups[slot] = groupRows(*resultModel, slot);
    const QList<double> slices = sliceValues(*main->statsWindow());

    resultModel->clear();
    QPointer<TScanThread> load = main->startFileLoadJob(dumpFile);
    ASSERT_TRUE(waitFor([&] { return load.isNull(); }));
    EXPECT_EQ(resultModel->rows().toList(), scanned);
    for (int slot = 0; slot < ResultModel::slotCount; ++slot)
      EXPECT_EQ(groupRows(*resultModel, slot), groups[slot]) << slot;
    EXPECT_EQ(sliceValues(*main->statsWindow()), slices);
    ASSERT_TRUE(writeDumpFile(exported, resultModel->rows()));
    EXPECT_EQ(readFile(exported), records.data());
  }
}

TEST_F(ScanTest, YesEndsTheBrowsersWaitsASecondPaintingAndScansTheKeywords) {
  makeStores();
  writeProfile("News", {"news", "", "weather"});
  writeProfile("Shop", {"shop"});
  main->refreshProfiles();
  clickProfile("All profiles");
  ASSERT_EQ(captions(widget<QTreeWidget>(*main, "lstkeys")),
            QStringList({"news", "", "weather", "shop"}));
  displayText(recordText({{"old", "row", "http://old.example/", 0}}));
  main->statsWindow()->hide();
  // Chrome on its default folder, where the scan reads a History: asked, and it closes.
  closer->fakes = {{.pid = 90, .names = {"chrome.exe"}}};

  PaintWatch watch(widget<TVistaProBar>(*main, "p"), closer->clock);
  scanAndWait();

  EXPECT_EQ(closer->calls, QStringList(expectedImageNames) << "quit 90");
  // A second between asking the browsers to close and the end of the wait, the window
  // painting.
  const qint64 waited = closer->survivorsAt - closer->lastNameAt;
  EXPECT_GE(waited, TFrmMain::browserWait);
  EXPECT_LT(waited, TFrmMain::browserWait + 2000);
  EXPECT_GE(PaintWatch::within(watch.ticks, closer->lastNameAt, closer->survivorsAt), 40);
  EXPECT_GE(PaintWatch::within(watch.paints, closer->lastNameAt, closer->survivorsAt), 20);

  // The old rows gone; the matches in the order sources, stores, rows, keywords (the empty
  // keyword matches nothing).
  const QList<ResultRow> expected = {
      {"news", "Today's news", "https://news.example/today", 0},
      {"weather", "Weather in Oslo", "https://weather.example/", 0},
      {"news", "Shop with news", "https://shop.example/cart", 0},
      {"shop", "Shop with news", "https://shop.example/cart", 0},
      {"news", "Firefox", "https://news.mozilla.example/", 1},
      {"weather", "WEATHER", "https://x.example/", 1},
      {"news", "Opera news", "http://opera.example/news", 2},
  };
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->rows().toList(), expected);
  for (int slot : {0, 1, 2})
    EXPECT_TRUE(widget<ResultView>(*main, "lstresult")->isGroupShown(slot)) << slot;
  EXPECT_FALSE(widget<ResultView>(*main, "lstresult")->isGroupShown(3));
  ASSERT_TRUE(main->statsWindow()->isVisible());
  EXPECT_EQ(sliceValues(*main->statsWindow()), QList<double>({4, 2, 1, 0, 0, 0}));
  EXPECT_TRUE(widget<QToolButton>(*main, "btnscan")->isVisible());
  EXPECT_FALSE(widget<QToolButton>(*main, "btnstop")->isVisible());
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->position(), 0);
  EXPECT_EQ(boxes->titles(), QStringList({"Close browsers"}));
}

TEST_F(ScanTest, TheWaitLastsUntilTheBrowsersHaveClosedAndSaysSo) {
  writeProfile("P", {"news"});
  main->refreshProfiles();
  clickProfile("P");
  // A browser whose window takes a moment and a half to close, and its helper process:
  // Chromium, by the image name it has on this system.
#ifdef _WIN32
  const QString chromium = "chrome.exe";
#else
  const QString chromium = "chromium";
#endif
  // Its own folder, where the scan finds a History below the chosen place of Chrome.
  const QString folder = storePlaces(home->path(), home->configPath()).chrome + "Work";
  makeChromiumHistory(folder + "/Default/History", {{"https://news.example/", "News"}});
  closer->fakes = {{.pid = 100,
                    .names = {chromium},
                    .closesAfter = 1500,
                    .args = {chromium, "--user-data-dir=" + folder}},
                   {.pid = 101,
                    .names = {chromium},
                    .parentPid = 100,
                    .hasWindow = false,
                    .args = {chromium, "--type=zygote"}}};
#ifdef _WIN32
  const QString shown = "Google Chrome";
#else
  const QString shown = "Chromium";
#endif
  QString during;
  closer->duringWait = [&] { during = widget<TVistaProBar>(*main, "p")->text(); };
  scanAndWait();
  EXPECT_EQ(during, QStringLiteral("Waiting for %1 to close\u2026 10 s").arg(shown));
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->text(), QStringLiteral("Progress : 0%"));
  // Asked by its window, waited for, never signalled; the scan started after it had gone.
  EXPECT_EQ(closer->calls, QStringList(expectedImageNames) << "quit 100");
  EXPECT_GE(closer->survivorsAt - closer->lastNameAt, 1500);
}

TEST_F(ScanTest, WithNoBrowserToCloseTheScanStartsAtOnce) {
  makeStores();
  writeProfile("P", {"news"});
  main->refreshProfiles();
  clickProfile("P");
  // Running, but on a folder of its own that the scan does not read.
  closer->fakes = {{.pid = 95,
                    .names = {"chrome.exe"},
                    .closesOnWindow = false,
                    .args = {"chrome", "--user-data-dir=" + home->path() + "/elsewhere"}}};
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
  const qint64 started = closer->clock.elapsed();
  ASSERT_FALSE(main->scanThread.isNull());
  EXPECT_LT(started - closer->lastNameAt, 300);
  EXPECT_EQ(closer->calls, expectedImageNames);
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000));
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 4);
}

TEST_F(ScanTest, ScanWithoutClosingScansAtOnceAndSaysVisitsMayBeMissing) {
  makeStores();
  writeProfile("P", {"news"});
  main->refreshProfiles();
  clickProfile("P");
  closer->fakes = {{.pid = 96, .names = {"chrome.exe"}}};
  boxes->then(ModalAnswers::clickText("Scan without closing"));
  QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
  ASSERT_EQ(boxes->seen.size(), 1);
  expectBox(boxes->seen[0], "Close browsers",
            "This action will close all running browsers, do you wan't to continue ?",
            QMessageBox::Question);
  EXPECT_EQ(boxes->seen[0].ownButtons, QStringList({"Scan without closing"}));
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_FALSE(job.isNull());
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000));
  EXPECT_TRUE(closer->calls.isEmpty()) << closer->calls.join(", ").toStdString();
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 4);
  EXPECT_EQ(widget<StatusLine>(*main, "lblstatus")->activity(), TFrmMain::browsersLeftOpenNote);
  // A scan after closing them says nothing of the kind.
  scanAndWait();
  EXPECT_EQ(widget<StatusLine>(*main, "lblstatus")->activity(), QString());
}

TEST_F(ScanTest, ABrowserStillOpenIsEndedOnlyOnTheUsersWord) {
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  makeStores();
  writeProfile("P", {"news"});
  main->refreshProfiles();
  clickProfile("P");
  struct Case {
    const char* what;
    std::function<void(QWidget*, std::uint64_t)> answer;
    bool signalled;
    bool scans;
  } const cases[] = {
      {"End it", [](QWidget* w, std::uint64_t) { ModalAnswers::clickText("End it")(w); }, true,
       true},
      {"Scan without closing",
       [](QWidget* w, std::uint64_t) { ModalAnswers::clickText("Scan without closing")(w); }, false,
       true},
      {"Cancel", [](QWidget* w, std::uint64_t) { ModalAnswers::clickText("Cancel")(w); }, false,
       false},
      {"Wait, once its user has answered its question and it has closed",
       [&](QWidget* w, std::uint64_t pid) {
         closer->endNow(pid);
         ModalAnswers::clickText("Wait")(w);
       },
       false, true},
      {"no answer: it closed meanwhile and the box went away by itself",
       [&](QWidget* w, std::uint64_t pid) {
         closer->endNow(pid);
         const QPointer<QWidget> box(w);
         EXPECT_TRUE(waitFor([&] { return box.isNull() || !box->isVisible(); }, 5000));
       },
       false, true},
  };
  std::uint64_t pid = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++pid;
    displayText(recordText({{"old", "row", "http://old.example/", 0}}));
    // Chrome on the default folder, with no window that can be reached: asked about at once.
    closer->fakes = {{.pid = pid, .names = {"chrome.exe"}, .hasWindow = false}};
    closer->calls.clear();
    boxes->seen.clear();
    QString captionAfter;
    const int before = resultModel->recordCount();
    boxes->then(ModalAnswers::click(QMessageBox::Yes)).then([&](QWidget* w) { c.answer(w, pid); });
    QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
    captionAfter = widget<TVistaProBar>(*main, "p")->text();
    ASSERT_EQ(boxes->seen.size(), 2);
    EXPECT_EQ(boxes->seen[1].title, "Close browsers");
    EXPECT_EQ(boxes->seen[1].text,
              "Google Chrome is still open. It may be asking you something in its window.\n\n"
              "End it: its most recent visits and open tabs may be lost.");
    EXPECT_EQ(boxes->seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes->seen[1].ownButtons,
              QStringList({"Wait", "End it", "Scan without closing", "Cancel"}));
    EXPECT_TRUE(boxes->seen[1].onTop);
    EXPECT_EQ(closer->calls.contains(QStringLiteral("term %1").arg(pid)), c.signalled);
    EXPECT_FALSE(closer->calls.contains(QStringLiteral("kill %1").arg(pid)));
    EXPECT_FALSE(captionAfter.startsWith("Waiting")) << captionAfter.toStdString();
    QPointer<TScanThread> job = main->scanThread;
    EXPECT_EQ(!job.isNull(), c.scans);
    if (!c.scans) {
      EXPECT_EQ(resultModel->recordCount(),
                before);  // the list as it was
      EXPECT_TRUE(widget<QToolButton>(*main, "btnscan")->isVisible());
      continue;
    }
    ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000));
    EXPECT_EQ(resultModel->recordCount(), 4);
  }
}

TEST_F(ScanTest, WhatTheUserDoesDuringTheWaitIsDropped) {
  auto* btnabout = widget<QToolButton>(*main, "btnabout");
  auto* checkdoublons = widget<QCheckBox>(*main, "checkdoublons");
  writeProfile("P", {"news"});
  main->refreshProfiles();
  clickProfile("P");
  main->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
  int aboutClicks = 0, stopClicks = 0;
  QObject::connect(btnabout, &QToolButton::clicked, [&] { ++aboutClicks; });
  QObject::connect(widget<QToolButton>(*main, "btnstop"), &QToolButton::clicked,
                   [&] { ++stopClicks; });
  struct Case {
    const char* what;
    std::function<void()> input;
  } const cases[] = {
      {"a click on About", [&] { queueClick(btnabout); }},
      // Scan is where Stop shows once the scan runs.
      {"a click on Scan", [&] { queueClick(widget<QToolButton>(*main, "btnscan")); }},
      {"a space typed into the focused check box",
       [&] {
         checkdoublons->setFocus();
         queueKey(checkdoublons, Qt::Key_Space, QStringLiteral(" "));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool checked = checkdoublons->isChecked();
    closer->duringWait = c.input;
    boxes->seen.clear();
    scanAndWait();
    waitForQueuedInput(main.get());  // what was held back would have arrived by now
    EXPECT_EQ(aboutClicks, 0);
    EXPECT_FALSE(main->aboutWindow()->isVisible());
    EXPECT_EQ(stopClicks, 0);
    EXPECT_EQ(checkdoublons->isChecked(), checked);
    EXPECT_EQ(boxes->titles(), QStringList({"Close browsers"}));
  }
  // The window takes input again after the wait.
  queueClick(btnabout);
  EXPECT_TRUE(waitFor([&] { return aboutClicks == 1; }, 5000));
}

TEST_F(ScanTest, StopAsksAndShowsScanAtOnceAndTheStoppedScanListsNothing) {
  auto* btnscan = widget<QToolButton>(*main, "btnscan");
  auto* btnstop = widget<QToolButton>(*main, "btnstop");
  makeLargeHistory(storePlaces(home->path(), home->configPath()).chrome + "Default/History",
                   1000000, "A page about kw");
  writeProfile("P", {"kw"});
  main->refreshProfiles();
  clickProfile("P");
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  QTest::mouseClick(btnscan, Qt::LeftButton);
  QPointer<TScanThread> job = main->scanThread;
  ASSERT_FALSE(job.isNull());
  EXPECT_TRUE(btnstop->isVisible());
  EXPECT_FALSE(btnscan->isVisible());
  ASSERT_TRUE(waitFor([&] { return widget<TVistaProBar>(*main, "p")->position() > 0; }, 30000))
      << "no row was read";

  boxes->then(ModalAnswers::click(QMessageBox::No));
  QTest::mouseClick(btnstop, Qt::LeftButton);
  ASSERT_EQ(boxes->seen.size(), 2);
  expectBox(boxes->seen[1], "Warning", "This action will cancel the scan process\r\nAre you sure ?",
            QMessageBox::Warning);
  EXPECT_TRUE(btnstop->isVisible());
  ASSERT_FALSE(job.isNull());
  EXPECT_FALSE(job->Terminated());

  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  QTest::mouseClick(btnstop, Qt::LeftButton);
  // At once, before the job has had a chance to end.
  EXPECT_TRUE(btnscan->isVisible());
  EXPECT_FALSE(btnstop->isVisible());
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 30000)) << "the stopped scan did not end";
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 0);
  EXPECT_TRUE(main->statsWindow()->isVisible());
  EXPECT_EQ(sliceValues(*main->statsWindow()), QList<double>({0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->position(), 0);
}

TEST_F(ScanTest, StopAfterTheJobHasGoneOnlySetsTheButtons) {
  auto* btnstop = widget<QToolButton>(*main, "btnstop");
  widget<QToolButton>(*main, "btnscan")->hide();
  btnstop->show();
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  QTest::mouseClick(btnstop,
                    Qt::LeftButton);  // no job was ever started
  EXPECT_TRUE(widget<QToolButton>(*main, "btnscan")->isVisible());
  EXPECT_FALSE(btnstop->isVisible());
}

TEST_F(ScanTest, AScanThatCanCopyNoHistorySaysSoOnce) {
  // Each store passed over stays unreported, as ever; a scan that could copy not one of them
  // says so once, with the temporary folder and the reason. The Opera file needs no copy.
  makeStores();
  // A journal beside each history database: it is copied, not read in place.
  writeFile(storePlaces(home->path(), home->configPath()).chrome + "Default/History-journal", "");
  writeFile(
      storePlaces(home->path(), home->configPath()).firefox + "abc.default/places.sqlite-journal",
      "");
  writeProfile("News", {"news"});
  main->refreshProfiles();
  clickProfile("News");
  QTemporaryDir tmp;
  for (const bool tempMissing : {true, false}) {
    SCOPED_TRACE(tempMissing ? "no temporary folder" : "a temporary folder");
    const QString temp = tmp.path() + (tempMissing ? "/missing" : "");
    const ScopedTemporaryFolder tmpdir(temp);
    boxes->seen.clear();
    boxes->then(ModalAnswers::click(QMessageBox::Yes));
    if (tempMissing) boxes->then(ModalAnswers::click(QMessageBox::Ok));
    QTest::mouseClick(widget<QToolButton>(*main, "btnscan"), Qt::LeftButton);
    QPointer<TScanThread> job = main->scanThread;
    ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000)) << "the scan did not end";
    EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), tempMissing ? 1 : 4);
    if (!tempMissing) {
      EXPECT_EQ(boxes->titles(), QStringList({"Close browsers"}));
      continue;
    }
    ASSERT_EQ(boxes->seen.size(), 2);
    expectBox(boxes->seen[1], "No history read",
              "Not one browser history could be read: no private copy of a history file can be "
              "made in the temporary folder \"" +
                  QDir::toNativeSeparators(temp) + "\".\n" +
                  fileReason(ENOENT, win32::fileNotFound),
              QMessageBox::Warning, QMessageBox::Ok);
  }
}

TEST_F(ScanTest, TheWholeJobInTheWindow) {
  auto* lstkeys = widget<QTreeWidget>(*main, "lstkeys");
  auto* resultModel = widget<ResultModel>(*main, "resultModel");
  makeChromiumHistory(storePlaces(home->path(), home->configPath()).chrome + "Default/History",
                      {{"https://weather.example/oslo", "Oslo weather"},
                       {"https://news.example/", "News of the day"}});
  TFrmKey* key = main->keyWindow();

  // A new profile in the editor.
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  boxes->then(ModalAnswers::type(QStringLiteral("weather")));
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton2"), Qt::LeftButton);
  key->edtprof->setText("Weather");
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  QTest::mouseClick(widget<QToolButton>(*key, "spbtn"), Qt::LeftButton);
  EXPECT_EQ(captions(widget<QTreeWidget>(*main, "lstprof")),
            QStringList({"All profiles", "Weather"}));

  // Its keywords, a scan, the rows and the statistics.
  clickProfile("Weather");
  EXPECT_EQ(captions(lstkeys), QStringList({"weather"}));
  scanAndWait();
  EXPECT_EQ(resultModel->rows().toList(),
            QList<ResultRow>({{"weather", "Oslo weather", "https://weather.example/oslo", 0}}));
  EXPECT_EQ(sliceValues(*main->statsWindow()), QList<double>({1, 0, 0, 0, 0, 0}));

  // Modified: one more keyword; the lists and the results start again.
  widget<QAction>(*main, "Editprofile1")->trigger();
  boxes->then(ModalAnswers::type(QStringLiteral("news")));
  QTest::mouseClick(widget<QToolButton>(*key, "SpeedButton2"), Qt::LeftButton);
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  QTest::mouseClick(widget<QToolButton>(*key, "spbtn"), Qt::LeftButton);
  EXPECT_EQ(readFile(profilesFolder() + "/Weather.nvk"), "weather\r\nnews\r\n");
  EXPECT_EQ(resultModel->recordCount(), 0);
  clickProfile("Weather");
  EXPECT_EQ(captions(lstkeys), QStringList({"weather", "news"}));
  scanAndWait();
  EXPECT_EQ(resultModel->recordCount(), 2);

  // Deleted.
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  widget<QAction>(*main, "Deleteprofile1")->trigger();
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstprof")->topLevelItemCount(), 0);
  EXPECT_EQ(lstkeys->topLevelItemCount(), 0);
  EXPECT_EQ(boxes->titles(),
            QStringList({"Add new keyword", "Success", "Close browsers", "Add new keyword",
                         "Success", "Close browsers", "Are you sure"}));
}

}  // namespace norvik::test
