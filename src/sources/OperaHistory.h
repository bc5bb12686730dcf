// SPDX-License-Identifier: GPL-3.0-or-later
// The old Opera's history, a text file: an address line is a line that begins like a web
// address and is followed by a line that does not; the line before it is the entry's title
// (empty for an address on the first line) and the line after it holds the last visit.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "sources/UntCore.h"  // isUrlLine

namespace norvik {

// The milliseconds since 1970 of an entry's last visit, from the seconds on the line after its
// address; none for a line that holds no such number.
std::optional<qint64> operaVisitMs(const QString& line);

// Calls visit(title, url, lineAfter) for every entry of the file's lines, in file order;
// stopped() is asked before every line. Returns false when it said stop.
template <class Stopped, class Visit>
bool forEachOperaEntry(const QStringList& lines, Stopped&& stopped, Visit&& visit) {
  static const QString noTitle;
  const qsizetype n = lines.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (stopped()) return false;
    const QString& line = lines[i];
    if (!isUrlLine(line)) continue;
    if (i + 1 == n) continue;               // the last line has no next line
    if (isUrlLine(lines[i + 1])) continue;  // an address is followed by a non-address
    visit(i > 0 ? lines[i - 1] : noTitle, line, lines[i + 1]);
  }
  return true;
}

}  // namespace norvik
