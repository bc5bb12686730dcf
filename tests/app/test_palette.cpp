// SPDX-License-Identifier: GPL-3.0-or-later
// Colours that read in a light and in a dark palette, and a name and a description for every
// control, as a screen reader asks for them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include "AppTest.h"
#include "DarkPalette.h"
#include "app/UntAbout.h"
#include "profiles/UntKeywords.h"
#include "results/ResultView.h"
#include "widgets/PieChart.h"
#include "widgets/Widgets.h"

namespace norvik::test {

TEST(Contrast, RatiosAsTheGuidelinesMeasureThem) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
  EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.02);
  EXPECT_EQ(readableOn(Qt::black, Qt::white, Qt::red), QColor(Qt::black));
  EXPECT_EQ(readableOn(Qt::black, QColor(0x23, 0x23, 0x23), QColor(0xE8, 0xE8, 0xE8)),
            QColor(0xE8, 0xE8, 0xE8));
  // Neither reads: the better of black and white.
  EXPECT_EQ(readableOn(QColor(0x30, 0x30, 0x30), QColor(0x20, 0x20, 0x20), QColor(0x40, 0, 0)),
            QColor(Qt::white));
}

TEST_F(WindowsTest, EveryColourReadsInALightAndInADarkPalette) {
  auto* lstprof = widget<QTreeWidget>(*main, "lstprof");
  main->appendRows({{"kw", "t", "http://a.example/", 0}});
  const QPalette light = QApplication::palette();
  ASSERT_TRUE(isLightPalette(light));
  ASSERT_FALSE(isLightPalette(darkPalette()));
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QPalette palette = dark ? darkPalette() : light;
    const QColor base = palette.color(QPalette::Base);
    struct Pair {
      const char* what;
      QColor fore, back;
      double least;
    };
    QList<Pair> pairs;
    for (int row : {0, 1}) {
      const RowColours c = keywordRowColours(row, palette);
      pairs.append({row ? "keyword row 1" : "keyword row 0", c.text, c.background, textContrast});
    }
    lstprof->setPalette(palette);
    writeProfile("P", {"p"});
    main->refreshProfiles();
    const QModelIndex all = lstprof->model()->index(0, 0);
    const QModelIndex other = lstprof->model()->index(1, 0);
    const RowColours allRow = main->lstprofAdvancedCustomDrawItem(all);
    pairs.append({"All profiles", allRow.text, allRow.background, textContrast});
    pairs.append(
        {"a profile", main->lstprofAdvancedCustomDrawItem(other).text, base, textContrast});
    pairs.append({"group caption", ResultView::groupCaptionColour(palette), base, textContrast});
    pairs.append({"group subtitle", ResultView::groupSubtitleColour(palette), base, textContrast});
    pairs.append({"chart title and legend", PieChart::textColour(palette),
                  PieChart::backgroundColour(palette), textContrast});
    // The bars are light pictures in every palette: what lies on them reads on each of their
    // colours, and so does the focus frame.
    for (const GradientImage* bar :
         {widget<GradientImage>(*main, "Image4"), widget<GradientImage>(*main, "Image2"),
          widget<GradientImage>(*main, "Image3")}) {
      const QPalette onBar = barPalette(palette, *bar);
      for (const QColor& row : {bar->top(), bar->middle(), bar->bottom()}) {
        pairs.append({"text on a bar", onBar.color(QPalette::WindowText), row, textContrast});
        pairs.append({"button on a bar", onBar.color(QPalette::ButtonText), row, textContrast});
        pairs.append({"focus frame", SpeedButton::focusColour(), row, markContrast});
      }
    }
    pairs.append({"splitter grip", Splitter::gripColour(palette), palette.color(QPalette::Window),
                  markContrast});
    for (const Pair& p : pairs)
      EXPECT_GE(contrastRatio(p.fore, p.back), p.least)
          << p.what << ": " << p.fore.name().toStdString() << " on " << p.back.name().toStdString();
    if (!dark) {
      // The light look keeps its own colours.
      EXPECT_EQ(keywordRowColours(0, palette).background, QColor(255, 255, 255));
      EXPECT_EQ(keywordRowColours(1, palette).background, QColor(249, 247, 244));
      EXPECT_EQ(keywordRowColours(1, palette).text, QColor(Qt::black));
      EXPECT_EQ(allRow.text, QColor(0, 0, 255));
      EXPECT_EQ(allRow.background, QColor(249, 247, 244));
      EXPECT_EQ(ResultView::groupCaptionColour(palette), QColor(0x1E, 0x39, 0x91));
      EXPECT_EQ(PieChart::backgroundColour(palette), QColor(Qt::white));
    } else {
      EXPECT_EQ(keywordRowColours(0, palette).background, base);
    }
  }
}

TEST_F(WindowsTest, EveryControlHasAnAccessibleNameAndDescription) {
  const QList<QWidget*> windows = {main.get(), main->keyWindow(), main->statsWindow(),
                                   main->aboutWindow()};
  int checked = 0;
  for (QWidget* window : windows) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(w) ||
                           qobject_cast<QAbstractItemView*>(w) || qobject_cast<QLineEdit*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<TVistaProBar*>(w) ||
                           qobject_cast<PieChart*>(w) || qobject_cast<Splitter*>(w) ||
                           qobject_cast<StatusLine*>(w);
      // The in-place editors of the lists and the views' own scroll bars are no controls of
      // the windows.
      if (!control || w->objectName().isEmpty()) continue;
      SCOPED_TRACE((window->objectName() + "." + w->objectName()).toStdString());
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
      ASSERT_NE(face, nullptr);
      EXPECT_FALSE(face->text(QAccessible::Name).trimmed().isEmpty());
      EXPECT_FALSE(face->text(QAccessible::Description).trimmed().isEmpty());
      ++checked;
    }
  }
  EXPECT_GE(checked, 25);  // every window's buttons and lists were looked at
}

}  // namespace norvik::test
