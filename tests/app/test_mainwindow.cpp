// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's frame: its controls, docking, the resize rule, the splitters, the
// network menu, the About button and ending the program while a job runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>
#include <functional>

#include <sqlite3.h>

#include "AppTest.h"
#include "app/Application.h"
#include "app/MainLayout.h"
#include "app/UntAbout.h"
#include "profiles/UntKeywords.h"
#include "results/FilterBox.h"
#include "results/ResultModel.h"
#include "results/ResultView.h"
#include "results/UntStats.h"
#include "results/VisitedBox.h"
#include "scan/ScanTestSupport.h"
#include "support/TestSupport.h"
#include "widgets/BuildSettings.h"
#include "widgets/ImageList.h"
#include "widgets/OpenPage.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

void dragSplitter(Splitter* splitter, QPoint from, QPoint to) {
  const QPointF fromGlobal = splitter->mapToGlobal(QPointF(from));
  const QPointF toGlobal = splitter->mapToGlobal(QPointF(to));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), fromGlobal, Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(splitter, &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(to), toGlobal, Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(splitter, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), toGlobal, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(splitter, &release);
}

struct Rows {
  int top, bottom;
};
Rows rowsOf(const QWidget* w) {
  return {w->geometry().top(), w->geometry().bottom()};
}

}  // namespace

TEST(ResizeRule, EdgeWidths) {
  struct Case {
    int width, pWidth, lblkeyLeft, btnnetLeft;
  };
  const Case cases[] = {
      {623, 418, 247, 535},                       // the start size
      {624, 419, 248, 536},                       // odd centring truncates
      {625, 420, 248, 537}, {205, 0, 38, 117},    // no room left for the progress bar
      {200, -5, 36, 112},   {1, -204, -64, -87},  // division truncates toward zero
  };
  for (const Case& c : cases) {
    const ResizeRule rule = resizeRule(c.width);
    EXPECT_EQ(rule.pWidth, c.pWidth) << c.width;
    EXPECT_EQ(rule.lblkeyLeft, c.lblkeyLeft) << c.width;
    EXPECT_EQ(rule.btnnetLeft, c.btnnetLeft) << c.width;
  }
}

// The window's controls, keys and model are reached by name and type; a name that is
// missing, or of another type, fails with both named.
TEST_F(WindowsTest, ItsPartsAreFoundByNameAndType) {
  EXPECT_EQ(widget<QToolButton>(*main, "btnscan")->text(), QStringLiteral("Scan"));
  EXPECT_EQ(widget<QAction>(*main, "Editprofile1")->text(), QStringLiteral("Edit profile"));
  EXPECT_EQ(widget<QShortcut>(*main, "scanKey")->key(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(widget<QShortcut>(*main, "stopKey")->key(), QKeySequence(Qt::Key_Escape));
  EXPECT_EQ(widget<QShortcut>(*main, "newKey")->key(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(widget<ResultView>(*main, "lstresult")->resultModel(),
            widget<ResultModel>(*main, "resultModel"));
  // Names that the windows it owns use as well are its own controls'.
  for (const char* name : {"SpeedButton2", "lstkeys", "Label1", "Image1", "Image2", "pbottom"})
    EXPECT_EQ(widget<QWidget>(*main, name)->window(), main.get()) << name;
  EXPECT_EQ(widget<QWidget>(*main->keyWindow(), "lstkeys")->window(), main->keyWindow());

  const struct {
    std::function<void()> find;
    const char* message;
  } failures[] = {
      {[&] { widget<QToolButton>(*main, "btnscan2"); },
       "no object named \"btnscan2\" below norvik::TFrmMain \"FrmMain\""},
      {[&] { widget<QCheckBox>(*main, "btnscan"); },
       "\"btnscan\" below norvik::TFrmMain \"FrmMain\" is a norvik::TSpeedButton, not a QCheckBox"},
  };
  for (const auto& f : failures) {
    try {
      f.find();
      ADD_FAILURE() << "found: " << f.message;
    } catch (const MissingWidget& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
}

TEST_F(WindowsTest, OpensWithItsCaptionSizeAndEveryControl) {
  auto* btnscan = widget<QToolButton>(*main, "btnscan");
  auto* btnstop = widget<QToolButton>(*main, "btnstop");
  auto* p = widget<TVistaProBar>(*main, "p");
  EXPECT_EQ(main->size(), QSize(623, 587));
  EXPECT_EQ(main->windowTitle(), QStringLiteral("Norvik v2.0 - Kestrune Tools"));
  // Every control, menu item and dialog is found by its name.
  for (const char* name : {"ptop",
                           "Image4",
                           "SpeedButton2",
                           "Label1",
                           "checkdoublons",
                           "btnnet",
                           "edtfilter",
                           "lstresult",
                           "lblstatus",
                           "Panel5",
                           "Image3",
                           "lblkey",
                           "Splitter1",
                           "pkeywords",
                           "lstprof",
                           "Splitter2",
                           "lstkeys",
                           "pbottom",
                           "Image2",
                           "p",
                           "Panel3",
                           "Image1",
                           "btnabout",
                           "btnscan",
                           "btnstop",
                           "popprof",
                           "Editprofile1",
                           "Deleteprofile1",
                           "popnet",
                           "Facebook1",
                           "witter1",
                           "Youtube1",
                           "Linkedin1",
                           "Google1",
                           "N1",
                           "Officialwebsite1",
                           "popresult",
                           "Openinbrowser1",
                           "CopyTitle1",
                           "CopyURL1",
                           "Copyselectedrows1",
                           "Exportdatatofile1",
                           "Loaddatafromfile1",
                           "Cleanlist1"})
    EXPECT_NE(main->findChild<QObject*>(QLatin1String(name)), nullptr) << name;
  // The file dialogs are made the first time they are needed, not at start-up.
  EXPECT_TRUE(main->findChildren<QFileDialog*>().isEmpty());
  EXPECT_EQ(main->findChild<QFileDialog*>(QStringLiteral("SD")), nullptr);
  EXPECT_EQ(main->findChild<QFileDialog*>(QStringLiteral("OD")), nullptr);

  EXPECT_TRUE(btnscan->isVisible());
  EXPECT_FALSE(btnstop->isVisible());
  EXPECT_EQ(btnscan->geometry(), btnstop->geometry());
  EXPECT_EQ(p->min(), 0);
  EXPECT_EQ(p->max(), 100);
  EXPECT_EQ(p->position(), 0);
  EXPECT_TRUE(widget<QCheckBox>(*main, "checkdoublons")->isChecked());
  EXPECT_EQ(widget<ResultModel>(*main, "resultModel")->recordCount(), 0);
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstprof")->topLevelItemCount(), 0);
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstkeys")->topLevelItemCount(), 0);
  EXPECT_EQ(widget<QCheckBox>(*main, "checkdoublons")->text(),
            QStringLiteral("Remove duplicates entries"));
  EXPECT_EQ(widget<GlowLabel>(*main, "lblkey")->text(), QStringLiteral("Keywords categories"));

  // The flat buttons show no border at rest; Tab reaches them, a click gives them no focus.
  for (QToolButton* b :
       {widget<QToolButton>(*main, "SpeedButton2"), widget<QToolButton>(*main, "btnnet"),
        widget<QToolButton>(*main, "btnabout"), btnscan, btnstop}) {
    EXPECT_EQ(b->focusPolicy(), Qt::TabFocus) << b->objectName().toStdString();
    EXPECT_TRUE(b->autoRaise());
    EXPECT_FALSE(b->icon().isNull());
  }

  // The secondary windows: made once, hidden, owned by the main window as dialogs (no
  // taskbar buttons of their own), in the same font.
  const QList<QWidget*> secondary = {main->keyWindow(), main->aboutWindow(), main->statsWindow()};
  const QStringList captions = {"Create a new profile", "About NVK", "Browsers Statistics"};
  for (int i = 0; i < secondary.size(); ++i) {
    ASSERT_NE(secondary[i], nullptr);
    EXPECT_FALSE(secondary[i]->isVisible());
    EXPECT_EQ(secondary[i]->parentWidget(), main.get());
    EXPECT_EQ(secondary[i]->windowType(), Qt::Dialog);
    EXPECT_EQ(secondary[i]->windowTitle(), captions[i]);
    EXPECT_EQ(secondary[i]->font().pointSize(), 8);
  }
  EXPECT_EQ(main->font().pointSize(), 8);
}

TEST_F(WindowsTest, DockingAtTheStartSize) {
  auto* edtfilter = widget<FilterBox>(*main, "edtfilter");
  auto* pvisited = widget<VisitedBox>(*main, "pvisited");
  const struct {
    QWidget* control;
    int top, bottom;
  } rows[] = {
      // The status line takes the bottom of the result list's place.
      {widget<Panel>(*main, "ptop"), 0, 30},
      {edtfilter, 31, 54},
      {widget<ResultView>(*main, "lstresult"), 55, 314},
      {widget<StatusLine>(*main, "lblstatus"), 315, 332},
      {widget<Panel>(*main, "Panel5"), 333, 351},
      {widget<Splitter>(*main, "Splitter1"), 352, 354},
      {widget<Panel>(*main, "pkeywords"), 355, 549},
      {widget<Panel>(*main, "pbottom"), 550, 586},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(rowsOf(r.control).top, r.top) << r.control->objectName().toStdString();
    EXPECT_EQ(rowsOf(r.control).bottom, r.bottom) << r.control->objectName().toStdString();
    // The filter box shares its row with the "Visited" choice at its right end.
    const int width = r.control == edtfilter ? 623 - pvisited->width() : 623;
    EXPECT_EQ(r.control->width(), width) << r.control->objectName().toStdString();
  }
  EXPECT_EQ(pvisited->geometry(), QRect(edtfilter->width(), 31, 623 - edtfilter->width(), 24));
  EXPECT_GT(pvisited->width(), 100);
  EXPECT_EQ(widget<TVistaProBar>(*main, "p")->geometry(), QRect(4, 6, 418, 27));
  EXPECT_EQ(widget<GlowLabel>(*main, "lblkey")->geometry(), QRect(247, -9, 128, 41));
  EXPECT_EQ(widget<QToolButton>(*main, "btnnet")->geometry(), QRect(535, 3, 84, 22));
  EXPECT_EQ(widget<Panel>(*main, "Panel3")->geometry(), QRect(428, 0, 195, 37));
  EXPECT_EQ(widget<QToolButton>(*main, "btnabout")->geometry(), QRect(8, 7, 87, 26));
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstprof")->geometry(), QRect(0, 0, 177, 195));
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstkeys")->geometry().left(), 180);
  // The background pictures fill their bars.
  EXPECT_EQ(widget<GradientImage>(*main, "Image4")->geometry(),
            widget<Panel>(*main, "ptop")->rect());
  EXPECT_EQ(widget<GradientImage>(*main, "Image2")->geometry(),
            widget<Panel>(*main, "pbottom")->rect());
  EXPECT_EQ(widget<GradientImage>(*main, "Image1")->geometry(),
            widget<Panel>(*main, "Panel3")->rect());
}

TEST_F(WindowsTest, ResizeMovesTheThreeControlsAndGivesExtraHeightToTheList) {
  auto* p = widget<TVistaProBar>(*main, "p");
  auto* btnnet = widget<QToolButton>(*main, "btnnet");
  main->resize(624, 687);
  EXPECT_EQ(p->width(), 419);
  EXPECT_EQ(widget<GlowLabel>(*main, "lblkey")->x(), 248);
  EXPECT_EQ(btnnet->x(), 536);
  EXPECT_EQ(rowsOf(widget<ResultView>(*main, "lstresult")).bottom, 414);
  EXPECT_EQ(rowsOf(widget<StatusLine>(*main, "lblstatus")).bottom, 432);
  EXPECT_EQ(widget<Panel>(*main, "pkeywords")->height(), 195);
  EXPECT_EQ(rowsOf(widget<Panel>(*main, "pbottom")).bottom, 686);
  EXPECT_EQ(widget<Panel>(*main, "pkeywords")->width(), 624);

  main->resize(625, 587);
  EXPECT_EQ(widget<GlowLabel>(*main, "lblkey")->x(), 248);
  EXPECT_EQ(p->width(), 420);

  // Narrower than its minimum the window does not get: "Network" keeps 4 pixels from the
  // right edge and stays right of the check box, the bar keeps a width.
  main->resize(205, 587);
  EXPECT_EQ(main->width(), main->minimumSize().width());
  EXPECT_EQ(p->width(), main->minimumSize().width() - 205);
  EXPECT_EQ(btnnet->geometry().right(), main->width() - 4 - 1);
  EXPECT_GT(btnnet->x(), widget<QCheckBox>(*main, "checkdoublons")->geometry().right());
  EXPECT_TRUE(btnnet->isVisible());
}

// In a wider font (Wine's stand-in for the dialog font is one) the create button takes the
// width its caption needs, and the divider, the check box and "Network" stay right of it:
// nothing is clipped, nothing covers another, also at the window's smallest.
TEST_F(WindowsTest, TheCreateButtonTakesTheWidthItsCaptionNeedsInAWiderFont) {
  QFont wider = main->font();
  wider.setPointSizeF(wider.pointSizeF() * 1.5);
  std::unique_ptr<TFrmMain> big = createWindows();
  big->setProfilesFolder(profilesFolder());
  big->setFont(wider);
  big->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(big.get()));

  QToolButton* create = widget<QToolButton>(*big, "SpeedButton2");
  const int captionWidth =
      create->iconSize().width() + 4 + create->fontMetrics().horizontalAdvance(create->text());
  EXPECT_GT(captionWidth, 197);  // the classic width would clip it
  EXPECT_GE(create->width(), captionWidth);
  EXPECT_EQ(create->width(), flatButtonWidth(*create));
  EXPECT_GE(widget<QLabel>(*big, "Label1")->x(), create->geometry().right());
  EXPECT_GT(widget<QCheckBox>(*big, "checkdoublons")->x(),
            widget<QLabel>(*big, "Label1")->geometry().right());
  big->resize(205, 587);
  EXPECT_EQ(big->width(), big->minimumWidth());
  EXPECT_GT(widget<QToolButton>(*big, "btnnet")->x(),
            widget<QCheckBox>(*big, "checkdoublons")->geometry().right());
  EXPECT_EQ(widget<QToolButton>(*big, "btnnet")->geometry().right(), big->width() - 4 - 1);
}

// In the usual font the classic places stay as they were; the check box is as wide as its
// caption needs, at least its classic 169 pixels.
TEST_F(WindowsTest, InTheUsualFontTheTopBarKeepsItsClassicPlaces) {
  EXPECT_EQ(widget<QToolButton>(*main, "SpeedButton2")->geometry(), QRect(4, 3, 197, 22));
  const int checkWidth =
      std::max(169, widget<QCheckBox>(*main, "checkdoublons")->sizeHint().width());
  EXPECT_EQ(widget<QCheckBox>(*main, "checkdoublons")->geometry(), QRect(212, 7, checkWidth, 17));
  EXPECT_EQ(main->minimumSize(), minimumClientSize(212 + checkWidth));
}

TEST(ProgressBar, PercentOfTheRange) {
  struct Case {
    int min, max, position, percent;
  } const cases[] = {{0, 100, 0, 0}, {0, 100, 42, 42}, {0, 0, 0, 0},           {5, 5, 5, 0},
                     {0, 3, 1, 33},  {0, 3, 2, 67},    {0, 100000, 99999, 100}};
  for (const Case& c : cases)
    EXPECT_EQ(progressPercent(c.min, c.max, c.position), c.percent) << c.max << " " << c.position;

  TVistaProBar bar;
  EXPECT_EQ(bar.text(), QStringLiteral("Progress : 0%"));
  bar.setMax(8);
  bar.setPosition(2);
  EXPECT_EQ(bar.text(), QStringLiteral("Progress : 25%"));
  bar.setPosition(20);  // kept within the range
  EXPECT_EQ(bar.position(), 8);
  bar.setMax(0);
  EXPECT_EQ(bar.text(), QStringLiteral("Progress : 0%"));
}

TEST(ProgressBar, DrawsNothingWithoutWidth) {
  TVistaProBar bar;
  bar.setMax(10);
  bar.setPosition(5);
  auto paintInto = [&](const QRect& rect) {
    QImage image(40, 27, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    bar.paintBar(painter, rect);
    painter.end();
    return image;
  };
  QImage blank(40, 27, QImage::Format_ARGB32);
  blank.fill(Qt::magenta);
  EXPECT_EQ(paintInto(QRect(0, 0, 0, 27)), blank);
  EXPECT_EQ(paintInto(QRect(0, 0, -5, 27)), blank);
  // With a width it draws its frame and the light-green fill.
  const QImage drawn = paintInto(QRect(0, 0, 40, 27));
  EXPECT_NE(drawn, blank);
  EXPECT_EQ(drawn.pixelColor(5, 3), QColor(128, 255, 0));
  EXPECT_NE(drawn.pixelColor(0, 13), QColor(Qt::magenta));
}

TEST_F(WindowsTest, DraggingTheSplitterResizesTheKeywordPanel) {
  auto* Splitter1 = widget<Splitter>(*main, "Splitter1");
  auto* pkeywords = widget<Panel>(*main, "pkeywords");
  dragSplitter(Splitter1, QPoint(50, 1), QPoint(50, -49));
  EXPECT_EQ(pkeywords->height(), 245);
  EXPECT_EQ(rowsOf(widget<StatusLine>(*main, "lblstatus")).bottom, 282);
  EXPECT_EQ(rowsOf(widget<ResultView>(*main, "lstresult")).bottom + 1,
            rowsOf(widget<StatusLine>(*main, "lblstatus")).top);
  EXPECT_EQ(rowsOf(widget<Panel>(*main, "Panel5")).bottom + 1, rowsOf(Splitter1).top);
  EXPECT_EQ(rowsOf(Splitter1).bottom + 1, rowsOf(pkeywords).top);

  // Neither side gets smaller than 30 pixels.
  dragSplitter(Splitter1, QPoint(50, 1), QPoint(50, -1000));
  EXPECT_EQ(widget<ResultView>(*main, "lstresult")->height(), 30);
  dragSplitter(Splitter1, QPoint(50, 1), QPoint(50, 1000));
  EXPECT_EQ(pkeywords->height(), 30);

  dragSplitter(widget<Splitter>(*main, "Splitter2"), QPoint(1, 20), QPoint(41, 20));
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstprof")->width(), 217);
  EXPECT_EQ(widget<QTreeWidget>(*main, "lstkeys")->geometry().left(), 220);
}

TEST(OpenPage, OnlyWebAddressesAreOpened) {
  UrlCatcher catcher;
  struct Case {
    const char* text;
    const char* opened;  // null: nothing is opened
  } const cases[] = {
      {"http://example.com/a?b=1", "http://example.com/a?b=1"},
      {"HTTPS://Example.com/", "https://example.com/"},
      {"ftp://files.example.org/f.txt", "ftp://files.example.org/f.txt"},
      {"www.example.com/page", "http://www.example.com/page"},
      {"WWW.example.com", "http://WWW.example.com"},
      {"", nullptr},
      {"http://", nullptr},
      {"file:///etc/passwd", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"calc.exe", nullptr},
      {"javascript:alert(1)", nullptr},
      {"mailto:someone@example.com", nullptr},
      {" http://example.com", nullptr},
  };
  for (const Case& c : cases) {
    catcher.opened.clear();
    openPage(QString::fromUtf8(c.text));
    if (c.opened) {
      ASSERT_EQ(catcher.opened.size(), 1) << c.text;
      EXPECT_EQ(catcher.opened[0], QUrl(QString::fromUtf8(c.opened))) << c.text;
    } else {
      EXPECT_TRUE(catcher.opened.isEmpty()) << c.text;
    }
  }
}

TEST_F(WindowsTest, NetworkMenuOpensAtThePointerAndOpensTheConfiguredPages) {
  auto* popnet = widget<QMenu>(*main, "popnet");
  UrlCatcher catcher;
  QCursor::setPos(140, 90);
  QTest::mouseClick(widget<QToolButton>(*main, "btnnet"), Qt::LeftButton, {}, QPoint(70, 5));
  ASSERT_TRUE(waitFor([&] { return popnet->isVisible(); }));
  EXPECT_EQ(popnet->pos(), QCursor::pos());
  popnet->hide();

  const struct {
    QAction* item;
    const char* caption;
    int image;
    const char* url;
  } items[] = {
      {widget<QAction>(*main, "Facebook1"), "Facebook", imgFacebook, settings::facebookUrl},
      {widget<QAction>(*main, "witter1"), "Twitter", imgTwitter, settings::twitterUrl},
      {widget<QAction>(*main, "Youtube1"), "Youtube", imgYoutube, settings::youtubeUrl},
      {widget<QAction>(*main, "Linkedin1"), "Linkedin", imgLinkedin, settings::linkedinUrl},
      {widget<QAction>(*main, "Google1"), "Google+", imgGoogle, settings::googleUrl},
      {widget<QAction>(*main, "Officialwebsite1"), "Official website", imgWebsite,
       settings::websiteUrl},
  };
  const QList<QAction*> actions = popnet->actions();
  ASSERT_EQ(actions.size(), 7);
  EXPECT_TRUE(actions[5]->isSeparator());
  for (const auto& it : items) {
    EXPECT_EQ(it.item->text(), QString::fromUtf8(it.caption));
    EXPECT_EQ(it.item->icon().cacheKey(), main->img.icon(it.image).cacheKey());
    catcher.opened.clear();
    it.item->trigger();
    // The addresses supplied with the build are web addresses: each item opens its own.
    const QUrl expected = pageUrl(QString::fromUtf8(it.url));
    ASSERT_TRUE(expected.isValid()) << it.caption << ": " << it.url;
    ASSERT_EQ(catcher.opened.size(), 1) << it.caption;
    EXPECT_EQ(catcher.opened[0], expected) << it.caption;
  }
}

// Start-up makes the main window alone: the about box (its pictures, its water effect), the
// editor and the statistics window are each made when first opened, once; a main window
// that does not want them opens none.
TEST_F(WindowsTest, TheSecondaryWindowsAreMadeWhenFirstOpened) {
  const auto made = [this] {
    return QList<qsizetype>{main->findChildren<TFrmAbout*>().size(),
                            main->findChildren<TFrmKey*>().size(),
                            main->findChildren<TFrmStats*>().size()};
  };
  EXPECT_EQ(made(), QList<qsizetype>({0, 0, 0}));
  QTest::mouseClick(widget<QToolButton>(*main, "btnabout"), Qt::LeftButton);
  EXPECT_EQ(made(), QList<qsizetype>({1, 0, 0}));
  ASSERT_TRUE(main->aboutWindow()->isVisible());
  main->aboutWindow()->close();
  QTest::mouseClick(widget<QToolButton>(*main, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(made(), QList<qsizetype>({1, 1, 0}));
  ASSERT_TRUE(main->keyWindow()->isVisible());
  main->keyWindow()->hide();
  displayText(QStringLiteral("kw;title;http://kw.example/;0\r\n"));
  EXPECT_EQ(made(), QList<qsizetype>({1, 1, 1}));
  ASSERT_TRUE(main->statsWindow()->isVisible());
  QTest::mouseClick(widget<QToolButton>(*main, "btnabout"), Qt::LeftButton);
  displayText(QStringLiteral("kw;title;http://kw.example/;0\r\n"));
  EXPECT_EQ(made(), QList<qsizetype>({1, 1, 1}));

  TFrmMain bare;
  QTest::mouseClick(widget<QToolButton>(bare, "btnabout"), Qt::LeftButton);
  bare.showStats(1, 0, 0, 0, 0, 0);
  EXPECT_EQ(bare.aboutWindow(), nullptr);
  EXPECT_EQ(bare.statsWindow(), nullptr);
  EXPECT_EQ(bare.keyWindow(), nullptr);
}

TEST_F(WindowsTest, AboutShowsTheOneAboutBox) {
  QTest::mouseClick(widget<QToolButton>(*main, "btnabout"), Qt::LeftButton);
  EXPECT_TRUE(main->aboutWindow()->isVisible());
  QTest::mouseClick(widget<QToolButton>(*main, "btnabout"), Qt::LeftButton);
  EXPECT_TRUE(main->aboutWindow()->isVisible());
  EXPECT_EQ(main->findChildren<TFrmAbout*>().size(), 1);
  main->aboutWindow()->close();
  EXPECT_FALSE(main->aboutWindow()->isVisible());
  EXPECT_EQ(main->findChildren<TFrmAbout*>().size(), 1);  // hidden, never destroyed
}

TEST(ImageList, HoldsFiftyPictures) {
  // The classic 27, then one for each added group in code order.
  EXPECT_EQ(ImageList::count, 50);
  for (int code = classicGroupCount; code < browserGroupCount; ++code)
    EXPECT_EQ(browserGroup(code).imageIndex, 27 + code - classicGroupCount) << code;
  ImageList img;
  for (int i = 0; i < ImageList::count; ++i) {
    const QImage picture = img.pixmap(i).toImage();
    ASSERT_EQ(picture.size(), QSize(16, 16)) << i;
    // Drawn, and transparent somewhere around the picture.
    int opaque = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) opaque += qAlpha(picture.pixel(x, y)) > 128;
    EXPECT_GT(opaque, 20) << i;
    EXPECT_LT(opaque, 256) << i;
  }
  EXPECT_TRUE(img.icon(50).isNull());
  EXPECT_TRUE(img.icon(-1).isNull());
  // Each picture of a group is its own.
  QSet<QByteArray> drawn;
  for (int code = 0; code < browserGroupCount; ++code) {
    const QImage picture = img.pixmap(browserGroup(code).imageIndex).toImage();
    drawn.insert(
        QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
  }
  EXPECT_EQ(drawn.size(), browserGroupCount);
}

// How many pixels of two pictures of one size differ (all of them when the sizes differ).
int differingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return std::max(a.width() * a.height(), b.width() * b.height());
  const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  int differing = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int column = 0; column < x.width(); ++column)
      differing += x.pixel(column, row) != y.pixel(column, row);
  return differing;
}

// Each picture comes in two sizes rendered from its drawing: 16 x 16, and 32 x 32 for
// screens of twice the density, which an icon hands out for a device pixel ratio of 2.
TEST(ImageList, IconsHaveASharpCopyForHighDensityScreens) {
  ImageList img;
  struct Picture {
    QIcon icon;
    QString path;
  };
  QList<Picture> pictures;
  for (int i = 0; i < ImageList::count; ++i)
    pictures.append({img.icon(i), QStringLiteral(":/img/%1").arg(i, 2, 10, QLatin1Char('0'))});
  for (const char* name : {"create", "about", "stop", "fine", "plus", "minus", "close", "websites"})
    pictures.append({buttonIcon(name), QStringLiteral(":/buttons/") + QLatin1String(name)});
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.path.toStdString());
    const QImage normal(p.path + QStringLiteral(".png"));
    const QImage twice(p.path + QStringLiteral("@2x.png"));
    ASSERT_EQ(normal.size(), QSize(16, 16));
    ASSERT_EQ(twice.size(), QSize(32, 32));
    const QPixmap one = p.icon.pixmap(QSize(16, 16), 1.0);
    EXPECT_EQ(one.size(), QSize(16, 16));
    EXPECT_EQ(differingPixels(one.toImage(), normal), 0);
    const QPixmap two = p.icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(two.size(), QSize(32, 32));  // device pixels
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(differingPixels(two.toImage(), twice), 0);
    // Drawn at 32 x 32 (the image list's sheet) it is the sharp copy too, not one enlarged.
    EXPECT_EQ(differingPixels(p.icon.pixmap(QSize(32, 32), 1.0).toImage(), twice), 0);
  }
  EXPECT_TRUE(resourceIcon(QStringLiteral(":/img/none.png")).isNull());
}

// Starts this test binary as a user who closes the main window in the middle of a job
// (`mode`, see test_main.cpp) and checks that the program ended at once and cleanly.
void expectQuickCleanExit(const QString& mode, const QProcessEnvironment& env =
                                                   QProcessEnvironment::systemEnvironment()) {
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QCoreApplication::applicationFilePath(), {mode});
  ASSERT_TRUE(program.waitForStarted());
  ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
  const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_TRUE(out.contains(QStringLiteral("closing with a job running: yes"))) << out.toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
  EXPECT_FALSE(err.contains(QStringLiteral("Destroyed while thread"))) << err.toStdString();
}

TEST(Exit, ClosingTheMainWindowDuringAJobEndsTheProgramAtOnce) {
  expectQuickCleanExit(QStringLiteral("--close-during-job"));
}

TEST(Exit, ClosingTheMainWindowDuringAScanLeavesNoCopyOfAHistoryBehind) {
  FakeHome home;
  QTemporaryDir tmp, runtime;
  // A million rows, so the scan is still reading when the window closes.
  makeLargeHistory(storePlaces(home.path(), home.configPath()).chrome + "Default/History", 1000000,
                   "A page title");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TMPDIR", tmp.path());
  env.insert("XDG_RUNTIME_DIR", runtime.path());  // else Qt makes one in TMPDIR
  expectQuickCleanExit(QStringLiteral("--close-during-scan"), env);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

#ifndef _WIN32  // ended by POSIX signals
TEST(Exit, ASignalDuringAScanEndsTheProgramByThatSignalAndLeavesNoCopyBehind) {
  // The store has a journal beside it, so the scan reads a private copy of it.
  FakeHome home;
  const QString history = storePlaces(home.path(), home.configPath()).chrome + "Default/History";
  makeLargeHistory(history, 1000000, "A page title");
  writeFile(history + "-journal", "");
  // Once as soon as the copy is begun, once while it is read, nameless.
  for (const bool reading : {false, true})
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::to_string(sig) + (reading ? " while reading" : " while copying"));
      QTemporaryDir tmp, runtime;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("TMPDIR", tmp.path());
      env.insert("XDG_RUNTIME_DIR", runtime.path());  // else Qt makes one in TMPDIR
      QProcess program;
      program.setProcessEnvironment(env);
      program.start(QCoreApplication::applicationFilePath(), {"--scan-until-signalled"});
      ASSERT_TRUE(program.waitForStarted());
      QByteArray out;
      QElapsedTimer waited;
      waited.start();
      if (!reading) {
        // The copy is written into a file without a name and given one in its folder only
        // once whole, for a moment: either shows that copying has begun.
        const long long pid = program.processId();
        const auto copying = [&] {
          return !QDir(tmp.path()).isEmpty(QDir::Dirs | QDir::NoDotAndDotDot) ||
                 !openFilesUnder(tmp.path(), pid).isEmpty();
        };
        bool begun = false;
        while (!(begun = copying()) && waited.elapsed() < 60000) QThread::usleep(200);
        ASSERT_TRUE(begun);
        ::kill(pid_t(pid), sig);
      } else {
        while (!out.contains('\n') && waited.elapsed() < 60000) {
          program.waitForReadyRead(100);
          out += program.readAllStandardOutput();
        }
        ASSERT_TRUE(out.startsWith("reading ")) << out.toStdString();
        const long long pid = out.mid(8, out.indexOf('\n') - 8).toLongLong();
        ASSERT_EQ(pid, program.processId());
        // Reading its copy: open, and already without a name.
        EXPECT_FALSE(openFilesUnder(tmp.path(), pid).isEmpty());
        ::kill(pid_t(pid), sig);
      }
      ASSERT_TRUE(program.waitForFinished(60000));
      // Ended by the signal itself.
      EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
      EXPECT_EQ(program.exitCode(), sig);
      EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList());
    }
}
#endif

TEST_F(WindowsTest, AStoreCutShortByMemoryIsNamedInAWarningOnceTheScanIsDone) {
  // The records run out of memory part-way through the first store: the scan goes on, and
  // once it is done one warning names that store, and the one that is no database.
  const QString chrome = storePlaces(home->path(), home->configPath()).chrome + "";
  makeLargeHistory(chrome + "Default/History", 2000, "kw title");
  writeFile(chrome + "Profile 1/History", QByteArray(8192, 'x'));  // no database
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  RunOutSink sink(500);
  QPointer<TScanThread> job = new TScanThread(main.get());
  job->setStrKey("kw\r\n");
  job->setRecordSink(&sink);
  main->scanThread = job;
  main->startJob(job);
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000));
  EXPECT_EQ(sink.lines.size(), 499);
  ASSERT_EQ(boxes->seen.size(), 1);
  expectBox(boxes->seen[0], "History read in part",
            "These browser histories could not be read to their end, or not at all: only the "
            "matches found in them before are listed.\n" +
                QDir::toNativeSeparators(chrome + "Default/History") + " (the memory ran out)\n" +
                QDir::toNativeSeparators(chrome + "Profile 1/History") +
                " (not a history database)",
            QMessageBox::Warning, QMessageBox::Ok);
  EXPECT_TRUE(widget<QToolButton>(*main, "btnscan")->isVisible());
}

TEST_F(WindowsTest, EveryStoreReadInPartIsNamedWithItsReasonInOneBoxAndTheRestStaySilent) {
  // Damaged part-way, no database, a folder too deep to list: named once the scan is done, in
  // one box. An empty file and a database without the history table are passed over in
  // silence, as the console passes them over.
  const QString chrome = storePlaces(home->path(), home->configPath()).chrome + "";
  const QString damaged = chrome + "Default/History";
  makeLargeHistory(damaged, 3000, "kw title");
  {
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    ASSERT_TRUE(f.seek(size / 2));
    f.write(QByteArray(16 << 10, '\xFF'));  // 16 KB written over in the middle
  }
  writeFile(chrome + "Profile 1/History", QByteArray(8192, 'x'));  // no database
  writeFile(chrome + "Profile 2/History", "");                     // empty
  makeDir(chrome + "Profile 3");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(chrome + "Profile 3/History").constData(), &db),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE other(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
#ifndef _WIN32
  const DeepFolders deep(chrome + "Profile 4/deep");
#endif
  boxes->then(ModalAnswers::click(QMessageBox::Ok));
  QPointer<TScanThread> job = new TScanThread(main.get());
  job->setStrKey("kw\r\n");
  main->scanThread = job;
  main->startJob(job);
  ASSERT_TRUE(waitFor([&] { return job.isNull(); }, 60000));
  const qsizetype found = widget<ResultModel>(*main, "resultModel")->recordCount();
  EXPECT_GT(found, 0);  // the rows before the damage
  EXPECT_LT(found, 3000);
  ASSERT_EQ(boxes->seen.size(), 1);
  QString expected =
      "These browser histories could not be read to their end, or not at all: only the "
      "matches found in them before are listed.\n";
#ifndef _WIN32
  expected += deep.tooDeep() + " (a folder that could not be listed: too deep a path)\n";
#endif
  expected += QDir::toNativeSeparators(damaged) + " (damaged)\n" +
              QDir::toNativeSeparators(chrome + "Profile 1/History") + " (not a history database)";
  expectBox(boxes->seen[0], "History read in part", expected, QMessageBox::Warning,
            QMessageBox::Ok);

  // A scan with every store whole says nothing.
  QFile::remove(damaged);
  QFile::remove(chrome + "Profile 1/History");
#ifndef _WIN32
  QProcess::execute("rm", {"-rf", chrome + "Profile 4"});
#endif
  boxes->seen.clear();
  QPointer<TScanThread> again = new TScanThread(main.get());
  again->setStrKey("kw\r\n");
  main->scanThread = again;
  main->startJob(again);
  ASSERT_TRUE(waitFor([&] { return again.isNull(); }, 60000));
  EXPECT_TRUE(boxes->seen.isEmpty()) << u8(boxes->titles().join(", "));
}

}  // namespace norvik::test

namespace norvik::test {

namespace {

// The window's controls that must not cover one another, each with its place in the window.
struct Placed {
  QString name;
  QRect rect;
};
QList<Placed> placedControls(TFrmMain& main) {
  QList<Placed> out;
  for (QWidget* w : std::initializer_list<QWidget*>{
           widget<QToolButton>(main, "SpeedButton2"), widget<QLabel>(main, "Label1"),
           widget<QCheckBox>(main, "checkdoublons"), widget<QToolButton>(main, "btnnet"),
           widget<ResultView>(main, "lstresult"), widget<StatusLine>(main, "lblstatus"),
           widget<Panel>(main, "Panel5"), widget<Splitter>(main, "Splitter1"),
           widget<Panel>(main, "pkeywords"), widget<QTreeWidget>(main, "lstprof"),
           widget<Splitter>(main, "Splitter2"), widget<QTreeWidget>(main, "lstkeys"),
           widget<Panel>(main, "pbottom"), widget<TVistaProBar>(main, "p"),
           widget<Panel>(main, "Panel3"), widget<QToolButton>(main, "btnabout"),
           widget<QToolButton>(main, "btnscan"), widget<Panel>(main, "ptop")}) {
    if (!w->isVisible()) continue;
    out.append({w->objectName(), QRect(w->mapTo(&main, QPoint(0, 0)), w->size())});
  }
  return out;
}

// Two controls overlap when neither holds the other and their places share a pixel. The
// divider "|" touches the create button by one pixel column in the starting layout, where
// the button's face is drawn only under the pointer; that pair is left out.
QStringList overlaps(TFrmMain& main) {
  const QList<Placed> placed = placedControls(main);
  auto holds = [&](const QString& outer, const QString& inner) {
    const QWidget* o = main.findChild<QWidget*>(outer);
    const QWidget* i = main.findChild<QWidget*>(inner);
    return o && i && o->isAncestorOf(i);
  };
  QStringList found;
  for (qsizetype a = 0; a < placed.size(); ++a)
    for (qsizetype b = a + 1; b < placed.size(); ++b) {
      const QString x = placed[a].name, y = placed[b].name;
      if (holds(x, y) || holds(y, x)) continue;
      if ((x == "SpeedButton2" && y == "Label1") || (x == "Label1" && y == "SpeedButton2"))
        continue;
      if (placed[a].rect.intersects(placed[b].rect)) found << x + " covers " + y;
    }
  return found;
}

}  // namespace

// The window is never made smaller than its minimum size, at which no control covers another
// and each control lies inside the window with a size of its own.
TEST_F(WindowsTest, AtItsMinimumSizeNoControlCoversAnother) {
  // The check box takes the width its caption needs in the font in use; "Network" stays
  // right of it.
  const QSize minimum = main->minimumSize();
  EXPECT_EQ(minimum.height(), minimumClientSize().height());
  EXPECT_EQ(minimum.width(),
            std::max(minimumClientSize().width(),
                     widget<QCheckBox>(*main, "checkdoublons")->geometry().right() + 1 + 84 + 4));
  // 300 x 250 had the keyword panel over the top bar: now the window keeps its minimum width
  // and the keyword panel gives way to the list.
  for (const QSize asked : {QSize(300, 250), QSize(1, 1), minimum, QSize(minimum.width(), 587),
                            QSize(623, minimum.height())}) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(asked.width()).arg(asked.height()).toStdString());
    main->resize(asked);
    EXPECT_GE(main->width(), minimum.width());
    EXPECT_GE(main->height(), minimum.height());
    EXPECT_EQ(overlaps(*main), QStringList());
    for (const Placed& c : placedControls(*main)) {
      EXPECT_TRUE(main->rect().contains(c.rect)) << u8(c.name);
      EXPECT_GT(c.rect.width(), 0) << u8(c.name);
      EXPECT_GT(c.rect.height(), 0) << u8(c.name);
    }
    EXPECT_GE(widget<ResultView>(*main, "lstresult")->height(), splitterMinSize);
    EXPECT_GE(widget<Panel>(*main, "pkeywords")->height(), splitterMinSize);
  }
  // One pixel less in either direction and "Network" would cover the check box, or the list
  // and the keyword panel would be less than their least.
  EXPECT_EQ(minimum.width() - btnnetWidth - 4,
            std::max(checkdoublonsRight,
                     widget<QCheckBox>(*main, "checkdoublons")->geometry().right() + 1));
  const MainDock below = dockMain(minimum - QSize(0, 1));
  EXPECT_LT(below.lstresult.height(), splitterMinSize);
  // The keyword panel's size is kept: it comes back when the window grows again.
  main->resize(623, 587);
  EXPECT_EQ(widget<Panel>(*main, "pkeywords")->height(), keywordsStartHeight);
  EXPECT_EQ(overlaps(*main), QStringList());
}

// A keyword panel dragged tall keeps off the top bar when the window is made smaller.
TEST_F(WindowsTest, ATallKeywordPanelGivesWayWhenTheWindowShrinks) {
  main->resize(623, 900);
  dragSplitter(widget<Splitter>(*main, "Splitter1"), QPoint(50, 1), QPoint(50, -500));
  ASSERT_EQ(widget<Panel>(*main, "pkeywords")->height(), 696);
  main->resize(623, 400);
  EXPECT_EQ(overlaps(*main), QStringList());
  EXPECT_EQ(widget<ResultView>(*main, "lstresult")->height(), splitterMinSize);
  main->resize(623, 900);
  EXPECT_EQ(widget<Panel>(*main, "pkeywords")->height(), 696);
}

// Title and URL share the width the other columns leave, in the proportion of their
// starting 200 and 300 px, however wide the window; neither gets less than that.
TEST_F(WindowsTest, TitleAndURLShareTheWidthLeftOver) {
  auto* lstresult = widget<ResultView>(*main, "lstresult");
  main->appendRows({{"k", "t", "http://a.example/", 0}});
  QHeaderView* header = lstresult->horizontalHeader();
  for (const int width : {1200, 623, 1, 900, 1400, 3800}) {
    SCOPED_TRACE(width);
    main->resize(width, 600);
    QApplication::processEvents();
    const int left = lstresult->viewport()->width() - 370;  // Type and the visit columns
    const int title = header->sectionSize(ResultModel::titleColumn);
    const int url = header->sectionSize(ResultModel::urlColumn);
    EXPECT_EQ(header->sectionSize(ResultModel::typeColumn), 100);
    EXPECT_GE(title, 200);
    EXPECT_GE(url, 300);
    if (left >= 500) {
      EXPECT_EQ(title + url, left);
      EXPECT_NEAR(title, left * 0.4, 1.0);
    } else {
      // Too narrow for both: each keeps its starting width and the list scrolls.
      EXPECT_EQ(title, 200);
      EXPECT_EQ(url, 300);
    }
  }
  EXPECT_FALSE(header->stretchLastSection());
  // A column made wider by hand takes its width from them; a Title set by hand keeps its
  // share of the width as the window grows.
  main->resize(1200, 600);
  QApplication::processEvents();
  const int left = lstresult->viewport()->width() - 370;
  header->resizeSection(ResultModel::titleColumn, 260);
  EXPECT_EQ(header->sectionSize(ResultModel::urlColumn), left - 260);
  header->resizeSection(ResultModel::visitsColumn, 80);  // 30 more
  EXPECT_EQ(
      header->sectionSize(ResultModel::titleColumn) + header->sectionSize(ResultModel::urlColumn),
      left - 30);
  main->resize(2400, 600);
  QApplication::processEvents();
  const int wider = lstresult->viewport()->width() - 400;
  EXPECT_NEAR(header->sectionSize(ResultModel::titleColumn), wider * 260.0 / left, 2.0);
}

// Each splitter draws a line along its middle and a grip at its centre, darker than the
// window around it.
TEST_F(WindowsTest, TheSplittersCanBeSeen) {
  for (Splitter* splitter :
       {widget<Splitter>(*main, "Splitter1"), widget<Splitter>(*main, "Splitter2")}) {
    SCOPED_TRACE(splitter->objectName().toStdString());
    const QImage image = splitter->grab().toImage();
    const bool across = splitter->orientation() == Qt::Vertical;
    const int length = across ? image.width() : image.height();
    const int middle = (across ? image.height() : image.width()) / 2;
    auto at = [&](int along) {
      return across ? image.pixelColor(along, middle) : image.pixelColor(middle, along);
    };
    EXPECT_EQ(at(3), Splitter::lineColour());
    EXPECT_EQ(at((length - Splitter::gripLength) / 2), Splitter::gripColour());
    const QColor face = main->palette().color(QPalette::Window);
    EXPECT_LT(at(3).lightness(), face.lightness());
  }
}

}  // namespace norvik::test
