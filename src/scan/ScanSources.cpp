#include "scan/ScanSources.h"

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
    // These kinds have no files to search for: the empty mask makes SourceSearch::find() return
    // before it enters a folder.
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
    default:
      return std::nullopt;
  }
}

bool readsStore(StoreKind kind, const QString& fileName) {
  return kind == StoreKind::operaText || storeTable(kind, fileName).has_value();
}

void SourceSearch::find(const ScanSource& source, QStringList& found) {
  const QString mask = storeMask(source.kind);
  if (mask.isEmpty()) return;
  // Keyed by kind as well as group, so a folder already searched under one mask is still searched
  // under another.
  VisitedFolders& visited = visited_[{source.group, source.kind}];
  for (const QString& root : source.roots) SearchFile(root, mask, found, &visited);
}

QList<SourceStore> listSourceStores() {
  QList<SourceStore> stores;
  SourceSearch search;
  for (const ScanSource& source : scanSources()) {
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

bool isScannedFile(const QString& path, QString* store) {
  platform::FolderId target;
  if (path.isEmpty() || !platform::fileIdentity(path.toStdU16String(), target)) return false;
  for (const SourceStore& s : listSourceStores()) {
    for (const char* suffix : {"", "-wal", "-journal", "-shm"}) {
      platform::FolderId id;
      if (platform::fileIdentity((s.path + QLatin1String(suffix)).toStdU16String(), id) &&
          id == target) {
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
