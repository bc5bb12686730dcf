#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <cstring>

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

}  // namespace norvik::test
