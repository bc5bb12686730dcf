#include "results/ExportFile.h"

#include <QElapsedTimer>

namespace norvik {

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

TExportThread::TExportThread(const QString& path, ExportFormat format, ResultRows rows,
                             QObject* parent)
    : QThread(parent), path_(path), format_(format), rows_(std::move(rows)) {
  setObjectName(QStringLiteral("norvik-export"));
}

void TExportThread::run() {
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
