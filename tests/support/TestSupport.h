// Helpers shared by the tests: a fake home folder and small file fixtures.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <optional>
#include <string>

namespace norvik::test {

// A temporary folder that stands in for the user's home: HOME points at it and
// XDG_CONFIG_HOME at its ".config" for the lifetime of the object; both are restored after.
class FakeHome {
 public:
  FakeHome();
  ~FakeHome();
  FakeHome(const FakeHome&) = delete;
  FakeHome& operator=(const FakeHome&) = delete;

  QString path() const { return dir_.path(); }
  QString configPath() const { return dir_.path() + QStringLiteral("/.config"); }

 private:
  QTemporaryDir dir_;
  std::optional<std::string> oldHome_, oldXdg_;
};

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

// The bytes of a string literal, NULs inside it included: B("a\0b") is three bytes.
template <std::size_t N>
QByteArray B(const char (&literal)[N]) {
  return QByteArray(literal, qsizetype(N - 1));
}

// The system's text for an errno value, as a file error gives it.
QString systemReason(int error);

// Writes bytes to a file, creating its folders. Fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
void makeDir(const QString& path);

}  // namespace norvik::test
