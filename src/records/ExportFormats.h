// The forms a match is written in besides the result dump file's line: a CSV row for
// spreadsheets (RFC 4180) and a JSON object on a line of its own. Both carry the entry's own
// texts (a ";" as it is, never "\comma\"), the browser's name and code, and the entry's
// visits, last visit, profile and store. They are written in UTF-8, always valid.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string>
#include <string_view>

#include "records/RecordSink.h"

namespace norvik {

enum class OutputFormat { dump, csv, jsonl };

// "dump", "csv" or "jsonl"; nothing for any other text.
std::optional<OutputFormat> parseOutputFormat(QStringView name);

// One match: its keyword, the entry's own title and address, its group and details. Where
// `utf8` is set, the title and address are taken from titleUtf8 and urlUtf8 instead, which
// must be valid UTF-8 (isValidUtf8) of those texts.
struct MatchRow {
  QStringView keyword, title, url;
  int group = 0;
  const EntryDetails* details = nullptr;  // none: every detail empty
  bool utf8 = false;
  std::string_view titleUtf8 = {}, urlUtf8 = {};
};

// Whether the bytes are well-formed UTF-8 (no overlong form, surrogate or code point past
// U+10FFFF): then they are the UTF-8 of the text they decode to.
bool isValidUtf8(std::string_view bytes);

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
// One JSON object with the keys of the CSV header, ended by LF: `visits` a number or null,
// `last_visit` a string or null, `code` a number, the other values strings.
void appendJsonRow(std::string& out, const MatchRow& row);

// The text in UTF-8, a lone surrogate as U+FFFD.
void appendUtf8(std::string& out, QStringView text);
// One code point in UTF-8.
void appendCodePoint(std::string& out, char32_t c);

}  // namespace norvik
