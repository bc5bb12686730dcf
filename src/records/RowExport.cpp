// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/RowExport.h"

#include <QDir>

#include <new>

#include "records/OutputFile.h"
#include "records/RecordWriter.h"

namespace norvik {

namespace {

// Rows between two calls of the progress.
constexpr qsizetype progressRows = 4096;

}  // namespace

bool writeRows(RecordWriter& writer, const RowsToWrite& rows, const ExportProgress& progress) {
  const qsizetype n = rows.size();
  const bool details = writer.wantsDetails();
  for (qsizetype i = 0; i < n; ++i) {
    if (i % progressRows == 0 && progress && !progress(i)) return false;
    const CompactRow& r = rows.at(i);
    if (details) {
      const EntryDetails d = r.details();
      writer.addRow(r.keyword, r.title(), r.url(), r.group(), &d);
    } else {
      writer.addRow(r.keyword, r.title(), r.url(), r.group());
    }
    if (writer.failed()) return false;
  }
  if (progress && !progress(n)) return false;
  return writer.finish();
}

FileResult<ExportEnd> exportRows(const QString& path, OutputFormat format, bool byteOrderMark,
                                 const RowsToWrite& rows, const ExportProgress& progress) {
  OutputFile file;
  if (FileResult<> opened = file.open(path); !opened) return opened.error();
  try {
    bool stopped = false;
    const ExportProgress going = [&](qsizetype done) {
      stopped = progress && !progress(done);
      return !stopped;
    };
    RecordWriter writer(file.device(), false, RecordWriter::Form::dumpFile);
    writer.setFormat(format, byteOrderMark);
    if (!writeRows(writer, rows, going)) {
      const QString reason = file.device()->errorString();
      file.cancel();
      if (stopped) return ExportEnd::stopped;
      return TextFileError{TextFileError::cannotCreate, reason, path};
    }
  } catch (const std::bad_alloc&) {
    file.cancel();
    return TextFileError{TextFileError::outOfMemory, QStringLiteral("Out of memory."), path};
  }
  if (FileResult<> committed = file.commit(); !committed) return committed.error();
  return ExportEnd::written;
}

QString outOfMemoryMessage(const QString& what, const QString& fileName) {
  return QStringLiteral("%1 \"%2\" could not be finished: out of memory.")
      .arg(what, QDir::toNativeSeparators(fileName));
}

}  // namespace norvik
