// SPDX-License-Identifier: GPL-3.0-or-later
// The forms a match is written in besides the result dump file's line: a CSV row for
// spreadsheets (RFC 4180), a JSON object on a line of its own and a row of the HTML report.
// Each carries the entry's own texts (a ";" as it is, never "\comma\"), and the entry's
// visits, last visit and profile; CSV and JSON the browser's name and code and the store
// too. They are written in UTF-8, always valid.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "records/BrowserGroups.h"
#include "records/RecordFormat.h"  // isValidUtf8
#include "records/RecordSink.h"

namespace norvik {

enum class OutputFormat { dump, csv, jsonl, html };

// "dump", "csv", "jsonl" or "html"; nothing for any other text.
std::optional<OutputFormat> parseOutputFormat(QStringView name);

class LocalVisitTexts;

// One match: its keyword, the entry's own title and address, its group and details. Where
// `utf8` is set, the title and address are taken from titleUtf8 and urlUtf8 instead, which
// must be valid UTF-8 (isValidUtf8, RecordFormat.h) of those texts.
struct MatchRow {
  QStringView keyword, title, url;
  int group = 0;
  const EntryDetails* details = nullptr;  // none: every detail empty
  bool utf8 = false;
  std::string_view titleUtf8 = {}, urlUtf8 = {};
  // The keyword's, profile's and store's fields formed already for the format
  // (appendFormField), where the writer keeps them from row to row; null: formed here.
  const std::string* keywordFormed = nullptr;
  const std::string* profileFormed = nullptr;
  const std::string* storeFormed = nullptr;
  LocalVisitTexts* localTimes = nullptr;  // for the report's last visit, where given
  // The title's and the address's fields formed already (formCsvEntryFields,
  // formJsonEntryFields), where the scan formed them ahead; null: formed here.
  const std::string_view* entryFields = nullptr;
};

// Last visits as the list shows them (localVisitText), appended in UTF-8 for many rows: the
// zone's offset is looked up once for each quarter of an hour (every zone changes its offset
// at one), the text made from it. One per export: a zone set meanwhile is not seen.
class LocalVisitTexts {
 public:
  void append(std::string& out, qint64 msSince1970);

 private:
  std::unordered_map<qint64, int> offsets_;  // a quarter hour's offset in seconds, or noOffset
};

// What a CSV row or a JSON line holds of an entry's title and address, from the bytes SQLite
// gave (UTF-8 that may be invalid, read as decodeUtf8 reads it): the scan may form it
// ahead, on the threads that match the rows (RecordSink::EntryForm). The group is not used.
void formCsvEntryFields(std::string& out, const char* title, qsizetype titleSize, const char* url,
                        qsizetype urlSize, int group);
void formJsonEntryFields(std::string& out, const char* title, qsizetype titleSize, const char* url,
                         qsizetype urlSize, int group);

// A text field as the format writes it: a CSV field, a JSON string, HTML's escaped text.
void appendFormField(std::string& out, OutputFormat format, QStringView text);
// A row in two parts: up to its keyword's field, and all after it, which is the same for
// every keyword an entry matched (the writer forms it once an entry). Not for the dump form.
void appendRowHead(std::string& out, OutputFormat format, const MatchRow& row);
void appendRowTail(std::string& out, OutputFormat format, const MatchRow& row);

// The browser's name of a group ("Google Chrome", "Firefox", ...).
QString browserName(int group);

// A last visit as ISO 8601 UTC with seconds: "2026-12-20T21:12:27Z".
QString isoUtc(qint64 msSince1970);

// The header line of the CSV form: keyword,title,url,browser,code,visits,last_visit,profile,
// store, ended by CR LF.
const std::string& csvHeader();
// One CSV row, ended by CR LF: a field holding a comma, a quote, a CR or an LF is quoted,
// its quotes doubled; a detail the entry has not got is an empty field.
void appendCsvRow(std::string& out, const MatchRow& row);
// CSV: a text field that begins with "=", "+", "-", "@", a tab or a CR is written with a
// leading "'", so that a spreadsheet shows it as text and never takes a title for a formula.
// One JSON object with the keys of the CSV header, ended by LF: `visits` a number or null,
// `last_visit` a string or null, `code` a number, the other values strings.
void appendJsonRow(std::string& out, const MatchRow& row);

// The HTML report: one page that needs nothing from elsewhere, a table per browser group
// (the group's header and its rows, in the order they come) with the columns Type, Title,
// URL, Last visit (local time), Visits and Profile, of fixed widths: a long title wraps
// within its column and the address stays readable. Every text is escaped; an address is
// text, never a link. The page's head with the count of rows in all:
std::string htmlPageHead(qint64 rows);
// A group's header, its count of rows and its table's head; then its rows; then its tail.
// The groups are those of the result list: a slot per browser, and one for any other code.
int htmlGroupSlot(int group);
constexpr int htmlGroupSlots = browserGroupCount + 1;
std::string htmlGroupHead(int slot, qint64 rows);
void appendHtmlRow(std::string& out, const MatchRow& row);
const std::string& htmlGroupTail();
const std::string& htmlPageTail();
// The text with & < > " and ' as HTML's character references, a control character but the
// tab as a space.
QString htmlEscaped(QStringView text);
// A last visit as the list shows it: local time, "yyyy-MM-dd HH:mm".
QString localVisitText(qint64 msSince1970);

// The text in UTF-8, a lone surrogate as U+FFFD.
void appendUtf8(std::string& out, QStringView text);
// One code point in UTF-8.
void appendCodePoint(std::string& out, char32_t c);

}  // namespace norvik
