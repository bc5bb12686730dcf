#include "records/OutputFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#ifdef _WIN32
#include <QDir>
#include <QRandomGenerator>

#include <cwchar>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace norvik {

namespace {

const char* const folderReason = "It is a folder, not a file.";

}  // namespace

OutputFile::~OutputFile() {
  cancel();
}

#ifdef _WIN32

QIODevice* OutputFile::device() {
  return &file_;
}

bool OutputFile::open(const QString& path, TextFileError* error) {
  path_ = path;
  const auto fail = [&](const QString& reason) {
    if (error) *error = {path, reason, true};
    return false;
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
    return true;
  }
  // A link is followed: the file it leads to is replaced.
  target_ =
      QDir::toNativeSeparators(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
  if (target_.isEmpty()) target_ = QDir::toNativeSeparators(info.absoluteFilePath());
  const qsizetype slash = target_.lastIndexOf(u'\\');
  // The new file beside it, read and written: the lines written may have to be written again
  // in another form.
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary_ = target_.left(slash + 1) + u'.' + target_.mid(slash + 1) + u'-' +
                 QString::number(QRandomGenerator::global()->generate(), 36);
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
  return true;
}

bool OutputFile::commit(TextFileError* error) {
  if (!file_.isOpen()) return true;
  if (direct_) {
    file_.close();
    return true;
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
    if (error) *error = {path_, qt_error_string(int(code)), true};
    DeleteFileW(reinterpret_cast<const wchar_t*>(temporary_.utf16()));
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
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

bool OutputFile::open(const QString& path, TextFileError* error) {
  path_ = path;
  const auto fail = [&](const QString& reason) {
    if (error) *error = {path, reason, true};
    return false;
  };
  const auto failErrno = [&] { return fail(qt_error_string(errno)); };
  const QByteArray name = encodeFileName(path);
  if (name.isEmpty() || name.contains('\0')) return fail(qt_error_string(ENOENT));
  // A descriptor written directly, in order: nothing is replaced.
  const auto writeInto = [&](int fd) {
    if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      return fail(file_.errorString());
    }
    direct_ = true;
    return true;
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
  temporary_ = target_.left(slash + 1) + '.' + target_.mid(slash + 1) + "-XXXXXX";
  const int fd = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd < 0) {
    temporary_.clear();
    return failErrno();
  }
  // Read and written: the lines written may have to be written again in another form.
  if (::fchmod(fd, mode) != 0 ||
      !file_.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
    const QString reason = qt_error_string(errno);
    ::close(fd);
    ::unlink(temporary_.constData());
    temporary_.clear();
    return fail(reason);
  }
  return true;
}

bool OutputFile::commit(TextFileError* error) {
  if (!file_.isOpen()) return true;
  if (direct_) {
    file_.close();
    return true;
  }
  // On the disk before it takes the old file's place, so that a crash leaves one or the other.
  if (::fsync(file_.handle()) != 0 || ::rename(temporary_.constData(), target_.constData()) != 0) {
    if (error) *error = {path_, qt_error_string(errno), true};
    cancel();
    return false;
  }
  temporary_.clear();
  file_.close();
  return true;
}

void OutputFile::cancel() {
  if (!file_.isOpen()) return;
  file_.close();
  if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
  temporary_.clear();
}

#endif

}  // namespace norvik
