// SPDX-License-Identifier: GPL-3.0-or-later
// The recursive wildcard file search used by the scan and the profile listing.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <set>
#include <utility>

namespace norvik {

// Folders already entered by a search (device and index), so that a loop of links is entered
// only once. One set may be shared by several searches so that no folder is listed twice.
using VisitedFolders = std::set<std::pair<quint64, quint64>>;

// A folder that is there but could not be listed (no permission, a path longer than the
// system allows), with the system's reason: what lies below it was not searched.
struct UnlistedFolder {
  QString path;
  QString reason;
  bool operator==(const UnlistedFolder&) const = default;
};
using UnlistedFolders = QList<UnlistedFolder>;
// The reason of a folder whose path is longer than the system allows.
QString longPathReason();

// Appends to strList the full path of every file below PathName whose name matches mask
// ("*" and "?", case ignored). A folder's own files come first, then its subfolders depth
// first; hidden and system subfolders are not entered, hidden and system files are listed.
// Missing or unreadable folders add nothing; a folder that is there but cannot be listed is
// appended to `unlisted`, when given (a missing one is no failure). An empty PathName searches
// nothing (it would otherwise mean the root of the drive). Every path found has the system's
// own separator throughout (pathSeparator; Windows: "\\", also where PathName has "/"), and
// the same text whether PathName ends in separators or not.
void SearchFile(const QString& PathName, const QString& mask, QStringList& strList,
                VisitedFolders* visited = nullptr, UnlistedFolders* unlisted = nullptr);

// The folder a search starts in, as SearchFile forms it: every separator the system's own,
// exactly one at the end. Empty for an empty PathName.
QString searchRoot(const QString& PathName);

// The file-name part of a path: the text after the last separator.
QString fileNamePart(const QString& path);

}  // namespace norvik
