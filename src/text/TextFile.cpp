// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <utility>
#include <vector>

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

}  // namespace

bool startsWithMark(QByteArrayView bytes) {
  return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
         bytes.startsWith("\xFE\xFF");
}

QString TextFileError::message() const {
  const QString format = writing() ? QStringLiteral("Cannot create file \"%1\". %2")
                                   : QStringLiteral("Cannot open file \"%1\". %2");
  return format.arg(QDir::toNativeSeparators(fileName), text);
}

QString decodeText(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);  // shared, not copied
  buffer.open(QIODevice::ReadOnly);
  return decodeTextFrom(buffer).valueOr(QString());
}

namespace {

// Reads up to n bytes, fewer only at the end of the device; false on a read error.
bool readUpTo(QIODevice& in, QByteArray& buffer, qsizetype n) {
  buffer.resize(n);
  qsizetype done = 0;
  while (done < n) {
    const qint64 got = in.read(buffer.data() + done, n - done);
    if (got < 0) return false;
    if (got == 0) break;
    done += qsizetype(got);
  }
  buffer.resize(done);
  return true;
}

QStringView view(const std::u16string& piece) {
  return {piece.data(), qsizetype(piece.size())};
}

// Which byte order text without a mark has when its bytes look like UTF-16: of the units of
// the first bytes, three in four or more have the same one byte NUL, as text of ASCII letters
// has, and none the other (a few units of other scripts have both bytes set). 0 when they do
// not look so: a text in a code page or UTF-8 holds no NUL byte.
int utf16Order(QByteArrayView head) {
  qsizetype units = 0, highNul = 0, lowNul = 0;
  for (; units < head.size() / 2; ++units) {
    const char a = head[2 * units], b = head[2 * units + 1];
    if (a == 0 && b == 0) break;  // a NUL character, where the text ends
    if (b == 0) ++highNul;
    if (a == 0) ++lowNul;
  }
  if (units == 0) return 0;
  if (lowNul == 0 && highNul * 4 >= units * 3) return 1;  // little-endian: "T\0V\0"
  if (highNul == 0 && lowNul * 4 >= units * 3) return 2;  // big-endian: "\0T\0V"
  return 0;
}

}  // namespace

Result<> decodeTextPieces(QIODevice& in, const TextPieces& out, qsizetype pieceSize,
                          NulByte nulByte) {
  const auto failed = [&] { return Error{TextFileError::cannotOpen, in.errorString()}; };
  pieceSize = std::max<qsizetype>(pieceSize, 1);
  const qint64 start = in.pos();
  QByteArray head;
  if (!readUpTo(in, head, 3)) return failed();
  enum class Form { utf8, utf16le, utf16be, ansi } form = Form::ansi;
  qsizetype markLength = 0;
  if (head.startsWith("\xEF\xBB\xBF")) {
    form = Form::utf8, markLength = 3;
  } else if (head.startsWith("\xFF\xFE")) {
    form = Form::utf16le, markLength = 2;
  } else if (head.startsWith("\xFE\xFF")) {
    form = Form::utf16be, markLength = 2;
  } else if (head.contains('\0')) {
    // No mark, and a NUL among the first bytes: UTF-16 written without its mark, when every
    // other byte of its first units is NUL.
    const QByteArray sniff = head + in.peek(4093);
    const int order = utf16Order(sniff);
    if (order == 1) form = Form::utf16le;
    if (order == 2) form = Form::utf16be;
  }
  const auto noText = [&] {
    return Error{TextFileError::notText,
                 QStringLiteral("It holds NUL bytes: it is neither text nor UTF-16 text.")};
  };
  // The text never holds more units than the file has bytes.
  if (const qint64 size = in.size() - start - markLength; out.expect && !in.isSequential())
    out.expect(std::max<qint64>(size, 0) /
               (form == Form::utf16le || form == Form::utf16be ? 2 : 1));

  platform::AnsiPass pass = platform::AnsiPass::first;
  QByteArray carry = head.sliced(std::min(markLength, head.size()));
  QByteArray piece;
  for (bool done = false; !done;) {
    if (!readUpTo(in, piece, pieceSize)) return failed();
    const bool last = piece.size() < pieceSize;
    if (!carry.isEmpty()) piece.prepend(carry);
    carry.clear();
    if (form == Form::utf16le || form == Form::utf16be) {
      const qsizetype units = piece.size() / 2;  // an odd last byte of the file is dropped
      const QString part = fromUtf16(piece.first(units * 2), 0, form == Form::utf16be);
      const qsizetype nul = part.indexOf(QChar(u'\0'));
      if (nul >= 0 && nulByte == NulByte::refused) return noText();
      if (!out.piece(nul >= 0 ? QStringView(part).first(nul) : QStringView(part))) break;
      if (nul >= 0 || last) break;
      carry = piece.sliced(units * 2);
      continue;
    }
    // UTF-8 and the ANSI code page: a NUL byte is a NUL character, where the text ends.
    qsizetype n = piece.size();
    if (const qsizetype nul = piece.indexOf('\0'); nul >= 0) {
      if (nulByte == NulByte::refused) return noText();
      n = nul;
      done = true;
    }
    done = done || last;
    const std::size_t whole =
        done                 ? std::size_t(n)
        : form == Form::utf8 ? platform::utf8PieceLength(piece.constData(), std::size_t(n))
                             : platform::ansiPieceLength(piece.constData(), std::size_t(n), pass);
    if (form == Form::utf8) {
      if (!out.piece(view(platform::fromUtf8(piece.constData(), whole)))) break;
    } else {
      bool wrongPass = false;
      const std::u16string part =
          platform::fromAnsiPiece(piece.constData(), whole, pass, &wrongPass);
      if (wrongPass) {
        // Decided on the whole file: from its start again, in the other pass.
        if (!in.seek(start)) return failed();
        if (out.restart) out.restart();
        pass = platform::AnsiPass::fallback;
        carry.clear();
        done = false;
        continue;
      }
      if (!out.piece(view(part))) break;
    }
    if (!done) carry = piece.sliced(qsizetype(whole));
  }
  return {};
}

Result<QString> decodeTextFrom(QIODevice& in, qsizetype pieceSize, NulByte nulByte) {
  QString text;
  TextPieces out;
  // The text is the one copy (reserved once, at the size of the file): the bytes go through
  // a piece at a time.
  out.expect = [&text](qint64 units) {
    if (units > 0) text.reserve(qsizetype(units));
  };
  out.piece = [&text](QStringView piece) {
    text.append(piece);
    return true;
  };
  out.restart = [&text] { text.resize(0); };
  if (auto done = decodeTextPieces(in, out, pieceSize, nulByte); !done) return done.error();
  return text;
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
  const std::u16string units = text.toStdU16String();
  bool lost = false;
  const std::string ansi = platform::toAnsi(units, &lost);
  QByteArray bytes(ansi.data(), qsizetype(ansi.size()));
  // The code-page form is kept only where it reads back as this very text. Not so: a text
  // the code page cannot hold ("\u6771\u4eac" in Windows-1252 would be "??"); bytes that
  // begin like a mark (a first keyword that begins with U+FEFF, or with "\u00FF\u00FE" in
  // Windows-1252), whose first characters would be lost; and, where the code page is not
  // UTF-8, bytes that are valid UTF-8 and would be read as such ("\u00C3\u00A9" in
  // Windows-1252 is the UTF-8 of "\u00E9"). Such a file is written as UTF-8 with a mark,
  // which reads back unchanged everywhere.
  const auto readsAsUtf8 = [&] {
    if (platform::ansiIsUtf8()) return false;
    if (std::all_of(ansi.begin(), ansi.end(), [](char c) { return (unsigned char)c < 0x80; }))
      return false;
    bool valid = false;
    platform::fromUtf8(ansi, &valid);
    return valid;
  };
  if (lost || startsWithMark(bytes) || readsAsUtf8()) {
    const std::string utf8 = platform::toUtf8(units);
    bytes = QByteArray("\xEF\xBB\xBF") + QByteArray(utf8.data(), qsizetype(utf8.size()));
  }
  return bytes;
}

Result<qint64> rewriteAnsiAsMarkedUtf8(QIODevice& file, qint64 size, qsizetype pieceSize) {
  const auto failed = [&] { return Error{TextFileError::cannotCreate, file.errorString()}; };
  if (!file.isOpen() || !file.isReadable() || !file.isWritable() || file.isSequential() || size < 0)
    return failed();
  pieceSize = std::max<qsizetype>(pieceSize, 4);  // longer than any character
  const auto utf8Of = [](const QByteArray& piece, std::size_t n) {
    return platform::toUtf8(
        platform::fromAnsiPiece(piece.constData(), n, platform::AnsiPass::fallback, nullptr));
  };
  struct Piece {
    qint64 from, length, to;  // where its bytes are, and where its UTF-8 goes
  };
  std::vector<Piece> pieces;
  QByteArray piece;
  const QByteArrayView mark("\xEF\xBB\xBF");
  qint64 to = mark.size();
  for (qint64 from = 0; from < size;) {
    const qsizetype n = qsizetype(std::min<qint64>(pieceSize, size - from));
    if (!file.seek(from) || !readUpTo(file, piece, n) || piece.size() != n) return failed();
    std::size_t whole = from + n == size
                            ? std::size_t(n)
                            : platform::ansiPieceLength(piece.constData(), std::size_t(n),
                                                        platform::AnsiPass::fallback);
    if (whole == 0) whole = std::size_t(n);
    // Written from the last piece back: one that moved down would cover bytes not yet read.
    // No code page has a character whose UTF-8 is shorter than its own bytes.
    if (to < from) return failed();
    pieces.push_back({from, qint64(whole), to});
    to += qint64(utf8Of(piece, whole).size());
    from += qint64(whole);
  }
  for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) {
    if (!file.seek(p->from) || !readUpTo(file, piece, qsizetype(p->length)) ||
        piece.size() != p->length)
      return failed();
    const std::string utf8 = utf8Of(piece, std::size_t(p->length));
    if (!file.seek(p->to) || file.write(utf8.data(), qint64(utf8.size())) != qint64(utf8.size()))
      return failed();
  }
  if (!file.seek(0) || file.write(mark.data(), mark.size()) != mark.size() || !file.seek(to))
    return failed();
  return to;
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

QString temporaryFolder() {
#ifndef _WIN32
  // QDir::tempPath() gives the empty text for a TMPDIR that does not exist, which would put
  // the copies in the root folder.
  // A name of bytes: one that is not valid UTF-8 still names its folder.
  const QString env = decodeFileName(qgetenv("TMPDIR"));
  if (!env.isEmpty()) return QDir::cleanPath(env);
#endif
  return QDir::toNativeSeparators(QDir::tempPath());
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

FileResult<> openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode) {
  const auto fail = [&](const QString& reason, bool none = false) {
    return TextFileError{none ? TextFileError::noFile : TextFileError::cannotOpen, reason, path};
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
  return {};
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
  return {};
#endif
}

FileResult<QString> readTextFile(const QString& path, NulByte nulByte) {
  QFile file;
  if (auto opened = openRegularFile(file, path); !opened) return opened.error();
  Result<QString> text = decodeTextFrom(file, defaultPieceSize, nulByte);
  if (!text) return TextFileError{text.error().code, text.error().text, path};
  return std::move(text).value();
}

FileResult<QStringList> readTextLines(const QString& path, NulByte nulByte) {
  auto text = readTextFile(path, nulByte);
  if (!text) return text.error();
  return splitLines(*text);
}

FileResult<> writeTextFile(const QString& path, const QByteArray& bytes, WriteFallback fallback) {
  const auto cannotCreate = [&](const QString& reason) {
    return TextFileError{TextFileError::cannotCreate, reason, path};
  };
  if (encodeFileName(path) != QFile::encodeName(path))
    return cannotCreate(QStringLiteral(
        "Its name is not valid text here, so it cannot be written under that name."));
  // The new text goes to a new file that replaces the old one only once complete. With the
  // fallback, an existing file in a folder where no new file can be made is rewritten in
  // place instead (rewriteInPlace), never emptied first.
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  const auto fail = [&] {
    TextFileError error = cannotCreate(file.errorString());
    file.cancelWriting();
    return error;
  };
  const QFileInfo existing(path);
  if (existing.exists() && !existing.isDir() && !existing.isWritable()) {
    // The save file's own words here name the file a second time and give no reason: ask
    // the system why, without changing the file (append, nothing written).
    QFile probe(path);
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
      return cannotCreate(probe.errorString());
  }
  // Unbuffered, so that a short write (disk full, file size limit) is seen here: a buffered
  // save file can lose the tail in its final flush and still commit the truncated file.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    if (fallback == WriteFallback::inPlace && fileKind(path) == FileKind::file)
      return rewriteInPlace(path, bytes);
    return fail();
  }
  qsizetype done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) return fail();
    done += qsizetype(n);
  }
  if (!file.commit()) return cannotCreate(file.errorString());
  return {};
}

namespace {

// Writes all bytes at the file's current position; false at the first failed write.
bool writeAll(QFile& file, const QByteArray& bytes) {
  qsizetype done = 0;
  while (done < bytes.size()) {
    const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += qsizetype(n);
  }
  return true;
}

}  // namespace

FileResult<> rewriteInPlace(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  const auto fail = [&](const QString& reason) {
    return TextFileError{TextFileError::cannotCreate, reason, path};
  };
  if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly))
    return fail(file.errorString());
  // The old text stays in memory until the new one is whole: a write that fails part-way
  // (disk full, file size limit) puts it back. Without it nothing is written.
  const QByteArray old = file.readAll();
  if (file.error() != QFileDevice::NoError) return fail(file.errorString());
  // Over the old bytes first, the length last: the file never holds less than one whole
  // text and never ends early.
  if (file.seek(0) && writeAll(file, bytes) && file.resize(bytes.size())) return {};
  const QString reason = file.errorString();
  file.unsetError();
  // Putting the old bytes back needs no room that they did not have.
  if (!file.seek(0) || !writeAll(file, old) || !file.resize(old.size()))
    return fail(reason + QStringLiteral(" The file could not be restored: ") + file.errorString());
  return fail(reason);
}

FileResult<> writeTextLines(const QString& path, const QStringList& lines, WriteFallback fallback) {
  return writeTextFile(path, encodeLines(lines), fallback);
}

}  // namespace norvik
