// SPDX-License-Identifier: GPL-3.0-or-later
// The shared image list: 50 pictures of 16 x 16 pixels (the classic 27, then one for each
// added browser group, in code order), from the pictures of the program's resources, and the
// pictures of the windows' buttons.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>

namespace norvik {

// Indices of the image list that the code uses by name.
enum ImageIndex : int {
  imgMagnet = 0,
  imgGlobe = 1,
  imgMagnifier = 2,
  imgCheck = 3,
  imgArrows = 4,
  imgChrome = 5,
  imgFirefox = 6,
  imgOpera = 7,
  imgInternetExplorer = 8,
  imgPersons = 9,
  imgPen = 10,
  imgCross = 11,
  imgShare = 12,
  imgFacebook = 13,
  imgSkype = 14,
  imgYoutube = 15,
  imgLinkedin = 16,
  imgTwitter = 17,
  imgGoogle = 18,
  imgWebsite = 19,
  imgBrowserWindow = 20,
  imgExport = 21,
  imgImport = 22,
  imgCopy = 23,
  imgEraser = 24,
  imgRockMelt = 25,
  imgDragon = 26,
  // The groups added after the six classic browsers.
  imgChromium = 27,
  imgEdge = 28,
  imgBrave = 29,
  imgVivaldi = 30,
  imgGnomeWeb = 31,
  imgFalkon = 32,
  imgQutebrowser = 33,
  imgLibreWolf = 34,
  imgWaterfox = 35,
  imgFloorp = 36,
  imgZen = 37,
  imgPaleMoon = 38,
  imgSeaMonkey = 39,
  imgChromeBeta = 40,
  imgChromeDev = 41,
  imgChromeCanary = 42,
  imgEdgeBeta = 43,
  imgEdgeDev = 44,
  imgYandex = 45,
  imgThorium = 46,
  imgUngoogledChromium = 47,
  imgOperaGX = 48,
  imgArc = 49,
};

class ImageList {
 public:
  static constexpr int count = 50;

  ImageList();

  // The picture at that index; a null icon outside 0..count-1.
  QIcon icon(int index) const;
  QPixmap pixmap(int index) const;  // 16 x 16

 private:
  QList<QIcon> icons_;
};

// A picture of the program's resources (":/img/00.png", ":/buttons/fine.png") as an icon,
// with its copy at twice the size (":/img/00@2x.png") for screens of twice the density.
QIcon resourceIcon(const QString& resourcePath);

// The pictures of the windows' buttons.
QIcon buttonIcon(const char* name);

}  // namespace norvik
