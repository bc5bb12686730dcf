#include "scan/ExportFormats.h"

#include <QDateTime>

#include "scan/UntCore.h"

namespace norvik {

namespace {

void appendCodePoint(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // For example U+20AC gives E2 82 AC. Surrogates would be encoded here too, so callers must not
    // pass them; forEachCodePoint replaces them first.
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

// Calls f(code point) for each character; a lone surrogate is U+FFFD.
template <class F>
void forEachCodePoint(QStringView text, F&& f) {
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    // The bound on i + 1 keeps a high surrogate at the very end from reading past the text; it
    // then counts as a lone one.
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

// Looks for a character that forces quotes first, so that a plain field goes out unchanged. With
// quotes, a"b becomes "a""b".
void appendCsvField(std::string& out, QStringView text) {
  bool quote = false;
  for (QChar c : text)
    if (c == u',' || c == u'"' || c == u'\r' || c == u'\n') {
      quote = true;
      break;
    }
  if (!quote) {
    appendUtf8(out, text);
    return;
  }
  out += '"';
  forEachCodePoint(text, [&out](char32_t c) {
    if (c == U'"') out += '"';
    appendCodePoint(out, c);
  });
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

// Gives rows without details a shared empty object, so the row writers need no null check.
// Otherwise the reference lasts only as long as the details the row points to.
const EntryDetails& detailsOf(const MatchRow& row) {
  static const EntryDetails none;
  return row.details ? *row.details : none;
}

}  // namespace

// The comparison is exact, case included: "CSV" gives nothing.
std::optional<OutputFormat> parseOutputFormat(QStringView name) {
  if (name == u"dump") return OutputFormat::dump;
  if (name == u"csv") return OutputFormat::csv;
  if (name == u"jsonl") return OutputFormat::jsonl;
  return std::nullopt;
}

QString browserName(int group) {
  return QString::fromLatin1(browserGroup(group).name);
}

QString isoUtc(qint64 msSince1970) {
  // Whole seconds, earlier ones down: a visit at .999 is still in its second.
  const qint64 seconds = msSince1970 >= 0 ? msSince1970 / 1000 : -((-msSince1970 + 999) / 1000);
  return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

void appendUtf8(std::string& out, QStringView text) {
  forEachCodePoint(text, [&out](char32_t c) { appendCodePoint(out, c); });
}

// The order of the names must stay that in which appendCsvRow writes its fields.
const std::string& csvHeader() {
  static const std::string header =
      "keyword,title,url,browser,code,visits,last_visit,profile,store\r\n";
  return header;
}

void appendCsvRow(std::string& out, const MatchRow& row) {
  const EntryDetails& d = detailsOf(row);
  appendCsvField(out, row.keyword);
  out += ',';
  appendCsvField(out, row.title);
  out += ',';
  appendCsvField(out, row.url);
  out += ',';
  appendCsvField(out, browserName(row.group));
  out += ',';
  appendCsvField(out, std::to_string(row.group));
  out += ',';
  if (d.visits) appendCsvField(out, std::to_string(*d.visits));
  out += ',';
  if (d.lastVisit) appendCsvField(out, isoUtc(*d.lastVisit).toStdString());
  out += ',';
  appendCsvField(out, d.profile);
  out += ',';
  appendCsvField(out, d.store);
  out += "\r\n";
}

void appendJsonRow(std::string& out, const MatchRow& row) {
  const EntryDetails& d = detailsOf(row);
  out += "{\"keyword\":";
  appendJsonString(out, row.keyword);
  out += ",\"title\":";
  appendJsonString(out, row.title);
  out += ",\"url\":";
  appendJsonString(out, row.url);
  out += ",\"browser\":";
  appendJsonString(out, browserName(row.group));
  out += ",\"code\":";
  out += std::to_string(row.group);
  out += ",\"visits\":";
  out += d.visits ? std::to_string(*d.visits) : std::string("null");
  out += ",\"last_visit\":";
  if (d.lastVisit)
    appendJsonString(out, isoUtc(*d.lastVisit));
  else
    out += "null";
  out += ",\"profile\":";
  appendJsonString(out, d.profile);
  out += ",\"store\":";
  appendJsonString(out, d.store);
  out += "}\n";
}

}  // namespace norvik
