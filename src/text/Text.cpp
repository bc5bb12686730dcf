// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/Text.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <algorithm>

namespace norvik {

QString upperText(const QString& text) {
  // Upper-casing keeps the number of units, so the buffer is sized once and filled exactly.
  QString out(text.size(), Qt::Uninitialized);
  char16_t* p = reinterpret_cast<char16_t*>(out.data());
  forEachUpperUnit(reinterpret_cast<const char16_t*>(text.constData()), text.size(),
                   [&p](char16_t u) { *p++ = u; });
  return out;
}

bool containsText(const QString& pattern, const QString& text) {
  // An empty pattern would be found in every text, so it is refused here.
  if (pattern.isEmpty() || text.size() < pattern.size()) return false;
  return upperText(text).contains(upperText(pattern));
}

bool startsWithAsciiUpper(QStringView text, QLatin1StringView upper) {
  const qsizetype n = upper.size();
  if (text.size() < n) return false;
  for (qsizetype i = 0; i < n; ++i)
    if (asciiUpper(text[i].unicode()) != char16_t(upper[i].unicode())) return false;
  return true;
}

bool equalsAsciiUpper(QStringView text, QLatin1StringView upper) {
  return text.size() == upper.size() && startsWithAsciiUpper(text, upper);
}

QStringView trimmedText(QStringView text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin].unicode() <= 0x20) ++begin;
  while (end > begin && text[end - 1].unicode() <= 0x20) --end;
  return text.sliced(begin, end - begin);
}

QList<QStringView> splitLineViews(QStringView text) {
  QList<QStringView> lines;
  const qsizetype n = text.size();
  const QChar* p = text.data();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = p[i].unicode();
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.sliced(start, i - start));
    if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  // After a final break `start` equals `n` and nothing is added: "a\r\n\nb\n" gives "a", "" and
  // "b".
  if (start < n) lines.append(text.sliced(start));
  return lines;
}

qsizetype lineNumberAt(QStringView text, qsizetype offset) {
  const QChar* p = text.data();
  offset = std::clamp<qsizetype>(offset, 0, text.size());
  qsizetype breaks = 0;
  for (qsizetype i = 0; i < offset; ++i) {
    const char16_t c = p[i].unicode();
    if (c == u'\n') {
      ++breaks;
    } else if (c == u'\r') {
      ++breaks;
      if (i + 1 < offset && p[i + 1] == u'\n') ++i;
    }
  }
  return breaks + 1;
}

QStringList splitLines(QStringView text) {
  const QList<QStringView> views = splitLineViews(text);
  QStringList lines;
  lines.reserve(views.size());
  for (const QStringView line : views) lines.append(line.toString());
  return lines;
}

QString decodeUtf8(const char* bytes, qsizetype size) {
  // A value is not a file: a byte-order mark is a character of it wherever it stands, the
  // start of a value or of the rest of one included. QString::fromUtf8 would drop a leading
  // one, so that the rest of a text walked from its middle could differ from the whole.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(bytes, size));
}

}  // namespace norvik
