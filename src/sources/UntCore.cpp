#include "sources/UntCore.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include "platform/platform.h"

namespace norvik {

namespace {

constexpr int appData = platform::csidlAppData;            // Linux: the home folder
constexpr int localAppData = platform::csidlLocalAppData;  // Linux: $XDG_CONFIG_HOME

// The data folders of every group, classic and added, on each system; sub-paths begin and
// end with a separator. The system's own places are the sources of a scan; both sets are
// the places below a user folder that scanning another home searches.
//
// Windows.
constexpr DataFolder winChromeFolders[] = {{localAppData, "\\Google\\Chrome\\"}};
constexpr DataFolder winRockMeltFolders[] = {{localAppData, "\\RockMelt\\"}};
constexpr DataFolder winDragonFolders[] = {{localAppData, "\\COMODO\\Dragon\\"}};
constexpr DataFolder winFirefoxFolders[] = {{appData, "\\Mozilla\\FireFox\\"}};
constexpr DataFolder winOperaFolders[] = {{appData, "\\Opera\\"}};
// The Chromium-based Opera keeps a History of the Chromium layout.
constexpr DataFolder winOperaAddedFolders[] = {{appData, "\\Opera Software\\Opera Stable\\"}};
constexpr DataFolder winChromiumFolders[] = {{localAppData, "\\Chromium\\User Data\\"}};
constexpr DataFolder winEdgeFolders[] = {{localAppData, "\\Microsoft\\Edge\\User Data\\"}};
constexpr DataFolder winBraveFolders[] = {
    {localAppData, "\\BraveSoftware\\Brave-Browser\\User Data\\"}};
constexpr DataFolder winVivaldiFolders[] = {{localAppData, "\\Vivaldi\\User Data\\"}};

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

// The places of each group on one system, in group code order.
struct Places {
  GroupSource classic, added;
};
constexpr Places windowsPlaces[browserGroupCount] = {
    {{StoreKind::chromium, winChromeFolders}, {}},
    {{StoreKind::firefox, winFirefoxFolders}, {}},
    {{StoreKind::operaText, winOperaFolders}, {StoreKind::chromium, winOperaAddedFolders}},
    {{StoreKind::ieHistory, {}}, {}},
    {{StoreKind::chromium, winRockMeltFolders}, {}},
    {{StoreKind::chromium, winDragonFolders}, {}},
    {{}, {StoreKind::chromium, winChromiumFolders}},
    {{}, {StoreKind::chromium, winEdgeFolders}},
    {{}, {StoreKind::chromium, winBraveFolders}},
    {{}, {StoreKind::chromium, winVivaldiFolders}},
};
constexpr Places linuxPlaces[browserGroupCount] = {
    {{StoreKind::chromium, chromeFolders}, {StoreKind::chromium, chromeAddedFolders}},
    {{StoreKind::firefox, firefoxFolders}, {StoreKind::firefox, firefoxAddedFolders}},
    {{StoreKind::operaText, operaFolders}, {StoreKind::chromium, operaAddedFolders}},
    {{StoreKind::ieHistory, {}}, {}},
    {{StoreKind::chromium, rockMeltFolders}, {}},
    {{StoreKind::chromium, dragonFolders}, {}},
    {{}, {StoreKind::chromium, chromiumFolders}},
    {{}, {StoreKind::chromium, edgeFolders}},
    {{}, {StoreKind::chromium, braveFolders}},
    {{}, {StoreKind::chromium, vivaldiFolders}},
};

#ifdef _WIN32
constexpr const Places* nativePlaces = windowsPlaces;
// Chromium is chrome.exe and Opera opera.exe on Windows: the classic names end them already.
constexpr std::span<const char* const> operaNames{};
constexpr std::span<const char* const> chromiumNames{};
constexpr const char* edgeNames[] = {"msedge.exe"};
constexpr const char* braveNames[] = {"brave.exe"};
constexpr const char* vivaldiNames[] = {"vivaldi.exe"};
#else
constexpr const Places* nativePlaces = linuxPlaces;
// The executables' own names; "opera.exe" of the classic list stands for the old Opera.
constexpr const char* operaNames[] = {"opera"};
constexpr const char* chromiumNames[] = {"chromium"};
constexpr const char* edgeNames[] = {"msedge"};
constexpr const char* braveNames[] = {"brave"};
constexpr const char* vivaldiNames[] = {"vivaldi-bin"};
#endif

// The places of every group, in code order.
const GroupPlaces placeRows[browserGroupCount] = {
    {.classic = nativePlaces[groupChrome].classic, .added = nativePlaces[groupChrome].added},
    {.classic = nativePlaces[groupFirefox].classic, .added = nativePlaces[groupFirefox].added},
    {.classic = nativePlaces[groupOpera].classic,
     .added = nativePlaces[groupOpera].added,
     .moreImageNames = operaNames},
    {.classic = nativePlaces[groupInternetExplorer].classic},
    {.classic = nativePlaces[groupRockMelt].classic},
    {.classic = nativePlaces[groupDragon].classic},
    {.added = nativePlaces[groupChromium].added, .moreImageNames = chromiumNames},
    {.added = nativePlaces[groupEdge].added, .moreImageNames = edgeNames},
    {.added = nativePlaces[groupBrave].added, .moreImageNames = braveNames},
    {.added = nativePlaces[groupVivaldi].added, .moreImageNames = vivaldiNames},
};

// The order of the first pass.
constexpr int classicScanOrder[] = {groupChrome,  groupRockMelt, groupDragon,
                                    groupFirefox, groupOpera,    groupInternetExplorer};

using FolderPath = std::function<QString(const DataFolder&)>;

QStringList folderPaths(std::span<const DataFolder> folders, const FolderPath& path) {
  QStringList paths;
  for (const DataFolder& f : folders) paths.append(path(f));
  return paths;
}

QStringList folderPaths(std::span<const DataFolder> folders) {
  return folderPaths(folders, [](const DataFolder& f) { return dataFolderPath(f); });
}

// The sources of one system's places in the scan's order: the classic six first, then the
// added places of each group in code order; the shell's History folder only when asked.
QList<ScanSource> sourcesOf(const Places* places, const FolderPath& path, bool withShellHistory) {
  QList<ScanSource> sources;
  for (int code : classicScanOrder) {
    const GroupSource& s = places[code].classic;
    if (s.kind == StoreKind::ieHistory && !withShellHistory) continue;
    sources.append({code, s.kind, folderPaths(s.folders, path)});
  }
  for (int code = 0; code < browserGroupCount; ++code) {
    const GroupSource& s = places[code].added;
    if (s.kind != StoreKind::none) sources.append({code, s.kind, folderPaths(s.folders, path)});
  }
  return sources;
}

// `relative` (parts separated by "/" or "\\") below `base`, each part matched to a folder
// that is there without regard to letter case, as Windows matches names; a part that matches
// none is kept as written. Ends with a separator.
QString folderNoCase(const QString& base, const QString& relative) {
  QString path = base;
  const QStringList parts = QString(relative).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    QString next = path + u'/' + part;
    if (!QFileInfo(next).isDir()) {
      const QStringList names = QDir(path).entryList(
          QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
      for (const QString& name : names)
        if (name.compare(part, Qt::CaseInsensitive) == 0) {
          next = path + u'/' + name;
          break;
        }
    }
    path = next;
  }
  return path + u'/';
}

}  // namespace

const GroupPlaces& groupPlaces(int code) {
  return placeRows[isBrowserGroup(code) ? code : 0];
}

QStringList moreBrowserImageNames() {
  QStringList names;
  for (const GroupPlaces& g : placeRows)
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
  return dataFolderPath(placeRows[groupChrome].classic.folders[0]);
}
QString rockMeltDataPath() {
  return dataFolderPath(placeRows[groupRockMelt].classic.folders[0]);
}
QString dragonDataPath() {
  return dataFolderPath(placeRows[groupDragon].classic.folders[0]);
}
QString firefoxDataPath() {
  return dataFolderPath(placeRows[groupFirefox].classic.folders[0]);
}
QString operaDataPath() {
  return dataFolderPath(placeRows[groupOpera].classic.folders[0]);
}

QStringList firefoxDataPaths() {
  return folderPaths(placeRows[groupFirefox].classic.folders);
}

QList<ScanSource> scanSources() {
  return sourcesOf(
      nativePlaces, [](const DataFolder& f) { return dataFolderPath(f); }, true);
}

QList<ScanSource> homeSources(const QString& home) {
  QString dir = home;
  while (dir.size() > 1 && platform::isPathSeparator(dir.back().unicode())) dir.chop(1);
  // The Linux places: the home, and its .config as $XDG_CONFIG_HOME. The shell's History
  // folder is the current user's, never another's (and Linux has none).
  QList<ScanSource> sources = sourcesOf(
      linuxPlaces,
      [&dir](const DataFolder& f) {
        return (f.csidl == localAppData ? dir + QStringLiteral("/.config") : dir) +
               QLatin1String(f.subPath);
      },
      false);
  // A Windows user folder's: the local and the roaming application data below AppData.
  sources += sourcesOf(
      windowsPlaces,
      [&dir](const DataFolder& f) {
        const QLatin1String data(f.csidl == localAppData ? "AppData/Local/" : "AppData/Roaming/");
        return folderNoCase(dir, data + QLatin1String(f.subPath));
      },
      false);
  return sources;
}

QString homeFolderProblem(const QString& home) {
  const QFileInfo info(home);
  if (!info.isDir())
    return info.exists() ? QStringLiteral("it is no folder") : QStringLiteral("it does not exist");
  if (!info.isReadable() || !info.isExecutable() || !QDir(home).isReadable())
    return QStringLiteral("permission denied");
  return {};
}

bool isUrlLine(const QString& text) {
  // "HTTPS://" too: without it every secure page's visit would be missed.
  return startsWithAsciiUpper(text, QLatin1StringView("HTTP://")) ||
         startsWithAsciiUpper(text, QLatin1StringView("HTTPS://")) ||
         startsWithAsciiUpper(text, QLatin1StringView("WWW."));
}

}  // namespace norvik
