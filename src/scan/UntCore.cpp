#include "scan/UntCore.h"

#include <QSet>

#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "scan/KeywordMatcher.h"

namespace norvik {

namespace {

const BrowserGroupInfo groups[browserGroupCount] = {
    {groupChrome, "Google chrome", "Result found in google chrome history files", "Chrome", 5},
    {groupFirefox, "FireFox", "Result found in firefox history files", "FireFox", 6},
    {groupOpera, "Opera", "Result found in opera history files", "Opera", 7},
    {groupInternetExplorer, "Internet Explorer (bugplorer)",
     "Result found in Internet Explorer history files", "IExplorer", 8},
    {groupRockMelt, "RockMelt", "Result found in RockMelt history files", "RockMelt", 25},
    {groupDragon, "Comodo Dragon", "Result found in Comodo Dragon history files", "Dragon", 26},
};

// Sub-paths below the special folders, beginning and ending with a separator.
#ifdef _WIN32
constexpr const char* chromeSub = "\\Google\\Chrome\\";
constexpr const char* rockMeltSub = "\\RockMelt\\";
constexpr const char* dragonSub = "\\COMODO\\Dragon\\";
constexpr const char* firefoxSub = "\\Mozilla\\FireFox\\";
constexpr const char* operaSub = "\\Opera\\";
#else
// Linux: the folders the browsers really use. RockMelt and Comodo Dragon have no Linux
// builds; their folders normally do not exist.
constexpr const char* chromeSub = "/google-chrome/";
constexpr const char* rockMeltSub = "/rockmelt/";
constexpr const char* dragonSub = "/comodo-dragon/";
constexpr const char* firefoxSub = "/.mozilla/firefox/";
constexpr const char* firefoxXdgSub = "/mozilla/firefox/";
constexpr const char* operaSub = "/.opera/";
#endif

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate, nothing above
// U+10FFFF. QString::fromUtf8 then decodes every byte, with no replacement character.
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

// Whether any of the eight bytes of w is `byte`.
constexpr bool hasByte(quint64 w, unsigned char byte) {
  const quint64 x = w ^ (0x0101010101010101ULL * byte);
  return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// The bytes with every ";" escaped and every CR and LF as a space.
void appendEscapedBytes(QByteArray& out, const char* p, qsizetype n) {
  qsizetype from = 0, i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      quint64 w;
      std::memcpy(&w, p + i, 8);
      if (!hasByte(w, ';') && !hasByte(w, '\r') && !hasByte(w, '\n')) {
        i += 8;
        continue;
      }
    }
    const char c = p[i];
    if (c == ';' || c == '\r' || c == '\n') {
      out.append(p + from, i - from);
      if (c == ';')
        out.append("\\comma\\", 7);
      else
        out.append(' ');
      from = i + 1;
    }
    ++i;
  }
  out.append(p + from, n - from);
}

}  // namespace

QString recordField(const QString& text) {
  if (!text.contains(u'\r') && !text.contains(u'\n')) return escapeField(text);
  QString flat = text;
  for (QChar& c : flat)
    if (c == u'\r' || c == u'\n') c = u' ';
  return escapeField(flat);
}

void appendFieldUtf8(QByteArray& out, const char* bytes, qsizetype size) {
  if (wellFormedUtf8(reinterpret_cast<const unsigned char*>(bytes), size)) {
    // decodeUtf8 keeps a leading U+FEFF as a character, and QString::fromUtf8 then drops a
    // second one right after it as a byte-order mark.
    if (size >= 6 && std::memcmp(bytes, "\xEF\xBB\xBF\xEF\xBB\xBF", 6) == 0) {
      out.append(bytes, 3);
      bytes += 6;
      size -= 6;
    }
    appendEscapedBytes(out, bytes, size);
    return;
  }
  out.append(
      platform::toUtf8(recordField(KeywordMatcher::decodeUtf8(bytes, size)).toStdU16String()));
}

const BrowserGroupInfo& browserGroup(int code) {
  return groups[isBrowserGroup(code) ? code : 0];
}

bool isBrowserGroup(int code) {
  return code >= 0 && code < browserGroupCount;
}

QString escapeField(const QString& text) {
  if (!text.contains(u';')) return text;
  QString out = text;
  out.replace(u';', QStringLiteral("\\comma\\"));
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
  out += keyword;
  out += u';';
  out += title;
  out += u';';
  out += url;
  out += u';';
  out += QString::number(code);
  out += QLatin1String("\r\n");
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

QString specialFolderPath(int csidl) {
  return toQString(platform::specialFolderPath(csidl));
}

QString chromeDataPath() {
  return specialFolderPath(platform::csidlLocalAppData) + QLatin1String(chromeSub);
}
QString rockMeltDataPath() {
  return specialFolderPath(platform::csidlLocalAppData) + QLatin1String(rockMeltSub);
}
QString dragonDataPath() {
  return specialFolderPath(platform::csidlLocalAppData) + QLatin1String(dragonSub);
}
QString firefoxDataPath() {
  return specialFolderPath(platform::csidlAppData) + QLatin1String(firefoxSub);
}
QString operaDataPath() {
  return specialFolderPath(platform::csidlAppData) + QLatin1String(operaSub);
}

QStringList firefoxDataPaths() {
#ifdef _WIN32
  return {firefoxDataPath()};
#else
  return {firefoxDataPath(),
          specialFolderPath(platform::csidlLocalAppData) + QLatin1String(firefoxXdgSub)};
#endif
}

bool isUrlLine(const QString& text) {
  return startsWithAsciiUpper(text, QLatin1StringView("HTTP://")) ||
         startsWithAsciiUpper(text, QLatin1StringView("WWW."));
}

}  // namespace norvik
