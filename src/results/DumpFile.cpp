// SPDX-License-Identifier: GPL-3.0-or-later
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
  return writeTextFile(path, dumpFileBytes(dumpText(rows)), error);
}

bool writeDumpFile(const QString& path, const ResultRows& rows, TextFileError* error) {
  return writeTextFile(path, encodeText(dumpText(rows)), error);
}

TLoadFileThread::TLoadFileThread(TScanTarget* target, const QString& path)
    : TScanThread(target), path_(path) {
  dataFile = path;
}

bool TLoadFileThread::readData(TextFileError* error) {
  std::optional<QString> text;
  try {
    text = readTextFile(path_, error);
  } catch (const std::bad_alloc&) {
    if (error) *error = {path_, QStringLiteral("Not enough memory to read the file.")};
    outOfMemory_ = true;
    return false;
  }
  if (!text) return false;
  data = std::move(*text);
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
