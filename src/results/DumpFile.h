// SPDX-License-Identifier: GPL-3.0-or-later
// Result dump files: the rows of the result list saved as match record lines, and a load job
// that reads such a file and displays it. The window's export and the console scanner's
// --output write through the same code, so either file loads in the window.
#pragma once

#include <QFile>
#include <QList>
#include <QString>

#include <memory>

#include "scan/ScanTarget.h"
#include "scan/UntScanThread.h"
#include "text/TextFile.h"

namespace norvik {

// The rows in order as record lines: keyword, title, URL and group id joined by ";", each
// line ended by CR LF. The fields are written as the rows hold them (escaped already).
QString dumpText(const QList<ResultRow>& rows);
QString dumpText(const ResultRows& rows);

// Writes the rows to a dump file in the written form of the text files (ANSI code page, no
// mark), atomically: on any failure an existing file is left as it was and no partial file
// remains. An empty list gives an empty file.
bool writeDumpFile(const QString& path, const QList<ResultRow>& rows,
                   TextFileError* error = nullptr);
bool writeDumpFile(const QString& path, const ResultRows& rows, TextFileError* error = nullptr);

// A load-only job that reads its dump file itself, on the job's own thread, so that reading
// and decoding a large file never holds up the window. A mark selects UTF-8 or UTF-16;
// without one the file is in the ANSI code page. The file is decoded a piece at a time and
// its lines become rows as they come, so that the text is never in memory whole. A file that
// cannot be opened displays nothing: the job only sends readFailed and ends. A read that
// fails part-way, or memory that runs out while the rows are made, takes back the rows the
// job handed over (the list is as it was before the load) and ends the job alone with
// readFailed (the system's reason, or "… could not be finished: out of memory").
class LoadFileThread : public TScanThread {
  Q_OBJECT

 public:
  LoadFileThread(ScanTarget* target, const QString& path);
  ~LoadFileThread() override;

  const QString& fileName() const { return path_; }

  // Opens the file for the display; false (and the error) when it cannot be opened. run()
  // calls it; tests call it and then Execute() on their own thread.
  bool readData(TextFileError* error);
  // The bytes decoded at a time (tests give small pieces, to cut lines across them).
  void setPieceSize(qsizetype size) { pieceSize_ = size; }

 signals:
  // The file could not be read; the text names the file and gives the system's reason.
  // Sent from the job's thread.
  void readFailed(const QString& message);

 protected:
  void run() override;
  void ranOutOfMemory() override;
  void displayLoad() override;

 private:
  QString path_;
  std::unique_ptr<QFile> file_;  // opened by readData, for the display
  qsizetype pieceSize_ = defaultPieceSize;
  bool outOfMemory_ = false;  // the last readData ran out of memory
};

}  // namespace norvik
