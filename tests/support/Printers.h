// SPDX-License-Identifier: GPL-3.0-or-later
// Readable failure output for Qt texts in these tests.
#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '{';
  // At most 20 entries are printed: a list of 25 shows entries 0 to 19, then ", ... (25 in all)"
  // before the closing brace.
  for (qsizetype i = 0; i < list.size() && i < 20; ++i) {
    if (i) *os << ", ";
    PrintTo(list[i], os);
  }
  if (list.size() > 20) *os << ", ... (" << list.size() << " in all)";
  *os << '}';
}
