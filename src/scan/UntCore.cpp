#include "scan/UntCore.h"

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

const BrowserGroupInfo& browserGroup(int code) { return groups[isBrowserGroup(code) ? code : 0]; }

bool isBrowserGroup(int code) { return code >= 0 && code < browserGroupCount; }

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
  recordText += cleanField(keyword);
  recordText += u';';
  recordText += cleanField(title);
  recordText += u';';
  recordText += cleanField(url);
  recordText += u';';
  recordText += QString::number(code);
  recordText += QLatin1String("\r\n");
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
  auto startsWithAscii = [&](const char* prefix) {
    const qsizetype n = qsizetype(qstrlen(prefix));
    if (text.size() < n) return false;
    for (qsizetype i = 0; i < n; ++i) {
      char16_t c = text[i].unicode();
      if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
      if (c != char16_t(prefix[i])) return false;
    }
    return true;
  };
  return startsWithAscii("HTTP://") || startsWithAscii("WWW.");
}

}  // namespace norvik
