// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/ScanSources.h"

#include <QDir>

#include "platform/platform.h"

namespace norvik {

QString storeMask(StoreKind kind) {
  switch (kind) {
    case StoreKind::chromium:
      return QStringLiteral("*history*");
    case StoreKind::firefox:
      return QStringLiteral("*places*");
    case StoreKind::operaText:
      return QStringLiteral("*global_history*");
    case StoreKind::epiphany:
      return QStringLiteral("ephy-history.db");
    case StoreKind::falkon:
      return QStringLiteral("browsedata.db");
    case StoreKind::qutebrowser:
      return QStringLiteral("history.sqlite");
    case StoreKind::none:
    case StoreKind::ieHistory:
      break;
  }
  return {};
}

std::optional<StoreTable> storeTable(StoreKind kind, const QString& fileName) {
  switch (kind) {
    case StoreKind::chromium:
      return chromiumTable(fileName);
    case StoreKind::firefox:
      return firefoxTable(fileName);
    case StoreKind::epiphany:
      return epiphanyTable(fileName);
    case StoreKind::falkon:
      return falkonTable(fileName);
    case StoreKind::qutebrowser:
      return qutebrowserTable(fileName);
    default:
      return std::nullopt;
  }
}

bool readsStore(StoreKind kind, const QString& fileName) {
  return kind == StoreKind::operaText || storeTable(kind, fileName).has_value();
}

void SourceSearch::find(const ScanSource& source, QStringList& found, UnlistedFolders* unlisted) {
  const QString mask = storeMask(source.kind);
  if (mask.isEmpty()) return;
  VisitedFolders& visited = visited_[{source.group, source.kind}];
  for (const QString& root : source.roots) SearchFile(root, mask, found, &visited, unlisted);
}

QList<SourceStore> listSourceStores() {
  return listSourceStores(scanSources());
}

QList<SourceStore> listSourceStores(const QList<ScanSource>& sources) {
  QList<SourceStore> stores;
  SourceSearch search;
  for (const ScanSource& source : sources) {
    if (source.kind == StoreKind::ieHistory) {
      const QString folder = specialFolderPath(platform::csidlHistory);
      if (!folder.isEmpty()) stores.append({source.group, folder});
      continue;
    }
    QStringList found;
    search.find(source, found);
    for (const QString& path : found)
      if (readsStore(source.kind, fileNamePart(path))) stores.append({source.group, path});
  }
  return stores;
}

namespace {

// The folder part of a path, with its last separator; "." for a bare name.
QString folderPart(const QString& path) {
  qsizetype i = path.size();
  while (i > 0 && !platform::isPathSeparator(path[i - 1].unicode())) --i;
  return i > 0 ? path.left(i) : QStringLiteral(".");
}

bool sameName(const QString& a, const QString& b) {
#ifdef _WIN32
  return a.compare(b, Qt::CaseInsensitive) == 0;
#else
  return a == b;
#endif
}

}  // namespace

bool isScannedFile(const QString& path, QString* store) {
  return isScannedFile(path, store, scanSources());
}

bool isScannedFile(const QString& path, QString* store, const QList<ScanSource>& sources) {
  if (path.isEmpty()) return false;
  // A companion that is not there yet is found by its folder and its name: one made there
  // would be taken by SQLite for the store's log or journal.
  platform::FolderId target, folder;
  const bool exists = platform::fileIdentity(path.toStdU16String(), target);
  if (!exists && !platform::folderIdentity(folderPart(path).toStdU16String(), folder)) return false;
  const QString name = fileNamePart(path);
  for (const SourceStore& s : listSourceStores(sources)) {
    platform::FolderId storeFolder;
    const bool besideIt =
        !exists && platform::folderIdentity(folderPart(s.path).toStdU16String(), storeFolder) &&
        storeFolder == folder;
    for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
      const QString file = s.path + QLatin1String(suffix);
      platform::FolderId id;
      if (exists ? platform::fileIdentity(file.toStdU16String(), id) && id == target
                 : besideIt && sameName(fileNamePart(file), name)) {
        if (store) *store = s.path;
        return true;
      }
    }
  }
  return false;
}

QString scannedFileReason(const QString& store) {
  return QStringLiteral(
             "The scan reads it, as the history \"%1\" or a file of it: a "
             "browser's file is never written.")
      .arg(QDir::toNativeSeparators(store));
}

}  // namespace norvik
