#include "scan/UntCore.h"

#include <QSet>

#include <climits>
#include <cstring>

#include "platform/platform.h"
#include "scan/KeywordMatcher.h"

namespace norvik {

namespace {

constexpr int appData = platform::csidlAppData;            // Linux: the home folder
constexpr int localAppData = platform::csidlLocalAppData;  // Linux: $XDG_CONFIG_HOME

// The data folders of every group, classic and added. Sub-paths begin and end with a
// separator.
#ifdef _WIN32
constexpr DataFolder chromeFolders[] = {{localAppData, "\\Google\\Chrome\\"}};
constexpr DataFolder rockMeltFolders[] = {{localAppData, "\\RockMelt\\"}};
constexpr DataFolder dragonFolders[] = {{localAppData, "\\COMODO\\Dragon\\"}};
constexpr DataFolder firefoxFolders[] = {{appData, "\\Mozilla\\FireFox\\"}};
constexpr DataFolder operaFolders[] = {{appData, "\\Opera\\"}};
// The Chromium-based Opera keeps a History of the Chromium layout.
constexpr DataFolder operaAddedFolders[] = {{appData, "\\Opera Software\\Opera Stable\\"}};
constexpr DataFolder chromiumFolders[] = {{localAppData, "\\Chromium\\User Data\\"}};
constexpr DataFolder edgeFolders[] = {{localAppData, "\\Microsoft\\Edge\\User Data\\"}};
constexpr DataFolder braveFolders[] = {
    {localAppData, "\\BraveSoftware\\Brave-Browser\\User Data\\"}};
constexpr DataFolder vivaldiFolders[] = {{localAppData, "\\Vivaldi\\User Data\\"}};
constexpr GroupSource chromeAdded{};
constexpr GroupSource firefoxAdded{};

// Chromium is chrome.exe and Opera opera.exe on Windows: the classic names end them already.
constexpr std::span<const char* const> operaNames{};
constexpr std::span<const char* const> chromiumNames{};
constexpr const char* edgeNames[] = {"msedge.exe"};
constexpr const char* braveNames[] = {"brave.exe"};
constexpr const char* vivaldiNames[] = {"vivaldi.exe"};
#else
// Linux: the folders the browsers really use. RockMelt and Comodo Dragon have no Linux
// builds; their folders normally do not exist. Snap packages keep their data below
// ~/snap/<name>/, Flatpak packages below ~/.var/app/<id>/ (whose config/ is the
// $XDG_CONFIG_HOME the browser sees).
constexpr DataFolder chromeFolders[] = {{localAppData, "/google-chrome/"}};
constexpr DataFolder chromeAddedFolders[] = {
    {appData, "/.var/app/com.google.Chrome/config/google-chrome/"}};
constexpr DataFolder rockMeltFolders[] = {{localAppData, "/rockmelt/"}};
constexpr DataFolder dragonFolders[] = {{localAppData, "/comodo-dragon/"}};
constexpr DataFolder firefoxFolders[] = {{appData, "/.mozilla/firefox/"},
                                         {localAppData, "/mozilla/firefox/"}};
constexpr DataFolder firefoxAddedFolders[] = {
    {appData, "/snap/firefox/common/.mozilla/firefox/"},
    {appData, "/.var/app/org.mozilla.firefox/.mozilla/firefox/"},
    {appData, "/.var/app/org.mozilla.firefox/config/mozilla/firefox/"}};
constexpr DataFolder operaFolders[] = {{appData, "/.opera/"}};
// The Chromium-based Opera keeps a History of the Chromium layout.
constexpr DataFolder operaAddedFolders[] = {{localAppData, "/opera/"},
                                            {appData, "/snap/opera/current/.config/opera/"},
                                            {appData, "/.var/app/com.opera.Opera/config/opera/"}};
constexpr DataFolder chromiumFolders[] = {
    {localAppData, "/chromium/"},
    {appData, "/snap/chromium/common/chromium/"},
    {appData, "/.var/app/org.chromium.Chromium/config/chromium/"}};
constexpr DataFolder edgeFolders[] = {
    {localAppData, "/microsoft-edge/"},
    {appData, "/.var/app/com.microsoft.Edge/config/microsoft-edge/"}};
constexpr DataFolder braveFolders[] = {
    {localAppData, "/BraveSoftware/Brave-Browser/"},
    {appData, "/snap/brave/current/.config/BraveSoftware/Brave-Browser/"},
    {appData, "/.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/"}};
constexpr DataFolder vivaldiFolders[] = {
    {localAppData, "/vivaldi/"},
    {appData, "/snap/vivaldi/current/.config/vivaldi/"},
    {appData, "/.var/app/com.vivaldi.Vivaldi/config/vivaldi/"}};
constexpr GroupSource chromeAdded{StoreKind::chromium, chromeAddedFolders};
constexpr GroupSource firefoxAdded{StoreKind::firefox, firefoxAddedFolders};

// The executables' own names; "opera.exe" of the classic list stands for the old Opera.
constexpr const char* operaNames[] = {"opera"};
constexpr const char* chromiumNames[] = {"chromium"};
constexpr const char* edgeNames[] = {"msedge"};
constexpr const char* braveNames[] = {"brave"};
constexpr const char* vivaldiNames[] = {"vivaldi-bin"};
#endif

const BrowserGroupInfo groups[browserGroupCount] = {
    {.code = groupChrome,
     .header = "Google chrome",
     .subtitle = "Result found in google chrome history files",
     .chartLabel = "Chrome",
     .imageIndex = 5,
     .sliceRgb = 0xF0F000,
     .classic = {StoreKind::chromium, chromeFolders},
     .added = chromeAdded},
    {.code = groupFirefox,
     .header = "FireFox",
     .subtitle = "Result found in firefox history files",
     .chartLabel = "FireFox",
     .imageIndex = 6,
     .sliceRgb = 0xFF8040,
     .classic = {StoreKind::firefox, firefoxFolders},
     .added = firefoxAdded},
    {.code = groupOpera,
     .header = "Opera",
     .subtitle = "Result found in opera history files",
     .chartLabel = "Opera",
     .imageIndex = 7,
     .sliceRgb = 0xFF3333,
     .classic = {StoreKind::operaText, operaFolders},
     .added = {StoreKind::chromium, operaAddedFolders},
     .moreImageNames = operaNames},
    {.code = groupInternetExplorer,
     .header = "Internet Explorer (bugplorer)",
     .subtitle = "Result found in Internet Explorer history files",
     .chartLabel = "IExplorer",
     .imageIndex = 8,
     .sliceRgb = 0x0080FF,
     .classic = {StoreKind::ieHistory, {}}},
    {.code = groupRockMelt,
     .header = "RockMelt",
     .subtitle = "Result found in RockMelt history files",
     .chartLabel = "RockMelt",
     .imageIndex = 25,
     .sliceRgb = 0x3535FF,
     .classic = {StoreKind::chromium, rockMeltFolders}},
    {.code = groupDragon,
     .header = "Comodo Dragon",
     .subtitle = "Result found in Comodo Dragon history files",
     .chartLabel = "Dragon",
     .imageIndex = 26,
     .sliceRgb = 0xFF8080,
     .classic = {StoreKind::chromium, dragonFolders}},
    {.code = groupChromium,
     .header = "Chromium",
     .subtitle = "Result found in Chromium history files",
     .chartLabel = "Chromium",
     .imageIndex = 27,
     .sliceRgb = 0x607D8B,
     .added = {StoreKind::chromium, chromiumFolders},
     .moreImageNames = chromiumNames},
    {.code = groupEdge,
     .header = "Microsoft Edge",
     .subtitle = "Result found in Microsoft Edge history files",
     .chartLabel = "Edge",
     .imageIndex = 28,
     .sliceRgb = 0x00B294,
     .added = {StoreKind::chromium, edgeFolders},
     .moreImageNames = edgeNames},
    {.code = groupBrave,
     .header = "Brave",
     .subtitle = "Result found in Brave history files",
     .chartLabel = "Brave",
     .imageIndex = 29,
     .sliceRgb = 0xC86E14,
     .added = {StoreKind::chromium, braveFolders},
     .moreImageNames = braveNames},
    {.code = groupVivaldi,
     .header = "Vivaldi",
     .subtitle = "Result found in Vivaldi history files",
     .chartLabel = "Vivaldi",
     .imageIndex = 30,
     .sliceRgb = 0xAA1E3C,
     .added = {StoreKind::chromium, vivaldiFolders},
     .moreImageNames = vivaldiNames},
};

// The order of the first pass.
constexpr int classicScanOrder[] = {groupChrome,  groupRockMelt, groupDragon,
                                    groupFirefox, groupOpera,    groupInternetExplorer};

QStringList folderPaths(std::span<const DataFolder> folders) {
  QStringList paths;
  for (const DataFolder& f : folders) paths.append(dataFolderPath(f));
  return paths;
}

// Whether the bytes are well-formed UTF-8: no overlong form, no surrogate, nothing above
// U+10FFFF. KeywordMatcher::decodeUtf8 then decodes every byte, with no replacement
// character.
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
void appendEscapedBytes(std::string& out, const char* p, qsizetype n) {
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
  out.append(
      platform::toUtf8(recordField(KeywordMatcher::decodeUtf8(bytes, size)).toStdU16String()));
}

const BrowserGroupInfo& browserGroup(int code) {
  return groups[isBrowserGroup(code) ? code : 0];
}

bool isBrowserGroup(int code) {
  return code >= 0 && code < browserGroupCount;
}

bool hasChartSlice(int code, int count) {
  return isBrowserGroup(code) && (code < classicGroupCount || count > 0);
}

QStringList moreBrowserImageNames() {
  QStringList names;
  for (const BrowserGroupInfo& g : groups)
    for (const char* name : g.moreImageNames) names.append(QString::fromLatin1(name));
  return names;
}

QStringList browserImageNames() {
  QStringList names = {QStringLiteral("chrome.exe"),   QStringLiteral("iexplore.exe"),
                       QStringLiteral("firefox.exe"),  QStringLiteral("opera.exe"),
                       QStringLiteral("rockmelt.exe"), QStringLiteral("dragon.exe")};
  return names + moreBrowserImageNames();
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

QString dataFolderPath(const DataFolder& folder) {
  return specialFolderPath(folder.csidl) + QLatin1String(folder.subPath);
}

QString chromeDataPath() {
  return dataFolderPath(groups[groupChrome].classic.folders[0]);
}
QString rockMeltDataPath() {
  return dataFolderPath(groups[groupRockMelt].classic.folders[0]);
}
QString dragonDataPath() {
  return dataFolderPath(groups[groupDragon].classic.folders[0]);
}
QString firefoxDataPath() {
  return dataFolderPath(groups[groupFirefox].classic.folders[0]);
}
QString operaDataPath() {
  return dataFolderPath(groups[groupOpera].classic.folders[0]);
}

QStringList firefoxDataPaths() {
  return folderPaths(groups[groupFirefox].classic.folders);
}

QList<ScanSource> scanSources() {
  QList<ScanSource> sources;
  for (int code : classicScanOrder) {
    const GroupSource& s = groups[code].classic;
    sources.append({code, s.kind, folderPaths(s.folders)});
  }
  for (const BrowserGroupInfo& g : groups)
    if (g.added.kind != StoreKind::none)
      sources.append({g.code, g.added.kind, folderPaths(g.added.folders)});
  return sources;
}

bool isUrlLine(const QString& text) {
  // "HTTPS://" too: without it every secure page's visit would be missed.
  return startsWithAsciiUpper(text, QLatin1StringView("HTTP://")) ||
         startsWithAsciiUpper(text, QLatin1StringView("HTTPS://")) ||
         startsWithAsciiUpper(text, QLatin1StringView("WWW."));
}

}  // namespace norvik
