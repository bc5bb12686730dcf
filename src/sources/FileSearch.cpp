// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/FileSearch.h"

#include <QtGlobal>

#include <cerrno>

#include "platform/platform.h"
#include "text/Text.h"
#include "text/TextFile.h"  // fileKind

namespace norvik {

namespace {

namespace pf = norvik::platform;

// Why the folder whose listing has just failed could not be listed; empty where nothing is
// there (a browser that is not installed), which is no failure. Read before anything else
// can change the system's error.
QString listFailure(const QString& folder) {
#ifndef _WIN32
  const int code = errno;
  if (code == ENAMETOOLONG) return longPathReason();
  if (code == ENOENT || code == ENOTDIR) return {};
  const QString reason = qt_error_string(code);
#else
  const QString reason = qt_error_string();
#endif
  return fileKind(folder) == FileKind::folder ? reason : QString();
}

// `folder` ends in exactly one separator, the system's own, as every path formed below it.
void searchFolder(const QString& folder, const QString& mask, QStringList& strList,
                  VisitedFolders& visited, UnlistedFolders* unlisted) {
  const std::u16string folderText = folder.toStdU16String();

  // A folder reached a second time through a link is not entered again.
  pf::FolderId id;
  if (pf::folderIdentity(folderText, id) && !visited.insert({id.device, id.index}).second) return;

  std::vector<pf::DirEntry> entries;
  if (!pf::listFolder(folderText, mask.toStdU16String(), entries)) {
    // Neither its files nor its subfolders can be listed.
    const QString reason = listFailure(folder);
    if (unlisted && !reason.isEmpty()) unlisted->append({folder, reason});
    return;
  }
  for (const auto& e : entries)
    if (!e.isDirectory) strList.append(folder + toQString(e.name));

  entries.clear();
  if (!pf::listFolder(folderText, u"*.*", entries)) return;
  for (const auto& e : entries) {
    if (!e.isDirectory || e.isHidden || e.isSystem) continue;
    if (e.name == u"." || e.name == u"..") continue;
    searchFolder(folder + toQString(e.name) + QChar(pf::pathSeparator()), mask, strList, visited,
                 unlisted);
  }
}

}  // namespace

QString longPathReason() {
  return QStringLiteral("its path is longer than the system allows");
}

QString searchRoot(const QString& PathName) {
  if (PathName.isEmpty()) return {};
  // One separator throughout (Windows takes "/" as well, and a root in Qt's form would give
  // "C:/x\\History"), and one at the end however many the root had, so that a file is
  // always named by the same text.
  QString folder = PathName;
  const QChar separator(pf::pathSeparator());
  for (QChar& c : folder)
    if (pf::isPathSeparator(c.unicode())) c = separator;
  qsizetype end = folder.size();
  while (end > 1 && folder[end - 1] == separator && folder[end - 2] == separator) --end;
  folder.truncate(end);
  if (folder.back() != separator) folder += separator;
  return folder;
}

void SearchFile(const QString& PathName, const QString& mask, QStringList& strList,
                VisitedFolders* visited, UnlistedFolders* unlisted) {
  if (PathName.isEmpty()) return;
  VisitedFolders local;
  searchFolder(searchRoot(PathName), mask, strList, visited ? *visited : local, unlisted);
}

QString fileNamePart(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (platform::isPathSeparator(path[i].unicode())) return path.mid(i + 1);
  return path;
}

}  // namespace norvik
