#include "scan/FileSearch.h"

#include "platform/platform.h"
#include "text/Text.h"

namespace norvik {

namespace {

void searchFolder(const QString& PathName, const QString& mask, QStringList& strList,
                  VisitedFolders& visited) {
  namespace pf = norvik::platform;
  if (PathName.isEmpty()) return;
  QString folder = PathName;
  if (!pf::isPathSeparator(folder.back().unicode())) folder += QChar(pf::pathSeparator());
  const std::u16string folderText = folder.toStdU16String();

  // A folder reached a second time through a link is not entered again.
  pf::FolderId id;
  if (pf::folderIdentity(folderText, id) && !visited.insert({id.device, id.index}).second) return;

  std::vector<pf::DirEntry> entries;
  if (pf::listFolder(folderText, mask.toStdU16String(), entries)) {
    for (const auto& e : entries)
      if (!e.isDirectory) strList.append(folder + toQString(e.name));
  }

  entries.clear();
  if (!pf::listFolder(folderText, u"*.*", entries)) return;
  for (const auto& e : entries) {
    if (!e.isDirectory || e.isHidden || e.isSystem) continue;
    if (e.name == u"." || e.name == u"..") continue;
    searchFolder(folder + toQString(e.name), mask, strList, visited);
  }
}

}  // namespace

void SearchFile(const QString& PathName, const QString& mask, QStringList& strList,
                VisitedFolders* visited) {
  VisitedFolders local;
  searchFolder(PathName, mask, strList, visited ? *visited : local);
}

QString fileNamePart(const QString& path) {
  for (qsizetype i = path.size() - 1; i >= 0; --i)
    if (platform::isPathSeparator(path[i].unicode())) return path.mid(i + 1);
  return path;
}

}  // namespace norvik
