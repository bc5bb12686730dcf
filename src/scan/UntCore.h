// Browser group codes and the browsers' data folders; the record line is RecordFormat's.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <span>
#include <string>

#include "scan/RecordFormat.h"  // the record line, kept here for its many users
#include "text/Text.h"

namespace norvik {

// Browser group codes: the fourth field of a match record, the result list's group ids and
// the order of the statistics slices. They do not follow the scan order (0, 4, 5, 1, 2, 3,
// then every group's added places). One decimal digit each.
enum BrowserGroup : int {
  groupChrome = 0,
  groupFirefox = 1,
  groupOpera = 2,
  groupInternetExplorer = 3,
  groupRockMelt = 4,
  groupDragon = 5,
  groupChromium = 6,
  groupEdge = 7,
  groupBrave = 8,
  groupVivaldi = 9,
};
constexpr int browserGroupCount = 10;
// The six groups the program began with; the chart always shows their slices.
constexpr int classicGroupCount = 6;

// Matches per group, indexed by group code.
using GroupCounts = std::array<int, browserGroupCount>;

// How the stores found in a data folder are read.
enum class StoreKind {
  none,       // no source
  chromium,   // "*history*": History as urls, names holding "Index" as pages_content
  firefox,    // "*places*": places.sqlite as moz_places
  operaText,  // "*global_history*": the text lines of the old Opera
  ieHistory,  // the shell's History folder; no data folder
};

// A data folder: a special folder of the current user (a CSIDL number) and a sub-path that
// begins and ends with a separator.
struct DataFolder {
  int csidl;
  const char* subPath;
};

// One source of a group: the kind of its stores and the folders searched, in order.
struct GroupSource {
  StoreKind kind = StoreKind::none;
  std::span<const DataFolder> folders;
};

// The one table that defines the groups.
struct BrowserGroupInfo {
  int code;
  const char* name;        // the browser's name, as the table formats give it
  const char* header;      // result list group header
  const char* subtitle;    // result list group subtitle
  const char* chartLabel;  // statistics slice label
  int imageIndex;          // group title image in the shared image list
  unsigned sliceRgb;       // statistics slice colour, 0xRRGGBB
  // The source of the first pass (the six classic browsers, in the order 0, 4, 5, 1, 2, 3)
  // and the places added after them (every group in code order, once the first pass is over).
  GroupSource classic = {};
  GroupSource added = {};
  // Image names that "Close browsers" ends for this group besides the six classic ones
  // (chrome.exe, iexplore.exe, firefox.exe, opera.exe, rockmelt.exe, dragon.exe).
  std::span<const char* const> moreImageNames = {};
};

// The groups in code order 0..9; any other code gives group 0.
const BrowserGroupInfo& browserGroup(int code);
bool isBrowserGroup(int code);
// Whether a group has a slice in the chart for that count: the six classic ones always, an
// added group only when it has matches.
bool hasChartSlice(int code, int count);

// The image names "Close browsers" ends besides the six classic ones, in group code order.
QStringList moreBrowserImageNames();
// Every image name "Close browsers" ends, in the order it ends them: the six classic ones
// (chrome.exe, iexplore.exe, firefox.exe, opera.exe, rockmelt.exe, dragon.exe), then
// moreBrowserImageNames().
QStringList browserImageNames();

// The path of the current user's special folder with that CSIDL, or the empty text.
QString specialFolderPath(int csidl);

// The path of a data folder: its special folder followed by its sub-path. Asked anew on
// every call; a special folder the platform cannot give leaves the bare sub-path.
QString dataFolderPath(const DataFolder& folder);

// Each classic browser's data folder; every text ends with a separator.
QString chromeDataPath();
QString rockMeltDataPath();
QString dragonDataPath();
QString firefoxDataPath();
QString operaDataPath();

// Every folder where Firefox keeps profiles in the first pass, searched in this order. On
// Windows it is firefoxDataPath() alone; on Linux the classic ~/.mozilla/firefox/ comes
// first, then the XDG location that newer installs use.
QStringList firefoxDataPaths();

// One source of the scan: a group, how its stores are read and the folders searched.
struct ScanSource {
  int group;
  StoreKind kind;
  QStringList roots;
};
// Every source in the order the scan reads them: the classic six first (0, 4, 5, 1, 2, 3),
// then the added places of each group in code order.
QList<ScanSource> scanSources();
// The sources of a scan of another user's home folder `home` instead of the current one: the
// Linux places below it (with `home`/.config as $XDG_CONFIG_HOME), in the order of
// scanSources() but for the shell's History folder, then those of a Windows user folder
// (%LOCALAPPDATA% as `home`/AppData/Local, %APPDATA% as `home`/AppData/Roaming; no shell History
// folder), whose folder names are matched to those on the disk without regard to letter case.
QList<ScanSource> homeSources(const QString& home);

// True when the text begins with "HTTP://", "HTTPS://" or "WWW." in any mix of ASCII letter
// case.
bool isUrlLine(const QString& text);

}  // namespace norvik
