// SPDX-License-Identifier: GPL-3.0-or-later
// A small RAII layer over the SQLite C API for reading history stores, and the file each
// store is read from.
//
// A browser's files are never changed. Opening a store in place read-write could checkpoint
// a write-ahead log or roll back a journal inside the user's profile, and reading it in place
// without its -wal or -journal file would miss recent visits. So a store with none of those
// files beside it, on which no process holds a lock, is read in place, read-only and
// immutable: SQLite then takes no lock and creates no file. Every other store is copied with
// its -wal, -shm and -journal files into a private temporary folder, where SQLite brings the
// copy to its last committed state once (a log folded in, a journal rolled back); the copy is
// then read as a store in place is. The copy goes with the object; on POSIX systems its name
// goes sooner, as soon as the connections that read it are open (StoreFile::letGoOfName), so
// that nothing is left of it however the process ends.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

#include "text/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace norvik {

class StoreCopy {
 public:
  StoreCopy() = default;
  ~StoreCopy();
  StoreCopy(const StoreCopy&) = delete;
  StoreCopy& operator=(const StoreCopy&) = delete;

  // What went wrong when no copy was made, as the error's code; its text is the system's
  // reason.
  enum FailureCode {
    storeNotRead = 1,  // the store or one of its companions cannot be read
    copyNotWritten,    // the copy cannot be written: the temporary folder's side
  };
  // Copies `original` and whichever of its companion files exist.
  Result<> make(const QString& original);
  QString path() const { return path_; }
  // Removes the copy's files and folder now; connections open on it read on.
  void removeNow() { forget(); }

 private:
  void forget();

  int slot_ = -1;  // where the folder of the copy is entered
  QString path_;
};

// Whether a store may be read where it lies: a regular file with no -wal, -journal or -shm
// file beside it, on whose lock bytes no process holds a lock, at a path no longer than
// SQLite opens. Never on Windows, where the store is always copied.
bool readableInPlace(const QString& path);

class SqliteDb;

// The file a store is read from: the store itself where it may be read in place, otherwise
// a private copy.
class StoreFile {
 public:
  StoreFile() = default;
  ~StoreFile();
  StoreFile(const StoreFile&) = delete;
  StoreFile& operator=(const StoreFile&) = delete;

  // The copy's error when the store can neither be read in place nor copied.
  Result<> open(const QString& original);
  bool inPlace() const { return inPlace_; }
  // A store opened in place that SQLite cannot open there (a link to a path longer than it
  // takes, say) is copied instead, before any connection to it is used; the copy's error
  // when no copy can be made.
  Result<> copyInstead(const QString& original);
  // Whether the file is still as it was when it was opened: a store read in place that some
  // program has written since (its size, its modification time or the change counter that
  // SQLite's writers raise) gives false, whether or not that changed its rows; a private
  // copy never changes. Safe from any thread.
  bool unchanged() const;
  // Opens a connection to it; a scan may open more than one. SQLite's error when it cannot
  // be opened, and once its name has gone.
  Result<> connect(SqliteDb& db) const;
  // A private copy whose connections are all open needs its name no more: its files and its
  // folder are removed at once, while the connections read on (POSIX lets an open file be
  // read after its name is gone), so that not even a process killed outright leaves the copy
  // behind. Where an open file cannot lose its name (Windows), or where the copy is read as
  // SQLite left it (it could not be brought to its last state beforehand), the copy stays
  // until the object goes. Nothing for a store read in place.
  void letGoOfName();
  // Whether the file is read read-only and immutable: in place, or a copy brought to its
  // last committed state.
  bool immutable() const { return inPlace_ || folded_; }

 private:
  struct Mark {
    long long size = 0, modified = 0;
    unsigned char counter[4] = {};
    bool operator==(const Mark&) const = default;
  };
  // Where the file stands now, read through fd_.
  bool markNow(Mark& mark) const;

  StoreCopy copy_;
  QString path_;
  bool inPlace_ = false;
  bool folded_ = false;    // a copy at its last committed state, read immutable
  bool nameGone_ = false;  // letGoOfName() has removed the copy
  int fd_ = -1;            // the store read in place, held open to be looked at
  Mark mark_;              // as it was when it was opened
};

class SqliteDb {
 public:
  SqliteDb() = default;
  ~SqliteDb();
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // Opens an existing database file read-write (it is always our private copy), with no
  // busy timeout. SQLite's code and text on failure; the connection is closed in every case
  // by the destructor.
  Result<> open(const QString& path);
  // Closes the connection, so that the object may open another.
  void close();
  // Opens a store in place: read-only and immutable, so that SQLite takes no lock, reads no
  // journal and creates no file beside it.
  Result<> openInPlace(const QString& path);
  sqlite3* handle() const { return db_; }
  // Makes what runs on the connection now, on any thread, end as soon as it can.
  void interrupt() const;

  // From now on a statement of this connection fails (as interrupted) once stop() says
  // so: SQLite asks every thousand or so steps of its own, so that a query that never
  // ends (an endless view) or takes long (a count over a huge table) still ends soon after
  // a stop request. Called on the connection's thread only.
  void interruptWhen(std::function<bool()> stop);

 private:
  // SQLite's code and text of what failed last on this connection (its open included).
  Error lastError() const;

  sqlite3* db_ = nullptr;
  std::function<bool()> stop_;
};

class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // SQLite's code and its text on failure.
  Result<> prepare(const SqliteDb& db, const QByteArray& sql);
  // Binds the statement's parameter `index` (from 1 on) to a number.
  bool bind(int index, qint64 value);
  // Makes the statement start again from its first row.
  void reset();

  // A row, or the end of the rows; SQLite's code and its text on failure.
  enum class Step { row, done };
  Result<Step> step();
  // Steps to the end or to the first failure and counts the rows on the way; the statement
  // then starts again from its first row.
  qint64 countSteps();

  int columnCount() const;
  // The column whose name equals `name`, ASCII letter case ignored; -1 when there is none.
  int columnIndex(const char* name) const;

  // The value of a column of the current row as text bytes: UTF-8 for text, the decimal
  // text of a number, empty for NULL. All of the value's bytes, a NUL in it included.
  // Valid until the next step.
  const char* text(int column, qsizetype* size) const;
  qint64 int64(int column) const;
  bool isNull(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// SQLite's text for one of its result codes ("database disk image is malformed").
QString sqliteReason(int code);
// A reason that sqliteReason gives, in plain words for the window: "damaged" for a damaged
// file, "not a history database" for a file that is no database; any other as it is.
QString plainSqliteReason(const QString& reason);
// Whether an SQLite result code is that of memory running out.
bool isOutOfMemory(int code);
// Whether it says that the database is locked or busy: a store another program holds.
bool isLocked(int code);
// Whether it says that the database file could not be opened.
bool cannotOpen(int code);
// Whether it says that the statement was interrupted (a stop request).
bool isInterrupted(int code);

// Removes the private copies that exist right now, and makes sure no new one is made: for a
// process that ends without unwinding the job that holds them (a window closed during a
// scan whose job did not end in time, a second stop signal). Safe from any thread and inside a
// signal handler.
void removeLiveStoreCopies() noexcept;

// The lowest and the highest rowid of a table; nothing for a table without rows or rowids.
std::optional<std::pair<qint64, qint64>> rowidRange(const SqliteDb& db, const char* table);

// The number of rows of a table, or nothing when it cannot be counted.
std::optional<qint64> countRows(const SqliteDb& db, const char* table);

// Whether the database has a table of that name (letter case ignored, as SQLite resolves
// names). A view of that name is not one: a browser never writes a view there, and a view
// can stand for an endless query. SQLite's error when the schema cannot be read at all (a
// file that is no database, a damaged first page).
Result<bool> isTable(const SqliteDb& db, const char* name);

}  // namespace norvik
