// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace norvik::test {

namespace {

// Unset gives nullopt and set but empty gives "". The value is copied, since a later change to the
// environment may invalidate the pointer from getenv.
std::optional<std::string> getEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void setEnv(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name, value ? value->c_str() : "");  // an empty value removes the variable
#else
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
#endif
}

}  // namespace

QByteArray consoleLines(const QByteArray& text) {
#ifdef _WIN32
  // A CR already there is kept, so "a\r\n" becomes "a\r\r\n", as in text mode.
  QByteArray lines = text;
  return lines.replace("\n", "\r\n");
#else
  return text;
#endif
}

QString systemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

QString fileReason(int posixError, unsigned long windowsError) {
#ifdef _WIN32
  (void)posixError;
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address in `text`, hence the
  // cast. It stays null on failure, which gives an empty reason.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                 DWORD(windowsError), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                 reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  QString reason = text ? QString::fromWCharArray(text) : QString();
  LocalFree(text);
  if (reason.endsWith(QLatin1String("\r\n"))) reason.chop(2);
  return reason;
#else
  (void)windowsError;
  return systemReason(posixError);
#endif
}

#ifdef _WIN32
namespace {
const wchar_t* const shellFoldersKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
}  // namespace
#endif

bool underWine() {
#ifdef _WIN32
  // Wine's ntdll exports this name and Windows' own does not. The module is loaded in every
  // process, so its handle needs no release.
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
  return false;
#endif
}

FakeHome::FakeHome()
    : oldHome_(getEnv("HOME")),
      oldXdg_(getEnv("XDG_CONFIG_HOME")),
      oldXdgData_(getEnv("XDG_DATA_HOME")) {
  EXPECT_TRUE(dir_.isValid());
  QDir().mkpath(configPath());
  setEnv("HOME", dir_.path().toStdString());
  setEnv("XDG_CONFIG_HOME", configPath().toStdString());
  setEnv("XDG_DATA_HOME", dataPath().toStdString());
#ifdef _WIN32
  moved_ = underWine();
  if (!moved_) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, shellFoldersKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) !=
      ERROR_SUCCESS) {
    ADD_FAILURE() << "cannot open the user's shell folders";
    moved_ = false;
    return;
  }
  const QString to[2] = {QDir::toNativeSeparators(path()), QDir::toNativeSeparators(configPath())};
  for (int i = 0; i < 2; ++i) {
    ShellFolder& f = shell_[i];
    wchar_t old[32768];
    DWORD size = sizeof(old), type = 0;
    f.had = RegQueryValueExW(key, f.name, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
            ERROR_SUCCESS;
    f.type = type;
    if (f.had) f.value.assign(old, size / sizeof(wchar_t));
    const std::wstring value = to[i].toStdWString();
    EXPECT_EQ(RegSetValueExW(key, f.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  RegCloseKey(key);
#endif
}

FakeHome::~FakeHome() {
  setEnv("HOME", oldHome_);
  setEnv("XDG_CONFIG_HOME", oldXdg_);
  setEnv("XDG_DATA_HOME", oldXdgData_);
#ifdef _WIN32
  if (!moved_) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, shellFoldersKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  for (const ShellFolder& f : shell_) {
    if (f.had)
      RegSetValueExW(key, f.name, 0, DWORD(f.type), reinterpret_cast<const BYTE*>(f.value.data()),
                     DWORD(f.value.size() * sizeof(wchar_t)));
    else
      RegDeleteValueW(key, f.name);
  }
  RegCloseKey(key);
#endif
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name), old_(getEnv(name)) {
  setEnv(name, value ? std::optional<std::string>(value) : std::nullopt);
}

ScopedEnv::~ScopedEnv() {
  setEnv(name_.c_str(), old_);
}

// The converted byte arrays live until each ScopedEnv constructor returns, which is long enough
// for setEnv to use them.
ScopedTemporaryFolder::ScopedTemporaryFolder(const QString& folder)
    : tmpdir_("TMPDIR", folder.toUtf8().constData())
#ifdef _WIN32
      ,
      tmp_("TMP", QDir::toNativeSeparators(folder).toLocal8Bit().constData()),
      temp_("TEMP", QDir::toNativeSeparators(folder).toLocal8Bit().constData())
#endif
{
}

#ifndef _WIN32
bool blockedOnSwappedFifo(const QStringList& files, const std::function<void()>& work,
                          const std::function<void()>& stop) {
  QTemporaryDir aside;  // on the same file system as the files, as the swap needs
  std::vector<std::string> paths, fifos;
  for (int i = 0; i < files.size(); ++i) {
    paths.push_back(files[i].toStdString());
    // A folder each: swaps in one folder wait for each other.
    const QString folder = aside.filePath(QString::number(i));
    QDir().mkpath(folder);
    fifos.push_back((folder + "/fifo").toStdString());
    EXPECT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
  }
  // One swapper per file, each as fast as it can, so that a reader's check and its open
  // are likely to find different files.
  std::vector<char> swapped(paths.size(), 0);
  std::atomic<bool> halt{false}, done{false}, stopped{false};
  std::vector<std::thread> swappers;
  // Both path lists are complete before the first thread starts, so the threads can read them
  // without a lock.
  for (size_t i = 0; i < paths.size(); ++i)
    swappers.emplace_back([&, i] {
      while (!halt.load()) {
        const int rc =
            ::renameat2(AT_FDCWD, paths[i].c_str(), AT_FDCWD, fifos[i].c_str(), RENAME_EXCHANGE);
        EXPECT_EQ(rc, 0) << std::strerror(errno);
        if (rc != 0) return;
        // Tracks parity: 1 after an odd number of swaps, when the FIFO stands at the file's path.
        // Each thread writes its own char; the packed bits of a vector<bool> would be a data race.
        swapped[i] ^= 1;
      }
    });
  std::thread worker([&] {
    work();
    done.store(true);
  });
  std::thread stopper([&] {
    QThread::msleep(300);
    stop();
    stopped.store(true);
  });
  QElapsedTimer sinceStop;
  while (!done.load()) {
    if (stopped.load() && !sinceStop.isValid()) sinceStop.start();
    // The 3 seconds count from the return of `stop`, not from the start, so a slow `stop` does not
    // use up the time `work` has to end.
    if (sinceStop.isValid() && sinceStop.elapsed() > 3000) break;
    QThread::msleep(5);
  }
  // The swappers must be joined before `swapped` is read and the last swap undone, or another swap
  // could follow.
  halt.store(true);
  for (std::thread& t : swappers) t.join();
  for (size_t i = 0; i < paths.size(); ++i)
    if (swapped[i])
      ::renameat2(AT_FDCWD, paths[i].c_str(), AT_FDCWD, fifos[i].c_str(), RENAME_EXCHANGE);
  // A FIFO opens for writing without waiting only while a reader has it open: one that has
  // waited all this while. Opening it lets that reader go on.
  bool blocked = false;
  // Skipped when `work` has ended. Work that is merely slow is waited for, and the result stays
  // false unless a FIFO opens. Closing the descriptor gives the reader end of file.
  while (!done.load()) {
    for (const std::string& fifo : fifos)
      if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) {
        blocked = true;
        ::close(fd);
      }
    QThread::msleep(10);
  }
  worker.join();
  stopper.join();
  return blocked;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // The default action of SIGXFSZ ends the process; ignored, the write fails with EFBIG instead.
  // It is therefore ignored before the limit drops, and the destructor lifts the limit before
  // restoring the handler.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &old_);
  rlimit limit = old_;
  // Only the soft limit drops. Lowering the hard one could not be undone without privileges.
  limit.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}
#endif

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so a test that must tell the two apart has to check
// existence itself.
QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void makeDir(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

#ifndef _WIN32
DeepFolders::DeepFolders(const QString& folder) : folder_(folder) {
  makeDir(folder);
  const QString name(200, u'd');
  int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  EXPECT_GE(fd, 0);
  QString path = folder;
  // Two levels past the first too deep, so that the search has a folder below it to miss.
  for (int extra = 0; fd >= 0 && extra < 2;) {
    const QByteArray raw = name.toUtf8();
    EXPECT_EQ(::mkdirat(fd, raw.constData(), 0700), 0) << std::strerror(errno);
    const int next = ::openat(fd, raw.constData(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = next;
    path += u'/' + name;
    if (!tooDeep_.isEmpty())
      ++extra;
    else if (QFile::encodeName(path).size() + 1 >= PATH_MAX)
      tooDeep_ = path;
  }
  if (fd >= 0) ::close(fd);
}

DeepFolders::~DeepFolders() {
  // rm removes a tree through descriptors, however deep.
  QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), folder_});
}
#endif

QStringList openFilesUnder(const QString& folder, long long pid) {
  QStringList files;
#ifdef __linux__
  const QString fds =
      pid == 0 ? QStringLiteral("/proc/self/fd") : QStringLiteral("/proc/%1/fd").arg(pid);
  // The links in /proc hold resolved paths, so symlinks in `folder` are resolved first. The slash
  // keeps "/tmp/a" from matching "/tmp/ab/x".
  const QString prefix = QDir(folder).canonicalPath() + u'/';
  for (const QString& fd :
       QDir(fds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
    char link[4096];
    const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), link, sizeof link);
    // A descriptor may have been closed since the listing, and its link is then skipped. readlink
    // adds no NUL, so `n` alone gives the length.
    if (n <= 0) continue;
    const QString target = QFile::decodeName(QByteArray(link, n));
    if (target.startsWith(prefix)) files << target;
  }
  files.sort();
#else
  (void)folder;
  (void)pid;
#endif
  return files;
}

}  // namespace norvik::test
