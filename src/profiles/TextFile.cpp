/*
 * Reads and writes text files as strings or lists of lines. Reading goes from readTextLines
 * through readTextFile and decodeText, which picks the encoding by the byte order mark, to
 * splitLines; writing goes through encodeLines, which uses the ANSI code page and adds no mark.
 * The error pointer may be null where a function takes one; the return value alone then tells of
 * the failure.
 */
#include "profiles/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/platform.h"

namespace norvik {

namespace {

// `start` skips the mark. FF FE 41 00 42 00 43 has 7 bytes, so (7 - 2) / 2 gives 2 units, "AB",
// and the 43 is dropped. In big-endian order 20 AC becomes 0x20AC.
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

QString TextFileError::message() const {
  return QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason);
}

QString decodeText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return cutAtNul(QString::fromStdU16String(
        platform::fromUtf8(std::string(bytes.constData() + 3, size_t(bytes.size() - 3)))));
  if (bytes.startsWith("\xFF\xFE")) return cutAtNul(fromUtf16(bytes, 2, false));
  if (bytes.startsWith("\xFE\xFF")) return cutAtNul(fromUtf16(bytes, 2, true));
  // In the ANSI code page a NUL byte is a NUL character: cut before converting.
  const qsizetype nul = bytes.indexOf('\0');
  const qsizetype n = nul >= 0 ? nul : bytes.size();
  return QString::fromStdU16String(platform::fromAnsi(std::string(bytes.constData(), size_t(n))));
}

// CR, LF and CR LF each end one line, so "a\r\nb\n\nc" gives "a", "b", "" and "c". A break at the
// very end adds no empty line: "a\n" gives just "a", and empty text gives no lines.
QStringList splitLines(const QString& text) {
  QStringList lines;
  const qsizetype n = text.size();
  qsizetype start = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') continue;
    lines.append(text.mid(start, i - start));
    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(text.mid(start));
  return lines;
}

// The last line gets its break too. A line that itself holds a break is read back as two.
QByteArray encodeLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) {
    text += line;
    text += QLatin1String("\r\n");
  }
  const std::string bytes = platform::toAnsi(text.toStdU16String());
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

std::optional<QString> readTextFile(const QString& path, TextFileError* error) {
  QFile file(path);
  QFileInfo info(path);
  if (info.isDir()) {
    if (error) *error = {path, QStringLiteral("It is a folder, not a file.")};
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = {path, file.errorString()};
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  // readAll returns whatever it got before a failure, so the bytes alone cannot show that the read
  // was cut short.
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

bool writeTextLines(const QString& path, const QStringList& lines, TextFileError* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = {path, file.errorString()};
    return false;
  }
  const QByteArray bytes = encodeLines(lines);
  // QSaveFile writes to a temporary file and replaces the real one in commit, which is reached
  // only after a full write; a failed save leaves the old file as it was.
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    if (error) *error = {path, file.errorString()};
    file.cancelWriting();
    return false;
  }
  return true;
}

}  // namespace norvik
