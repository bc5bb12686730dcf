// SPDX-License-Identifier: GPL-3.0-or-later
// The window's start and what it keeps between runs: the starting size fitted to screens of
// several sizes and scale factors, the settings written at closing and read at the next
// start, and settings files that cannot be read or written.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "AppTest.h"
#include "app/MainLayout.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"

namespace norvik::test {

namespace {

// The available area a screen of `pixels` gives at a scale factor, in the window's pixels,
// with a task bar 48 device pixels high.
QSize availableAt(QSize pixels, double scale) {
  return QSize(int(pixels.width() / scale), int((pixels.height() - 48) / scale));
}

}  // namespace

TEST(StartLayout, KeptWhereItFitsAndScaledDownWithItsProportionsWhereNot) {
  const QSize frame(8, 30);  // a frame and a title bar
  struct Case {
    QSize pixels;
    double scale;
  } const cases[] = {
      {{1920, 1080}, 1.0}, {{1400, 1000}, 1.0}, {{1400, 1000}, 2.0},
      {{1920, 1080}, 1.5}, {{1366, 768}, 1.25}, {{800, 600}, 1.0},
      {{640, 480}, 1.0},   {{3840, 2160}, 2.0}, {{1024, 768}, 3.0},
  };
  const QSize minimum = minimumClientSize();
  for (const Case& c : cases) {
    const QSize available = availableAt(c.pixels, c.scale);
    SCOPED_TRACE(QStringLiteral("%1 x %2 at %3")
                     .arg(c.pixels.width())
                     .arg(c.pixels.height())
                     .arg(c.scale)
                     .toStdString());
    const StartLayout start = fitStartLayout(available, frame);
    const QSize room = available - frame;
    if (room.width() >= 623 && room.height() >= 587) {
      EXPECT_EQ(start.client, mainStartClientSize);
      EXPECT_EQ(start.keywordsHeight, keywordsStartHeight);
      EXPECT_EQ(start.profilesWidth, profilesStartWidth);
      continue;
    }
    // Never below the minimum; otherwise inside the room, with the same proportions.
    EXPECT_GE(start.client.width(), minimum.width());
    EXPECT_GE(start.client.height(), minimum.height());
    if (start.client.width() > minimum.width()) {
      EXPECT_LE(start.client.width(), room.width());
    }
    if (start.client.height() > minimum.height()) {
      EXPECT_LE(start.client.height(), room.height());
    }
    const double factor = std::min(double(room.width()) / 623, double(room.height()) / 587);
    if (start.client.width() > minimum.width() && start.client.height() > minimum.height()) {
      EXPECT_NEAR(start.client.width(), 623 * factor, 1.0);
      EXPECT_NEAR(start.client.height(), 587 * factor, 1.0);
      EXPECT_NEAR(start.keywordsHeight, 195 * factor, 1.0);
      EXPECT_NEAR(start.profilesWidth, 177 * factor, 1.0);
    }
    const MainDock dock = dockMain(start.client, start.keywordsHeight, start.profilesWidth);
    EXPECT_GE(dock.lstresult.height(), splitterMinSize);
    EXPECT_EQ(dock.pbottom.bottom() + 1, start.client.height());  // the bottom bar is seen
  }
  // The case the window opened 1246 x 1174 device pixels on: now all of it is on the screen.
  const StartLayout doubled = fitStartLayout(availableAt({1400, 1000}, 2.0), frame);
  EXPECT_LE((doubled.client + frame).height() * 2, 1000 - 48);
  EXPECT_LE((doubled.client + frame).width() * 2, 1400);
  // A screen smaller than the minimum gives the minimum.
  EXPECT_EQ(fitStartLayout({200, 150}, frame).client, minimum);
}

TEST(StartLayout, AKeptPlaceFitsOnlyInsideTheAvailableArea) {
  const QRect screen(0, 0, 1280, 1000);
  const QSize minimum = minimumClientSize();
  EXPECT_TRUE(keptPlaceFits({10, 10, 700, 650}, {692, 620}, screen));
  EXPECT_TRUE(keptPlaceFits(screen, screen.size() - QSize(8, 30), screen));
  EXPECT_FALSE(keptPlaceFits({700, 10, 700, 650}, {692, 620}, screen));  // past the right edge
  EXPECT_FALSE(keptPlaceFits({10, -40, 700, 650}, {692, 620}, screen));  // above the top
  EXPECT_FALSE(keptPlaceFits({10, 10, 1300, 650}, {1292, 620}, screen));
  EXPECT_FALSE(keptPlaceFits({10, 10, 300, 200}, {292, 170}, screen));  // below the minimum
  EXPECT_FALSE(keptPlaceFits({}, minimum, screen));
}

namespace {

class SettingsTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    ASSERT_TRUE(folder_.isValid());
    path = folder_.filePath("norvik/settings.conf");
    QDir().mkpath(folder_.filePath("norvik"));
  }
  std::unique_ptr<QSettings> settings() const {
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
  }
  // A main window as the program's start makes one: the profiles, then the settings.
  std::unique_ptr<TFrmMain> startWindow() const {
    auto window = std::make_unique<TFrmMain>();
    window->setProfilesFolder(profilesFolder());
    window->setSettings(settings());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
  // The starting layout on this screen.
  static void expectStartLayout(const TFrmMain& window) {
    const StartLayout start =
        fitStartLayout(window.screen()->availableGeometry().size(), QSize(), window.minimumSize());
    EXPECT_EQ(window.size(), start.client);
    EXPECT_EQ(window.keywordsHeight(), start.keywordsHeight);
    EXPECT_EQ(window.profilesWidth(), start.profilesWidth);
  }
  QString path;

 private:
  QTemporaryDir folder_;
};

}  // namespace

TEST_F(SettingsTest, WhatTheWindowKeepsComesBackAtTheNextStart) {
  writeProfile("Alpha", {"a"});
  writeProfile("Beta", {"b1", "b2"});
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  {
    auto first = startWindow();
    expectStartLayout(*first);  // a first start
    EXPECT_TRUE(widget<QCheckBox>(*first, "checkdoublons")->isChecked());
    first->move(screen.topLeft() + QPoint(20, 10));
    first->resize(700, 560);
    widget<QCheckBox>(*first, "checkdoublons")->setChecked(false);
    widget<ResultView>(*first, "lstresult")
        ->horizontalHeader()
        ->resizeSection(ResultModel::typeColumn, 140);
    widget<ResultView>(*first, "lstresult")
        ->horizontalHeader()
        ->resizeSection(ResultModel::visitsColumn, 70);
    widget<ResultView>(*first, "lstresult")->sortClicked(ResultModel::titleColumn);
    widget<ResultView>(*first, "lstresult")->sortClicked(ResultModel::titleColumn);  // descending
    // A column hidden through the header's menu.
    QAction* profileItem = widget<ResultView>(*first, "lstresult")
                               ->columnsMenu()
                               ->actions()
                               .value(ResultModel::profileColumn);
    ASSERT_NE(profileItem, nullptr);
    EXPECT_EQ(profileItem->text(), "Profile");
    profileItem->trigger();
    ASSERT_TRUE(widget<ResultView>(*first, "lstresult")
                    ->horizontalHeader()
                    ->isSectionHidden(ResultModel::profileColumn));
    QTreeWidgetItem* beta =
        widget<QTreeWidget>(*first, "lstprof")->findItems("Beta", Qt::MatchExactly).value(0);
    ASSERT_NE(beta, nullptr);
    widget<QTreeWidget>(*first, "lstprof")->setCurrentItem(beta);
    ASSERT_EQ(captions(widget<QTreeWidget>(*first, "lstkeys")), QStringList({"b1", "b2"}));
    first->close();
  }
  ASSERT_TRUE(QFile::exists(path));
  auto second = startWindow();
  EXPECT_EQ(second->size(), QSize(700, 560));
  EXPECT_EQ(second->frameGeometry().topLeft(), screen.topLeft() + QPoint(20, 10));
  EXPECT_FALSE(widget<QCheckBox>(*second, "checkdoublons")->isChecked());
  const QHeaderView* header = widget<ResultView>(*second, "lstresult")->horizontalHeader();
  EXPECT_EQ(header->sectionSize(ResultModel::typeColumn), 140);
  EXPECT_EQ(header->sectionSize(ResultModel::visitsColumn), 70);
  EXPECT_EQ(widget<ResultModel>(*second, "resultModel")->sortColumn(), ResultModel::titleColumn);
  EXPECT_EQ(widget<ResultModel>(*second, "resultModel")->sortOrder(), Qt::DescendingOrder);
  EXPECT_EQ(header->sortIndicatorSection(), ResultModel::titleColumn);
  EXPECT_TRUE(header->isSectionHidden(ResultModel::profileColumn));
  EXPECT_FALSE(header->isSectionHidden(ResultModel::visitsColumn));
  // The profile selected last is selected again, its keywords shown, ready for a scan.
  ASSERT_EQ(widget<QTreeWidget>(*second, "lstprof")->selectedItems().size(), 1);
  EXPECT_EQ(widget<QTreeWidget>(*second, "lstprof")->selectedItems().first()->text(0), "Beta");
  EXPECT_EQ(captions(widget<QTreeWidget>(*second, "lstkeys")), QStringList({"b1", "b2"}));
}

TEST_F(WindowsTest, TheHeadersMenuShowsAndHidesColumnsButNeverTheLast) {
  ResultView& view = *widget<ResultView>(*main, "lstresult");
  for (int c = 0; c < ResultModel::columnCount_; ++c)
    if (c != ResultModel::titleColumn) view.setColumnShown(c, false);
  EXPECT_EQ(view.visibleColumns(), QList<int>({ResultModel::titleColumn}));
  QMenu* menu = view.columnsMenu();
  QAction* title = menu->actions().value(ResultModel::titleColumn);
  EXPECT_TRUE(title->isChecked());
  EXPECT_FALSE(title->isEnabled());  // the last column shown
  view.setColumnShown(ResultModel::titleColumn, false);
  EXPECT_EQ(view.visibleColumns(), QList<int>({ResultModel::titleColumn}));
  menu->actions().value(ResultModel::urlColumn)->trigger();
  EXPECT_EQ(view.visibleColumns(), QList<int>({ResultModel::titleColumn, ResultModel::urlColumn}));
  // Title and URL share the width again.
  EXPECT_GE(view.horizontalHeader()->sectionSize(ResultModel::urlColumn), 300);
}

TEST_F(SettingsTest, TheSplittersAndTheFoldersOfExportAndLoadAreKept) {
  QTemporaryDir exports, loads;
  {
    QSettings written(path, QSettings::IniFormat);
    written.setValue("window/frame", QRect(0, 0, 640, 580));
    written.setValue("window/client", QSize(640, 580));
    written.setValue("window/keywordsHeight", 250);
    written.setValue("window/profilesWidth", 220);
    written.setValue("files/exportFolder", exports.path());
    written.setValue("files/loadFolder", loads.path());
  }
  auto window = startWindow();
  EXPECT_EQ(window->keywordsHeight(), 250);
  EXPECT_EQ(widget<Panel>(*window, "pkeywords")->height(), 250);
  EXPECT_EQ(widget<QTreeWidget>(*window, "lstprof")->width(), 220);
  EXPECT_EQ(QDir(window->saveDialog()->directory()).canonicalPath(),
            QDir(exports.path()).canonicalPath());
  EXPECT_EQ(QDir(window->openDialog()->directory()).canonicalPath(),
            QDir(loads.path()).canonicalPath());
  // A folder picked in a dialog is the one kept.
  const QString dump = loads.filePath("results.txt");
  QFile file(dump);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  boxes->then(ModalAnswers::pickFile(dump));
  widget<QAction>(*window, "Loaddatafromfile1")->trigger();
  ASSERT_TRUE(waitFor([&] { return !window->jobRunning(); }));
  window->close();
  QSettings read(path, QSettings::IniFormat);
  EXPECT_EQ(read.value("files/loadFolder").toString(), QFileInfo(dump).absolutePath());
  EXPECT_EQ(read.value("window/keywordsHeight").toInt(), 250);
}

TEST_F(SettingsTest, SettingsThatNoLongerFitOrCannotBeReadGiveTheStartingLayout) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Case {
    const char* what;
    std::function<void()> write;
  } const cases[] = {
      {"a place off every screen",
       [&] {
         QSettings s(path, QSettings::IniFormat);
         s.setValue("window/frame", QRect(screen.right() + 100, 0, 640, 580));
         s.setValue("window/client", QSize(640, 580));
       }},
      {"a size larger than the screen",
       [&] {
         QSettings s(path, QSettings::IniFormat);
         s.setValue("window/frame", QRect(screen.topLeft(), screen.size() + QSize(100, 100)));
         s.setValue("window/client", screen.size() + QSize(100, 100));
       }},
      {"values that are no numbers",
       [&] {
         QSettings s(path, QSettings::IniFormat);
         s.setValue("window/frame", "left");
         s.setValue("window/keywordsHeight", "tall");
         s.setValue("list/columnWidths", QStringList({"wide", "-4", "99999999999"}));
         s.setValue("list/sortColumn", "title");
       }},
      {"a file of bytes that are no settings",
       [&] {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write(QByteArray("\x00\xff[window\n=\x01\x02frame=@Rect(\n", 29));
         file.write(QByteArray(4096, '\xfe'));
       }},
      {"every column hidden",
       [&] {
         QSettings s(path, QSettings::IniFormat);
         s.setValue("list/hiddenColumns", QStringList({"0", "1", "2", "3", "4", "5"}));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(path);
    c.write();
    auto window = startWindow();
    expectStartLayout(*window);
    const QHeaderView* header = widget<ResultView>(*window, "lstresult")->horizontalHeader();
    EXPECT_EQ(header->sectionSize(ResultModel::typeColumn), 100);
    EXPECT_FALSE(header->isSectionHidden(ResultModel::urlColumn));
    EXPECT_EQ(widget<ResultModel>(*window, "resultModel")->sortColumn(), -1);
    EXPECT_TRUE(widget<QCheckBox>(*window, "checkdoublons")->isChecked());
  }
}

TEST_F(SettingsTest, ASettingsFileThatCannotBeWrittenIsPassedOver) {
  // Where the file should be stands a folder: nothing can be written there.
  ASSERT_TRUE(QDir().mkpath(path));
  auto window = startWindow();
  expectStartLayout(*window);
  widget<QCheckBox>(*window, "checkdoublons")->setChecked(false);
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(QFileInfo(path).isDir());
  // The next start reads nothing from it and starts as the first time.
  auto next = startWindow();
  expectStartLayout(*next);
  EXPECT_TRUE(widget<QCheckBox>(*next, "checkdoublons")->isChecked());
}

}  // namespace norvik::test
