#include "scan/UntCore.h"

#include <QSet>

#include <climits>

#include "platform/platform.h"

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

QString cleanField(const QString& text) {
  if (!text.contains(u'\r') && !text.contains(u'\n')) return escapeField(text);
  QString flat = text;
  for (QChar& c : flat)
    if (c == u'\r' || c == u'\n') c = u' ';
  return escapeField(flat);
}

}  // namespace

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
  joinRecord(recordText, cleanField(keyword), cleanField(title), cleanField(url), code);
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
