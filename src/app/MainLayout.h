// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's layout arithmetic: where the docked controls go and what the resize rule
// moves. Pure functions, so the figures can be checked without a window.
#pragma once

#include <QRect>
#include <QSize>

namespace norvik {

// Fixed sizes of the docked controls.
inline constexpr int ptopHeight = 31;
inline constexpr int filterHeight = 24;  // edtfilter, between the top bar and the list
inline constexpr int panel5Height = 19;
inline constexpr int splitterSize = 3;
inline constexpr int pbottomHeight = 37;
inline constexpr int panel3Width = 195;
inline constexpr int keywordsStartHeight = 195;  // pkeywords
inline constexpr int profilesStartWidth = 177;   // lstprof
inline constexpr int lblkeyWidth = 128;
inline constexpr int lblkeyHeight = 41;
inline constexpr int lblkeyTop = -9;
inline constexpr int btnnetWidth = 84;
inline constexpr int splitterMinSize = 30;  // neither side of a splitter gets smaller
inline constexpr int statusHeight = 18;     // the status line under the result list
inline constexpr QSize mainStartClientSize(623, 587);
// The right edge of the check box in ptop (212 + 169): "Network" stays right of it.
inline constexpr int checkdoublonsRight = 381;

// What the resize rule sets for a client width W. The progress bar's width may come out
// zero or negative in a narrow window; the bar then has no width and draws nothing.
struct ResizeRule {
  int pWidth;      // W - Panel3 width - 10
  int lblkeyLeft;  // (W div 2) - (lblkey width div 2), truncating toward zero
  int btnnetLeft;  // W - btnnet width - 4
};
ResizeRule resizeRule(int clientWidth, int panel3W = panel3Width, int lblkeyW = lblkeyWidth,
                      int btnnetW = btnnetWidth);

// The smallest client size at which no control of the window covers another: "Network" right
// of the check box, and the result list and the keyword panel each splitterMinSize high
// beside the bars, the filter box, the header and the status line. `checkRight` is where the
// check box ends when its caption or the create button's needs more room than in the classic
// layout (a wider font).
QSize minimumClientSize(int checkRight = checkdoublonsRight);

// The window's starting layout on a screen whose available area (what the task bars leave)
// is `available`, the window's frame taking `frame` of it: the client size and the splitter
// places above where they fit; otherwise all three scaled down by one factor, so that the
// window keeps its proportions, but never below the minimum size.
struct StartLayout {
  QSize client;
  int keywordsHeight;
  int profilesWidth;
};
StartLayout fitStartLayout(QSize available, QSize frame, QSize minimum = minimumClientSize());

// Whether a window kept from an earlier run, its frame at `frame`, still fits inside the
// available area of a screen and is no smaller than the minimum client size `minimum`
// (`client` is its client size).
bool keptPlaceFits(const QRect& frame, QSize client, const QRect& available,
                   QSize minimum = minimumClientSize());

// Where docking puts the controls for a client size, the keyword panel's height and the
// profiles list's width. ptop takes the top edge, edtfilter the row below it; pbottom,
// pkeywords, Splitter1 and Panel5 stack upward from the bottom edge; the status line takes the
// bottom of what is left and lstresult the rest (never less than nothing). The keyword panel
// and the profiles list keep the size asked for where the window has room for it, and give
// way where it has not (clampKeywordsHeight, clampProfilesWidth), so that nothing covers the
// bars.
struct MainDock {
  // In the client area.
  QRect ptop, edtfilter, lstresult, status, Panel5, Splitter1, pkeywords, pbottom;
  // In pbottom: Panel3 docked right.
  QRect Panel3;
  // In pkeywords: lstprof docked left, Splitter2 beside it, lstkeys filling the rest.
  QRect lstprof, Splitter2, lstkeys;
};
MainDock dockMain(QSize client, int keywordsHeight = keywordsStartHeight,
                  int profilesWidth = profilesStartWidth);

// The keyword panel's height asked for by dragging Splitter1, kept so that neither the panel
// nor the result list gets smaller than splitterMinSize (the status line aside).
int clampKeywordsHeight(int requested, int clientHeight);
// The profiles list's width asked for by dragging Splitter2, kept the same way.
int clampProfilesWidth(int requested, int keywordsWidth);

}  // namespace norvik
