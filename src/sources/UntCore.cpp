// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/UntCore.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

#include "platform/platform.h"

namespace norvik {

namespace {

constexpr int appData = platform::csidlAppData;            // Linux: the home folder
constexpr int localAppData = platform::csidlLocalAppData;  // Linux: $XDG_CONFIG_HOME
constexpr int dataHome = platform::xdgDataHome;            // Linux only: $XDG_DATA_HOME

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
// Falkon keeps its profiles in its config folder, which is the local one on Windows.
constexpr DataFolder winFalkonFolders[] = {{localAppData, "\\falkon\\profiles\\"}};
constexpr DataFolder winQutebrowserFolders[] = {{appData, "\\qutebrowser\\data\\"}};
// The Firefox family: each one's profiles.ini root.
constexpr DataFolder winLibreWolfFolders[] = {{appData, "\\librewolf\\"}};
constexpr DataFolder winWaterfoxFolders[] = {{appData, "\\Waterfox\\"}};
constexpr DataFolder winFloorpFolders[] = {{appData, "\\Floorp\\"}};
constexpr DataFolder winZenFolders[] = {{appData, "\\zen\\"}};
constexpr DataFolder winPaleMoonFolders[] = {{appData, "\\Moonchild Productions\\Pale Moon\\"}};
constexpr DataFolder winSeaMonkeyFolders[] = {{appData, "\\Mozilla\\SeaMonkey\\"}};
// The Chromium family: each one's User Data, with every profile folder below it.
constexpr DataFolder winChromeBetaFolders[] = {
    {localAppData, "\\Google\\Chrome Beta\\User Data\\"}};
constexpr DataFolder winChromeDevFolders[] = {{localAppData, "\\Google\\Chrome Dev\\User Data\\"}};
constexpr DataFolder winChromeCanaryFolders[] = {
    {localAppData, "\\Google\\Chrome SxS\\User Data\\"}};
constexpr DataFolder winEdgeBetaFolders[] = {{localAppData, "\\Microsoft\\Edge Beta\\User Data\\"}};
constexpr DataFolder winEdgeDevFolders[] = {{localAppData, "\\Microsoft\\Edge Dev\\User Data\\"}};
constexpr DataFolder winYandexFolders[] = {{localAppData, "\\Yandex\\YandexBrowser\\User Data\\"}};
constexpr DataFolder winThoriumFolders[] = {{localAppData, "\\Thorium\\User Data\\"}};
// Opera GX keeps its profile where the Chromium-based Opera keeps its own.
constexpr DataFolder winOperaGXFolders[] = {{appData, "\\Opera Software\\Opera GX Stable\\"}};
// Arc is a packaged app: its data lies in its package's folder.
constexpr DataFolder winArcFolders[] = {
    {localAppData,
     "\\Packages\\TheBrowserCompany.Arc_ttt52w7qdvx4j\\LocalCache\\Local\\Arc\\User Data\\"}};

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
// GNOME Web and qutebrowser keep their history in the XDG data folder, Falkon in its
// config folder, one folder per profile.
constexpr DataFolder gnomeWebFolders[] = {{dataHome, "/epiphany/"},
                                          {appData, "/.var/app/org.gnome.Epiphany/data/epiphany/"}};
constexpr DataFolder falkonFolders[] = {
    {localAppData, "/falkon/profiles/"},
    {appData, "/.var/app/org.kde.falkon/config/falkon/profiles/"}};
constexpr DataFolder qutebrowserFolders[] = {
    {dataHome, "/qutebrowser/"},
    {appData, "/.var/app/org.qutebrowser.qutebrowser/data/qutebrowser/"}};
// The Firefox family: each one's profiles.ini root.
constexpr DataFolder libreWolfFolders[] = {
    {appData, "/.librewolf/"}, {appData, "/.var/app/io.gitlab.librewolf-community/.librewolf/"}};
constexpr DataFolder waterfoxFolders[] = {{appData, "/.waterfox/"},
                                          {appData, "/.var/app/net.waterfox.waterfox/.waterfox/"}};
constexpr DataFolder floorpFolders[] = {{appData, "/.floorp/"},
                                        {appData, "/.var/app/one.ablaze.floorp/.floorp/"}};
constexpr DataFolder zenFolders[] = {{appData, "/.zen/"},
                                     {appData, "/.var/app/app.zen_browser.zen/.zen/"}};
constexpr DataFolder paleMoonFolders[] = {{appData, "/.moonchild productions/pale moon/"}};
constexpr DataFolder seaMonkeyFolders[] = {{appData, "/.mozilla/seamonkey/"}};
// The Chromium family: each one's config folder, with every profile folder below it.
constexpr DataFolder chromeBetaFolders[] = {{localAppData, "/google-chrome-beta/"}};
constexpr DataFolder chromeDevFolders[] = {{localAppData, "/google-chrome-unstable/"}};
constexpr DataFolder edgeBetaFolders[] = {{localAppData, "/microsoft-edge-beta/"}};
constexpr DataFolder edgeDevFolders[] = {{localAppData, "/microsoft-edge-dev/"}};
constexpr DataFolder yandexFolders[] = {{localAppData, "/yandex-browser/"}};
constexpr DataFolder thoriumFolders[] = {{localAppData, "/thorium/"}};
// Built from source, ungoogled-chromium keeps Chromium's own folder (read as Chromium's); its
// Flatpak has a folder of its own.
constexpr DataFolder ungoogledFolders[] = {
    {appData, "/.var/app/io.github.ungoogled_software.ungoogled_chromium/config/chromium/"}};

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
    {},  // GNOME Web: Linux only
    {{}, {StoreKind::falkon, winFalkonFolders}},
    {{}, {StoreKind::qutebrowser, winQutebrowserFolders}},
    {{}, {StoreKind::firefox, winLibreWolfFolders}},
    {{}, {StoreKind::firefox, winWaterfoxFolders}},
    {{}, {StoreKind::firefox, winFloorpFolders}},
    {{}, {StoreKind::firefox, winZenFolders}},
    {{}, {StoreKind::firefox, winPaleMoonFolders}},
    {{}, {StoreKind::firefox, winSeaMonkeyFolders}},
    {{}, {StoreKind::chromium, winChromeBetaFolders}},
    {{}, {StoreKind::chromium, winChromeDevFolders}},
    {{}, {StoreKind::chromium, winChromeCanaryFolders}},
    {{}, {StoreKind::chromium, winEdgeBetaFolders}},
    {{}, {StoreKind::chromium, winEdgeDevFolders}},
    {{}, {StoreKind::chromium, winYandexFolders}},
    {{}, {StoreKind::chromium, winThoriumFolders}},
    {},  // ungoogled-chromium: Chromium's own folder on Windows
    {{}, {StoreKind::chromium, winOperaGXFolders}},
    {{}, {StoreKind::chromium, winArcFolders}},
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
    {{}, {StoreKind::epiphany, gnomeWebFolders}},
    {{}, {StoreKind::falkon, falkonFolders}},
    {{}, {StoreKind::qutebrowser, qutebrowserFolders}},
    {{}, {StoreKind::firefox, libreWolfFolders}},
    {{}, {StoreKind::firefox, waterfoxFolders}},
    {{}, {StoreKind::firefox, floorpFolders}},
    {{}, {StoreKind::firefox, zenFolders}},
    {{}, {StoreKind::firefox, paleMoonFolders}},
    {{}, {StoreKind::firefox, seaMonkeyFolders}},
    {{}, {StoreKind::chromium, chromeBetaFolders}},
    {{}, {StoreKind::chromium, chromeDevFolders}},
    {},  // Chrome Canary: Windows only
    {{}, {StoreKind::chromium, edgeBetaFolders}},
    {{}, {StoreKind::chromium, edgeDevFolders}},
    {{}, {StoreKind::chromium, yandexFolders}},
    {{}, {StoreKind::chromium, thoriumFolders}},
    {{}, {StoreKind::chromium, ungoogledFolders}},
    {},  // Opera GX: Windows only
    {},  // Arc: Windows only
};

#ifdef _WIN32
constexpr const Places* nativePlaces = windowsPlaces;
// Chromium is chrome.exe and Opera opera.exe on Windows: the classic names end them already.
constexpr std::span<const char* const> operaNames{};
constexpr std::span<const char* const> chromiumNames{};
constexpr const char* edgeNames[] = {"msedge.exe"};
constexpr const char* braveNames[] = {"brave.exe"};
constexpr const char* vivaldiNames[] = {"vivaldi.exe"};
constexpr std::span<const char* const> gnomeWebNames{};
constexpr const char* falkonNames[] = {"falkon.exe"};
constexpr const char* qutebrowserNames[] = {"qutebrowser.exe"};
constexpr const char* libreWolfNames[] = {"librewolf.exe"};
constexpr const char* waterfoxNames[] = {"waterfox.exe"};
constexpr const char* floorpNames[] = {"floorp.exe"};
constexpr const char* zenNames[] = {"zen.exe"};
constexpr const char* paleMoonNames[] = {"palemoon.exe"};
constexpr const char* seaMonkeyNames[] = {"seamonkey.exe"};
// Chrome Beta, Dev and Canary are chrome.exe, Edge Beta and Dev msedge.exe, Opera GX
// opera.exe and ungoogled-chromium chrome.exe, as their browsers' own names end them.
constexpr std::span<const char* const> chromeChannelNames{};
constexpr std::span<const char* const> edgeChannelNames{};
// Yandex's browser.exe is too common a name to end every program called so.
constexpr std::span<const char* const> yandexNames{};
constexpr const char* thoriumNames[] = {"thorium.exe"};
constexpr std::span<const char* const> ungoogledNames{};
constexpr std::span<const char* const> operaGXNames{};
constexpr const char* arcNames[] = {"Arc.exe"};
#else
constexpr const Places* nativePlaces = linuxPlaces;
// The executables' own names; "opera.exe" of the classic list stands for the old Opera.
constexpr const char* operaNames[] = {"opera"};
constexpr const char* chromiumNames[] = {"chromium"};
constexpr const char* edgeNames[] = {"msedge"};
constexpr const char* braveNames[] = {"brave"};
constexpr const char* vivaldiNames[] = {"vivaldi-bin"};
constexpr const char* gnomeWebNames[] = {"epiphany"};
constexpr const char* falkonNames[] = {"falkon"};
constexpr const char* qutebrowserNames[] = {"qutebrowser"};
constexpr const char* libreWolfNames[] = {"librewolf"};
constexpr const char* waterfoxNames[] = {"waterfox"};
constexpr const char* floorpNames[] = {"floorp"};
constexpr const char* zenNames[] = {"zen"};
constexpr const char* paleMoonNames[] = {"palemoon"};
constexpr const char* seaMonkeyNames[] = {"seamonkey"};
// Chrome Beta and Dev run as chrome, Edge Beta and Dev as msedge, the ungoogled-chromium
// Flatpak as chromium: the names of Chrome, Edge and Chromium end them.
constexpr std::span<const char* const> chromeChannelNames{};
constexpr std::span<const char* const> edgeChannelNames{};
constexpr const char* yandexNames[] = {"yandex_browser"};
constexpr const char* thoriumNames[] = {"thorium"};
constexpr std::span<const char* const> ungoogledNames{};
constexpr std::span<const char* const> operaGXNames{};
constexpr std::span<const char* const> arcNames{};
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
    {.added = nativePlaces[groupGnomeWeb].added, .moreImageNames = gnomeWebNames},
    {.added = nativePlaces[groupFalkon].added, .moreImageNames = falkonNames},
    {.added = nativePlaces[groupQutebrowser].added, .moreImageNames = qutebrowserNames},
    {.added = nativePlaces[groupLibreWolf].added, .moreImageNames = libreWolfNames},
    {.added = nativePlaces[groupWaterfox].added, .moreImageNames = waterfoxNames},
    {.added = nativePlaces[groupFloorp].added, .moreImageNames = floorpNames},
    {.added = nativePlaces[groupZen].added, .moreImageNames = zenNames},
    {.added = nativePlaces[groupPaleMoon].added, .moreImageNames = paleMoonNames},
    {.added = nativePlaces[groupSeaMonkey].added, .moreImageNames = seaMonkeyNames},
    {.added = nativePlaces[groupChromeBeta].added, .moreImageNames = chromeChannelNames},
    {.added = nativePlaces[groupChromeDev].added, .moreImageNames = chromeChannelNames},
    {.added = nativePlaces[groupChromeCanary].added, .moreImageNames = chromeChannelNames},
    {.added = nativePlaces[groupEdgeBeta].added, .moreImageNames = edgeChannelNames},
    {.added = nativePlaces[groupEdgeDev].added, .moreImageNames = edgeChannelNames},
    {.added = nativePlaces[groupYandex].added, .moreImageNames = yandexNames},
    {.added = nativePlaces[groupThorium].added, .moreImageNames = thoriumNames},
    {.added = nativePlaces[groupUngoogledChromium].added, .moreImageNames = ungoogledNames},
    {.added = nativePlaces[groupOperaGX].added, .moreImageNames = operaGXNames},
    {.added = nativePlaces[groupArc].added, .moreImageNames = arcNames},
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
        const QString base = f.csidl == localAppData ? dir + QStringLiteral("/.config")
                             : f.csidl == dataHome   ? dir + QStringLiteral("/.local/share")
                                                     : dir;
        return base + QLatin1String(f.subPath);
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
