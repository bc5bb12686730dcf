#include "results/DumpFile.h"

#include <new>
#include <utility>

#include "records/RecordFormat.h"
#include "records/RowExport.h"

namespace norvik {

QString dumpText(const QList<ResultRow>& rows) {
  qsizetype size = 0;
  for (const ResultRow& row : rows)
    size += row.keyword.size() + row.title.size() + row.url.size() + 16;
  QString text;
  text.reserve(size);
  for (const ResultRow& row : rows) joinRecord(text, row.keyword, row.title, row.url, row.group);
  return text;
}

QString dumpText(const ResultRows& rows) {
  return rows.dumpText();
}

bool writeDumpFile(const QString& path, const QList<ResultRow>& rows, TextFileError* error) {
  const FileResult<> written = writeTextFile(path, dumpFileBytes(dumpText(rows)));
  if (!written && error) *error = written.error();
  return written.ok();
}

bool writeDumpFile(const QString& path, const ResultRows& rows, TextFileError* error) {
  const FileResult<> written = writeTextFile(path, encodeText(dumpText(rows)));
  if (!written && error) *error = written.error();
  return written.ok();
}

TLoadFileThread::TLoadFileThread(TScanTarget* target, const QString& path)
    : TScanThread(target), path_(path) {
  dataFile = path;
}

bool TLoadFileThread::readData(TextFileError* error) {
  std::optional<FileResult<QString>> text;
  try {
    text = readTextFile(path_);
  } catch (const std::bad_alloc&) {
    if (error)
      *error = {TextFileError::cannotOpen, QStringLiteral("Not enough memory to read the file."),
                path_};
    outOfMemory_ = true;
    return false;
  }
  if (!*text) {
    if (error) *error = text->error();
    return false;
  }
  data = std::move(**text);
  return true;
}

void TLoadFileThread::run() {
  TextFileError error;
  outOfMemory_ = false;
  if (!readData(&error)) {
    emit readFailed(outOfMemory_ ? outOfMemoryMessage(QStringLiteral("The load of"), path_)
                                 : error.message());
    return;
  }
  TScanThread::run();
}

void TLoadFileThread::ranOutOfMemory() {
  // The text is let go before the box is asked for.
  data = QString();
  emit readFailed(outOfMemoryMessage(QStringLiteral("The load of"), path_));
}

}  // namespace norvik
