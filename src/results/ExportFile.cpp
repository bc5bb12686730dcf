// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ExportFile.h"

#include <QElapsedTimer>

#include <algorithm>

namespace norvik {

QStringList exportFilters() {
  // exportFormatOf and exportSuffix pick these by position (1 is CSV, 2 is HTML) and compare the
  // full string, so a change of order must be made there too.
  return {QStringLiteral("Result list dump (*.csv)"),
          QStringLiteral("CSV for spreadsheets (*.csv)"), QStringLiteral("HTML report (*.html)")};
}

ExportFormat exportFormatOf(const QString& fileName, const QString& filter) {
  const QStringList filters = exportFilters();
  // Lower-cased so that "Report.HTM" counts as HTML whatever filter is set.
  const QString name = fileName.toLower();
  if (name.endsWith(u".html") || name.endsWith(u".htm")) return ExportFormat::html;
  // "list.csv" under the report's filter gives CSV, while "list" or "list.txt" gives HTML.
  if (filter == filters[2]) return name.endsWith(u".csv") ? ExportFormat::csv : ExportFormat::html;
  // The dump and the CSV share the .csv extension, so only the filter can tell them apart:
  // "list.csv" under the first filter stays a dump.
  if (filter == filters[1]) return ExportFormat::csv;
  return ExportFormat::dump;
}

QString exportSuffix(const QString& filter) {
  return filter == exportFilters().at(2) ? QStringLiteral("html") : QStringLiteral("csv");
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

OutputFormat outputFormatOf(ExportFormat format) {
  switch (format) {
    case ExportFormat::csv:
      return OutputFormat::csv;
    case ExportFormat::html:
      return OutputFormat::html;
    case ExportFormat::dump:
      break;
  }
  return OutputFormat::dump;
}

bool exportByteOrderMark(ExportFormat format) {
  return format == ExportFormat::csv;
}

QString exportDoneText(ExportFormat format) {
  switch (format) {
    case ExportFormat::csv:
      return QStringLiteral("CSV file was written to \r\n");
    case ExportFormat::html:
      return QStringLiteral("HTML report was written to \r\n");
    case ExportFormat::dump:
      break;
  }
  return QStringLiteral("Result list dump was successfully save to \r\n");
}

ExportThread::ExportThread(const QString& path, ExportFormat format, ResultRows rows,
                           QObject* parent)
    : QThread(parent), path_(path), format_(format), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("norvik-export"));
}

void ExportThread::run() {
  QElapsedTimer sent;
  sent.start();
  const ExportProgress going = [this, &sent](qsizetype done) {
    if (sent.elapsed() >= 30 || done == rows_.size()) {
      emit progress(done);
      sent.restart();
    }
    return !stop_.load(std::memory_order_acquire);
  };
  TextFileError error;
  bool outOfMemory = false;
  const ExportEnd end = exportRows(path_, outputFormatOf(format_), exportByteOrderMark(format_),
                                   rows_, going, &error, &outOfMemory);
  // The rows' bytes are given back here, not on the window's thread.
  rows_ = ResultRows();
  QString message;
  if (end == ExportEnd::failed)
    message =
        outOfMemory ? outOfMemoryMessage(QStringLiteral("The export to"), path_) : error.message();
  emit ended(end, message, outOfMemory);
}

}  // namespace norvik
