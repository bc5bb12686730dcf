// SPDX-License-Identifier: GPL-3.0-or-later
#include "sources/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <sqlite3.h>

#include "text/TextFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#ifndef _WIN32
#include <fcntl.h>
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

Result<> copyInto(QFile& in, QFile& out);

// Error{StoreCopy::copyNotWritten, reason} and the like, for a copy that failed.
Error copyFailure(const QString& reason, bool writing) {
  return {writing ? StoreCopy::copyNotWritten : StoreCopy::storeNotRead, reason};
}

// Copies the open file `in` to a new file `to`. On failure, the reason and whether it was the
// writing (the temporary folder's side) that failed.
Result<> copyFile(QFile& in, const QString& to) {
  QFile out;
  const auto failed = [&](const QFile& file, bool writing) {
    return copyFailure(file.errorString(), writing);
  };
#ifdef _WIN32
  out.setFileName(to);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
    return failed(out, true);
#else
  // Opened by the bytes of its name: a temporary folder whose name is not valid UTF-8 is
  // the folder it names.
  const int fd =
      ::open(encodeFileName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return copyFailure(qt_error_string(errno), true);
  if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return failed(out, true);
  }
#endif
  return copyInto(in, out);
}

// Copies the open file `in` into the open, empty file `out`.
Result<> copyInto(QFile& in, QFile& out) {
  const auto failed = [&](const QFile& file, bool writing) {
    return copyFailure(file.errorString(), writing);
  };
#ifdef __linux__
  if (copyInKernel(in.handle(), out.handle())) return {};
  if (::ftruncate(out.handle(), 0) != 0 || ::lseek(out.handle(), 0, SEEK_SET) != 0 ||
      ::lseek(in.handle(), 0, SEEK_SET) != 0)
    return copyFailure(qt_error_string(errno), true);
#endif
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const qint64 n = in.read(buffer.data(), buffer.size());
    if (n < 0) return failed(in, false);
    if (n == 0) break;
    // A short write (a file size limit reached) is followed by one that says why.
    for (qint64 done = 0; done < n;) {
      const qint64 w = out.write(buffer.constData() + done, n - done);
      if (w <= 0) return failed(out, true);
      done += w;
    }
  }
  return {};
}

#ifndef _WIN32
// SQLite's locks on a database file are POSIX record locks on these bytes, far beyond the
// data of any store: the pending byte, the reserved byte and the 510 shared bytes.
constexpr off_t sqliteLockStart = 0x40000000;
constexpr off_t sqliteLockBytes = 512;
#endif

// A path as an SQLite file URI: every byte but the unreserved ones and "/" percent-encoded.
// SQLite hands the bytes to the system as they are: a name that is not UTF-8 keeps them.
QByteArray fileUri(const QString& path) {
#ifdef _WIN32
  const QByteArray bytes = path.toUtf8();
#else
  const QByteArray bytes = encodeFileName(path);
#endif
  QByteArray uri("file:");
  for (const char c : bytes) {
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

// The folders of the copies alive in this process, in a table of fixed size that a signal
// handler may walk: removing them takes no lock and allocates nothing.
#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
constexpr size_t folderCapacity = 4096;
constexpr int slotCount = 64;
enum SlotState : int { slotFree, slotFilling, slotLive };
struct LiveSlot {
  std::atomic<int> state{slotFree};
  NativeChar folder[folderCapacity];  // NUL-terminated
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
LiveSlot liveSlots[slotCount];
// Set when the process is about to end: no copy is made after that.
std::atomic<bool> copiesClosed{false};

// What a copy's folder can hold: the copy, its companions, and only these, since SQLite
// names what it makes beside a database after it.
constexpr const char* folderFiles[] = {"store", "store-wal", "store-shm", "store-journal"};
constexpr const char* copyName = folderFiles[0];

// Removes a copy's folder and what it holds. Safe in a signal handler. A copy that is being
// written on another thread meanwhile may put a file back: the removal is tried a few times.
void removeCopyFolder(const NativeChar* folder) noexcept {
  size_t n = 0;
  while (folder[n] != 0) ++n;
  NativeChar file[folderCapacity + 32];
  if (n + 16 >= std::size(file)) return;
  for (size_t i = 0; i < n; ++i) file[i] = folder[i];
  file[n] = '/';
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (const char* name : folderFiles) {
      size_t k = 0;
      for (; name[k] != 0; ++k) file[n + 1 + k] = NativeChar(name[k]);
      file[n + 1 + k] = 0;
#ifdef _WIN32
      ::_wunlink(file);
#else
      ::unlink(file);
#endif
    }
#ifdef _WIN32
    if (::_wrmdir(folder) == 0 || errno == ENOENT) return;
    ::Sleep(1);
#else
    if (::rmdir(folder) == 0 || errno == ENOENT) return;
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
#endif
  }
}

// A copy's folder is named so, then the number of the process that made it, "-" and a random
// part.
constexpr const char* copyPrefix = "/norvik-copy-";

#ifndef _WIN32
// Removes the folders of copies that processes of this user left behind when they were
// killed outright while a copy was being made (the one moment a copy has its name): a folder
// named after a process that no longer runs, that holds nothing but a copy's files.
void removeStaleCopies(const QString& temp) {
  const QString prefix = QLatin1String(copyPrefix).mid(1);
  const QStringList names =
      QDir(temp).entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QString& name : names) {
    const QString rest = name.mid(prefix.size());
    const qsizetype dash = rest.indexOf(u'-');
    bool ok = false;
    const qint64 pid = rest.left(dash).toLongLong(&ok);
    if (dash <= 0 || !ok || pid <= 0 || pid == QCoreApplication::applicationPid()) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // it runs, or may
    const QByteArray folder = encodeFileName(temp + u'/' + name);
    struct stat st;
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
      continue;
    for (const char* file : folderFiles) ::unlink((folder + '/' + file).constData());
    ::rmdir(folder.constData());  // fails, and leaves it, if it holds anything else
  }
}
#endif

// Once for each temporary folder that the process reads stores with: the copies left there.
void sweepStaleCopies() {
#ifndef _WIN32
  const QString temp = QDir::fromNativeSeparators(temporaryFolder());
  static std::mutex mutex;
  static QString swept;
  const std::lock_guard lock(mutex);
  if (swept == temp) return;
  removeStaleCopies(temp);
  swept = temp;
#endif
}

// A new folder of our own in the temporary folder, entered in `slot`; the reason when none
// can be made. The folder is entered before it is made, so that a removal finds it whenever
// it exists.
Result<QString> makeCopyFolder(LiveSlot& slot) {
  const QString temp = QDir::fromNativeSeparators(temporaryFolder());
  sweepStaleCopies();
  const auto ending = [] { return copyFailure(QStringLiteral("The program is ending."), true); };
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (copiesClosed.load()) return ending();
    // The process's number in the name tells a copy left by a process that was killed
    // outright (see removeStaleCopies).
    const QString name = temp + QLatin1String(copyPrefix) +
                         QString::number(QCoreApplication::applicationPid()) + u'-' +
                         QString::number(QRandomGenerator::global()->generate64(), 36);
#ifdef _WIN32
    const std::wstring native = QDir::toNativeSeparators(name).toStdWString();
#else
    const QByteArray native = encodeFileName(name);
#endif
    if (size_t(native.size()) >= folderCapacity)
      return copyFailure(qt_error_string(ENAMETOOLONG), true);
    slot.state.store(slotFilling);
    std::copy(native.data(), native.data() + native.size(), slot.folder);
    slot.folder[native.size()] = 0;
    slot.state.store(slotLive);
#ifdef _WIN32
    const bool made = ::_wmkdir(slot.folder) == 0;
#else
    const bool made = ::mkdir(slot.folder, 0700) == 0;
#endif
    if (!made && errno == EEXIST) continue;
    if (!made) return copyFailure(qt_error_string(errno), true);
    if (copiesClosed.load()) {  // the end came while the folder was made
      removeCopyFolder(slot.folder);
      return ending();
    }
    return name;
  }
  return copyFailure(qt_error_string(EEXIST), true);
}

#ifndef _WIN32
// The open() of SQLite's files: without waiting, so that a FIFO swapped in for a store after
// it was known to be a regular file cannot block the scan, and a FIFO is then refused.
int openWithoutWaiting(const char* path, int flags, mode_t mode) {
  const int fd = ::open(path, flags | O_NONBLOCK, mode);
  if (fd < 0) return fd;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    ::close(fd);
    errno = ENXIO;
    return -1;
  }
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}
#endif

// Before the first connection: SQLite opens its files without waiting.
void prepareSqlite() {
#ifndef _WIN32
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall)
      vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openWithoutWaiting));
  });
#endif
}

// Brings a private copy to its last committed state, once, on a connection of its own that
// may write it: a write-ahead log is folded into the copy and removed, a hot journal rolled
// back. The copy is then a database in one file, which immutable connections read whole.
bool foldIntoCopy(const QString& path) {
  prepareSqlite();
  sqlite3* db = nullptr;
#ifdef _WIN32
  const QByteArray name = path.toUtf8();
#else
  const QByteArray name = encodeFileName(path);
#endif
  bool folded = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                nullptr) == SQLITE_OK;
  // Reading the schema rolls back a hot journal and reads the log; leaving the log's mode
  // checkpoints the log into the copy and deletes it.
  if (folded)
    folded = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
                 SQLITE_OK &&
             sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (db) sqlite3_close_v2(db);
  // The copy now holds its last committed state: what is still beside it (a journal that was
  // not hot, an index of a log that is gone) says nothing more, and goes.
  for (const char* suffix : companions) {
    if (!folded) break;
    const QString companion = path + QLatin1String(suffix);
    folded = !QFileInfo::exists(companion) || QFile::remove(companion);
  }
  return folded;
}

}  // namespace

StoreCopy::~StoreCopy() {
  forget();
}

void StoreCopy::forget() {
  path_.clear();
  if (slot_ < 0) return;
  LiveSlot& slot = liveSlots[slot_];
  if (slot.state.load() == slotLive) removeCopyFolder(slot.folder);
  slot.state.store(slotFree);
  slot_ = -1;
}

void removeLiveStoreCopies() noexcept {
  copiesClosed.store(true);
  for (LiveSlot& slot : liveSlots)
    if (slot.state.load() == slotLive) removeCopyFolder(slot.folder);
}

Result<> StoreCopy::make(const QString& original) {
  forget();
  // Each file is opened first and then known to be a regular file, so that a pipe put in its
  // place meanwhile can neither block the copy nor be copied.
  QFile in;
  if (const FileResult<> opened = openRegularFile(in, original, QIODevice::Unbuffered); !opened)
    return copyFailure(opened.error().text, false);
  for (int i = 0; i < slotCount && slot_ < 0; ++i) {
    int expected = slotFree;
    if (liveSlots[i].state.compare_exchange_strong(expected, slotFilling)) slot_ = i;
  }
  // More copies at once than any scan makes.
  if (slot_ < 0) return copyFailure(QStringLiteral("Too many private copies at once."), true);
  // A fixed name keeps odd file names away from SQLite; the companions follow it.
  QString target;
  const auto makeFolder = [&]() -> Result<> {
    const Result<QString> folder = makeCopyFolder(liveSlots[slot_]);
    if (!folder) {
      liveSlots[slot_].state.store(slotFree);
      slot_ = -1;
      return folder.error();
    }
    target = *folder + QChar(u'/') + QLatin1String(copyName);
    return {};
  };
#ifdef __linux__
  // The files are written first into files of the temporary folder that have no name, so
  // that a program killed outright while it copies leaves nothing behind; they get their
  // names, in a folder of their own, once every one is whole. A file system that makes no
  // such files gets named ones from the start.
  struct Unnamed {
    int fd;
    const char* suffix;
  };
  std::vector<Unnamed> unnamed;
  const auto closeUnnamed = qScopeGuard([&] {
    for (const Unnamed& u : unnamed) ::close(u.fd);
  });
  bool named = false;
  const QByteArray temp = encodeFileName(QDir::fromNativeSeparators(temporaryFolder()));
#endif
  const auto copyOne = [&](QFile& from, const char* suffix) -> Result<> {
#ifdef __linux__
    if (!named) {
      const int fd = ::open(temp.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) {
        unnamed.push_back({fd, suffix});
        QFile out;
        if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::DontCloseHandle))
          return copyFailure(out.errorString(), true);
        return copyInto(from, out);
      }
      if (!unnamed.empty()) return copyFailure(qt_error_string(errno), true);
      named = true;
    }
#endif
    if (target.isEmpty())
      if (Result<> made = makeFolder(); !made) return made;
    return copyFile(from, target + QLatin1String(suffix));
  };
  if (Result<> copied = copyOne(in, ""); !copied) return copied;
  for (const char* suffix : companions) {
    // A companion that is not there (or is no regular file) is none; one that has gone in
    // the meantime was committed away. Any other failure would leave a copy that may not be
    // consistent.
    QFile companion;
    const FileResult<> opened =
        openRegularFile(companion, original + QLatin1String(suffix), QIODevice::Unbuffered);
    if (!opened) {
      if (opened.error().code == TextFileError::noFile) continue;
      return copyFailure(opened.error().text, false);
    }
    if (Result<> copied = copyOne(companion, suffix); !copied) return copied;
  }
#ifdef __linux__
  if (!named) {
    if (Result<> made = makeFolder(); !made) return made;
    for (const Unnamed& u : unnamed) {
      const std::string self = "/proc/self/fd/" + std::to_string(u.fd);
      const QByteArray name = encodeFileName(target + QLatin1String(u.suffix));
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) != 0)
        return copyFailure(qt_error_string(errno), true);
    }
  }
#endif
  path_ = target;
  return {};
}

bool readableInPlace(const QString& path) {
#ifdef _WIN32
  Q_UNUSED(path);
  return false;
#else
  // SQLite opens no path longer than its own limit (512 bytes on Unix), though the system
  // does: a private copy of such a store, in the temporary folder, can be read.
  prepareSqlite();
  const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  if (!vfs || encodeFileName(path).size() + 1 > vfs->mxPathname) return false;
  for (const char* suffix : companions) {
    struct stat st;
    if (::lstat(encodeFileName(path + QLatin1String(suffix)).constData(), &st) == 0 ||
        errno != ENOENT)
      return false;
  }
  // Opened without waiting (a pipe named like a store would otherwise block) and never as a
  // terminal. Closing it drops no lock of ours: this process takes none on a browser's file.
  const int fd =
      ::open(encodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

StoreFile::~StoreFile() {
#ifndef _WIN32
  if (fd_ >= 0) ::close(fd_);
#endif
}

bool StoreFile::markNow(Mark& mark) const {
#ifdef _WIN32
  Q_UNUSED(mark);
  return false;
#else
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  mark.size = static_cast<long long>(st.st_size);
  mark.modified = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  // The file change counter of the database header, raised by every write transaction.
  std::memset(mark.counter, 0, sizeof mark.counter);
  return ::pread(fd_, mark.counter, sizeof mark.counter, 24) >= 0;
#endif
}

bool StoreFile::unchanged() const {
  if (!inPlace_) return true;
  Mark now;
  return markNow(now) && now == mark_;
}

Result<> StoreFile::open(const QString& original) {
  sweepStaleCopies();
#ifndef _WIN32
  // The file is marked before it is looked at, so that any write after the look is seen.
  if (fd_ < 0)
    fd_ =
        ::open(encodeFileName(original).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  inPlace_ = fd_ >= 0 && markNow(mark_) && readableInPlace(original);
  if (!inPlace_ && fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
#else
  inPlace_ = readableInPlace(original);
#endif
  if (inPlace_) {
    path_ = original;
    return {};
  }
  if (Result<> made = copy_.make(original); !made) return made;
  path_ = copy_.path();
  // A copy that cannot be brought to its last state is read as it is, read-write, as SQLite
  // brings it there itself; it then keeps its name to the end.
  folded_ = foldIntoCopy(path_);
  return {};
}

Result<> StoreFile::copyInstead(const QString& original) {
  if (!inPlace_) return Error{StoreCopy::storeNotRead, QStringLiteral("It is copied already.")};
  inPlace_ = false;
#ifndef _WIN32
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
#endif
  if (Result<> made = copy_.make(original); !made) return made;
  path_ = copy_.path();
  folded_ = foldIntoCopy(path_);
  return {};
}

Result<> StoreFile::connect(SqliteDb& db) const {
  if (nameGone_) return Error{SQLITE_CANTOPEN, sqliteReason(SQLITE_CANTOPEN)};
  return immutable() ? db.openInPlace(path_) : db.open(path_);
}

void StoreFile::letGoOfName() {
#ifndef _WIN32
  if (inPlace_ || !folded_ || nameGone_) return;
  copy_.removeNow();
  nameGone_ = true;
#endif
}

SqliteDb::~SqliteDb() {
  close();
}

void SqliteDb::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

Result<> SqliteDb::open(const QString& path) {
  if (db_) return Error{SQLITE_MISUSE, sqliteReason(SQLITE_MISUSE)};
  prepareSqlite();
#ifdef _WIN32
  const QByteArray utf8 = path.toUtf8();
#else
  // SQLite hands the bytes to the system as they are: a name that is not UTF-8 keeps them.
  const QByteArray utf8 = encodeFileName(path);
#endif
  // One thread uses the connection: SQLite's own locking of it is not needed.
  const int rc =
      sqlite3_open_v2(utf8.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK || !db_) return lastError();
  return {};
}

Result<> SqliteDb::openInPlace(const QString& path) {
  if (db_) return Error{SQLITE_MISUSE, sqliteReason(SQLITE_MISUSE)};
  prepareSqlite();
  const QByteArray uri = fileUri(path) + "?immutable=1";
  const int rc = sqlite3_open_v2(
      uri.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK || !db_) return lastError();
  return {};
}

Error SqliteDb::lastError() const {
  if (!db_) return {SQLITE_NOMEM, sqliteReason(SQLITE_NOMEM)};
  return {sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_))};
}

QString sqliteReason(int code) {
  return QString::fromUtf8(sqlite3_errstr(code));
}

QString plainSqliteReason(const QString& reason) {
  if (reason == sqliteReason(SQLITE_CORRUPT)) return QStringLiteral("damaged");
  if (reason == sqliteReason(SQLITE_NOTADB)) return QStringLiteral("not a history database");
  return reason;
}

bool isOutOfMemory(int code) {
  return (code & 0xFF) == SQLITE_NOMEM;
}

bool isLocked(int code) {
  return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
}

bool cannotOpen(int code) {
  return (code & 0xFF) == SQLITE_CANTOPEN;
}

bool isInterrupted(int code) {
  return (code & 0xFF) == SQLITE_INTERRUPT;
}

void SqliteDb::interrupt() const {
  if (db_) sqlite3_interrupt(db_);
}

void SqliteDb::interruptWhen(std::function<bool()> stop) {
  if (!db_) return;
  stop_ = std::move(stop);
  sqlite3_progress_handler(
      db_, stop_ ? 1000 : 0,
      [](void* self) { return static_cast<SqliteDb*>(self)->stop_() ? 1 : 0; }, this);
}

SqliteStatement::~SqliteStatement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

namespace {

Error sqliteError(int code) {
  return {code, sqliteReason(code)};
}

}  // namespace

Result<> SqliteStatement::prepare(const SqliteDb& db, const QByteArray& sql) {
  if (stmt_ || !db.handle()) return sqliteError(SQLITE_MISUSE);
  const int rc = sqlite3_prepare_v2(db.handle(), sql.constData(), int(sql.size()), &stmt_, nullptr);
  if (rc == SQLITE_OK && stmt_) return {};
  return sqliteError(rc == SQLITE_OK ? SQLITE_MISUSE : rc);  // no statement in the text at all
}

Result<SqliteStatement::Step> SqliteStatement::step() {
  if (!stmt_) return sqliteError(SQLITE_MISUSE);
  switch (const int rc = sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return Step::row;
    case SQLITE_DONE:
      return Step::done;
    default:
      return sqliteError(rc);
  }
}

qint64 SqliteStatement::countSteps() {
  qint64 n = 0;
  for (Result<Step> s = step(); s && *s == Step::row; s = step()) ++n;
  if (stmt_) sqlite3_reset(stmt_);
  return n;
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
  *size = sqlite3_column_bytes(stmt_, column);
  return p;
}

qint64 SqliteStatement::int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

bool SqliteStatement::isNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void SqliteStatement::reset() {
  if (stmt_) sqlite3_reset(stmt_);
}

bool SqliteStatement::bind(int index, qint64 value) {
  return stmt_ && sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK;
}

std::optional<std::pair<qint64, qint64>> rowidRange(const SqliteDb& db, const char* table) {
  // One query each: SQLite finds a lone min() or max() of the rowid at an end of the table,
  // but both in one query by scanning every row.
  std::optional<qint64> ends[2];
  const char* const functions[] = {"min", "max"};
  for (int i = 0; i < 2; ++i) {
    SqliteStatement st;
    if (!st.prepare(db, QByteArray("SELECT ") + functions[i] + "(_rowid_) FROM " + table))
      return {};
    if (st.step().valueOr(SqliteStatement::Step::done) != SqliteStatement::Step::row) return {};
    qsizetype size = 0;
    st.text(0, &size);
    if (size == 0) return {};  // no rows: NULL
    ends[i] = st.int64(0);
  }
  return std::pair{*ends[0], *ends[1]};
}

std::optional<qint64> countRows(const SqliteDb& db, const char* table) {
  SqliteStatement st;
  if (!st.prepare(db, QByteArray("SELECT COUNT(*) FROM ") + table)) return std::nullopt;
  if (st.step().valueOr(SqliteStatement::Step::done) != SqliteStatement::Step::row)
    return std::nullopt;
  return st.int64(0);
}

Result<bool> isTable(const SqliteDb& db, const char* name) {
  // The names asked for are the program's own table names, never outside input.
  SqliteStatement st;
  if (Result<> prepared = st.prepare(db, QByteArray("SELECT 1 FROM sqlite_master WHERE type = "
                                                    "'table' AND name = '") +
                                             name + "' COLLATE NOCASE");
      !prepared)
    return prepared.error();
  const Result<SqliteStatement::Step> step = st.step();
  if (!step) return step.error();
  return *step == SqliteStatement::Step::row;
}

}  // namespace norvik
