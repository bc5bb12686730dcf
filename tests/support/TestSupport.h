// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests: a fake home folder and small file fixtures.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace norvik::test {

// Whether this build runs under AddressSanitizer or ThreadSanitizer, whose shadow memory takes
// more address space than a test's limit allows and whose runtime must be loaded first.
constexpr bool addressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif
constexpr bool threadSanitizer =
#if defined(__SANITIZE_THREAD__)
    true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif
constexpr bool sanitizedBuild = addressSanitizer || threadSanitizer;

// A temporary folder that stands in for the user's home: HOME points at it, XDG_CONFIG_HOME
// at its ".config" and XDG_DATA_HOME at its ".local/share" for the lifetime of the object; both are
// restored after. On Windows the two are the user's roaming and local application data folders (the
// shell folders "AppData" and "Local AppData", where the browsers keep their data), pointed at
// these folders for the lifetime of the object; that is done under Wine alone, in the
// throwaway prefix of the test run, never in a real user's settings (`moved` tells).
class FakeHome {
 public:
  FakeHome();
  ~FakeHome();
  FakeHome(const FakeHome&) = delete;
  FakeHome& operator=(const FakeHome&) = delete;

  QString path() const { return dir_.path(); }
  QString configPath() const { return dir_.path() + QStringLiteral("/.config"); }
  QString dataPath() const { return dir_.path() + QStringLiteral("/.local/share"); }
  // Whether the browsers' folders are found below this home (always, except on a real
  // Windows, where the user's own are never moved).
  bool moved() const { return moved_; }

 private:
  QTemporaryDir dir_;
  std::optional<std::string> oldHome_, oldXdg_, oldXdgData_;
  bool moved_ = true;
#ifdef _WIN32
  struct ShellFolder {
    const wchar_t* name;
    bool had = false;
    unsigned long type = 0;
    std::wstring value;
  };
  ShellFolder shell_[2] = {{L"AppData", false, 0, {}}, {L"Local AppData", false, 0, {}}};
#endif
};

// Whether this program runs under Wine.
bool underWine();

// Sets or clears one environment variable for the lifetime of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);  // value null: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The temporary folder, where a scan makes its private copies, is `folder` for the lifetime of
// the object: TMPDIR, and on Windows TMP and TEMP as well.
class ScopedTemporaryFolder {
 public:
  explicit ScopedTemporaryFolder(const QString& folder);

 private:
  ScopedEnv tmpdir_;
#ifdef _WIN32
  ScopedEnv tmp_, temp_;
#endif
};

#ifndef _WIN32
// Whether `work`, run on a thread of its own while a FIFO is swapped in and out of the place
// of each of `files` (regular files) again and again, was ever left waiting on a FIFO. Each
// swap exchanges two names at once, so a path names either the file or the FIFO at every
// moment. `stop` is called from another thread after a short while, as a user's Stop would
// be. When `work` has not ended a while after that, a reader waiting on a FIFO is let go (it
// reads nothing), so that the test ends either way. The files are in place again after.
bool blockedOnSwappedFifo(const QStringList& files, const std::function<void()>& work,
                          const std::function<void()>& stop);

// A file size limit for the lifetime of the object: a write beyond it fails half-way, as on
// a full disk, even for root.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};
#endif

// The files under `folder` that process `pid` (0: this one) holds open, as the system names
// them: a file whose name has gone ends in " (deleted)". Linux only (through /proc); elsewhere
// none.
QStringList openFilesUnder(const QString& folder, long long pid = 0);

// The bytes of a string literal, NULs inside it included: B("a\0b") is three bytes.
template <std::size_t N>
QByteArray B(const char (&literal)[N]) {
  return QByteArray(literal, qsizetype(N - 1));
}

// `text` with its lines ended as a program's console text ends them on this system: "\n" on
// POSIX, "\r\n" on Windows (the C run-time's text mode).
QByteArray consoleLines(const QByteArray& text);

// The system's text for an errno value, as a file error gives it.
QString systemReason(int error);

// Win32 error codes of file failures that tests bring about.
namespace win32 {
constexpr unsigned long fileNotFound = 2;   // ERROR_FILE_NOT_FOUND
constexpr unsigned long pathNotFound = 3;   // ERROR_PATH_NOT_FOUND
constexpr unsigned long accessDenied = 5;   // ERROR_ACCESS_DENIED
constexpr unsigned long invalidName = 123;  // ERROR_INVALID_NAME
}  // namespace win32

// The system's own text for a file failure, as a file error gives it: on POSIX that of the
// errno value, on Windows that of the Win32 error code the same failure gives there
// (FormatMessage, as Qt words it).
QString fileReason(int posixError, unsigned long windowsError);

// Writes bytes to a file, creating its folders. Fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
void makeDir(const QString& path);

#ifndef _WIN32
// Folders nested in `folder` (which is made) until their paths are longer than the system
// allows, made through descriptors since no path reaches the deepest of them. They go, with
// all in them, when the object does: a removal by path could not reach them either.
class DeepFolders {
 public:
  explicit DeepFolders(const QString& folder);
  ~DeepFolders();
  DeepFolders(const DeepFolders&) = delete;
  DeepFolders& operator=(const DeepFolders&) = delete;
  // The first of them that a search cannot list: its path with a separator after it is
  // PATH_MAX bytes or more.
  QString tooDeep() const { return tooDeep_; }

 private:
  QString folder_, tooDeep_;
};
#endif

}  // namespace norvik::test
