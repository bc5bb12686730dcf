// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/untWaterEffect.h"

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace norvik {

namespace {

bool is24Bit(const QImage& picture) {
  return picture.format() == QImage::Format_RGB888 || picture.format() == QImage::Format_BGR888;
}

// One byte of a shaded pixel: the source byte minus the slope, kept within a byte.
inline uchar shade(uchar source, qint32 dx) {
  return static_cast<uchar>(std::clamp<qint32>(qint32(source) - dx, 0, 255));
}

}  // namespace

namespace {
// Used on the main thread only (the about box's timer).
QRandomGenerator& generator() {
  static QRandomGenerator one(QRandomGenerator::global()->generate());
  return one;
}
}  // namespace

int randomInt(int range) {
  if (range <= 1) return 0;
  return int(generator().bounded(range));
}

void seedRandom(quint32 seed) {
  generator().seed(seed);
}

TWaterEffect::TWaterEffect() = default;

TWaterEffect::~TWaterEffect() = default;

void TWaterEffect::SetSize(qint32 AWidth, qint32 AHeight) {
  if (AWidth <= 0 || AHeight <= 0) {
    FWidth = 0;
    FHeight = 0;
  } else {
    FWidth = AWidth;
    FHeight = AHeight;
  }
  const qsizetype cells = qsizetype(FWidth) * FHeight;
  if (cells == 0) {
    FBuff1.reset();
    FBuff2.reset();
    FScanLine1.reset();
    FScanLine2.reset();
    FScanLineSrc.reset();
  } else {
    FBuff1 = std::make_unique<qint32[]>(cells);
    FBuff2 = std::make_unique<qint32[]>(cells);
    FScanLine1 = std::make_unique<qint32*[]>(FHeight);
    FScanLine2 = std::make_unique<qint32*[]>(FHeight);
    FScanLineSrc = std::make_unique<const uchar*[]>(FHeight);
  }
  ClearWater();
  for (qint32 y = 0; y < FHeight; ++y) {
    FScanLine1[y] = FBuff1.get() + qsizetype(y) * FWidth;
    FScanLine2[y] = FBuff2.get() + qsizetype(y) * FWidth;
  }
}

void TWaterEffect::ClearWater() {
  const qsizetype cells = qsizetype(FWidth) * FHeight;
  if (FBuff1) std::fill_n(FBuff1.get(), cells, 0);
  if (FBuff2) std::fill_n(FBuff2.get(), cells, 0);
}

void TWaterEffect::setDamping(int value) {
  if (value >= 1 && value <= 99) FDamping = TWaterDamping(value);
}

qint32 TWaterEffect::cell(qint32 x, qint32 y) const {
  if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) return 0;
  return FScanLine1[y][x];
}

qint32 TWaterEffect::previousCell(qint32 x, qint32 y) const {
  if (x < 0 || x >= FWidth || y < 0 || y >= FHeight) return 0;
  return FScanLine2[y][x];
}

void TWaterEffect::Blob(qint32 x, qint32 y, qint32 ARadius, qint32 AHeight) {
  // The place of a random drop is drawn so that the whole disc lies inside the grid. The
  // sizes are taken in 64 bits so that no radius can overflow them.
  const qint64 radius = ARadius;
  if (x < 0 || x > FWidth - 1) {
    const qint64 range = FWidth - 2 * radius - 1;
    if (range <= 0) return;
    x = qint32(randomInt(32767) % range + radius + 1);
  }
  if (y < 0 || y > FHeight - 1) {
    const qint64 range = FHeight - 2 * radius - 1;
    if (range <= 0) return;
    y = qint32(randomInt(32767) % range + radius + 1);
  }
  const qint64 left = -std::min<qint64>(radius, x);
  const qint64 right = std::min<qint64>(radius, FWidth - 1 - x);
  const qint64 top = -std::min<qint64>(radius, y);
  const qint64 bottom = std::min<qint64>(radius, FHeight - 1 - y);
  const qint64 radius2 = radius * radius;
  for (qint64 j = top; j <= bottom; ++j) {
    qint32* row = FScanLine1[y + j];
    for (qint64 i = left; i <= right; ++i)
      if (i * i + j * j <= radius2) row[x + i] += AHeight;
  }
}

void TWaterEffect::Propagate() {
  const qint32 factor = ((100 - qint32(FDamping)) * 256) / 100;
  const qint32 width = FWidth;
  const qint32 height = FHeight;
  const qint32 last = width - 1;
  qint32* const* current = FScanLine1.get();
  qint32* const* previous = FScanLine2.get();
  for (qint32 y = 0; y < height; ++y) {
    // The two maps are separate blocks: what is written never changes what is read.
    const qint32* __restrict up = current[std::max(y - 1, 0)];
    const qint32* __restrict row = current[y];
    const qint32* __restrict down = current[std::min(y + 1, height - 1)];
    qint32* __restrict prev = previous[y];
    // C++ division truncates toward zero, as the rule wants.
    auto step = [&](qint32 x, qint32 xm, qint32 xp) {
      const qint32 s = up[xm] + up[x] + up[xp] + row[xm] + row[xp] + down[xm] + down[x] + down[xp];
      const qint32 v = s / 4 - prev[x];
      prev[x] = v * factor / 256;
    };
    step(0, 0, std::min(1, last));
    // The inner cells have both neighbours: a plain pass without clamping.
    for (qint32 x = 1; x < last; ++x) {
      const qint32 s = up[x - 1] + up[x] + up[x + 1] + row[x - 1] + row[x + 1] + down[x - 1] +
                       down[x] + down[x + 1];
      const qint32 v = s / 4 - prev[x];
      prev[x] = v * factor / 256;
    }
    if (last > 0) step(last, last - 1, last);
  }
  // The map just written is the current one now; storage and row table move together.
  std::swap(FBuff1, FBuff2);
  std::swap(FScanLine1, FScanLine2);
}

void TWaterEffect::Displace(const QImage& Src, QImage& Dst) {
  // Locals only inside the loops: byte stores could alias any member and force reloads.
  const qint32 width = FWidth;
  const qint32 height = FHeight;
  const qint32 last = width - 1;
  const qsizetype srcStride = Src.bytesPerLine();
  const uchar* src0 = Src.constBits();
  const uchar** srcRows = FScanLineSrc.get();
  for (qint32 y = 0; y < height; ++y) srcRows[y] = src0 + y * srcStride;
  const qsizetype dstStride = Dst.bytesPerLine();
  uchar* dstRow = Dst.bits();
  qint32* const* current = FScanLine1.get();

  for (qint32 y = 0; y < height; ++y, dstRow += dstStride) {
    const qint32* up = current[std::max(y - 1, 0)];
    const qint32* row = current[y];
    const qint32* down = current[std::min(y + 1, height - 1)];
    const uchar* srcRow = srcRows[y];
    for (qint32 x = 0; x < width; ++x) {
      const qint32 dx = row[std::max(x - 1, 0)] - row[std::min(x + 1, last)];
      const qint32 dy = up[x] - down[x];
      const qint32 sx = x + dx;
      const qint32 sy = y + dy;
      uchar* to = dstRow + 3 * x;
      if ((dx == 0 && dy == 0) || sx < 0 || sx >= width || sy < 0 || sy >= height) {
        // Flat water, or a source outside the grid: the pixel itself.
        const uchar* from = srcRow + 3 * x;
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      } else {
        const uchar* from = srcRows[sy] + 3 * sx;
        to[0] = shade(from[0], dx);
        to[1] = shade(from[1], dx);
        to[2] = shade(from[2], dx);
      }
    }
  }
}

void TWaterEffect::Render(QImage& Src, QImage& Dst) {
  if (FWidth == 0) return;  // no grid, nothing to draw
  if (Src.width() < FWidth || Src.height() < FHeight || Dst.width() < FWidth ||
      Dst.height() < FHeight)
    return;
  // Both pictures three bytes a pixel, in the same byte order; a picture that already is
  // stays as it is, so a frame allocates nothing.
  if (!is24Bit(Src)) Src = Src.convertToFormat(QImage::Format_RGB888);
  if (Dst.format() != Src.format()) Dst = Dst.convertToFormat(Src.format());
  Propagate();
  Displace(Src, Dst);
}

}  // namespace norvik
