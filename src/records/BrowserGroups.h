// SPDX-License-Identifier: GPL-3.0-or-later
// Browser groups: the code a match record carries and what the list, the chart and the
// formats call each group.
#pragma once

#include <array>

namespace norvik {

// Browser group codes: the fourth field of a match record, the result list's group ids and
// the order of the statistics slices. They do not follow the scan order (0, 4, 5, 1, 2, 3,
// then every group's added places). Never renumbered: they are in every result file written.
enum BrowserGroup : int {
  groupChrome = 0,
  groupFirefox = 1,
  groupOpera = 2,
  groupInternetExplorer = 3,
  groupRockMelt = 4,
  groupDragon = 5,
  groupChromium = 6,
  groupEdge = 7,
  groupBrave = 8,
  groupVivaldi = 9,
  groupGnomeWeb = 10,
  groupFalkon = 11,
  groupQutebrowser = 12,
  groupLibreWolf = 13,
  groupWaterfox = 14,
  groupFloorp = 15,
  groupZen = 16,
  groupPaleMoon = 17,
  groupSeaMonkey = 18,
  groupChromeBeta = 19,
  groupChromeDev = 20,
  groupChromeCanary = 21,
  groupEdgeBeta = 22,
  groupEdgeDev = 23,
  groupYandex = 24,
  groupThorium = 25,
  groupUngoogledChromium = 26,
  groupOperaGX = 27,
  groupArc = 28,
};
constexpr int browserGroupCount = 29;
// The six groups the program began with; the chart always shows their slices.
constexpr int classicGroupCount = 6;

// Matches per group, indexed by group code.
using GroupCounts = std::array<int, browserGroupCount>;

// The one table that says what each group is (where its stores are is the place table of
// the sources).
struct BrowserGroupInfo {
  int code;
  const char* name;        // the browser's name, as the table formats give it
  const char* header;      // result list group header
  const char* subtitle;    // result list group subtitle
  const char* chartLabel;  // statistics slice label
  int imageIndex;          // group title image in the shared image list
  unsigned sliceRgb;       // statistics slice colour, 0xRRGGBB
};

// The groups in code order 0..browserGroupCount-1; any other code gives group 0.
const BrowserGroupInfo& browserGroup(int code);
bool isBrowserGroup(int code);
// Whether a group has a slice in the chart for that count: the six classic ones always, an
// added group only when it has matches.
bool hasChartSlice(int code, int count);

}  // namespace norvik
