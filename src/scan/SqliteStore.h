// A small RAII layer over the SQLite C API for reading history stores, and the file each
// store is read from.
//
// A browser's files are never changed. Opening a store in place read-write could checkpoint
// a write-ahead log or roll back a journal inside the user's profile, and reading it in place
// without its -wal or -journal file would miss recent visits. So a store with none of those
// files beside it, on which no process holds a lock, is read in place, read-only and
// immutable: SQLite then takes no lock and creates no file. Every other store is copied with
// its -wal, -shm and -journal files into a private temporary folder, and the copy is opened;
// SQLite then brings the copy to its last committed state. The copy goes with the object.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace norvik {

class StoreCopy {
 public:
  StoreCopy() = default;
  ~StoreCopy();
  StoreCopy(const StoreCopy&) = delete;
  StoreCopy& operator=(const StoreCopy&) = delete;

  // Copies `original` and whichever of its companion files exist. False when the store or
  // one of its companions cannot be read, or the copy cannot be written.
  bool make(const QString& original);
  QString path() const { return path_; }

 private:
  void forget();

  std::unique_ptr<QTemporaryDir> dir_;
  QString path_;
};

// Whether a store may be read where it lies: a regular file with no -wal, -journal or -shm
// file beside it, on whose lock bytes no process holds a lock. Never on Windows, where the
// store is always copied.
bool readableInPlace(const QString& path);

class SqliteDb;

// The file a store is read from: the store itself where it may be read in place, otherwise
// a private copy.
class StoreFile {
 public:
  // False when the store can neither be read in place nor copied.
  bool open(const QString& original);
  bool inPlace() const { return inPlace_; }
  // Opens a connection to it; a scan may open more than one.
  bool connect(SqliteDb& db) const;

 private:
  StoreCopy copy_;
  QString path_;
  bool inPlace_ = false;
};

class SqliteDb {
 public:
  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens an existing database file read-write (it is always our private copy), with no
  // busy timeout. False on failure; the connection is closed in every case by the destructor.
  bool open(const QString& path);
  // Opens a store in place: read-only and immutable, so that SQLite takes no lock, reads no
  // journal and creates no file beside it.
  bool openInPlace(const QString& path);
  sqlite3* handle() const { return db_; }
  // Makes what runs on the connection now, on any thread, end as soon as it can.
  void interrupt() const;

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool prepare(const SqliteDb& db, const QByteArray& sql);

  enum class Step { row, done, error };
  Step step();

  int columnCount() const;
  // The column whose name equals `name`, ASCII letter case ignored; -1 when there is none.
  int columnIndex(const char* name) const;

  // The value of a column of the current row as text bytes: UTF-8 for text, the decimal
  // text of a number, empty for NULL. The bytes end at the first NUL, as a C string does.
  // Valid until the next step.
  const char* text(int column, qsizetype* size) const;
  qint64 int64(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Removes the private copies that exist right now. For a process that ends at once, without
// unwinding the job that holds them (closing the window during a scan); safe from any thread.
void removeLiveStoreCopies();

// The number of rows of a table, or nothing when it cannot be counted.
std::optional<qint64> countRows(const SqliteDb& db, const char* table);

}  // namespace norvik
