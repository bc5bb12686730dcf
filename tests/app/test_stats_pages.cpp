// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics window's pages: over time, keywords and profiles, sites; counted from the
// rows listed (off the main thread for many), scaled with the window, and saved as pictures.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <optional>

#include "AppTest.h"
#include "results/FilterBox.h"
#include "results/ResultModel.h"
#include "results/UntStats.h"
#include "results/VisitedBox.h"
#include "scan/ScanTestSupport.h"
#include "widgets/BarChart.h"

namespace norvik::test {

namespace {

constexpr qint64 chromiumEpochMs = 11644473600000;
constexpr qint64 dayMs = 86400000;
constexpr qint64 jan4 = 1799017200000;  // 2027-01-04T00:00 in CET-1

QStringList barLabels(const BarChart& chart) {
  QStringList out;
  for (const Bar& bar : chart.bars()) out.append(bar.label);
  return out;
}
QList<double> barTotals(const BarChart& chart) {
  QList<double> out;
  for (const Bar& bar : chart.bars()) out.append(bar.total());
  return out;
}

class StatsPagesTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    tz_.emplace("TZ", "CET-1");
    tzset();
    stats = main->statsWindow();
  }
  void TearDown() override {
    WindowsTest::TearDown();
    tz_.reset();
    tzset();
  }
  // Two profiles sharing "tv"; a Chrome store with visit times and a Firefox one.
  void scanStores() {
    const StorePlaces places = storePlaces(home->path(), home->configPath());
    const QString chrome = places.chrome + "Default/History";
    makeChromiumHistory(chrome, {{"https://www.news.example/a", "tv news"},
                                 {"https://news.example:8443/b", "radio"},
                                 {"file:///home/me/tv.html", "a tv file"},
                                 {"https://xn--bcher-kva.de/tv", "tv books"}});
    Db db(chrome);
    const auto at = [](qint64 ms) { return QByteArray::number((ms + chromiumEpochMs) * 1000); };
    db.exec("UPDATE urls SET last_visit_time = " + at(jan4 + 3600000) + " WHERE id = 1");
    db.exec("UPDATE urls SET last_visit_time = " + at(jan4 - 1) + " WHERE id = 2");  // Jan 3
    db.exec("UPDATE urls SET last_visit_time = " + at(jan4 + dayMs) + " WHERE id = 3");
    db.exec("UPDATE urls SET last_visit_time = 0 WHERE id = 4");  // no visit time
    makeFirefoxPlaces(places.firefox + "abc.default/places.sqlite", {{"https://b\xC3\xBC"
                                                                      "cher.de/radio",
                                                                      "radio books"}});
    writeProfile("Media", {"tv", "radio"});
    writeProfile("Home", {"tv"});
    main->refreshProfiles();
    clickProfile("All profiles");
    scanAndWait();
  }
  void showPage(TFrmStats::Page page) {
    widget<QTabBar>(*stats, "tabs")->setCurrentIndex(page);
    // The pie shows the display's counts; the other pages count the rows when shown.
    if (page != TFrmStats::piePage) {
      ASSERT_TRUE(waitFor([&] { return stats->pagesReady(); }));
    }
  }
  TFrmStats* stats = nullptr;
  std::optional<ScopedEnv> tz_;
};

}  // namespace

TEST_F(StatsPagesTest, ThePagesCountTheRowsOfTheScan) {
  scanStores();
  ASSERT_TRUE(stats->isVisible());
  QStringList tabs;
  for (int i = 0; i < widget<QTabBar>(*stats, "tabs")->count(); ++i)
    tabs.append(widget<QTabBar>(*stats, "tabs")->tabText(i));
  EXPECT_EQ(tabs, QStringList({"Browsers", "Over time", "Keywords and profiles", "Sites"}));
  EXPECT_EQ(widget<QTabBar>(*stats, "tabs")->currentIndex(), int(TFrmStats::piePage));

  showPage(TFrmStats::timePage);
  EXPECT_EQ(widget<QStackedWidget>(*stats, "stack")->currentWidget(),
            widget<QWidget>(*stats, "timeBox"));
  // Jan 3 to Jan 5, by day; the Firefox store's entry has no visit in this fixture's table
  // and the Chrome entry of time 0 neither.
  EXPECT_EQ(widget<QComboBox>(*stats, "cbunit")->currentText(), "By day");
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "timeChart")),
            QStringList({"2027-01-03", "2027-01-04", "2027-01-05"}));
  EXPECT_EQ(barTotals(*widget<BarChart>(*stats, "timeChart")), QList<double>({1, 1, 1}));
  EXPECT_EQ(widget<BarChart>(*stats, "timeChart")->bars()[0].parts[0].color,
            TFrmStats::sliceColor(0));
  EXPECT_TRUE(widget<BarChart>(*stats, "timeChart")->note().startsWith("no visit time: "))
      << u8(widget<BarChart>(*stats, "timeChart")->note());
  // Switched to months: one bar.
  widget<QComboBox>(*stats, "cbunit")
      ->setCurrentIndex(widget<QComboBox>(*stats, "cbunit")->findText("By month"));
  emit widget<QComboBox>(*stats, "cbunit")
      ->activated(widget<QComboBox>(*stats, "cbunit")->currentIndex());
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "timeChart")), QStringList({"2027-01"}));

  showPage(TFrmStats::keywordsPage);
  // "tv" in three rows, "radio" in two; "tv" came from both profiles.
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "keywordChart")), QStringList({"tv", "radio"}));
  EXPECT_EQ(barTotals(*widget<BarChart>(*stats, "keywordChart")), QList<double>({3, 2}));
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "profileChart")), QStringList({"Media", "Home"}));
  EXPECT_EQ(barTotals(*widget<BarChart>(*stats, "profileChart")), QList<double>({5, 3}));
  EXPECT_EQ(widget<BarChart>(*stats, "keywordChart")->whole(), 5);
  EXPECT_EQ(barValueText(3, 5), "3 (60.0 %)");

  showPage(TFrmStats::sitesPage);
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "siteChart")),
            QStringList({"b\u00FCcher.de", "news.example", "file:"}));
  EXPECT_EQ(barTotals(*widget<BarChart>(*stats, "siteChart")), QList<double>({2, 2, 1}));
}

TEST_F(StatsPagesTest, ThePagesFollowTheFilterWhileTheWindowIsOpen) {
  scanStores();
  showPage(TFrmStats::sitesPage);
  widget<ResultModel>(*main, "resultModel")->setFilterText("books");
  emit widget<FilterBox>(*main, "edtfilter")->filterChanged("books");
  ASSERT_TRUE(waitFor([&] { return stats->pagesReady(); }));
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "siteChart")), QStringList({"b\u00FCcher.de"}));
  // The pie keeps the display's counts.
  EXPECT_EQ(sliceValues(*stats), QList<double>({4, 1, 0, 0, 0, 0}));
}

TEST_F(StatsPagesTest, CleanListLeavesThePieAndEmptiesThePagesWithTheList) {
  scanStores();
  showPage(TFrmStats::keywordsPage);
  ASSERT_EQ(stats->pages().rows, 5);
  boxes->then(ModalAnswers::click(QMessageBox::Yes));
  widget<QAction>(*main, "Cleanlist1")->trigger();
  ASSERT_TRUE(waitFor([&] { return stats->pagesReady(); }));
  EXPECT_EQ(stats->pages().rows, 0);  // nor are the rows held here any longer
  EXPECT_TRUE(widget<BarChart>(*stats, "keywordChart")->bars().isEmpty());
  EXPECT_EQ(sliceValues(*stats), QList<double>({4, 1, 0, 0, 0, 0}));
}

TEST_F(StatsPagesTest, ManyRowsAreCountedOffTheMainThreadAndGiveWhatFewGive) {
  QList<ResultRow> list;
  for (int i = 0; i < int(TFrmStats::threadedRows) + 10; ++i)
    list.append(
        {i % 3 ? "tv" : "radio", "t", QStringLiteral("https://s%1.example/").arg(i % 30), 0});
  const ResultRows rows = ResultRows::fromRows(list);
  widget<QTabBar>(*stats, "tabs")->setCurrentIndex(TFrmStats::sitesPage);
  QSignalSpy shown(stats, &TFrmStats::pagesShown);
  stats->setRows(rows, {});
  EXPECT_FALSE(stats->pagesReady());  // counted on the pool's thread: the call returned at once
  ASSERT_TRUE(waitFor([&] { return stats->pagesReady(); }, 30000));
  EXPECT_EQ(shown.size(), 1);
  const StatsPages direct = countStatsPages(rows, {});
  EXPECT_EQ(stats->pages().sites, direct.sites);
  EXPECT_EQ(stats->pages().keywords, direct.keywords);
  EXPECT_EQ(stats->pages().days.noTime, qint64(rows.size()));  // loaded rows have no time
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "siteChart")).size(), 21);
  EXPECT_EQ(barLabels(*widget<BarChart>(*stats, "siteChart")).back(), "others");
}

TEST_F(StatsPagesTest, PagesScaleWithTheWindowAndUseItsPalette) {
  scanStores();
  showPage(TFrmStats::keywordsPage);
  const QRectF small = widget<BarChart>(*stats, "keywordChart")->barRect(0);
  stats->resize(960, 700);
  QApplication::processEvents();
  EXPECT_EQ(widget<QStackedWidget>(*stats, "stack")->size(), QSize(960, 700 - 24 - 37));
  EXPECT_EQ(widget<QToolButton>(*stats, "spbtn")->geometry().right(), 960 - 9);
  const QRectF large = widget<BarChart>(*stats, "keywordChart")->barRect(0);
  EXPECT_GT(large.width(), small.width() * 1.5);

  QPalette dark = stats->palette();
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::Text, QColor(230, 230, 230));
  stats->setPalette(dark);
  const QImage picture = widget<BarChart>(*stats, "keywordChart")->grab().toImage();
  EXPECT_EQ(picture.pixelColor(1, 1), QColor(30, 30, 30));
  bool light = false;  // the title's letters
  for (int x = 0; x < picture.width() && !light; ++x)
    for (int y = 0; y < 30 && !light; ++y) light = picture.pixelColor(x, y).lightness() > 180;
  EXPECT_TRUE(light);
}

TEST_F(StatsPagesTest, SavePictureWritesThePageShownAsPngOrSvg) {
  scanStores();
  QTemporaryDir dir;
  for (const TFrmStats::Page page :
       {TFrmStats::piePage, TFrmStats::timePage, TFrmStats::keywordsPage, TFrmStats::sitesPage}) {
    showPage(page);
    QString error;
    const QString png = dir.filePath(QStringLiteral("page%1.png").arg(int(page)));
    ASSERT_TRUE(stats->savePicture(png, &error)) << u8(error);
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(8) == QByteArray("\x89PNG\r\n\x1A\n", 8)) << int(page);
    const QImage image(png);
    EXPECT_EQ(image.size(), widget<QStackedWidget>(*stats, "stack")->size());
#ifdef NORVIK_HAVE_SVG
    const QString svg = dir.filePath(QStringLiteral("page%1.svg").arg(int(page)));
    ASSERT_TRUE(stats->savePicture(svg, &error)) << u8(error);
    QFile svgFile(svg);
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray text = svgFile.readAll();
    EXPECT_TRUE(text.startsWith("<?xml")) << text.left(40).toStdString();
    EXPECT_TRUE(text.contains("<svg")) << int(page);
#endif
  }
  // "Save picture…" opens the dialog and writes what is picked.
  const QString picked = dir.filePath("picked");
  boxes->then(ModalAnswers::pickFile(picked));
  QTest::mouseClick(widget<QToolButton>(*stats, "spbtnsave"), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(picked + ".png"));
  // A history file is never written over.
  QString error;
  const QString store = storePlaces(home->path(), home->configPath()).chrome + "Default/History";
  const QByteArray before = [&] {
    QFile f(store);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  EXPECT_FALSE(stats->savePicture(store, &error));
  EXPECT_FALSE(error.isEmpty());
  QFile after(store);
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), before);
}

}  // namespace norvik::test
