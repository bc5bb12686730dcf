// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: its controls and pictures, its place, the ripple ticks and pointer drops,
// the fade after "Close me ;-(" and "Open websites".
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <set>
#include <vector>

#include "AppTest.h"
#include "app/UntAbout.h"
#include "widgets/BuildSettings.h"
#include "widgets/OpenPage.h"
#include "widgets/Widgets.h"

namespace norvik::test {

namespace {

class AboutTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    about = main->aboutWindow();
    ASSERT_NE(about, nullptr);
  }
  void showAbout() {
    QTest::mouseClick(widget<QToolButton>(*main, "btnabout"), Qt::LeftButton);
    ASSERT_TRUE(about->isVisible());
  }
  TFrmAbout* about = nullptr;
};

bool near(QColor a, QRgb b) {
  return std::abs(a.red() - qRed(b)) <= 1 && std::abs(a.green() - qGreen(b)) <= 1 &&
         std::abs(a.blue() - qBlue(b)) <= 1;
}

int differingPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
  return n;
}

}  // namespace

TEST_F(AboutTest, HasItsControlsInPlace) {
  EXPECT_EQ(about->windowTitle(), QStringLiteral("About NVK"));
  EXPECT_EQ(about->size(), QSize(317, 307));
  EXPECT_EQ(about->font().pointSize(), 8);
  // No title bar; the frame stays.
  EXPECT_FALSE(about->windowFlags().testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(about->windowFlags().testFlag(Qt::CustomizeWindowHint));
  EXPECT_FALSE(about->windowFlags().testFlag(Qt::FramelessWindowHint));

  QWidget* Panel1 = widget<QWidget>(*about, "Panel1");
  QWidget* pbottom = widget<Panel>(*about, "pbottom");
  QWidget* Panel3 = widget<Panel>(*about, "Panel3");
  const struct {
    const char* name;
    QWidget* parent;
    QRect geometry;
  } controls[] = {
      {"Image3", about, {0, 0, 317, 307}},        {"Panel1", about, {8, 8, 300, 97}},
      {"img", Panel1, {2, 2, 296, 93}},           {"Memo1", about, {8, 111, 301, 154}},
      {"pbottom", about, {0, 270, 317, 37}},      {"Image2", pbottom, {0, 0, 317, 37}},
      {"SpeedButton2", pbottom, {8, 5, 105, 30}}, {"Panel3", pbottom, {122, 0, 195, 37}},
      {"Image1", Panel3, {0, 0, 195, 37}},        {"SpeedButton1", Panel3, {83, 5, 105, 30}},
  };
  for (const auto& c : controls) {
    const QWidget* control = widget<QWidget>(*about, c.name);
    EXPECT_EQ(control->parentWidget(), c.parent) << c.name;
    EXPECT_EQ(control->geometry(), c.geometry) << c.name;
  }
  // The background lies behind everything else.
  EXPECT_EQ(about->childAt(3, 200), widget<Image>(*about, "Image3"));
  EXPECT_EQ(about->childAt(100, 50), widget<Image>(*about, "img"));
  EXPECT_TRUE(widget<Image>(*about, "img")->hasMouseTracking());

  EXPECT_EQ(widget<QToolButton>(*about, "SpeedButton2")->text(), QStringLiteral("Close me ;-("));
  EXPECT_EQ(widget<QToolButton>(*about, "SpeedButton1")->text(), QStringLiteral("Open websites"));
  for (QToolButton* b :
       {widget<QToolButton>(*about, "SpeedButton2"), widget<QToolButton>(*about, "SpeedButton1")}) {
    EXPECT_FALSE(b->icon().isNull());
    EXPECT_TRUE(b->autoRaise());
    EXPECT_EQ(b->focusPolicy(), Qt::TabFocus);
  }

  EXPECT_EQ(widget<QTimer>(*about, "Timer1")->interval(), 70);
  EXPECT_TRUE(widget<QTimer>(*about, "Timer1")->isActive());  // from creation, the box hidden
  EXPECT_EQ(widget<QTimer>(*about, "timebye")->interval(), 40);
  EXPECT_FALSE(widget<QTimer>(*about, "timebye")->isActive());
}

TEST_F(AboutTest, ShowsTheAboutText) {
  EXPECT_FALSE(widget<QPlainTextEdit>(*about, "Memo1")->isReadOnly());
  const QStringList lines =
      widget<QPlainTextEdit>(*about, "Memo1")->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 11);
  const QString hyphens(72, QLatin1Char('-'));
  EXPECT_EQ(lines[2], hyphens);
  EXPECT_EQ(lines[7], hyphens);
  EXPECT_EQ(lines[4], QStringLiteral("Support Chrome, Opera, Firefox, Dragon, RockMelt"));
  EXPECT_EQ(lines[5], QStringLiteral("and Internet Explorer browsers."));
  EXPECT_EQ(lines[6], QStringLiteral("It will scan all history even archived ones."));
  EXPECT_EQ(lines[0], QStringLiteral("Norvik v2.0, made by Kestrune Tools."));
  EXPECT_TRUE(lines[10].contains(QLatin1Char('@')));
  // Every line fits the box's width once it is shown: nothing wraps.
  showAbout();
  const int room = widget<QPlainTextEdit>(*about, "Memo1")->viewport()->width() -
                   2 * int(widget<QPlainTextEdit>(*about, "Memo1")->document()->documentMargin());
  for (const QString& line : lines)
    EXPECT_LE(widget<QPlainTextEdit>(*about, "Memo1")->fontMetrics().horizontalAdvance(line), room)
        << line.toStdString();
}

TEST_F(AboutTest, PicturesAreTwentyFourBitLogoAndGradients) {
  EXPECT_EQ(about->Bmp.size(), QSize(297, 94));
  EXPECT_EQ(about->Bmp.depth(), 24);
  EXPECT_EQ(widget<Image>(*about, "img")->picture.size(), QSize(297, 94));
  EXPECT_EQ(widget<Image>(*about, "img")->picture.depth(), 24);
  EXPECT_EQ(about->Water.Width(), 297);
  EXPECT_EQ(about->Water.Height(), 94);
  std::set<QRgb> colours;
  for (int y = 0; y < 94; ++y)
    for (int x = 0; x < 297; ++x) colours.insert(about->Bmp.pixel(x, y));
  EXPECT_GT(colours.size(), 100u);  // a drawn picture, not a fill

  const struct {
    const QImage& picture;
    int rows;
    QRgb top, middle, bottom;
  } gradients[] = {
      {widget<Image>(*about, "Image3")->picture, 237, 0xE1E1E1, 0xEEEEEE, 0xD7D7D7},
      {widget<Image>(*about, "Image2")->picture, 43, 0xB4B4B4, 0xE5E5E5, 0xD8D8D8},
      {widget<Image>(*about, "Image1")->picture, 43, 0xB4B4B4, 0xE5E5E5, 0xD8D8D8},
  };
  for (const auto& g : gradients) {
    ASSERT_EQ(g.picture.size(), QSize(1, g.rows));
    EXPECT_EQ(g.picture.depth(), 24);
    EXPECT_TRUE(near(g.picture.pixelColor(0, 0), g.top)) << g.rows;
    EXPECT_TRUE(near(g.picture.pixelColor(0, g.rows / 2), g.middle)) << g.rows;
    EXPECT_TRUE(near(g.picture.pixelColor(0, g.rows - 1), g.bottom)) << g.rows;
  }
  EXPECT_TRUE(widget<Image>(*about, "Image3")->stretch);
  EXPECT_FALSE(widget<Image>(*about, "img")->stretch);
}

TEST_F(AboutTest, ShownCentredOverTheMainWindow) {
  main->move(40, 30);
  showAbout();
  const QPoint offset = about->frameGeometry().center() - main->frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
  // A second "About" brings the same box to the front and leaves it where it is.
  about->move(about->pos() + QPoint(15, 0));
  const QPoint moved = about->pos();
  showAbout();
  EXPECT_EQ(about->pos(), moved);
}

TEST_F(AboutTest, DocksWhenResized) {
  showAbout();
  about->resize(400, 350);
  EXPECT_EQ(widget<Image>(*about, "Image3")->geometry(), QRect(0, 0, 400, 350));
  EXPECT_EQ(widget<Panel>(*about, "pbottom")->geometry(), QRect(0, 313, 400, 37));
  EXPECT_EQ(widget<Panel>(*about, "Panel3")->geometry(), QRect(205, 0, 195, 37));
  EXPECT_EQ(widget<Image>(*about, "Image1")->geometry(), QRect(0, 0, 195, 37));
  EXPECT_EQ(widget<QWidget>(*about, "Panel1")->geometry(), QRect(8, 8, 300, 97));
}

TEST_F(AboutTest, FadeHidesTheBoxAtTheTwentyFourthTick) {
  showAbout();
  QTest::mouseClick(widget<QToolButton>(*about, "SpeedButton2"), Qt::LeftButton);
  EXPECT_TRUE(about->AlphaBlend);
  EXPECT_EQ(about->AlphaBlendValue, 255);
  EXPECT_TRUE(widget<QTimer>(*about, "timebye")->isActive());
  for (int tick = 1; tick <= 23; ++tick) {
    about->timebyeTimer();
    ASSERT_EQ(about->AlphaBlendValue, 255 - 10 * tick) << "tick " << tick;
    ASSERT_TRUE(about->isVisible()) << "tick " << tick;
    EXPECT_NEAR(about->windowOpacity(), (255 - 10 * tick) / 255.0, 0.01);
  }
  EXPECT_EQ(about->AlphaBlendValue, 25);
  about->timebyeTimer();
  EXPECT_FALSE(about->isVisible());
  EXPECT_FALSE(widget<QTimer>(*about, "timebye")->isActive());
  EXPECT_FALSE(about->AlphaBlend);
  EXPECT_DOUBLE_EQ(about->windowOpacity(), 1.0);
  EXPECT_EQ(main->findChildren<TFrmAbout*>().size(), 1);  // hidden, not destroyed

  // Shown again: fully opaque, the ripple still running.
  showAbout();
  EXPECT_DOUBLE_EQ(about->windowOpacity(), 1.0);
  EXPECT_FALSE(about->AlphaBlend);
  EXPECT_TRUE(widget<QTimer>(*about, "Timer1")->isActive());
}

TEST_F(AboutTest, PressingCloseAgainStartsTheFadeOver) {
  showAbout();
  QTest::mouseClick(widget<QToolButton>(*about, "SpeedButton2"), Qt::LeftButton);
  for (int tick = 0; tick < 10; ++tick) about->timebyeTimer();
  EXPECT_EQ(about->AlphaBlendValue, 155);
  QTest::mouseClick(widget<QToolButton>(*about, "SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(about->AlphaBlendValue, 255);
  EXPECT_DOUBLE_EQ(about->windowOpacity(), 1.0);
  // "About" during the fade only brings the box to the front; the fade goes on.
  QTest::mouseClick(widget<QToolButton>(*main, "btnabout"), Qt::LeftButton);
  int ticks = 0;
  while (about->isVisible() && ticks < 100) {
    about->timebyeTimer();
    ++ticks;
  }
  EXPECT_EQ(ticks, 24);
}

TEST_F(AboutTest, ClosingDuringTheFadeHidesAtOnceAndEndsTheFade) {
  showAbout();
  QTest::mouseClick(widget<QToolButton>(*about, "SpeedButton2"), Qt::LeftButton);
  for (int tick = 0; tick < 5; ++tick) about->timebyeTimer();
  about->close();
  EXPECT_FALSE(about->isVisible());
  EXPECT_FALSE(widget<QTimer>(*about, "timebye")->isActive());
  EXPECT_DOUBLE_EQ(about->windowOpacity(), 1.0);
  showAbout();
  EXPECT_FALSE(widget<QTimer>(*about, "timebye")->isActive());  // nothing left to hide it again
  EXPECT_DOUBLE_EQ(about->windowOpacity(), 1.0);
}

TEST_F(AboutTest, FadeRunsOnItsTimer) {
  showAbout();
  QElapsedTimer clock;
  clock.start();
  QTest::mouseClick(widget<QToolButton>(*about, "SpeedButton2"), Qt::LeftButton);
  ASSERT_TRUE(waitFor([&] { return !about->isVisible(); }, 5000));
  // 24 ticks of 40 ms; a box that hid much sooner would have skipped most of the fade.
  EXPECT_GE(clock.elapsed(), 800);
}

TEST_F(AboutTest, PointerMovesOverTheLogoDropWater) {
  about->Water.ClearWater();
  const auto move = [&](QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at),
                      widget<Image>(*about, "img")->mapToGlobal(QPointF(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget<Image>(*about, "img"), &event);
  };
  move({100, 40});
  EXPECT_EQ(about->Water.cell(100, 40), 500);
  EXPECT_EQ(about->Water.cell(101, 40), 500);
  EXPECT_EQ(about->Water.cell(100, 39), 500);
  EXPECT_EQ(about->Water.cell(101, 41), 0);  // radius 1: the plus, no corners
  move({100, 40});
  EXPECT_EQ(about->Water.cell(100, 40), 1000);  // every move adds a drop
  move({0, 0});
  EXPECT_EQ(about->Water.cell(0, 0), 500);
  EXPECT_EQ(about->Water.cell(1, 0), 500);
}

TEST_F(AboutTest, RippleTickDrawsTheLogoThroughTheWater) {
  const QImage logo = about->Bmp.copy();
  about->Water.ClearWater();
  widget<Image>(*about, "img")->picture.fill(0);
  about->Timer1Timer();
  // Still water but for at most one fresh random drop: nearly the logo itself.
  EXPECT_LT(differingPixels(widget<Image>(*about, "img")->picture, logo), 297 * 94 / 100);

  // A drop in the middle disturbs the picture around it; the source stays undisturbed.
  about->Water.ClearWater();
  about->imgMouseMove(150, 47);
  about->Timer1Timer();
  about->Timer1Timer();
  int near = 0;
  for (int y = 40; y < 55; ++y)
    for (int x = 143; x < 158; ++x)
      near += widget<Image>(*about, "img")->picture.pixel(x, y) != logo.pixel(x, y);
  EXPECT_GT(near, 20);
  EXPECT_EQ(about->Bmp, logo);

  // Frames are drawn into the same picture: painting it does not make the next frame copy.
  showAbout();
  about->Timer1Timer();
  widget<Image>(*about, "img")->repaint();
  const uchar* frame = widget<Image>(*about, "img")->picture.constBits();
  about->Timer1Timer();
  EXPECT_EQ(widget<Image>(*about, "img")->picture.constBits(), frame);
}

// Each ripple tick makes one drop at most, about one tick in six: radius 1 (the centre and
// its four neighbours) in a random place that keeps the disc inside the grid, of a height
// from 50 to 549. The generator is seeded, so a run repeats with its seed.
TEST_F(AboutTest, RippleTicksMakeAtMostOneRandomDropEach) {
  widget<QTimer>(*about, "Timer1")->stop();  // the ticks come from the test alone
  const TWaterEffect& water = about->Water;
  const int w = water.Width(), h = water.Height();
  ASSERT_EQ(QSize(w, h), QSize(297, 94));
  struct Drop {
    int tick, x, y, height;
    bool operator==(const Drop&) const = default;
  };
  const int ticks = 300;
  const auto run = [&](quint32 seed) {
    seedRandom(seed);
    about->Water.ClearWater();
    QList<Drop> drops;
    std::vector<qint32> before(size_t(w) * h);
    for (int tick = 0; tick < ticks; ++tick) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) before[size_t(y) * w + x] = water.cell(x, y);
      about->Timer1Timer();
      // The map before the tick, with the tick's drop, is the previous map after it.
      QList<QPoint> raised;
      QSet<int> heights;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          if (const qint32 d = water.previousCell(x, y) - before[size_t(y) * w + x]) {
            raised << QPoint(x, y);
            heights << d;
          }
      if (raised.isEmpty()) continue;
      EXPECT_EQ(raised.size(), 5) << "tick " << tick;  // one disc of radius 1
      EXPECT_EQ(heights.size(), 1) << "tick " << tick;
      if (raised.size() != 5 || heights.size() != 1) continue;
      const QPoint c = raised[2];  // row by row: the centre is the middle one
      EXPECT_EQ(raised, QList<QPoint>({c - QPoint(0, 1), c - QPoint(1, 0), c, c + QPoint(1, 0),
                                       c + QPoint(0, 1)}));
      EXPECT_GE(c.x(), 2);
      EXPECT_LE(c.x(), w - 2);
      EXPECT_GE(c.y(), 2);
      EXPECT_LE(c.y(), h - 2);
      const int height = *heights.begin();
      EXPECT_GE(height, 50);
      EXPECT_LE(height, 549);
      drops.append({tick, c.x(), c.y(), height});
    }
    return drops;
  };
  const QList<Drop> first = run(1);
  EXPECT_GE(first.size(), ticks / 6 / 2);  // about 50
  EXPECT_LE(first.size(), ticks / 6 * 2);
  EXPECT_EQ(run(1), first);  // the same seed, the same drops
  EXPECT_NE(run(2), first);
}

TEST_F(AboutTest, OpenWebsitesOpensTheFourPagesInOrder) {
  UrlCatcher catcher;
  showAbout();
  QTest::mouseClick(widget<QToolButton>(*about, "SpeedButton1"), Qt::LeftButton);
  // The addresses as the build was configured (the CMake settings), in the order the box
  // opens them: the tools page, Facebook, Twitter, YouTube.
  const QList<QUrl> expected = {QUrl(QStringLiteral(NORVIK_TEST_URL_ABOUT_TOOLS)),
                                QUrl(QStringLiteral(NORVIK_TEST_URL_ABOUT_FACEBOOK)),
                                QUrl(QStringLiteral(NORVIK_TEST_URL_ABOUT_TWITTER)),
                                QUrl(QStringLiteral(NORVIK_TEST_URL_ABOUT_YOUTUBE))};
  for (const QUrl& url : expected)
    ASSERT_TRUE(url.isValid() && !url.host().isEmpty()) << url.toString().toStdString();
  EXPECT_EQ(catcher.opened, expected);
}

}  // namespace norvik::test
