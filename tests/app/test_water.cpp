// SPDX-License-Identifier: GPL-3.0-or-later
// The water ripple: sizing, drops, one step of the water and the drawing of a frame. Runs
// without an application object: the effect only reads and writes picture rows.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "app/untWaterEffect.h"

namespace norvik::test {

namespace {

// The effect with its steps and maps open to the tests.
class Water : public TWaterEffect {
 public:
  using TWaterEffect::Displace;
  using TWaterEffect::Propagate;

  Water(qint32 width, qint32 height) { SetSize(width, height); }
  qint32 previous(qint32 x, qint32 y) const { return FScanLine2[y][x]; }
  void setPrevious(qint32 x, qint32 y, qint32 height) { FScanLine2[y][x] = height; }
  bool hasStorage() const { return FBuff1 || FBuff2 || FScanLine1 || FScanLine2 || FScanLineSrc; }
  // Both row tables address their own map, row after row.
  bool rowTablesMatchMaps() const {
    for (qint32 y = 0; y < FHeight; ++y)
      if (FScanLine1[y] != FBuff1.get() + y * FWidth || FScanLine2[y] != FBuff2.get() + y * FWidth)
        return false;
    return true;
  }
  int raisedCells() const {
    return int(std::count_if(FBuff1.get(), FBuff1.get() + FWidth * FHeight,
                             [](qint32 h) { return h != 0; }));
  }
  // The first raised cell of the current map in row order; (-1, -1) on still water.
  std::pair<int, int> firstRaised() const {
    const qint32* end = FBuff1.get() + FWidth * FHeight;
    const qint32* begin = FBuff1.get();
    const qint32* it = std::find_if(begin, end, [](qint32 h) { return h != 0; });
    if (it == end) return {-1, -1};
    const int index = int(it - begin);
    return {index % FWidth, index / FWidth};
  }
};

// A picture whose every pixel and channel differs from its neighbours'.
QImage pattern(int width, int height, QImage::Format format = QImage::Format_RGB888) {
  QImage picture(width, height, format);
  for (int y = 0; y < height; ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = uchar(x * 7 + y);
      row[3 * x + 1] = uchar(x * 3 + y * 5 + 60);
      row[3 * x + 2] = uchar(200 - x + 11 * y);
    }
  }
  return picture;
}

struct Rgb {
  int a, b, c;  // the three bytes of a pixel, in memory order
  bool operator==(const Rgb&) const = default;
};
Rgb at(const QImage& picture, int x, int y) {
  const uchar* p = picture.constScanLine(y) + 3 * x;
  return {p[0], p[1], p[2]};
}
void put(QImage& picture, int x, int y, Rgb value) {
  uchar* p = picture.scanLine(y) + 3 * x;
  p[0] = uchar(value.a);
  p[1] = uchar(value.b);
  p[2] = uchar(value.c);
}
std::ostream& operator<<(std::ostream& os, const Rgb& v) {
  return os << '(' << v.a << ',' << v.b << ',' << v.c << ')';
}

}  // namespace

TEST(WaterEffect, StartsWithoutGridAndWithDampingTwenty) {
  Water water(0, 0);
  TWaterEffect fresh;
  EXPECT_EQ(fresh.Width(), 0);
  EXPECT_EQ(fresh.Height(), 0);
  EXPECT_EQ(fresh.Damping(), 20);
  EXPECT_FALSE(water.hasStorage());
}

TEST(WaterEffect, SizeOfZeroOrLessLeavesNoGridAndNoStorage) {
  const struct {
    qint32 width, height;
  } sizes[] = {{0, 5}, {5, 0}, {-1, 5}, {5, -3}, {0, 0}, {-7, -7}};
  for (const auto& size : sizes) {
    Water water(4, 3);
    water.Blob(1, 1, 0, 9);
    water.SetSize(size.width, size.height);
    EXPECT_EQ(water.Width(), 0) << size.width << "x" << size.height;
    EXPECT_EQ(water.Height(), 0);
    EXPECT_FALSE(water.hasStorage());
    // Nothing to clear, stir or draw; nothing breaks.
    water.ClearWater();
    water.Blob(0, 0, 1, 500);
    water.Blob(-1, -1, 1, 500);
    QImage src = pattern(4, 3), dst(4, 3, QImage::Format_RGB888);
    dst.fill(0);
    water.Render(src, dst);
    EXPECT_EQ(at(dst, 1, 1), (Rgb{0, 0, 0}));
  }
}

TEST(WaterEffect, SizingClearsBothMapsAndFillsTheRowTables) {
  Water water(5, 4);
  EXPECT_TRUE(water.rowTablesMatchMaps());
  water.Blob(2, 2, 1, 40);
  water.Propagate();
  water.Blob(2, 2, 1, 40);
  water.SetSize(6, 3);
  EXPECT_EQ(water.Width(), 6);
  EXPECT_EQ(water.Height(), 3);
  EXPECT_TRUE(water.rowTablesMatchMaps());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(water.cell(x, y), 0);
      EXPECT_EQ(water.previous(x, y), 0);
    }
  water.Blob(3, 1, 1, 7);
  water.Propagate();
  water.ClearWater();
  EXPECT_EQ(water.raisedCells(), 0);
  water.Propagate();
  EXPECT_EQ(water.raisedCells(), 0);
}

TEST(WaterEffect, DropOfFiveHundredGivesNinetyNineToEachNeighbour) {
  Water water(9, 9);
  water.Blob(4, 4, 0, 500);
  EXPECT_EQ(water.raisedCells(), 1);
  water.Propagate();
  // (500 div 4) x 204 div 256 = 99 around the drop, nothing on it or further away.
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const bool neighbour = std::max(std::abs(x - 4), std::abs(y - 4)) == 1;
      EXPECT_EQ(water.cell(x, y), neighbour ? 99 : 0) << x << "," << y;
    }
  EXPECT_EQ(water.previous(4, 4), 500);
  // The maps exchanged roles and kept their row tables with them, step after step.
  EXPECT_TRUE(water.rowTablesMatchMaps());
  water.Propagate();
  EXPECT_TRUE(water.rowTablesMatchMaps());
  EXPECT_EQ(water.previous(3, 3), 99);
}

TEST(WaterEffect, DivisionsTruncateTowardZero) {
  // v = -5 with the factor 204: -1020 / 256 gives -3, not -4.
  Water water(5, 5);
  water.Blob(2, 2, 0, 5);
  water.Propagate();  // around: 5 div 4 = 1, 1 x 204 div 256 = 0; the 5 is previous now
  EXPECT_EQ(water.raisedCells(), 0);
  EXPECT_EQ(water.previous(2, 2), 5);
  water.Propagate();  // s = 0, v = 0 - 5
  EXPECT_EQ(water.cell(2, 2), -3);

  // A neighbour sum of -3: s div 4 = 0, not -1. With -4 in the previous map the cell gets
  // (0 + 4) x 204 div 256 = 3; flooring would give (-1 + 4) x 204 div 256 = 2.
  Water low(5, 5);
  low.Blob(1, 2, 0, -3);
  low.setPrevious(2, 2, -4);
  low.Propagate();
  EXPECT_EQ(low.cell(2, 2), 3);
  EXPECT_EQ(low.cell(0, 2), 0);  // -3 div 4 = 0 around the drop as well
}

TEST(WaterEffect, EdgeCellsCountThemselvesForMissingNeighbours) {
  // A drop of 400 at the edge: cells there see it once or more in place of the missing
  // neighbours. 100 div 4 x 204 div 256: s = 400 -> 79, 800 -> 159, 1200 -> 239.
  const struct {
    int dropX, dropY;  // on a 6 x 5 grid
    int x, y;
    qint32 expected;
  } cases[] = {
      {0, 0, 0, 0, 239},  // a corner counts itself three times
      {5, 0, 5, 0, 239},  // top right
      {0, 4, 0, 4, 239},  // bottom left
      {5, 4, 5, 4, 239},  // bottom right
      {0, 2, 0, 2, 79},   // a left-edge cell counts itself once, for its left neighbour
      {0, 2, 0, 1, 159},  // ... and its lower neighbour twice
      {0, 2, 1, 2, 79},   // the interior sees the drop once
      {3, 0, 3, 0, 79},   // a top-edge cell counts itself once, for its upper neighbour
      {3, 0, 2, 0, 159},  // ... and its right neighbour twice
      {3, 0, 3, 1, 79},   // the interior sees the drop once
  };
  for (const auto& c : cases) {
    Water water(6, 5);
    water.Blob(c.dropX, c.dropY, 0, 400);
    water.Propagate();
    EXPECT_EQ(water.cell(c.x, c.y), c.expected)
        << "drop " << c.dropX << "," << c.dropY << " cell " << c.x << "," << c.y;
  }
}

TEST(WaterEffect, BlobRaisesADiscClippedToTheGrid) {
  const struct {
    int x, y, radius;
    std::vector<std::pair<int, int>> raised;
  } cases[] = {
      {0, 0, 1, {{0, 0}, {1, 0}, {0, 1}}},
      {6, 4, 1, {{6, 4}, {5, 4}, {6, 3}}},
      {3, 2, 1, {{3, 2}, {2, 2}, {4, 2}, {3, 1}, {3, 3}}},
      {3, 2, 0, {{3, 2}}},
      {0, 2, 2, {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3}, {1, 3}, {0, 4}}},
  };
  for (const auto& c : cases) {
    Water water(7, 5);
    water.Blob(c.x, c.y, c.radius, 30);
    water.Blob(c.x, c.y, c.radius, 12);  // drops add up
    EXPECT_EQ(water.raisedCells(), int(c.raised.size())) << c.x << "," << c.y;
    for (const auto& [x, y] : c.raised) EXPECT_EQ(water.cell(x, y), 42) << x << "," << y;
  }
}

TEST(WaterEffect, RandomDropsKeepTheWholeDiscInside) {
  // On the logo's grid a random centre lies at a column from 2 to 295 and a row from 2 to
  // 92; over many drops every end of that range turns up.
  Water water(297, 94);
  int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
  for (int i = 0; i < 6000; ++i) {
    water.ClearWater();
    const qint32 x = i % 3 == 0 ? -1 : 297 + i % 5;  // left of or beyond the grid
    const qint32 y = i % 2 == 0 ? -1 : 94 + i % 7;
    water.Blob(x, y, 1, 1);
    ASSERT_EQ(water.raisedCells(), 5) << "the disc was clipped";
    // The first raised cell in row order lies just above the centre.
    const auto [cx, top] = water.firstRaised();
    const int cy = top + 1;
    ASSERT_EQ(water.cell(cx, cy), 1);
    minX = std::min(minX, cx), maxX = std::max(maxX, cx);
    minY = std::min(minY, cy), maxY = std::max(maxY, cy);
  }
  EXPECT_EQ(minX, 2);
  EXPECT_EQ(maxX, 295);
  EXPECT_EQ(minY, 2);
  EXPECT_EQ(maxY, 92);

  // Only the coordinate outside the grid is drawn.
  for (int i = 0; i < 50; ++i) {
    water.ClearWater();
    water.Blob(-1, 40, 0, 3);
    int inRow = 0;
    for (int xx = 0; xx < 297; ++xx) inRow += water.cell(xx, 40) == 3;
    EXPECT_EQ(inRow, 1);
    EXPECT_EQ(water.raisedCells(), 1);
  }
}

TEST(WaterEffect, NoRandomDropWhereTheDiscCannotFit) {
  // Three cells across leave no place for a disc of radius 1 away from the edges.
  Water narrow(3, 20);
  narrow.Blob(-1, 5, 1, 50);
  narrow.Blob(1, -1, 1, 50);  // the rows leave room: this one is made
  Water low(20, 3);
  low.Blob(5, -1, 1, 50);
  EXPECT_EQ(low.raisedCells(), 0);
  EXPECT_EQ(narrow.raisedCells(), 5);
}

TEST(WaterEffect, DampingTakesOneToNinetyNineAndSetsTheFactor) {
  TWaterEffect water;
  for (int rejected : {0, 100, -1, 255, 276}) {
    water.setDamping(rejected);
    EXPECT_EQ(water.Damping(), 20) << rejected;
  }
  // A drop of 5120 gives each neighbour v = 1280, so it holds 5 x factor after one step:
  // factor = (100 - damping) x 256 div 100.
  const struct {
    int damping;
    int factor;
  } cases[] = {{99, 2}, {1, 253}, {20, 204}, {50, 128}, {67, 84}};
  for (const auto& c : cases) {
    Water w(5, 5);
    w.setDamping(c.damping);
    EXPECT_EQ(w.Damping(), c.damping);
    w.Blob(2, 2, 0, 5120);
    w.Propagate();
    EXPECT_EQ(w.cell(1, 2), 5 * c.factor) << "damping " << c.damping;
    EXPECT_EQ(w.cell(3, 3), 5 * c.factor);
  }
}

TEST(WaterEffect, StillWaterCopiesThePicture) {
  // Pictures larger than the grid, with padded rows and a different stride each, in both
  // byte orders: the grid's part is copied, the rest of the destination stays.
  for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_BGR888}) {
    Water water(5, 3);
    QImage src = pattern(7, 4, format);
    QImage dst(6, 5, format);
    dst.fill(QColor(0x11, 0x11, 0x11));
    ASSERT_NE(src.bytesPerLine(), dst.bytesPerLine());
    water.Render(src, dst);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        const Rgb expected = x < 5 && y < 3 ? at(src, x, y) : Rgb{0x11, 0x11, 0x11};
        EXPECT_EQ(at(dst, x, y), expected) << x << "," << y;
      }
  }
  // The logo's size, rendered over and over on still water.
  Water logo(297, 94);
  QImage src = pattern(297, 94), dst(297, 94, QImage::Format_RGB888);
  dst.fill(0);
  for (int i = 0; i < 3; ++i) logo.Render(src, dst);
  EXPECT_EQ(dst, src);
}

TEST(WaterEffect, SlopesShiftAndShadeThePixels) {
  Water water(20, 20);
  QImage src = pattern(20, 20);
  put(src, 6, 10, {254, 0, 128});  // seen through the rise left of the bump: + 3
  put(src, 14, 10, {1, 255, 2});   // seen through the fall right of it: - 3
  water.Blob(10, 10, 0, 3);
  QImage dst(20, 20, QImage::Format_RGB888);
  dst.fill(0);
  water.Displace(src, dst);
  // dx = left - right, dy = above - below; the pixel comes from (x + dx, y + dy) and each
  // byte loses dx, kept within 0..255.
  EXPECT_EQ(at(dst, 9, 10), (Rgb{255, 3, 131}));  // dx = -3: brighter, from (6, 10)
  EXPECT_EQ(at(dst, 11, 10), (Rgb{0, 252, 0}));   // dx = 3: darker, from (14, 10)
  EXPECT_EQ(at(dst, 10, 9), at(src, 10, 6));      // dy = -3, no shading
  EXPECT_EQ(at(dst, 10, 11), at(src, 10, 14));    // dy = 3
  EXPECT_EQ(at(dst, 10, 10), at(src, 10, 10));    // flat on top
  int moved = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) moved += !(at(dst, x, y) == at(src, x, y));
  EXPECT_EQ(moved, 4);

  // A pixel whose source falls outside the grid is copied from its own place.
  Water edge(20, 20);
  edge.Blob(1, 10, 0, 5);
  QImage out(20, 20, QImage::Format_RGB888);
  edge.Displace(src, out);
  EXPECT_EQ(at(out, 0, 10), at(src, 0, 10));  // dx = -5: would read column -5
  Rgb shaded = at(src, 7, 10);                // dx = 5 at (2, 10)
  shaded = {std::max(shaded.a - 5, 0), std::max(shaded.b - 5, 0), std::max(shaded.c - 5, 0)};
  EXPECT_EQ(at(out, 2, 10), shaded);
}

TEST(WaterEffect, RenderStepsTheWaterThenDraws) {
  // One frame is one step and one drawing: the drawing sees the water after the step.
  Water stepped(30, 30), drawn(30, 30);
  QImage src = pattern(30, 30);
  QImage viaRender(30, 30, QImage::Format_RGB888), viaSteps(30, 30, QImage::Format_RGB888);
  for (Water* w : {&stepped, &drawn}) w->Blob(12, 15, 1, 20);
  for (int i = 0; i < 3; ++i) {
    drawn.Render(src, viaRender);
    stepped.Propagate();
    stepped.Displace(src, viaSteps);
    EXPECT_EQ(viaRender, viaSteps) << "frame " << i;
  }
  EXPECT_NE(viaRender, src);
}

TEST(WaterEffect, PicturesAreMadeTwentyFourBit) {
  Water water(8, 6);
  QImage src = pattern(8, 6, QImage::Format_BGR888);
  QImage dst(8, 6, QImage::Format_RGB32);
  dst.fill(Qt::black);
  water.Render(src, dst);
  EXPECT_EQ(dst.format(), QImage::Format_BGR888);  // the source's byte order
  EXPECT_EQ(dst, src);

  QImage wide(8, 6, QImage::Format_ARGB32);
  wide.fill(QColor(10, 20, 30));
  QImage out(8, 6, QImage::Format_RGB888);
  water.Render(wide, out);
  EXPECT_EQ(wide.format(), QImage::Format_RGB888);
  EXPECT_EQ(out.pixelColor(3, 3), QColor(10, 20, 30));
}

TEST(WaterEffect, PicturesSmallerThanTheGridAreLeftAlone) {
  Water water(10, 10);
  water.Blob(5, 5, 1, 100);
  QImage src = pattern(10, 9), dst(10, 10, QImage::Format_RGB888);
  dst.fill(0);
  water.Render(src, dst);
  EXPECT_EQ(dst.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(water.cell(5, 5), 100);  // the water did not move either
  QImage none;
  water.Render(none, dst);
  EXPECT_EQ(water.cell(5, 5), 100);
}

TEST(WaterEffect, OneRowGridsWork) {
  Water water(6, 1);
  QImage src = pattern(6, 1), dst(6, 1, QImage::Format_RGB888);
  water.Render(src, dst);
  EXPECT_EQ(dst, src);
  water.Blob(3, 0, 0, 400);
  water.Propagate();
  // The row above and below are the row itself: (3 x 400) div 4 x 204 div 256 = 239 at the
  // sides, (2 x 400) div 4 ... = 159 on the drop, which counts itself above and below.
  EXPECT_EQ(water.cell(2, 0), 239);
  EXPECT_EQ(water.cell(4, 0), 239);
  EXPECT_EQ(water.cell(3, 0), 159);
}

TEST(WaterEffect, RandomIntStaysInItsRange) {
  int seen[6] = {};
  for (int i = 0; i < 6000; ++i) {
    const int r = randomInt(6);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 6);
    ++seen[r];
  }
  for (int n : seen) EXPECT_GT(n, 800);  // about 1000 each
  EXPECT_EQ(randomInt(1), 0);
  EXPECT_EQ(randomInt(0), 0);
}

}  // namespace norvik::test
