// SPDX-License-Identifier: GPL-3.0-or-later
// The text files that Norvik writes and reads itself: profile files and result dump files.
//
// Read form: a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark is honoured and dropped; without
// one the bytes are UTF-8 when they are valid UTF-8 as a whole, else in the ANSI code page
// (platform::fromAnsi). Bytes without a mark that look like UTF-16 (a NUL in every other
// byte of their first units, as ASCII text in UTF-16 has) are UTF-16 in that byte order. The
// text ends at the first NUL, or is refused there (NulByte::refused). Lines end at CR LF, lone CR
// or lone LF; a final line break adds no empty line. Written form: every line followed by CR LF,
// ANSI code page, no mark, written atomically. The exception: text whose code-page bytes would not
// read back as itself (characters the code page cannot hold, a first line that begins with U+FEFF,
// code-page bytes that are valid UTF-8 where the code page is not UTF-8) is written as UTF-8 with a
// mark, so nothing is lost.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

#include "text/Result.h"
#include "text/Text.h"  // splitLines

namespace norvik {

// A file that could not be read or written: what went wrong, the system's reason and the
// file's name.
struct TextFileError {
  enum Code {
    cannotOpen = 1,  // there is a file, and it cannot be opened or read
    noFile,          // nothing is there, or something other than a regular file
    notText,         // it was read, and its bytes are no text
    cannotCreate,    // it was to be created or written
    outOfMemory,     // memory ran out while it was written
  };
  int code = cannotOpen;
  QString text;  // the reason
  QString fileName;
  // "Cannot open file \"<name>\". <reason>" for a read,
  // "Cannot create file \"<name>\". <reason>" for a write; the name with native separators.
  QString message() const;
  bool writing() const { return code == cannotCreate || code == outOfMemory; }
};
template <class T = void>
using FileResult = Expected<T, TextFileError>;

QString decodeText(const QByteArray& bytes);  // mark or ANSI; cut at the first NUL

// decodeText for what `in` holds from its position on, read a piece of `pieceSize` bytes at
// a time, so that a large file is never in memory twice: the text is the one copy (reserved
// once, at the size of the file). The device must be able to seek back to where it started
// (a file without a mark that must be read again in another code page). On a read error the
// device's reason, with the code TextFileError::cannotOpen; for a NUL that is refused,
// TextFileError::notText.
inline constexpr qsizetype defaultPieceSize = 1 << 20;
// What a NUL character does to a text: ends it there, or makes the file no text at all (a
// profile file, where a cut text would give other keywords than the file holds).
enum class NulByte { endsText, refused };
Result<QString> decodeTextFrom(QIODevice& in, qsizetype pieceSize = defaultPieceSize,
                               NulByte nulByte = NulByte::endsText);
// The same decoding, handed on a piece at a time as it goes: no more than a piece of the
// text is ever in memory. `expect` hears once, before the first piece, how many units the
// text holds at most; `piece` takes each piece in order (false: decoding stops there, and the
// call succeeds); `restart` hears that every piece so far is void and the text comes again
// from its start (a file without a mark that turns out to be in the other code page pass).
struct TextPieces {
  std::function<void(qint64 units)> expect;
  std::function<bool(QStringView piece)> piece;
  std::function<void()> restart;
};
Result<> decodeTextPieces(QIODevice& in, const TextPieces& out,
                          qsizetype pieceSize = defaultPieceSize,
                          NulByte nulByte = NulByte::endsText);
// True when bytes would be read back as beginning with a byte-order mark.
bool startsWithMark(QByteArrayView bytes);
QByteArray encodeLines(const QStringList& lines);  // ANSI, CR LF after every line (see above)
// Text whose lines end with CR LF already, in the written form: what encodeLines gives for
// those lines.
QByteArray encodeText(QString text);

// Rewrites in place the first `size` bytes of `file` (text in the ANSI code page, as
// platform::fromAnsiPiece's fallback pass reads it) as UTF-8 behind a byte-order mark: what
// encodeText gives for a text the code page holds, once a later part of the same file turns
// out to need the mark. A piece of `pieceSize` bytes at a time, never the whole in memory:
// the pieces are measured first, then moved from the last to the first, each to where its
// UTF-8 begins, so that no byte is written over before it is read. Leaves the device at the
// end of the new text and gives its size; an error when the device cannot be read, written
// and sought, or a read or write fails (what is in the file then is no text to keep).
Result<qint64> rewriteAnsiAsMarkedUtf8(QIODevice& file, qint64 size,
                                       qsizetype pieceSize = defaultPieceSize);

// A path as the file system takes it, and a file system's name as a path, without loss. On
// POSIX a name is bytes: valid UTF-8 reads as itself (as QFile::encodeName and decodeName
// have it), and each other byte is kept as the text that platform::fromFileName gives it.
// QFile's own conversion turns such a byte into U+FFFD, which names another file. Windows
// names are texts already.
QByteArray encodeFileName(const QString& path);
QString decodeFileName(const QByteArray& name);

// The system's temporary folder, where private copies and spill files are made, with native
// separators.
QString temporaryFolder();

// What is at `path`, links followed.
enum class FileKind { none, file, folder, other };
FileKind fileKind(const QString& path);

// Deletes the file at `path`; false when it cannot be deleted.
bool removeFile(const QString& path);

// Opens the file at `path` for reading when it is a regular file; `mode` may add flags such as
// Unbuffered. The open never waits and the check is made on the open file itself, so that a
// pipe or a device put in the file's place meanwhile can neither block nor be read. An error
// when the file cannot be opened or is not a regular file: TextFileError::noFile when nothing
// was there or something other than a regular file, else TextFileError::cannotOpen.
FileResult<> openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode = {});

// Reads the whole file, or says why it cannot be read.
FileResult<QString> readTextFile(const QString& path, NulByte nulByte = NulByte::endsText);
FileResult<QStringList> readTextLines(const QString& path, NulByte nulByte = NulByte::endsText);

// Where a file goes when no new file can be made beside it (a folder the user may not write).
enum class WriteFallback {
  none,     // nowhere: the write fails and the old file stays
  inPlace,  // an existing file the user may write is rewritten in place
};

// Writes bytes through a save file: on any failure (folder missing or read-only, disk full,
// name refused) the old file, if any, is left untouched and no partial file remains. With the
// in-place fallback, a file in a folder where no new file can be made is rewritten through
// rewriteInPlace, which keeps the old text on failure too.
// A path whose name is not valid UTF-8 is refused: the save file would write to another name.
// The error (TextFileError::cannotCreate) gives the system's reason; a file that may not be
// written is reported as such.
FileResult<> writeTextFile(const QString& path, const QByteArray& bytes,
                           WriteFallback fallback = WriteFallback::none);
// Rewrites the existing file at `path` in place: the old bytes are read and kept in memory,
// the new ones written over them, and the file cut to the new length only once every byte
// is written. A write that fails part-way puts the old bytes back and cuts the file to the
// old length, so the file holds the old text or the new one, never a part. A file that
// cannot be read as well as written is not touched.
FileResult<> rewriteInPlace(const QString& path, const QByteArray& bytes);
// writeTextFile(path, encodeLines(lines), fallback).
FileResult<> writeTextLines(const QString& path, const QStringList& lines,
                            WriteFallback fallback = WriteFallback::none);

}  // namespace norvik
