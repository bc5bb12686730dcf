#include "results/ExportFile.h"

#include <QDateTime>

#include <algorithm>
#include <map>
#include <numeric>

#include "records/ExportFormats.h"
#include "records/RecordFormat.h"
#include "sources/UntCore.h"

namespace norvik {

namespace {

// The list's group of a code: the browser's, or one group for every other code after them.
int groupSlot(int code) {
  return isBrowserGroup(code) ? code : browserGroupCount;
}

QString groupCaption(int slot) {
  return slot < browserGroupCount ? QString::fromLatin1(browserGroup(slot).header)
                                  : QStringLiteral("Other");
}

void appendCell(QString& out, QStringView text, const char* cls = nullptr) {
  out += cls ? QStringLiteral("<td class=\"%1\">").arg(QLatin1String(cls)) : QStringLiteral("<td>");
  out += htmlEscaped(text);
  out += QStringLiteral("</td>");
}

// Styles of the page's own: no file, font or picture from elsewhere.
constexpr const char* pageStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "h1{font-size:1.4em}"
    "h2{font-size:1.1em;margin:1.4em 0 .2em}"
    "p.sub{color:#777;margin:0 0 .5em}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{border:1px solid #ccc;padding:.25em .5em;text-align:left;vertical-align:top}"
    "th{background:#eef3ea}"
    "td.url{word-break:break-all}"
    "td.num{text-align:right}"
    "td.when{white-space:nowrap}";

}  // namespace

QStringList exportFilters() {
  return {QStringLiteral("Result list dump (*.csv)"),
          QStringLiteral("CSV for spreadsheets (*.csv)"), QStringLiteral("HTML report (*.html)")};
}

ExportFormat exportFormatOf(const QString& fileName, const QString& filter) {
  const QStringList filters = exportFilters();
  const QString name = fileName.toLower();
  if (name.endsWith(u".html") || name.endsWith(u".htm")) return ExportFormat::html;
  if (filter == filters[2]) return name.endsWith(u".csv") ? ExportFormat::csv : ExportFormat::html;
  if (filter == filters[1]) return ExportFormat::csv;
  return ExportFormat::dump;
}

QString exportSuffix(const QString& filter) {
  return filter == exportFilters()[2] ? QStringLiteral("html") : QStringLiteral("csv");
}

QString exportNameTyped(const QString& chosen, const QString& filter) {
  const QString suffix = exportSuffix(filter);
  const QString appended = u'.' + suffix;
  // Under the report's own filter a report's name gets nothing appended.
  if (suffix == u"html" || !chosen.endsWith(appended, Qt::CaseInsensitive)) return chosen;
  QString typed = chosen.chopped(appended.size());
  const QString lower = typed.toLower();
  // Not a name made of an extension alone (".html.csv").
  const qsizetype slash = std::max(typed.lastIndexOf(u'/'), typed.lastIndexOf(u'\\'));
  for (const QLatin1StringView report : {QLatin1StringView(".html"), QLatin1StringView(".htm")})
    if (lower.endsWith(report) && typed.size() - report.size() > slash + 1) return typed;
  return chosen;
}

std::vector<int> appendOrder(qsizetype count) {
  std::vector<int> order(size_t(count > 0 ? count : 0));
  std::iota(order.begin(), order.end(), 0);
  return order;
}

QString localVisitText(qint64 msSince1970) {
  return QDateTime::fromMSecsSinceEpoch(msSince1970, Qt::LocalTime)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString htmlEscaped(QStringView text) {
  QString out;
  out.reserve(text.size() + 16);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += QStringLiteral("&amp;");
        break;
      case u'<':
        out += QStringLiteral("&lt;");
        break;
      case u'>':
        out += QStringLiteral("&gt;");
        break;
      case u'"':
        out += QStringLiteral("&quot;");
        break;
      case u'\'':
        out += QStringLiteral("&#39;");
        break;
      default:
        // A control character has no place in a page's text (a tab aside): a space stands
        // for it, as a line break in a record does.
        out += c.unicode() < 0x20 && c != u'\t' ? QChar(u' ') : c;
    }
  }
  return out;
}

QString dumpText(const ResultRows& rows, const std::vector<int>& order) {
  QString text;
  for (const int i : order) {
    const CompactRow& r = rows.at(i);
    joinRecord(text, r.keyword->field, fieldText(r.title()), fieldText(r.url()), r.group());
  }
  return text;
}

QByteArray csvText(const ResultRows& rows, const std::vector<int>& order) {
  std::string out = csvHeader();
  for (const int i : order) {
    const CompactRow& r = rows.at(i);
    // The rows keep the record form of their texts: the entries' own texts have ";" again.
    const QString keyword = unescapeField(r.keyword->field);
    const QString title = unescapeField(fieldText(r.title()));
    const QString url = unescapeField(fieldText(r.url()));
    const EntryDetails details = r.details();
    appendCsvRow(out, MatchRow{keyword, title, url, r.group(), &details});
  }
  return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray htmlText(const ResultRows& rows, const std::vector<int>& order) {
  // The rows of each group in the order given, the groups in the list's order.
  std::map<int, std::vector<int>> groups;
  for (const int i : order) groups[groupSlot(rows.at(i).group())].push_back(i);

  QString page;
  page += QStringLiteral(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<title>Norvik report</title>\n<style>");
  page += QLatin1String(pageStyle);
  page += QStringLiteral("</style>\n</head>\n<body>\n<h1>Norvik report</h1>\n");
  page += QStringLiteral("<p class=\"sub\">Rows: %1</p>\n").arg(qulonglong(order.size()));
  for (const auto& [slot, members] : groups) {
    page += QStringLiteral("<h2>") + htmlEscaped(groupCaption(slot)) + QStringLiteral("</h2>\n");
    page += QStringLiteral("<p class=\"sub\">Rows: %1</p>\n").arg(qulonglong(members.size()));
    page += QStringLiteral(
        "<table>\n<thead><tr><th>Type</th><th>Title</th><th>URL</th><th>Last visit</th>"
        "<th>Visits</th><th>Profile</th></tr></thead>\n<tbody>\n");
    for (const int i : members) {
      const CompactRow& r = rows.at(i);
      page += QStringLiteral("<tr>");
      appendCell(page, unescapeField(r.keyword->field));
      appendCell(page, unescapeField(fieldText(r.title())));
      appendCell(page, unescapeField(fieldText(r.url())), "url");
      const auto last = r.lastVisit();
      appendCell(page, last ? localVisitText(*last) : QString(), "when");
      const auto visits = r.visits();
      appendCell(page, visits ? QString::number(*visits) : QString(), "num");
      const RowStore* store = r.store();
      appendCell(page, store ? store->profile : QString());
      page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</tbody>\n</table>\n");
  }
  page += QStringLiteral("</body>\n</html>\n");
  std::string out;
  appendUtf8(out, page);  // a lone surrogate of a title as U+FFFD: always valid UTF-8
  return QByteArray(out.data(), qsizetype(out.size()));
}

bool writeExportFile(const QString& path, ExportFormat format, const ResultRows& rows,
                     const std::vector<int>& order, TextFileError* error) {
  switch (format) {
    case ExportFormat::csv:
      return writeTextFile(path, csvText(rows, order), error);
    case ExportFormat::html:
      return writeTextFile(path, htmlText(rows, order), error);
    case ExportFormat::dump:
      break;
  }
  return writeTextFile(path, encodeText(dumpText(rows, order)), error);
}

}  // namespace norvik
