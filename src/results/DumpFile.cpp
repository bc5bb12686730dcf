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

FileResult<> writeDumpFile(const QString& path, const QList<ResultRow>& rows) {
  return writeTextFile(path, dumpFileBytes(dumpText(rows)));
}

FileResult<> writeDumpFile(const QString& path, const ResultRows& rows) {
  return writeTextFile(path, encodeText(dumpText(rows)));
}

TLoadFileThread::TLoadFileThread(TScanTarget* target, const QString& path)
    : TScanThread(target), path_(path) {
  dataFile = path;
}

FileResult<> TLoadFileThread::readData() {
  std::optional<FileResult<QString>> text;
  try {
    text = readTextFile(path_);
  } catch (const std::bad_alloc&) {
    outOfMemory_ = true;
    return TextFileError{TextFileError::cannotOpen,
                         QStringLiteral("Not enough memory to read the file."), path_};
  }
  if (!*text) return text->error();
  data = std::move(**text);
  return {};
}

void TLoadFileThread::run() {
  outOfMemory_ = false;
  if (const FileResult<> read = readData(); !read) {
    emit readFailed(outOfMemory_ ? outOfMemoryMessage(QStringLiteral("The load of"), path_)
                                 : read.error().message());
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
