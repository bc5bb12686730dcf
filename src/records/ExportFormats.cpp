// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/ExportFormats.h"

#include <QDateTime>

#include <cstring>
#include <limits>

#include "records/BrowserGroups.h"
#include "records/RecordFormat.h"
#include "text/Text.h"

namespace norvik {

namespace {

// Calls f(code point) for each character; a lone surrogate is U+FFFD.
template <class F>
void forEachCodePoint(QStringView text, F&& f) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
      f(QChar::surrogateToUcs4(c, text[i + 1].unicode()));
      ++i;
    } else if (QChar::isSurrogate(c)) {
      f(char32_t(0xFFFD));
    } else {
      f(char32_t(c));
    }
  }
}

// A field a spreadsheet would take for a formula (a page's title is set by any site): it
// gets a leading "'", which the spreadsheet shows as text and does not keep.
bool isFormulaLead(char16_t c) {
  return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

// Whether a byte makes a CSV field quoted: a comma, a quote, a CR or an LF.
struct CsvSpecials {
  bool quote[256] = {};
  constexpr CsvSpecials() {
    for (const unsigned char c : {',', '"', '\r', '\n'}) quote[c] = true;
  }
};
constexpr CsvSpecials csvSpecials;

bool needsQuotes(std::string_view bytes) {
  const size_t n = bytes.size();
  size_t i = 0;
  for (quint64 w; i + 8 <= n; i += 8) {
    std::memcpy(&w, bytes.data() + i, 8);
    if (wordHasByte(w, ',') || wordHasByte(w, '"') || wordHasByte(w, '\r') || wordHasByte(w, '\n'))
      break;
  }
  for (; i < n; ++i)
    if (csvSpecials.quote[static_cast<unsigned char>(bytes[i])]) return true;
  return false;
}

void appendCsvField(std::string& out, QStringView text) {
  const bool formula = !text.isEmpty() && isFormulaLead(text.front().unicode());
  bool quote = false;
  for (QChar c : text)
    if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
      quote = true;
      break;
    }
  if (!quote) {
    if (formula) out += '\'';
    appendUtf8(out, text);
    return;
  }
  out += '"';
  if (formula) out += '\'';
  forEachCodePoint(text, [&out](char32_t c) {
    if (c == U'"') out += '"';
    appendCodePoint(out, c);
  });
  out += '"';
}

// The same for valid UTF-8.
void appendCsvFieldUtf8(std::string& out, std::string_view bytes) {
  const bool formula = !bytes.empty() && isFormulaLead(char16_t(bytes.front()));
  if (!needsQuotes(bytes)) {
    if (formula) out += '\'';
    out += bytes;
    return;
  }
  out += '"';
  if (formula) out += '\'';
  // Each quote doubled: the runs between them appended whole.
  for (size_t from = 0;;) {
    const size_t q = bytes.find('"', from);
    if (q == std::string_view::npos) {
      out.append(bytes.data() + from, bytes.size() - from);
      break;
    }
    out.append(bytes.data() + from, q + 1 - from);
    out += '"';
    from = q + 1;
  }
  out += '"';
}

void appendCsvField(std::string& out, const std::string& ascii) {
  out += ascii;  // numbers and times: never quoted
}

void appendJsonString(std::string& out, QStringView text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  forEachCodePoint(text, [&out](char32_t c) {
    switch (c) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\b':
        out += "\\b";
        break;
      case U'\f':
        out += "\\f";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\t':
        out += "\\t";
        break;
      default:
        // The other control characters, and the two line ends that JavaScript takes for
        // line breaks, as escapes.
        if (c < 0x20 || c == 0x2028 || c == 0x2029) {
          out += "\\u";
          out += hex[(c >> 12) & 0xF];
          out += hex[(c >> 8) & 0xF];
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
        } else {
          appendCodePoint(out, c);
        }
    }
  });
  out += '"';
}

// Days since 1970-01-01 as a civil date (the proleptic Gregorian calendar).
void civilFromDays(qint64 days, qint64& year, int& month, int& day) {
  days += 719468;
  const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
  const qint64 doe = days - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

void appendDigits(std::string& out, qint64 n, int width) {
  // From the last digit back, then appended at once.
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = char('0' + n % 10);
    n /= 10;
  } while ((n > 0 || end - p < width) && p > buffer);
  out.append(p, size_t(end - p));
}

// isoUtc, appended as ASCII.
void appendIsoUtc(std::string& out, qint64 msSince1970) {
  // Whole seconds, earlier ones down: a visit at .999 is still in its second.
  const qint64 seconds = msSince1970 >= 0 ? msSince1970 / 1000 : -((-msSince1970 + 999) / 1000);
  qint64 days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  qint64 year = 0;
  int month = 0, day = 0;
  civilFromDays(days, year, month, day);
  if (year < 0 || year > 9999) {
    // Outside the four digits of ISO 8601's plain form: Qt's own text for it.
    out += QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toStdString();
    return;
  }
  appendDigits(out, year, 4);
  out += '-';
  appendDigits(out, month, 2);
  out += '-';
  appendDigits(out, day, 2);
  out += 'T';
  appendDigits(out, rest / 3600, 2);
  out += ':';
  appendDigits(out, rest / 60 % 60, 2);
  out += ':';
  appendDigits(out, rest % 60, 2);
  out += 'Z';
}

// The same for valid UTF-8: its bytes as they are but for what JSON escapes.
void appendJsonStringUtf8(std::string& out, std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  const size_t n = bytes.size();
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    // Eight bytes with nothing to escape at a time: no control character, quote, backslash
    // or first byte of U+2028 or U+2029.
    for (quint64 w; i + 8 <= n; i += 8) {
      std::memcpy(&w, bytes.data() + i, 8);
      if (wordHasByteBelow(w, 0x20) || wordHasByte(w, '"') || wordHasByte(w, '\\') ||
          wordHasByte(w, 0xE2))
        break;
    }
    if (i >= n) break;
    const auto c = static_cast<unsigned char>(bytes[i]);
    const bool lineEnd = c == 0xE2 && i + 2 < n &&
                         static_cast<unsigned char>(bytes[i + 1]) == 0x80 &&
                         (static_cast<unsigned char>(bytes[i + 2]) & 0xFE) == 0xA8;
    if (c >= 0x20 && c != '"' && c != '\\' && !lineEnd) continue;
    out.append(bytes.data() + from, i - from);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (lineEnd) {
          out += static_cast<unsigned char>(bytes[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        }
    }
    from = i + 1;
  }
  out.append(bytes.data() + from, n - from);
  out += '"';
}

// The text escaped for HTML, appended in UTF-8 (a lone surrogate as U+FFFD).
void appendHtmlText(std::string& out, QStringView text) {
  forEachCodePoint(text, [&out](char32_t c) {
    switch (c) {
      case U'&':
        out += "&amp;";
        break;
      case U'<':
        out += "&lt;";
        break;
      case U'>':
        out += "&gt;";
        break;
      case U'"':
        out += "&quot;";
        break;
      case U'\'':
        out += "&#39;";
        break;
      default:
        // A control character has no place in a page's text (a tab aside): a space stands
        // for it, as a line break in a record does.
        if (c < 0x20 && c != U'\t')
          out += ' ';
        else
          appendCodePoint(out, c);
    }
  });
}

// The same for valid UTF-8: the runs that need no escape appended whole.
void appendHtmlUtf8(std::string& out, std::string_view bytes) {
  const size_t n = bytes.size();
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const char* with;
    switch (c) {
      case '&':
        with = "&amp;";
        break;
      case '<':
        with = "&lt;";
        break;
      case '>':
        with = "&gt;";
        break;
      case '"':
        with = "&quot;";
        break;
      case '\'':
        with = "&#39;";
        break;
      default:
        if (c >= 0x20 || c == '\t') continue;
        with = " ";
    }
    out.append(bytes.data() + from, i - from);
    out += with;
    from = i + 1;
  }
  out.append(bytes.data() + from, n - from);
}

// Styles of the page's own: no file, font or picture from elsewhere. The table's layout is
// fixed, so that a long title wraps within its column and never squeezes the address.
constexpr const char* pageStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}"
    "h2{font-size:1.1em;margin:1.4em 0 .2em}"
    "p.sub{color:#777;margin:0 0 .5em}"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}"
    "th,td{border:1px solid #ccc;padding:.25em .5em;text-align:left;vertical-align:top;"
    "overflow-wrap:anywhere}"
    "th{background:#eef3ea}"
    "col.type{width:10%}col.title{width:34%}col.url{width:34%}col.when{width:9em}"
    "col.num{width:4.5em}col.profile{width:10%}"
    "td.url{word-break:break-all}"
    "td.num{text-align:right}"
    "td.when{white-space:nowrap}";

const EntryDetails& detailsOf(const MatchRow& row) {
  static const EntryDetails none;
  return row.details ? *row.details : none;
}

}  // namespace

std::optional<OutputFormat> parseOutputFormat(QStringView name) {
  if (name == u"dump") return OutputFormat::dump;
  if (name == u"html") return OutputFormat::html;
  if (name == u"csv") return OutputFormat::csv;
  if (name == u"jsonl") return OutputFormat::jsonl;
  return std::nullopt;
}

QString browserName(int group) {
  return QString::fromLatin1(browserGroup(group).name);
}

QString isoUtc(qint64 msSince1970) {
  std::string out;
  appendIsoUtc(out, msSince1970);
  return QString::fromStdString(out);
}

void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

void appendUtf8(std::string& out, QStringView text) {
  forEachCodePoint(text, [&out](char32_t c) { appendCodePoint(out, c); });
}

const std::string& csvHeader() {
  static const std::string header =
      "keyword,title,url,browser,code,visits,last_visit,profile,store\r\n";
  return header;
}

namespace {

// The field formed already, or formed now.
template <class Form>
void appendField(std::string& out, const std::string* formed, QStringView text, Form form) {
  if (formed)
    out += *formed;
  else
    form(out, text);
}

}  // namespace

void appendFormField(std::string& out, OutputFormat format, QStringView text) {
  switch (format) {
    case OutputFormat::csv:
      appendCsvField(out, text);
      break;
    case OutputFormat::jsonl:
      appendJsonString(out, text);
      break;
    case OutputFormat::html:
      appendHtmlText(out, text);
      break;
    case OutputFormat::dump:
      appendUtf8(out, text);
      break;
  }
}

// The row's title (or, with `url`, its address) as the format writes a field: from its
// UTF-8 bytes where the row has them, else from its text.
static void appendEntryText(std::string& out, OutputFormat format, const MatchRow& row, bool url) {
  const std::string_view bytes = url ? row.urlUtf8 : row.titleUtf8;
  const QStringView text = url ? row.url : row.title;
  switch (format) {
    case OutputFormat::csv:
      row.utf8 ? appendCsvFieldUtf8(out, bytes) : appendCsvField(out, text);
      break;
    case OutputFormat::jsonl:
      row.utf8 ? appendJsonStringUtf8(out, bytes) : appendJsonString(out, text);
      break;
    case OutputFormat::html:
      row.utf8 ? appendHtmlUtf8(out, bytes) : appendHtmlText(out, text);
      break;
    case OutputFormat::dump:
      break;
  }
}

// The title and address of a CSV row (",T,U") or a JSON line (",\"title\":T,\"url\":U").
static void appendEntryFields(std::string& out, OutputFormat format, const MatchRow& row) {
  if (row.entryFields) {
    out += *row.entryFields;
    return;
  }
  const bool csv = format == OutputFormat::csv;
  out += csv ? "," : ",\"title\":";
  appendEntryText(out, format, row, false);
  out += csv ? "," : ",\"url\":";
  appendEntryText(out, format, row, true);
}

// The entry's fields from its bytes, as the writer forms them on its own thread: valid UTF-8
// as it is, else both texts decoded.
static void formEntryFields(std::string& out, OutputFormat format, const char* title,
                            qsizetype titleSize, const char* url, qsizetype urlSize) {
  MatchRow row;
  const std::string_view t(title, size_t(titleSize)), u(url, size_t(urlSize));
  QString titleText, urlText;
  row.utf8 = isValidUtf8(t) && isValidUtf8(u);
  if (row.utf8) {
    row.titleUtf8 = t;
    row.urlUtf8 = u;
  } else {
    titleText = decodeUtf8(title, titleSize);
    urlText = decodeUtf8(url, urlSize);
    row.title = titleText;
    row.url = urlText;
  }
  appendEntryFields(out, format, row);
}

void formCsvEntryFields(std::string& out, const char* title, qsizetype titleSize, const char* url,
                        qsizetype urlSize, int group) {
  (void)group;
  formEntryFields(out, OutputFormat::csv, title, titleSize, url, urlSize);
}

void formJsonEntryFields(std::string& out, const char* title, qsizetype titleSize, const char* url,
                         qsizetype urlSize, int group) {
  (void)group;
  formEntryFields(out, OutputFormat::jsonl, title, titleSize, url, urlSize);
}

static void appendCsvTail(std::string& out, const MatchRow& row);
static void appendJsonTail(std::string& out, const MatchRow& row);
static void appendHtmlTail(std::string& out, const MatchRow& row);

void appendCsvRow(std::string& out, const MatchRow& row) {
  appendRowHead(out, OutputFormat::csv, row);
  appendRowTail(out, OutputFormat::csv, row);
}

void appendJsonRow(std::string& out, const MatchRow& row) {
  appendRowHead(out, OutputFormat::jsonl, row);
  appendRowTail(out, OutputFormat::jsonl, row);
}

void appendHtmlRow(std::string& out, const MatchRow& row) {
  appendRowHead(out, OutputFormat::html, row);
  appendRowTail(out, OutputFormat::html, row);
}

void appendRowHead(std::string& out, OutputFormat format, const MatchRow& row) {
  switch (format) {
    case OutputFormat::jsonl:
      out += "{\"keyword\":";
      break;
    case OutputFormat::html:
      out += "<tr><td>";
      break;
    case OutputFormat::csv:
    case OutputFormat::dump:
      break;
  }
  if (row.keywordFormed)
    out += *row.keywordFormed;
  else
    appendFormField(out, format, row.keyword);
}

void appendRowTail(std::string& out, OutputFormat format, const MatchRow& row) {
  switch (format) {
    case OutputFormat::csv:
      appendCsvTail(out, row);
      break;
    case OutputFormat::jsonl:
      appendJsonTail(out, row);
      break;
    case OutputFormat::html:
      appendHtmlTail(out, row);
      break;
    case OutputFormat::dump:
      break;
  }
}

static void appendCsvTail(std::string& out, const MatchRow& row) {
  const EntryDetails& d = detailsOf(row);
  const auto csv = [](std::string& o, QStringView t) { appendCsvField(o, t); };
  appendEntryFields(out, OutputFormat::csv, row);
  out += ',';
  out += browserGroup(row.group).name;  // no comma, quote or line break in any
  out += ',';
  appendCsvField(out, std::to_string(row.group));
  out += ',';
  if (d.visits) appendCsvField(out, std::to_string(*d.visits));
  out += ',';
  if (d.lastVisit) appendIsoUtc(out, *d.lastVisit);
  out += ',';
  appendField(out, row.profileFormed, d.profile, csv);
  out += ',';
  appendField(out, row.storeFormed, d.store, csv);
  out += "\r\n";
}

static void appendJsonTail(std::string& out, const MatchRow& row) {
  const EntryDetails& d = detailsOf(row);
  const auto json = [](std::string& o, QStringView t) { appendJsonString(o, t); };
  appendEntryFields(out, OutputFormat::jsonl, row);
  out += ",\"browser\":\"";
  out += browserGroup(row.group).name;  // nothing to escape in any
  out += '"';
  out += ",\"code\":";
  out += std::to_string(row.group);
  out += ",\"visits\":";
  out += d.visits ? std::to_string(*d.visits) : std::string("null");
  out += ",\"last_visit\":";
  if (d.lastVisit) {
    out += '"';
    appendIsoUtc(out, *d.lastVisit);
    out += '"';
  } else {
    out += "null";
  }
  out += ",\"profile\":";
  appendField(out, row.profileFormed, d.profile, json);
  out += ",\"store\":";
  appendField(out, row.storeFormed, d.store, json);
  out += "}\n";
}

std::string htmlPageHead(qint64 rows) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<title>Norvik report</title>\n<style>";
  out += pageStyle;
  out += "</style>\n</head>\n<body>\n<h1>Norvik report</h1>\n<p class=\"sub\">Rows: ";
  out += std::to_string(rows);
  out += "</p>\n";
  return out;
}

int htmlGroupSlot(int group) {
  return isBrowserGroup(group) ? group : browserGroupCount;
}

std::string htmlGroupHead(int slot, qint64 rows) {
  std::string out = "<h2>";
  appendHtmlText(out, slot < browserGroupCount ? QString::fromLatin1(browserGroup(slot).header)
                                               : QStringLiteral("Other"));
  out += "</h2>\n<p class=\"sub\">Rows: ";
  out += std::to_string(rows);
  out +=
      "</p>\n<table>\n<colgroup><col class=\"type\"><col class=\"title\"><col class=\"url\">"
      "<col class=\"when\"><col class=\"num\"><col class=\"profile\"></colgroup>\n"
      "<thead><tr><th>Type</th><th>Title</th><th>URL</th><th>Last visit</th>"
      "<th>Visits</th><th>Profile</th></tr></thead>\n<tbody>\n";
  return out;
}

static void appendHtmlTail(std::string& out, const MatchRow& row) {
  const EntryDetails& d = detailsOf(row);
  const auto html = [](std::string& o, QStringView t) { appendHtmlText(o, t); };
  out += "</td><td>";
  appendEntryText(out, OutputFormat::html, row, false);
  out += "</td><td class=\"url\">";
  appendEntryText(out, OutputFormat::html, row, true);
  out += "</td><td class=\"when\">";
  if (d.lastVisit) {
    if (row.localTimes)
      row.localTimes->append(out, *d.lastVisit);
    else
      appendHtmlText(out, localVisitText(*d.lastVisit));
  }
  out += "</td><td class=\"num\">";
  if (d.visits) out += std::to_string(*d.visits);
  out += "</td><td>";
  appendField(out, row.profileFormed, d.profile, html);
  out += "</td></tr>\n";
}

const std::string& htmlGroupTail() {
  static const std::string tail = "</tbody>\n</table>\n";
  return tail;
}

const std::string& htmlPageTail() {
  static const std::string tail = "</body>\n</html>\n";
  return tail;
}

QString htmlEscaped(QStringView text) {
  std::string out;
  appendHtmlText(out, text);
  return QString::fromStdString(out);
}

QString localVisitText(qint64 msSince1970) {
  return QDateTime::fromMSecsSinceEpoch(msSince1970, Qt::LocalTime)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void LocalVisitTexts::append(std::string& out, qint64 msSince1970) {
  constexpr qint64 quarter = 15 * 60 * 1000;
  constexpr int noOffset = std::numeric_limits<int>::min();
  // Before 1970 a zone's offsets were not always of whole quarter hours.
  if (msSince1970 >= 0) {
    const qint64 at = msSince1970 / quarter;
    auto it = offsets_.find(at);
    if (it == offsets_.end()) {
      const int first = QDateTime::fromMSecsSinceEpoch(at * quarter, Qt::LocalTime).offsetFromUtc();
      const int last =
          QDateTime::fromMSecsSinceEpoch(at * quarter + quarter - 1, Qt::LocalTime).offsetFromUtc();
      it = offsets_.emplace(at, first == last ? first : noOffset).first;
    }
    if (it->second != noOffset) {
      const qint64 seconds = msSince1970 / 1000 + it->second;
      qint64 days = seconds / 86400, rest = seconds % 86400;
      if (rest < 0) {
        rest += 86400;
        --days;
      }
      qint64 year = 0;
      int month = 0, day = 0;
      civilFromDays(days, year, month, day);
      if (year >= 1000 && year <= 9999) {
        appendDigits(out, year, 4);
        out += '-';
        appendDigits(out, month, 2);
        out += '-';
        appendDigits(out, day, 2);
        out += ' ';
        appendDigits(out, rest / 3600, 2);
        out += ':';
        appendDigits(out, rest / 60 % 60, 2);
        return;
      }
    }
  }
  appendHtmlText(out, localVisitText(msSince1970));
}

}  // namespace norvik
