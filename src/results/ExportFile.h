// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Export: the save dialog's forms (the result dump file, a CSV file for
// spreadsheets and an HTML report) and the job that writes the rows shown on a thread of its
// own, through the writer of `norvik-scan --output` (records/RowExport.h).
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "records/ExportFormats.h"
#include "records/ResultRows.h"
#include "records/RowExport.h"
#include "text/TextFile.h"

namespace norvik {

enum class ExportFormat { dump, csv, html };

// The save dialog's filters, in the dialog's order: the dump file's first (the default),
// then "CSV for spreadsheets (*.csv)" and "HTML report (*.html)".
QStringList exportFilters();
// The format of a file name chosen under a filter: a name ending in ".html" or ".htm" is a
// report, one ending in ".csv" under the report's filter a CSV file; otherwise the filter
// says (the dump file for a filter that is none of the three).
ExportFormat exportFormatOf(const QString& fileName, const QString& filter);
// The extension that a name typed without one gets under that filter.
QString exportSuffix(const QString& filter);
// The name typed, from the name the system's save dialog gave under `filter`: Windows' own
// dialog appends the filter's extension to a name typed with another one, so "report.html"
// comes back as "report.html.csv"; a report's name typed (".html", ".htm") is given back
// without it. Any other name is given back as it is.
QString exportNameTyped(const QString& chosen, const QString& filter);

// The writer's format of each; the window's CSV file starts with a byte-order mark.
OutputFormat outputFormatOf(ExportFormat format);
bool exportByteOrderMark(ExportFormat format);
// The success box's line for a file written in that form, before its name.
QString exportDoneText(ExportFormat format);

// Writes the rows (a copy that shares the list's bytes: the list may change meanwhile) in a
// form to a file on a thread of its own. progress() comes a few dozen times a second at
// most; ended() once, with how it ended. A stop leaves the old file as it was.
class ExportThread : public QThread {
  Q_OBJECT

 public:
  ExportThread(const QString& path, ExportFormat format, ResultRows rows,
               QObject* parent = nullptr);
  const QString& path() const { return path_; }
  ExportFormat format() const { return format_; }
  qsizetype rowCount() const { return rows_.size(); }
  // Asks the job to stop; it ends soon after, leaving nothing behind.
  void requestStop() { stop_.store(true, std::memory_order_release); }

 signals:
  void progress(qsizetype done);
  // The error's message (empty when written or stopped); outOfMemory where memory ran out.
  void ended(norvik::ExportEnd end, const QString& message, bool outOfMemory);

 protected:
  void run() override;

 private:
  QString path_;
  ExportFormat format_;
  ResultRows rows_;
  std::atomic<bool> stop_{false};
};

}  // namespace norvik
