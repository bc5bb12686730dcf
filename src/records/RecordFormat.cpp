// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/RecordFormat.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

bool wellFormedUtf8(const unsigned char* p, qsizetype n) {
  auto continuation = [&](qsizetype at) { return at < n && (p[at] & 0xC0) == 0x80; };
  qsizetype i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      quint64 w;
      std::memcpy(&w, p + i, 8);
      if (!(w & 0x8080808080808080ULL)) {
        i += 8;
        continue;
      }
    }
    const unsigned c = p[i];
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!continuation(i + 1)) return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (!continuation(i + 1) || !continuation(i + 2)) return false;
      if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] > 0x9F)) return false;
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return false;
      if ((c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] > 0x8F)) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// The bytes with every ";" escaped and every CR and LF as a space.
void appendEscapedBytes(std::string& out, const char* p, qsizetype n) {
  qsizetype from = 0, i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      quint64 w;
      std::memcpy(&w, p + i, 8);
      if (!wordHasByte(w, ';') && !wordHasByte(w, '\r') && !wordHasByte(w, '\n')) {
        i += 8;
        continue;
      }
    }
    const char c = p[i];
    if (c == ';' || c == '\r' || c == '\n') {
      out.append(p + from, size_t(i - from));
      if (c == ';')
        out.append("\\comma\\", 7);
      else
        out += ' ';
      from = i + 1;
    }
    ++i;
  }
  out.append(p + from, size_t(n - from));
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
  return wellFormedUtf8(reinterpret_cast<const unsigned char*>(bytes.data()),
                        qsizetype(bytes.size()));
}

QString recordField(const QString& text) {
  if (!text.contains(u'\r') && !text.contains(u'\n')) return escapeField(text);
  QString flat = text;
  for (QChar& c : flat)
    if (c == u'\r' || c == u'\n') c = u' ';
  return escapeField(flat);
}

void appendFieldUtf8(std::string& out, const char* bytes, qsizetype size) {
  if (wellFormedUtf8(reinterpret_cast<const unsigned char*>(bytes), size)) {
    // decodeUtf8 keeps every U+FEFF as a character: the bytes are the UTF-8 of its text.
    appendEscapedBytes(out, bytes, size);
    return;
  }
  out.append(platform::toUtf8(recordField(decodeUtf8(bytes, size)).toStdU16String()));
}

QString escapeField(const QString& text) {
  if (!text.contains(u';')) return text;
  QString out = text;
  out.replace(QChar(u';'), fieldEscape);
  return out;
}

QString unescapeField(const QString& text) {
  if (!text.contains(fieldEscape)) return text;
  QString out = text;
  out.replace(fieldEscape, QStringLiteral(";"));
  return out;
}

QString recordLine(const QString& keyword, const QString& title, const QString& url, int code) {
  QString line;
  appendRecord(line, keyword, title, url, code);
  return line;
}

void appendRecord(QString& recordText, const QString& keyword, const QString& title,
                  const QString& url, int code) {
  joinRecord(recordText, recordField(keyword), recordField(title), recordField(url), code);
}

void joinRecord(QString& out, QStringView keyword, QStringView title, QStringView url, int code) {
  const QChar separator = QLatin1Char(recordSeparator);
  out += keyword;
  out += separator;
  out += title;
  out += separator;
  out += url;
  out += separator;
  out += QString::number(code);
  out += QLatin1String(recordEnd);
}

void removeDuplicateLines(QList<QStringView>& lines) {
  QSet<QStringView> seen;
  seen.reserve(lines.size());
  qsizetype kept = 0;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QStringView line = lines[i];
    if (seen.contains(line)) continue;
    seen.insert(line);
    lines[kept++] = line;
  }
  lines.resize(kept);
}

RecordFields splitRecordFields(QStringView line) {
  QStringView rest = line;
  auto take = [&rest]() {
    const qsizetype i = rest.indexOf(u';');
    if (i < 0) return QStringView();
    const QStringView field = rest.first(i);
    rest = rest.sliced(i + 1);
    return field;
  };
  RecordFields f;
  f.keyword = take();
  f.title = take();
  f.url = take();
  f.group = rest;
  return f;
}

std::optional<int> parseGroupCode(QStringView text) {
  const qsizetype n = text.size();
  qsizetype i = 0;
  bool negative = false;
  if (n > 0 && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i == n) return std::nullopt;
  qint64 value = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > qint64(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) return int(-value);
  if (value > INT_MAX) return std::nullopt;
  return int(value);
}

void appendRecordTailUtf8(std::string& out, const char* title, qsizetype titleSize, const char* url,
                          qsizetype urlSize, int code) {
  appendFieldUtf8(out, title, titleSize);
  out += recordSeparator;
  appendFieldUtf8(out, url, urlSize);
  out += recordSeparator;
  out += std::to_string(code);
  out += recordEnd;
}

std::string recordHeadUtf8(const QString& keyword) {
  std::string head = platform::toUtf8(recordField(keyword).toStdU16String());
  head += recordSeparator;
  return head;
}

bool dumpFileNeedsMark(std::string_view firstLine) {
  return startsWithMark(QByteArrayView(firstLine.data(), qsizetype(firstLine.size())));
}

void dumpFileNulsAsSpaces(std::string& bytes) {
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
}

QByteArray dumpFileBytes(const QString& recordText) {
  return encodeText(recordText);
}

}  // namespace norvik
