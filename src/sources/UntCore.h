// SPDX-License-Identifier: GPL-3.0-or-later
// The browsers' data folders and the sources of a scan; what a group is is BrowserGroups'.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <string>

#include "records/BrowserGroups.h"
#include "records/RecordFormat.h"  // the record line, kept here for its many users
#include "text/Text.h"

namespace norvik {

// How the stores found in a data folder are read.
enum class StoreKind {
  none,         // no source
  chromium,     // "*history*": History as urls, names holding "Index" as pages_content
  firefox,      // "*places*": places.sqlite as moz_places
  operaText,    // "*global_history*": the text lines of the old Opera
  ieHistory,    // the shell's History folder; no data folder
  epiphany,     // "ephy-history.db": GNOME Web's urls
  falkon,       // "browsedata.db": Falkon's history
  qutebrowser,  // "history.sqlite": qutebrowser's History, one row per visit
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

// Where each group's stores are: the sources of its first pass (the six classic browsers,
// in the order 0, 4, 5, 1, 2, 3) and the places added after them (every group in code order,
// once the first pass is over), and the image names that "Close browsers" ends for it besides
// the six classic ones (chrome.exe, iexplore.exe, firefox.exe, opera.exe, rockmelt.exe,
// dragon.exe). One row a group, in code order, beside its row of browserGroup().
struct GroupPlaces {
  GroupSource classic = {};
  GroupSource added = {};
  std::span<const char* const> moreImageNames = {};
};
const GroupPlaces& groupPlaces(int code);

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
// Linux places below it (with `home`/.config as $XDG_CONFIG_HOME and `home`/.local/share as
// $XDG_DATA_HOME), in the order of
// scanSources() but for the shell's History folder, then those of a Windows user folder
// (%LOCALAPPDATA% as `home`/AppData/Local, %APPDATA% as `home`/AppData/Roaming; no shell History
// folder), whose folder names are matched to those on the disk without regard to letter case.
QList<ScanSource> homeSources(const QString& home);
// Why a home folder cannot be read: "it does not exist", "it is no folder", "permission
// denied"; empty when it can be.
QString homeFolderProblem(const QString& home);

// True when the text begins with "HTTP://", "HTTPS://" or "WWW." in any mix of ASCII letter
// case.
bool isUrlLine(const QString& text);

}  // namespace norvik
