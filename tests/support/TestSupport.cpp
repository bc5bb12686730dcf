#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace norvik::test {

namespace {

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

QString systemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

FakeHome::FakeHome() : oldHome_(getEnv("HOME")), oldXdg_(getEnv("XDG_CONFIG_HOME")) {
  EXPECT_TRUE(dir_.isValid());
  QDir().mkpath(configPath());
  setEnv("HOME", dir_.path().toStdString());
  setEnv("XDG_CONFIG_HOME", configPath().toStdString());
}

FakeHome::~FakeHome() {
  setEnv("HOME", oldHome_);
  setEnv("XDG_CONFIG_HOME", oldXdg_);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name), old_(getEnv(name)) {
  setEnv(name, value ? std::optional<std::string>(value) : std::nullopt);
}

ScopedEnv::~ScopedEnv() {
  setEnv(name_.c_str(), old_);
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
  for (size_t i = 0; i < paths.size(); ++i)
    swappers.emplace_back([&, i] {
      while (!halt.load()) {
        const int rc =
            ::renameat2(AT_FDCWD, paths[i].c_str(), AT_FDCWD, fifos[i].c_str(), RENAME_EXCHANGE);
        EXPECT_EQ(rc, 0) << std::strerror(errno);
        if (rc != 0) return;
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
    if (sinceStop.isValid() && sinceStop.elapsed() > 3000) break;
    QThread::msleep(5);
  }
  halt.store(true);
  for (std::thread& t : swappers) t.join();
  for (size_t i = 0; i < paths.size(); ++i)
    if (swapped[i])
      ::renameat2(AT_FDCWD, paths[i].c_str(), AT_FDCWD, fifos[i].c_str(), RENAME_EXCHANGE);
  // A FIFO opens for writing without waiting only while a reader has it open: one that has
  // waited all this while. Opening it lets that reader go on.
  bool blocked = false;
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
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &old_);
  rlimit limit = old_;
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

QByteArray readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void makeDir(const QString& path) {
  ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

QStringList openFilesUnder(const QString& folder, long long pid) {
  QStringList files;
#ifdef __linux__
  const QString fds =
      pid == 0 ? QStringLiteral("/proc/self/fd") : QStringLiteral("/proc/%1/fd").arg(pid);
  const QString prefix = QDir(folder).canonicalPath() + u'/';
  for (const QString& fd :
       QDir(fds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
    char link[4096];
    const ssize_t n = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), link, sizeof link);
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
