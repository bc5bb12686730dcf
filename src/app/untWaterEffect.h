// SPDX-License-Identifier: GPL-3.0-or-later
// The water over the about box's logo: two height maps of the picture's size, stepped one
// frame at a time by a damped average of every cell's neighbours, and a renderer that draws
// the picture with each pixel shifted and shaded by the slope of the water above it.
//
// It knows no widget: it reads and writes the rows of two 24-bit QImages, so it runs and is
// tested without an application object.
#pragma once

#include <QtGlobal>

#include <memory>

class QImage;

namespace norvik {

// Damping of the water in percent, from 1 to 99.
using TWaterDamping = quint8;

// A uniformly distributed integer from 0 to range - 1 (0 when range is 1 or less), from the
// program's one generator, seeded once when it is first used.
int randomInt(int range);
// Seeds the program's generator anew: the same seed gives the same draws again.
void seedRandom(quint32 seed);

class TWaterEffect {
 public:
  TWaterEffect();  // a 0 x 0 grid without storage, damping 20
  virtual ~TWaterEffect();
  TWaterEffect(const TWaterEffect&) = delete;  // the row tables point into the own maps
  TWaterEffect& operator=(const TWaterEffect&) = delete;

  // The grid becomes AWidth x AHeight cells, one per picture pixel, all still; a size of 0
  // or less in either direction leaves a 0 x 0 grid without storage. The only place that
  // allocates.
  void SetSize(qint32 AWidth, qint32 AHeight);
  // Every cell of both maps back to 0.
  void ClearWater();
  // Raises the disc of ARadius around (x, y) of the current map by AHeight, clipped to the
  // grid. An x (or y) outside the grid is replaced by a random one that keeps the whole disc
  // inside; where the grid is too narrow (or too low) for that, no drop is made.
  void Blob(qint32 x, qint32 y, qint32 ARadius, qint32 AHeight);
  // One frame: the water takes one step, then Dst gets Src as seen through it. Both
  // pictures are made 24-bit (Dst takes the byte order of Src). Pictures smaller than the
  // grid are left alone and the water does not move.
  void Render(QImage& Src, QImage& Dst);

  TWaterDamping Damping() const { return FDamping; }
  // Values from 1 to 99 are taken; any other leaves the damping as it was.
  void setDamping(int value);

  qint32 Width() const { return FWidth; }
  qint32 Height() const { return FHeight; }
  // The height of the current map at (x, y); 0 outside the grid.
  qint32 cell(qint32 x, qint32 y) const;
  // The same of the previous map.
  qint32 previousCell(qint32 x, qint32 y) const;

 protected:
  // One step of the water: every cell of the previous map becomes the damped difference
  // between the average of its eight neighbours in the current map and itself; then the
  // two maps exchange roles.
  void Propagate();
  // Draws Src into Dst displaced by the current map. Both are 24-bit and at least as large
  // as the grid.
  void Displace(const QImage& Src, QImage& Dst);

  qint32 FWidth = 0;
  qint32 FHeight = 0;
  std::unique_ptr<qint32[]> FBuff1;              // the current map, row after row
  std::unique_ptr<qint32[]> FBuff2;              // the previous map
  std::unique_ptr<qint32*[]> FScanLine1;         // row starts of the current map
  std::unique_ptr<qint32*[]> FScanLine2;         // row starts of the previous map
  std::unique_ptr<const uchar*[]> FScanLineSrc;  // row starts of the source picture
  TWaterDamping FDamping = 20;
};

}  // namespace norvik
