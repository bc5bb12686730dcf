// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/OutputFile.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <QDir>

#include <cwchar>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/platform.h"

namespace norvik {

namespace {

const char* const folderReason = "It is a folder, not a file.";

// The part of a new file's name after ".NAME": ".norvik-PID-" and six letters or digits.
constexpr const char* stalePart = ".norvik-";

QByteArray randomSuffix() {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QByteArray out(6, 'x');
  for (char& c : out) c = letters[QRandomGenerator::global()->bounded(62)];
  return out;
}

// The process that made a new file of that name, or 0 where the name is none of ours.
qint64 makerOf(const char* name) {
  if (name[0] != '.') return 0;
  const char* part = std::strstr(name + 1, stalePart);
  if (!part) return 0;
  // The last such part: a target's own name may hold one.
  for (const char* next; (next = std::strstr(part + 1, stalePart)) != nullptr;) part = next;
  const char* digits = part + std::strlen(stalePart);
  qint64 pid = 0;
  const char* p = digits;
  for (; *p >= '0' && *p <= '9' && p - digits < 10; ++p) pid = pid * 10 + (*p - '0');
  if (p == digits || *p != '-' || std::strlen(p + 1) != 6 || part == name + 1) return 0;
  for (const char* c = p + 1; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c))) return 0;
  return pid;
}

#ifndef _WIN32
// ".NAME.norvik-PID-XXXXXX" beside the target.
QByteArray newFileName(const QByteArray& target) {
  const qsizetype slash = target.lastIndexOf('/');
  return target.left(slash + 1) + '.' + target.mid(slash + 1) + stalePart +
         QByteArray::number(qint64(::getpid())) + '-' + randomSuffix();
}

// Removes the new files that processes which no longer run left in the folder: regular
// files of this user only.
void removeStaleFiles(const QByteArray& folder) {
  DIR* dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    const qint64 pid = makerOf(e->d_name);
    if (pid <= 0 || pid > qint64(INT_MAX) || pid == ::getpid()) continue;
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // it runs, or cannot be told
    struct stat st {};
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    ::unlinkat(dirFd, e->d_name, 0);
  }
  ::closedir(dir);
}
#else
// Whether the process of that id has ended: no process has the id, or the one that has it
// has exited. A process that cannot be asked counts as running.
bool processEnded(qint64 pid) {
  if (pid <= 0 || pid > qint64(MAXDWORD)) return false;
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

// The same sweep as on POSIX: the new files of processes that have ended, plain files only
// (no folder, no link or other reparse point), in the folder `folder` (with its separator).
void removeStaleFiles(const QString& folder) {
  const std::wstring pattern = (folder + QStringLiteral(".*")).toStdWString();
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
      continue;
    const QString name = QString::fromWCharArray(found.cFileName);
    const qint64 pid = makerOf(name.toUtf8().constData());
    if (pid <= 0 || pid == qint64(GetCurrentProcessId()) || !processEnded(pid)) continue;
    DeleteFileW(reinterpret_cast<const wchar_t*>((folder + name).utf16()));
  } while (FindNextFileW(search, &found));
  FindClose(search);
}
#endif

}  // namespace

std::unique_ptr<QIODevice> openScratchFile() {
#ifdef _WIN32
  auto file =
      std::make_unique<QTemporaryFile>(temporaryFolder() + QStringLiteral("/norvik-XXXXXX"));
  if (!file->open()) return nullptr;
  return file;
#else
  const int fd =
      platform::openNamelessFile(encodeFileName(temporaryFolder()).toStdString(), "norvik");
  if (fd < 0) return nullptr;
  auto file = std::make_unique<QFile>();
  if (!file->open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return nullptr;
  }
  return file;
#endif
}

OutputFile::~OutputFile() {
  cancel();
}

#ifdef _WIN32

QIODevice* OutputFile::device() {
  return &file_;
}

FileResult<> OutputFile::open(const QString& path) {
  path_ = path;
  const auto fail = [&](const QString& reason) {
    return TextFileError{TextFileError::cannotCreate, reason, path};
  };
  const QFileInfo info(path);
  if (info.isDir()) return fail(QString::fromLatin1(folderReason));
  // A device (NUL, CON, COM1, \\.\...) is written directly, as /dev/null is on Linux:
  // there is no file to replace, and none is made beside it. The system's own rule tells a
  // device name: its full path is one of the device namespace.
  const std::wstring wide = QDir::toNativeSeparators(path).toStdWString();
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  if (size > 0) full.resize(GetFullPathNameW(wide.c_str(), size, full.data(), nullptr));
  if (full.rfind(L"\\\\.\\", 0) == 0) {
    // The console's output is CONOUT$: CON opened for writing.
    const bool console = _wcsicmp(full.c_str() + 4, L"CON") == 0;
    const HANDLE device = CreateFileW(console ? L"CONOUT$" : full.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE) return fail(qt_error_string(int(GetLastError())));
    const int fd = _open_osfhandle(intptr_t(device), _O_BINARY);
    if (fd < 0) {
      CloseHandle(device);
      return fail(qt_error_string(EMFILE));
    }
    if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
      const QString reason = file_.errorString();
      _close(fd);
      return fail(reason);
    }
    direct_ = true;
    return {};
  }
  // A link is followed: the file it leads to is replaced.
  target_ =
      QDir::toNativeSeparators(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
  if (target_.isEmpty()) target_ = QDir::toNativeSeparators(info.absoluteFilePath());
  const qsizetype slash = target_.lastIndexOf(u'\\');
  removeStaleFiles(target_.left(slash + 1));
  // The new file beside it, ".NAME.norvik-PID-XXXXXX", read and written: the lines written
  // may have to be written again in another form.
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = target_.left(slash + 1) + u'.' + target_.mid(slash + 1) +
                 QLatin1String(stalePart) + QString::number(qint64(GetCurrentProcessId())) + u'-' +
                 QString::fromLatin1(randomSuffix());
    handle = CreateFileW(reinterpret_cast<const wchar_t*>(temporary_.utf16()),
                         GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    const QString reason = qt_error_string(int(GetLastError()));
    temporary_.clear();
    return fail(reason);
  }
  const int fd = _open_osfhandle(intptr_t(handle), _O_BINARY);
  if (fd < 0 ||
      !file_.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    const QString reason = file_.errorString();
    if (fd < 0)
      CloseHandle(handle);
    else
      _close(fd);
    DeleteFileW(reinterpret_cast<const wchar_t*>(temporary_.utf16()));
    temporary_.clear();
    return fail(reason);
  }
  handle_ = handle;
  return {};
}

FileResult<> OutputFile::commit() {
  if (!file_.isOpen()) return {};
  if (direct_) {
    file_.close();
    return {};
  }
  // On the disk before it takes the old file's place, so that a crash leaves one or the other.
  const bool synced = FlushFileBuffers(HANDLE(handle_)) != 0;
  DWORD code = synced ? 0 : GetLastError();
  file_.close();
  if (synced && !MoveFileExW(reinterpret_cast<const wchar_t*>(temporary_.utf16()),
                             reinterpret_cast<const wchar_t*>(target_.utf16()),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    code = GetLastError();
  if (code != 0) {
    const TextFileError error{TextFileError::cannotCreate, qt_error_string(int(code)), path_};
    DeleteFileW(reinterpret_cast<const wchar_t*>(temporary_.utf16()));
    temporary_.clear();
    return error;
  }
  temporary_.clear();
  return {};
}

void OutputFile::cancel() {
  if (!file_.isOpen()) return;
  file_.close();
  if (!temporary_.isEmpty()) DeleteFileW(reinterpret_cast<const wchar_t*>(temporary_.utf16()));
  temporary_.clear();
}

#else

QIODevice* OutputFile::device() {
  return &file_;
}

FileResult<> OutputFile::open(const QString& path) {
  path_ = path;
  const auto fail = [&](const QString& reason) {
    return TextFileError{TextFileError::cannotCreate, reason, path};
  };
  const auto failErrno = [&] { return fail(qt_error_string(errno)); };
  const QByteArray name = encodeFileName(path);
  if (name.isEmpty() || name.contains('\0')) return fail(qt_error_string(ENOENT));
  // A descriptor written directly, in order: nothing is replaced.
  const auto writeInto = [&](int fd) -> FileResult<> {
    if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return fail(file_.errorString());
    }
    direct_ = true;
    return {};
  };

  // The names of standard output are written through its own descriptor: opened again by
  // name, a pipe that another user made (sudo ... | less) would refuse this one.
  if (name == "/dev/stdout" || name == "/dev/fd/1" || name == "/proc/self/fd/1") {
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return failErrno();
    return writeInto(fd);
  }

  struct stat st {};
  mode_t mode = 0;
  if (::stat(name.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return fail(QString::fromLatin1(folderReason));
    if (!S_ISREG(st.st_mode)) {
      // A FIFO waits here for its reader, as a shell's redirection does.
      const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) return failErrno();
      struct stat now {};
      if (::fstat(fd, &now) != 0 || S_ISDIR(now.st_mode) || S_ISREG(now.st_mode)) {
        // Something else took its place meanwhile: not written at all.
        ::close(fd);
        return fail(qt_error_string(EAGAIN));
      }
      return writeInto(fd);
    }
    // A link is followed: the file it leads to is replaced, and the link stays.
    if (char* real = ::realpath(name.constData(), nullptr)) {
      target_ = real;
      std::free(real);
    } else {
      target_ = name;
    }
    // An existing file that may not be written is not replaced either.
    if (::access(target_.constData(), W_OK) != 0) return failErrno();
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    return failErrno();
  } else {
    target_ = name;
    const mode_t mask = ::umask(0);  // read back at once: nothing runs beside this yet
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  const qsizetype slash = target_.lastIndexOf('/');
  const QByteArray folder = target_.left(slash + 1);
  removeStaleFiles(folder);
  int fd = -1;
#ifdef O_TMPFILE
  // No name until the commit: nothing is left behind, whatever ends the process.
  fd = ::open(folder.isEmpty() ? "." : folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
  unnamed_ = fd >= 0;
#endif
  if (fd < 0) {
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      temporary_ = newFileName(target_);
      fd = ::open(temporary_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      temporary_.clear();
      return failErrno();
    }
  }
  // Read and written: the lines written may have to be written again in another form.
  if (::fchmod(fd, mode) != 0 ||
      !file_.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    const QString reason = qt_error_string(errno);
    ::close(fd);
    if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
    temporary_.clear();
    unnamed_ = false;
    return fail(reason);
  }
  return {};
}

FileResult<> OutputFile::commit() {
  if (!file_.isOpen()) return {};
  if (direct_) {
    file_.close();
    return {};
  }
  // On the disk before it takes the old file's place, so that a crash leaves one or the other.
  bool done = ::fsync(file_.handle()) == 0;
  if (done && unnamed_) {
    // Named beside the target for the moment of the rename.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(file_.handle());
    done = false;
    for (int attempt = 0; attempt < 100 && !done; ++attempt) {
      temporary_ = newFileName(target_);
      done = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary_.constData(),
                      AT_SYMLINK_FOLLOW) == 0;
      if (!done && errno != EEXIST) break;
    }
    if (!done) temporary_.clear();
    unnamed_ = false;
  }
  if (!done || ::rename(temporary_.constData(), target_.constData()) != 0) {
    const TextFileError error{TextFileError::cannotCreate, qt_error_string(errno), path_};
    cancel();
    return error;
  }
  temporary_.clear();
  file_.close();
  return {};
}

void OutputFile::cancel() {
  if (!file_.isOpen()) return;
  file_.close();
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
  unnamed_ = false;
}

#endif

}  // namespace norvik
