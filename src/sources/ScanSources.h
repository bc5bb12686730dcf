// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the stores of the scan's sources: the search of each source's folders and the
// choice of the files that are read.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <utility>

#include "sources/FileSearch.h"
#include "sources/StoreTables.h"
#include "sources/UntCore.h"

namespace norvik {

// The search mask of a kind of store: "*history*", "*places*", "*global_history*", or the
// one file name of GNOME Web's, Falkon's or qutebrowser's store.
QString storeMask(StoreKind kind);

// The table a found SQLite store is read from, chosen by its file name (the rule of its
// kind's StoreTables function); nothing when the file is skipped or the kind is not read through
// SQLite.
std::optional<StoreTable> storeTable(StoreKind kind, const QString& fileName);

// Whether the scan reads a found file: a SQLite store with a table, or any file an Opera
// text source finds.
bool readsStore(StoreKind kind, const QString& fileName);

// The searches of one scan. The folders entered are remembered per group and kind of store,
// across every source of that group: a folder reached by two routes (a native folder and a
// link to it from a Snap or Flatpak folder) is searched, and so read, once.
class SourceSearch {
 public:
  // Appends the files below the source's roots whose names match its mask, root by root.
  // A folder that is there but cannot be listed is appended to `unlisted`, when given.
  void find(const ScanSource& source, QStringList& found, UnlistedFolders* unlisted = nullptr);

 private:
  std::map<std::pair<int, StoreKind>, VisitedFolders> visited_;
};

// One store the scan would read, with its group.
struct SourceStore {
  int group;
  QString path;
};
// Every store the scan would read, in the order it reads them: the files its searches find
// and its rules pick, and the shell's History folder where the system has one.
QList<SourceStore> listSourceStores();
// The same for these sources.
QList<SourceStore> listSourceStores(const QList<ScanSource>& sources);

// Whether `path`, links followed, names a file that the scan reads: one of the stores that
// listSourceStores() gives, or its -wal, -journal or -shm file, compared by identity (device
// and file number), so that another name, a link or a hard link to it is found too. Where
// nothing is at `path`, its folder and name are compared: a -wal, -journal or -shm file that
// a store has not got now is one all the same. A program
// that promises never to change a browser's file must not write its results there. `store`
// gets the store's path.
bool isScannedFile(const QString& path, QString* store = nullptr);
// The same for the stores of these sources.
bool isScannedFile(const QString& path, QString* store, const QList<ScanSource>& sources);
// Why such a file is not written, naming the store.
QString scannedFileReason(const QString& store);

}  // namespace norvik
