#include "text/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "platform/platform.h"
#include "text/Text.h"

namespace norvik {

namespace {

QString fromUtf16(const QByteArray& bytes, qsizetype start, bool bigEndian) {
  const qsizetype units = (bytes.size() - start) / 2;  // an odd last byte is dropped
  QString text(units, Qt::Uninitialized);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + start;
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  for (qsizetype i = 0; i < units; ++i)
    out[i] = bigEndian ? char16_t((p[2 * i] << 8) | p[2 * i + 1])
                       : char16_t(p[2 * i] | (p[2 * i + 1] << 8));
  return text;
}

QString cutAtNul(QString text) {
  const qsizetype nul = text.indexOf(QChar(u'\0'));
  if (nul >= 0) text.truncate(nul);
  return text;
}

}  // namespace

bool startsWithMark(QByteArrayView bytes) {
  return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
         bytes.startsWith("\xFE\xFF");
}

QString TextFileError::message() const {
  const QString format = writing ? QStringLiteral("Cannot create file \"%1\". %2")
                                 : QStringLiteral("Cannot open file \"%1\". %2");
  return format.arg(QDir::toNativeSeparators(fileName), reason);
}

QString decodeText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return cutAtNul(toQString(
        platform::fromUtf8(std::string(bytes.constData() + 3, size_t(bytes.size() - 3)))));
  if (bytes.startsWith("\xFF\xFE")) return cutAtNul(fromUtf16(bytes, 2, false));
  if (bytes.startsWith("\xFE\xFF")) return cutAtNul(fromUtf16(bytes, 2, true));
  // In the ANSI code page a NUL byte is a NUL character: cut before converting.
  const qsizetype nul = bytes.indexOf('\0');
  const qsizetype n = nul >= 0 ? nul : bytes.size();
  return toQString(platform::fromAnsi(std::string(bytes.constData(), size_t(n))));
}

QByteArray encodeLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) {
    text += line;
    text += QLatin1String("\r\n");
  }
  return encodeText(std::move(text));
}

QByteArray encodeText(QString text) {
  // A NUL ends the text when the file is read back, and every line after it would be lost:
  // it is written as a space.
  text.replace(QChar(u'\0'), QChar(u' '));
  const std::string ansi = platform::toAnsi(text.toStdU16String());
  QByteArray bytes(ansi.data(), qsizetype(ansi.size()));
  // Text whose code-page bytes happen to begin like a mark (a first keyword that begins with
  // U+FEFF, or with "\u00FF\u00FE" in Windows-1252) would lose its first characters when read
  // back. Such a file alone is written as UTF-8 with a mark, which reads back unchanged.
  if (startsWithMark(bytes)) {
    const std::string utf8 = platform::toUtf8(text.toStdU16String());
    bytes = QByteArray("\xEF\xBB\xBF") + QByteArray(utf8.data(), qsizetype(utf8.size()));
  }
  return bytes;
}

QByteArray encodeFileName(const QString& path) {
#ifdef _WIN32
  return QFile::encodeName(path);
#else
  const std::string bytes = platform::toFileName(path.toStdU16String());
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
#endif
}

QString decodeFileName(const QByteArray& name) {
#ifdef _WIN32
  return QFile::decodeName(name);
#else
  return toQString(platform::fromFileName(name.toStdString()));
#endif
}

FileKind fileKind(const QString& path) {
#ifdef _WIN32
  const QFileInfo info(path);
  if (!info.exists()) return FileKind::none;
  return info.isDir() ? FileKind::folder : info.isFile() ? FileKind::file : FileKind::other;
#else
  const QByteArray name = encodeFileName(path);
  struct stat st {};
  if (name.isEmpty() || name.contains('\0') || ::stat(name.constData(), &st) != 0)
    return FileKind::none;
  return S_ISDIR(st.st_mode)   ? FileKind::folder
         : S_ISREG(st.st_mode) ? FileKind::file
                               : FileKind::other;
#endif
}

bool removeFile(const QString& path) {
#ifdef _WIN32
  return QFile::remove(path);
#else
  const QByteArray name = encodeFileName(path);
  return !name.isEmpty() && !name.contains('\0') && ::unlink(name.constData()) == 0;
#endif
}

bool openRegularFile(QFile& file, const QString& path, TextFileError* error,
                     QIODevice::OpenMode mode, bool* noFile) {
  if (noFile) *noFile = false;
  const auto fail = [&](const QString& reason, bool none = false) {
    if (error) *error = {path, reason};
    if (noFile) *noFile = none;
    return false;
  };
  const QString folderReason = QStringLiteral("It is a folder, not a file.");
  // A pipe or a device would block the open or the read, or never end it.
  const QString notRegularReason = QStringLiteral("It is not a regular file.");
#ifdef _WIN32
  const QFileInfo info(path);
  if (info.isDir()) return fail(folderReason, true);
  if (info.exists() && !info.isFile()) return fail(notRegularReason, true);
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly | mode)) return fail(file.errorString(), !info.exists());
  return true;
#else
  const QByteArray name = encodeFileName(path);
  if (name.isEmpty() || name.contains('\0')) return fail(qt_error_string(ENOENT), true);
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    return fail(qt_error_string(e), e == ENOENT || e == ENOTDIR);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return fail(qt_error_string(e));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(S_ISDIR(st.st_mode) ? folderReason : notRegularReason, true);
  }
  // A regular file reads alike either way; the flag is cleared all the same.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (!file.open(fd, QIODevice::ReadOnly | mode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(file.errorString());
  }
  return true;
#endif
}

std::optional<QString> readTextFile(const QString& path, TextFileError* error) {
  QFile file;
  if (!openRegularFile(file, path, error)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    if (error) *error = {path, file.errorString()};
    return std::nullopt;
  }
  return decodeText(bytes);
}

std::optional<QStringList> readTextLines(const QString& path, TextFileError* error) {
  auto text = readTextFile(path, error);
  if (!text) return std::nullopt;
  return splitLines(*text);
}

bool writeTextFile(const QString& path, const QByteArray& bytes, TextFileError* error,
                   WriteFallback fallback) {
  if (encodeFileName(path) != QFile::encodeName(path)) {
    if (error)
      *error = {path,
                QStringLiteral("Its name is not valid text here, so it cannot be written under "
                               "that name."),
                true};
    return false;
  }
  QSaveFile file(path);
  // With the fallback, an existing file in a folder where no new file can be made is
  // rewritten in place; everywhere else the new text goes to a new file that replaces the
  // old one only once complete.
  file.setDirectWriteFallback(fallback == WriteFallback::inPlace);
  const auto fail = [&] {
    if (error) *error = {path, file.errorString(), true};
    file.cancelWriting();
    return false;
  };
  const QFileInfo existing(path);
  if (existing.exists() && !existing.isDir() && !existing.isWritable()) {
    // The save file's own words here name the file a second time and give no reason: ask
    // the system why, without changing the file (append, nothing written).
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)) {
      if (error) *error = {path, probe.errorString(), true};
      return false;
    }
  }
  // Unbuffered, so that a short write (disk full, file size limit) is seen here: a buffered
  // save file can lose the tail in its final flush and still commit the truncated file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail();
  qsizetype done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) return fail();
    done += qsizetype(n);
  }
  if (!file.commit()) {
    if (error) *error = {path, file.errorString(), true};
    return false;
  }
  return true;
}

bool writeTextLines(const QString& path, const QStringList& lines, TextFileError* error,
                    WriteFallback fallback) {
  return writeTextFile(path, encodeLines(lines), error, fallback);
}

}  // namespace norvik
