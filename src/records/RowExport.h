// SPDX-License-Identifier: GPL-3.0-or-later
// The window's Export: rows of the result list written to a file through the one record
// writer and the one output file of `norvik-scan --output`, a piece at a time. The bytes are
// those the console writes for the same rows in that format (a CSV for spreadsheets starts
// with UTF-8's byte-order mark besides); the file is replaced only once it is complete.
#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

#include "records/ExportFormats.h"
#include "records/ResultRows.h"
#include "text/TextFile.h"

namespace norvik {

class RecordWriter;

// How an export ended; exportRows gives written or stopped, and an error where it failed.
enum class ExportEnd { written, stopped, failed };

// The rows an export writes: all of them in order, or those at these places in this order.
// A copy of the list's rows shares their table, so the list may go on changing meanwhile;
// what is written is the list as it was when the copy was taken.
class RowsToWrite {
 public:
  RowsToWrite(ResultRows all) : rows_(std::move(all)) {}  // NOLINT(google-explicit-constructor)
  RowsToWrite(ResultRows from, std::vector<int> places)
      : rows_(std::move(from)), places_(std::move(places)), picked_(true) {}
  qsizetype size() const { return picked_ ? qsizetype(places_.size()) : rows_.size(); }
  const CompactRow& at(qsizetype i) const {
    return picked_ ? rows_.at(places_[size_t(i)]) : rows_.at(i);
  }
  // The rows themselves: a table of their own.
  ResultRows toRows() const { return picked_ ? rows_.picked(places_) : rows_; }

 private:
  ResultRows rows_;
  std::vector<int> places_;
  bool picked_ = false;
};

// Called every so many rows with the rows written so far; false asks to stop.
using ExportProgress = std::function<bool(qsizetype done)>;

// Hands the rows, in their order, to the writer, and finishes it: each row with its details.
// False when stopped or when a write failed (writer.failed()).
bool writeRows(RecordWriter& writer, const RowsToWrite& rows, const ExportProgress& progress = {});

// Writes the rows in that format to `path` under the rules of the output file (OutputFile.h):
// a store or any file that is refused, a failed write or a stop leave the old file as it
// was and nothing beside it. Written or stopped; the error when it failed, with the code
// TextFileError::outOfMemory where memory ran out, which ends the export alone.
FileResult<ExportEnd> exportRows(const QString& path, OutputFormat format, bool byteOrderMark,
                                 const RowsToWrite& rows, const ExportProgress& progress = {});

// "… could not be finished: out of memory" for an export or a load of that file.
QString outOfMemoryMessage(const QString& what, const QString& fileName);

}  // namespace norvik
