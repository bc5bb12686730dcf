// Match records, browser group codes and the browsers' data folders.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include "text/Text.h"

namespace norvik {

// Browser group codes: the fourth field of a match record, the result list's group ids and
// the order of the statistics slices. They do not follow the scan order (0, 4, 5, 1, 2, 3).
enum BrowserGroup : int {
  groupChrome = 0,
  groupFirefox = 1,
  groupOpera = 2,
  groupInternetExplorer = 3,
  groupRockMelt = 4,
  groupDragon = 5,
};
constexpr int browserGroupCount = 6;

struct BrowserGroupInfo {
  int code;
  const char* header;      // result list group header
  const char* subtitle;    // result list group subtitle
  const char* chartLabel;  // statistics slice label
  int imageIndex;          // group title image in the shared image list
};

// The six groups in code order 0..5.
const BrowserGroupInfo& browserGroup(int code);
bool isBrowserGroup(int code);

// Every ";" replaced by "\comma\"; nothing else changes.
QString escapeField(const QString& text);

// One record line: escaped keyword, title and URL and the group code, separated by ";"
// and ended by CR LF. A CR or LF inside a field becomes a space first, so an odd title can
// never split its record across two lines of the record text.
QString recordLine(const QString& keyword, const QString& title, const QString& url, int code);
void appendRecord(QString& recordText, const QString& keyword, const QString& title,
                  const QString& url, int code);
// One field as recordLine writes it: CR and LF as spaces, then escaped.
QString recordField(const QString& text);
// recordField of the text that SQLite gave as these bytes (UTF-8, read as
// KeywordMatcher::decodeUtf8 reads it), appended in UTF-8. Well-formed UTF-8 is copied as it
// is, but for the escape and the line breaks, without being decoded.
void appendFieldUtf8(QByteArray& out, const char* bytes, qsizetype size);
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

// The path of the current user's special folder with that CSIDL, or the empty text.
QString specialFolderPath(int csidl);

// Each browser's data folder; every text ends with a separator. Asked anew on every call.
QString chromeDataPath();
QString rockMeltDataPath();
QString dragonDataPath();
QString firefoxDataPath();
QString operaDataPath();

// Every folder where Firefox keeps profiles, searched in this order. On Windows it is
// firefoxDataPath() alone; on Linux the classic ~/.mozilla/firefox/ comes first, then the
// XDG location that newer installs use.
QStringList firefoxDataPaths();

// True when the text begins with "HTTP://" or "WWW." in any mix of ASCII letter case.
bool isUrlLine(const QString& text);

}  // namespace norvik
