// SPDX-License-Identifier: GPL-3.0-or-later
// The record format, in one place: a match record is one line of four fields (keyword, title,
// address, browser group code) joined by ";" and ended by CR LF, with every ";" inside a
// field written as "\comma\" and every CR or LF as a space. Here are the escape, the fields
// and their UTF-8 form, the joined line in both forms, the line split into its fields, the
// group code read back, and the bytes of a result dump file.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

namespace norvik {

// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate or code point past
// U+10FFFF): then they are the UTF-8 of the text they decode to, and decodeUtf8 decodes
// every byte, with no replacement character. Eight bytes at a time while they are ASCII.
bool isValidUtf8(std::string_view bytes);

// Byte scans a word at a time: whether any of the eight bytes of w is `byte`, and whether
// any is below `limit` (at most 0x80).
constexpr bool wordHasByte(quint64 w, unsigned char byte) {
  const quint64 x = w ^ (0x0101010101010101ULL * byte);
  return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}
constexpr bool wordHasByteBelow(quint64 w, unsigned char limit) {
  return ((w - 0x0101010101010101ULL * limit) & ~w & 0x8080808080808080ULL) != 0;
}

// Between the fields of a line, and after its last one.
inline constexpr char recordSeparator = ';';
inline constexpr const char* recordEnd = "\r\n";

// What stands for ";" inside a field of a record.
inline constexpr QLatin1StringView fieldEscape("\\comma\\");

// Every ";" replaced by "\comma\"; nothing else changes.
QString escapeField(const QString& text);
// The inverse, for what is handed on outside the program (opened, copied): every "\comma\"
// turned back into ";". The list and the dump files keep the escaped form.
QString unescapeField(const QString& text);

// One record line: escaped keyword, title and URL and the group code, separated by ";"
// and ended by CR LF. A CR or LF inside a field becomes a space first, so an odd title can
// never split its record across two lines of the record text.
QString recordLine(const QString& keyword, const QString& title, const QString& url, int code);
void appendRecord(QString& recordText, const QString& keyword, const QString& title,
                  const QString& url, int code);
// One field as recordLine writes it: CR and LF as spaces, then escaped.
QString recordField(const QString& text);
// recordField of the text that SQLite gave as these bytes (UTF-8, read as
// decodeUtf8 reads it), appended in UTF-8. Well-formed UTF-8 is copied as it
// is, but for the escape and the line breaks, without being decoded.
void appendFieldUtf8(std::string& out, const char* bytes, qsizetype size);
// Appends the four fields as they are, joined by ";" and ended by CR LF: the line of fields
// that are escaped already, as the rows of a result list are.
void joinRecord(QString& out, QStringView keyword, QStringView title, QStringView url, int code);

// Pieces of the result display, shared with the console scanner. The lines of a record text
// are splitLineViews(text).
//
// Keeps the first occurrence of every line, in order (equality over the whole line).
void removeDuplicateLines(QList<QStringView>& lines);
// The four fields of a record line: the texts before the first three ";" and the rest. Where
// no ";" is left, the field is empty and the rest carries over.
struct RecordFields {
  QStringView keyword, title, url, group;
};
RecordFields splitRecordFields(QStringView line);
// A 32-bit signed decimal integer with an optional sign, or nothing.
std::optional<int> parseGroupCode(QStringView text);

// Internet Explorer record: the title field is always the two characters "--".
inline constexpr const char* ieTitle = "--";

// The line in UTF-8, in the two pieces a scan forms it in: the head (the keyword's field and
// its ";") once per keyword, the tail (title and address as appendFieldUtf8 gives them, the
// group code and CR LF) once per entry. Head and tail joined are the UTF-8 of the line that
// recordLine forms of the keyword and of the texts decoded from those bytes.
std::string recordHeadUtf8(const QString& keyword);
void appendRecordTailUtf8(std::string& out, const char* title, qsizetype titleSize, const char* url,
                          qsizetype urlSize, int code);

// The bytes of a result dump file, which are those of the text files Norvik writes (the ANSI
// code page, CR LF, no mark, a NUL as a space; a text whose bytes would read back as
// beginning with a byte-order mark as UTF-8 with a mark), for a record text whole, and in
// the two rules that a writer of the lines one by one applies: the mark, decided on the first
// line's bytes, and the NULs, turned into spaces in whatever bytes are written.
QByteArray dumpFileBytes(const QString& recordText);
bool dumpFileNeedsMark(std::string_view firstLine);
void dumpFileNulsAsSpaces(std::string& bytes);

}  // namespace norvik
