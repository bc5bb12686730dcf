#include "scan/UntCore.h"

#include "platform/platform.h"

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

}  // namespace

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
