// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers shared by every part of the program: platform texts as QStrings, letter case,
// ASCII comparisons and line splitting.
#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>

#include "platform/platform.h"

namespace norvik {

// A text of the platform layer as a QString, unit for unit. QString::fromStdU16String would
// take a leading U+FEFF for a byte-order mark and drop it.
inline QString toQString(const std::u16string& text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

// The unit with the ASCII letters a to z upper-cased; every other unit unchanged.
using platform::asciiUpper;

// Calls out(unit) for every code unit of upperText(text), in order, without building it.
// Every character gets its simple one-to-one upper-case mapping when that keeps its number of
// units, so the text keeps its length (a sharp s stays one character).
template <class Emit>
inline void forEachUpperUnit(const char16_t* p, qsizetype n, Emit&& out) {
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i];
    if (c < 0x80) {
      out(asciiUpper(c));
      continue;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
      const char16_t low = p[i + 1];
      const char32_t up = QChar::toUpper(QChar::surrogateToUcs4(c, low));
      if (QChar::requiresSurrogates(up)) {
        out(QChar::highSurrogate(up));
        out(QChar::lowSurrogate(up));
      } else {
        out(c);
        out(low);
      }
      ++i;
      continue;
    }
    const char32_t up = QChar::toUpper(char32_t(c));
    out(QChar::requiresSurrogates(up) ? c : char16_t(up));
  }
}

// The text upper-cased as forEachUpperUnit does it; letters outside ASCII are upper-cased too.
QString upperText(const QString& text);

// The one decoding of SQLite texts, for matching and for records alike: invalid bytes
// become U+FFFD; every U+FEFF is kept, a leading one too.
QString decodeUtf8(const char* bytes, qsizetype size);

// True when the pattern is not empty and occurs in the text, letter case ignored.
bool containsText(const QString& pattern, const QString& text);

// Whether text, its ASCII letters upper-cased, is / begins with `upper` (upper-case ASCII).
bool equalsAsciiUpper(QStringView text, QLatin1StringView upper);
bool startsWithAsciiUpper(QStringView text, QLatin1StringView upper);

// The text without the units up to U+0020 (blanks and control characters) at either end, as
// a name typed into a box is trimmed.
QStringView trimmedText(QStringView text);

// The lines of a text: a line ends at CR LF, lone LF or lone CR; a final line break adds no
// empty line. The views point into `text`.
QList<QStringView> splitLineViews(QStringView text);
// The 1-based number of the line that begins at `offset` of the text, lines cut as
// splitLineViews cuts them.
qsizetype lineNumberAt(QStringView text, qsizetype offset);
// The same lines as texts of their own.
QStringList splitLines(QStringView text);

}  // namespace norvik
