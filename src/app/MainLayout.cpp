// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainLayout.h"

#include <algorithm>

namespace norvik {

ResizeRule resizeRule(int clientWidth, int panel3W, int lblkeyW, int btnnetW) {
  // C++ division truncates toward zero, as the rule asks.
  return {clientWidth - panel3W - 10, clientWidth / 2 - lblkeyW / 2, clientWidth - btnnetW - 4};
}

QSize minimumClientSize(int checkRight) {
  const int width = std::max(checkRight, checkdoublonsRight) + btnnetWidth + 4;
  const int height = ptopHeight + filterHeight + splitterMinSize + statusHeight + panel5Height +
                     splitterSize + splitterMinSize + pbottomHeight;
  return {width, height};
}

StartLayout fitStartLayout(QSize available, QSize frame, QSize minimum) {
  const QSize room = available - frame;
  double factor = 1.0;
  if (room.width() < mainStartClientSize.width())
    factor = std::min(factor, double(room.width()) / mainStartClientSize.width());
  if (room.height() < mainStartClientSize.height())
    factor = std::min(factor, double(room.height()) / mainStartClientSize.height());
  if (factor >= 1.0) return {mainStartClientSize, keywordsStartHeight, profilesStartWidth};
  const auto scaled = [factor](int n) { return int(n * factor); };  // never above the room
  const QSize client(std::max(minimum.width(), scaled(mainStartClientSize.width())),
                     std::max(minimum.height(), scaled(mainStartClientSize.height())));
  return {client, clampKeywordsHeight(scaled(keywordsStartHeight), client.height()),
          clampProfilesWidth(scaled(profilesStartWidth), client.width())};
}

bool keptPlaceFits(const QRect& frame, QSize client, const QRect& available, QSize minimum) {
  return frame.isValid() && available.contains(frame) && client.width() >= minimum.width() &&
         client.height() >= minimum.height();
}

MainDock dockMain(QSize client, int keywordsHeight, int profilesWidth) {
  const int w = client.width();
  const int h = client.height();
  // Clamped before any rectangle is made, since every position above the panel depends on this
  // height.
  keywordsHeight = clampKeywordsHeight(keywordsHeight, h);
  profilesWidth = clampProfilesWidth(profilesWidth, w);
  MainDock d;
  d.ptop = QRect(0, 0, w, ptopHeight);
  int bottom = h;  // the bottom-docked controls stack upward from here
  d.pbottom = QRect(0, bottom - pbottomHeight, w, pbottomHeight);
  bottom -= pbottomHeight;
  d.pkeywords = QRect(0, bottom - keywordsHeight, w, keywordsHeight);
  bottom -= keywordsHeight;
  d.Splitter1 = QRect(0, bottom - splitterSize, w, splitterSize);
  bottom -= splitterSize;
  d.Panel5 = QRect(0, bottom - panel5Height, w, panel5Height);
  bottom -= panel5Height;
  d.status = QRect(0, bottom - statusHeight, w, statusHeight);
  bottom -= statusHeight;
  d.edtfilter = QRect(0, ptopHeight, w, filterHeight);
  // At 587 high with a 195 panel, bottom is now 315 and listTop 55, so the list is 260 high.
  const int listTop = ptopHeight + filterHeight;
  d.lstresult = QRect(0, listTop, w, std::max(0, bottom - listTop));

  d.Panel3 = QRect(w - panel3Width, 0, panel3Width, pbottomHeight);
  d.lstprof = QRect(0, 0, profilesWidth, keywordsHeight);
  d.Splitter2 = QRect(profilesWidth, 0, splitterSize, keywordsHeight);
  const int keysLeft = profilesWidth + splitterSize;
  d.lstkeys = QRect(keysLeft, 0, std::max(0, w - keysLeft), keywordsHeight);
  return d;
}

int clampKeywordsHeight(int requested, int clientHeight) {
  const int fixed =
      ptopHeight + filterHeight + statusHeight + panel5Height + splitterSize + pbottomHeight;
  const int most = clientHeight - fixed - splitterMinSize;
  // The lower limit is applied last, so it wins when the window is too small for both: the list
  // then shrinks, not the panel.
  return std::max(splitterMinSize, std::min(requested, most));
}

int clampProfilesWidth(int requested, int keywordsWidth) {
  const int most = keywordsWidth - splitterSize - splitterMinSize;
  return std::max(splitterMinSize, std::min(requested, most));
}

}  // namespace norvik
