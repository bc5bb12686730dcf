// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/DumpFile.h"

#include <new>
#include <utility>

#include "records/RecordFormat.h"
#include "records/RowExport.h"

namespace norvik {

QString dumpText(const QList<ResultRow>& rows) {
  qsizetype size = 0;
  // The 16 is spare room per row for what joinRecord adds to the three texts; a low estimate costs
  // only a reallocation.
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

LoadFileThread::LoadFileThread(ScanTarget* target, const QString& path)
    : TScanThread(target), path_(path) {
  dataFile = path;
}

LoadFileThread::~LoadFileThread() = default;

bool LoadFileThread::readData(TextFileError* error) {
  try {
    file_ = std::make_unique<QFile>();
    if (openRegularFile(*file_, path_, error)) return true;
  } catch (const std::bad_alloc&) {
    if (error) *error = {path_, QStringLiteral("Not enough memory to read the file.")};
    outOfMemory_ = true;
  }
  file_.reset();
  return false;
}

namespace {

// Lines in the text, as splitLineViews counts them: CR LF, lone CR and lone LF each end one.
qint64 lineBreaks(QStringView text) {
  qint64 n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\n' || (c == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))) ++n;
  }
  return n;
}

}  // namespace

void LoadFileThread::displayLoad() {
  if (!file_) return;
  QFile& file = *file_;
  const qint64 size = file.size();
  // The lines of the whole file, from those of the bytes read so far.
  const auto estimate = [&](qint64 lines) {
    const qint64 read = file.pos();
    return read > 0 && read < size ? qint64(double(lines) * double(size) / double(read)) : lines;
  };
  bool begun = false, stopped = false;
  bool afterCr = false;  // the last piece ended with CR: an LF that begins this one is its pair
  qint64 lines = 0;      // lines ended so far
  QString carry;         // the start of a line that goes on in the next piece
  TextPieces out;
  out.piece = [&](QStringView piece) {
    if (piece.isEmpty()) return true;  // a piece of bytes too short for a character
    if (!begun) {
      // The first maximum, from the first piece: exact when it is the whole file.
      const qint64 inPiece =
          lineBreaks(piece) +
          (file.pos() >= size && piece.back() != u'\r' && piece.back() != u'\n' ? 1 : 0);
      beginLines(estimate(inPiece));
      begun = true;
    }
    const qsizetype n = piece.size();
    qsizetype start = 0;
    if (afterCr && n > 0 && piece[0] == u'\n') start = 1;
    afterCr = false;
    for (qsizetype i = start; i < n; ++i) {
      const char16_t c = piece[i].unicode();
      if (c != u'\r' && c != u'\n') continue;
      QStringView line = piece.sliced(start, i - start);
      if (!carry.isEmpty()) {
        carry.append(line);
        line = carry;
      }
      ++lines;
      if (!displayLine(line)) {
        stopped = true;
        return false;
      }
      carry.clear();
      if (c == u'\r') {
        if (i + 1 < n && piece[i + 1] == u'\n')
          ++i;
        else if (i + 1 == n)
          afterCr = true;
      }
      start = i + 1;
    }
    carry.append(piece.sliced(start));
    expectLines(estimate(lines));
    return true;
  };
  out.restart = [&] {
    // The file is in the other pass of the code page: what it showed so far is taken back.
    if (begun) undoLines();
    lines = 0;
    carry.clear();
    afterCr = false;
  };
  QString reason;
  const bool read = decodeTextPieces(file, out, pieceSize_, &reason);
  file_.reset();
  if (!read) {
    if (begun) abandonLines();
    emit readFailed(TextFileError{path_, reason}.message());
    return;
  }
  if (!begun) beginLines(0);                             // an empty file
  if (!stopped && !carry.isEmpty()) displayLine(carry);  // the last line, without its break
  carry = QString();
  endLines();
}

void LoadFileThread::run() {
  TextFileError error;
  outOfMemory_ = false;
  if (!readData(&error)) {
    emit readFailed(outOfMemory_ ? outOfMemoryMessage(QStringLiteral("The load of"), path_)
                                 : error.message());
    return;
  }
  TScanThread::run();
}

void LoadFileThread::ranOutOfMemory() {
  // The file and the text are let go before the box is asked for.
  file_.reset();
  data = QString();
  emit readFailed(outOfMemoryMessage(QStringLiteral("The load of"), path_));
}

}  // namespace norvik
