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
inline constexpr QSize mainStartClientSize(623, 587);

// What the resize rule sets for a client width W. The progress bar's width may come out
// zero or negative in a narrow window; the bar then has no width and draws nothing.
struct ResizeRule {
  int pWidth;      // W - Panel3 width - 10
  int lblkeyLeft;  // (W div 2) - (lblkey width div 2), truncating toward zero
  int btnnetLeft;  // W - btnnet width - 4
};
ResizeRule resizeRule(int clientWidth, int panel3W = panel3Width, int lblkeyW = lblkeyWidth,
                      int btnnetW = btnnetWidth);

// Where docking puts the controls for a client size, the keyword panel's height and the
// profiles list's width. ptop takes the top edge, edtfilter the row below it; pbottom, pkeywords,
// Splitter1 and Panel5 stack upward from the bottom edge; lstresult takes what is left (never less
// than nothing).
struct MainDock {
  // In the client area.
  QRect ptop, edtfilter, lstresult, Panel5, Splitter1, pkeywords, pbottom;
  // In pbottom: Panel3 docked right.
  QRect Panel3;
  // In pkeywords: lstprof docked left, Splitter2 beside it, lstkeys filling the rest.
  QRect lstprof, Splitter2, lstkeys;
};
MainDock dockMain(QSize client, int keywordsHeight = keywordsStartHeight,
                  int profilesWidth = profilesStartWidth);

// The keyword panel's height asked for by dragging Splitter1, kept so that neither the panel
// nor the result list gets smaller than splitterMinSize.
int clampKeywordsHeight(int requested, int clientHeight);
// The profiles list's width asked for by dragging Splitter2, kept the same way.
int clampProfilesWidth(int requested, int keywordsWidth);

}  // namespace norvik
