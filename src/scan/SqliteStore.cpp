#include "scan/SqliteStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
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

#ifndef _WIN32
// SQLite's locks on a database file are POSIX record locks on these bytes, far beyond the
// data of any store: the pending byte, the reserved byte and the 510 shared bytes.
constexpr off_t sqliteLockStart = 0x40000000;
constexpr off_t sqliteLockBytes = 512;
#endif

// A path as an SQLite file URI: every byte but the unreserved ones and "/" percent-encoded.
QByteArray fileUri(const QString& path) {
  QByteArray uri("file:");
  for (const char c : path.toUtf8()) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~' || c == '/') {
      uri += c;
    } else {
      static const char hex[] = "0123456789ABCDEF";
      uri += '%';
      uri += hex[u >> 4];
      uri += hex[u & 15];
    }
  }
  return uri;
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

bool readableInPlace(const QString& path) {
#ifdef _WIN32
  Q_UNUSED(path);
  return false;
#else
  for (const char* suffix : companions) {
    struct stat st;
    if (::lstat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) == 0 ||
        errno != ENOENT)
      return false;
  }
  // Opened without waiting (a pipe named like a store would otherwise block) and never as a
  // terminal. Closing it drops no lock of ours: this process takes none on a browser's file.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  bool free = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (free) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;  // conflicts with any lock another process holds there
    lock.l_whence = SEEK_SET;
    lock.l_start = sqliteLockStart;
    lock.l_len = sqliteLockBytes;
    free = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
  }
  ::close(fd);
  return free;
#endif
}

bool StoreFile::open(const QString& original) {
  inPlace_ = readableInPlace(original);
  if (inPlace_) {
    path_ = original;
    return true;
  }
  if (!copy_.make(original)) return false;
  path_ = copy_.path();
  return true;
}

bool StoreFile::connect(SqliteDb& db) const {
  return inPlace_ ? db.openInPlace(path_) : db.open(path_);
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

bool SqliteDb::openInPlace(const QString& path) {
  if (db_) return false;
  const QByteArray uri = fileUri(path) + "?immutable=1";
  const int rc = sqlite3_open_v2(
      uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  return rc == SQLITE_OK && db_;
}

void SqliteDb::interrupt() const {
  if (db_) sqlite3_interrupt(db_);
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
