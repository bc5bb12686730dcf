#include "scan/SqliteStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <cstring>
#include <mutex>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace norvik {

namespace {

// Companion files that hold a store's latest state, copied beside it.
constexpr const char* companions[] = {"-wal", "-shm", "-journal"};

#ifdef __linux__
// Lets the kernel copy: a clone where the file system shares blocks, else an in-kernel copy.
// False when neither works here; the caller then copies by reading and writing.
bool copyInKernel(int src, int dst) {
  if (::ioctl(dst, FICLONE, src) == 0) return true;
  for (;;) {
    const ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr, size_t(1) << 30, 0);
    if (n == 0) return true;
    if (n < 0) return false;
  }
}
#endif

bool copyFile(const QString& from, const QString& to) {
  QFile in(from);
  if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
  QFile out(to);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
#ifdef __linux__
  if (copyInKernel(in.handle(), out.handle())) return true;
  if (::ftruncate(out.handle(), 0) != 0 || ::lseek(out.handle(), 0, SEEK_SET) != 0 ||
      ::lseek(in.handle(), 0, SEEK_SET) != 0)
    return false;
#endif
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = in.read(buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) break;
    if (out.write(buffer.constData(), n) != n) return false;
  }
  return true;
}

// The folders of the copies alive in this process.
std::mutex liveMutex;
QSet<QString>& liveCopies() {
  static QSet<QString> folders;
  return folders;
}

}  // namespace

StoreCopy::~StoreCopy() {
  forget();
}

void StoreCopy::forget() {
  if (!dir_) return;
  const std::lock_guard lock(liveMutex);
  liveCopies().remove(dir_->path());
}

void removeLiveStoreCopies() {
  const std::lock_guard lock(liveMutex);
  for (const QString& folder : std::as_const(liveCopies())) QDir(folder).removeRecursively();
  liveCopies().clear();
}

bool StoreCopy::make(const QString& original) {
  const QFileInfo info(original);
  if (!info.isFile()) return false;
  forget();
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid()) return false;
  {
    const std::lock_guard lock(liveMutex);
    liveCopies().insert(dir_->path());
  }
  // A fixed name keeps odd file names away from SQLite; the companions follow it.
  const QString target = dir_->filePath(QStringLiteral("store"));
  if (!copyFile(original, target)) return false;
  for (const char* suffix : companions) {
    const QString from = original + QLatin1String(suffix);
    if (!QFileInfo(from).isFile()) continue;
    if (!copyFile(from, target + QLatin1String(suffix))) {
      // A companion that has gone in the meantime was committed away; any other failure
      // would leave a copy that may not be consistent.
      if (QFileInfo::exists(from)) return false;
      QFile::remove(target + QLatin1String(suffix));
    }
  }
  path_ = target;
  return true;
}

SqliteDb::~SqliteDb() {
  if (db_) sqlite3_close_v2(db_);
}

bool SqliteDb::open(const QString& path) {
  if (db_) return false;
  const QByteArray utf8 = path.toUtf8();
  // One thread uses the connection: SQLite's own locking of it is not needed.
  const int rc =
      sqlite3_open_v2(utf8.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  return rc == SQLITE_OK && db_;
}

SqliteStatement::~SqliteStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

bool SqliteStatement::prepare(const SqliteDb& db, const QByteArray& sql) {
  if (stmt_ || !db.handle()) return false;
  const int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &stmt_, nullptr);
  return rc == SQLITE_OK && stmt_;
}

SqliteStatement::Step SqliteStatement::step() {
  if (!stmt_) return Step::error;
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return Step::row;
    case SQLITE_DONE:
      return Step::done;
    default:
      return Step::error;
  }
}

int SqliteStatement::columnCount() const {
  return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

int SqliteStatement::columnIndex(const char* name) const {
  const int n = columnCount();
  for (int i = 0; i < n; ++i) {
    const char* col = sqlite3_column_name(stmt_, i);
    if (col && sqlite3_stricmp(col, name) == 0) return i;
  }
  return -1;
}

const char* SqliteStatement::text(int column, qsizetype* size) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  if (!p) {
    *size = 0;
    return "";
  }
  const int bytes = sqlite3_column_bytes(stmt_, column);
  const void* nul = std::memchr(p, 0, size_t(bytes));
  *size = nul ? static_cast<const char*>(nul) - p : bytes;
  return p;
}

qint64 SqliteStatement::int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

std::optional<qint64> countRows(const SqliteDb& db, const char* table) {
  SqliteStatement st;
  if (!st.prepare(db, QByteArray("SELECT COUNT(*) FROM ") + table)) return std::nullopt;
  if (st.step() != SqliteStatement::Step::row) return std::nullopt;
  return st.int64(0);
}

}  // namespace norvik
