// Result dump files: the rows of the result list saved as match record lines, and a load job
// that reads such a file and displays it. The window's export and the console scanner's
// --output write through the same code, so either file loads in the window.
#pragma once

#include <QList>
#include <QString>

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
FileResult<> writeDumpFile(const QString& path, const QList<ResultRow>& rows);
FileResult<> writeDumpFile(const QString& path, const ResultRows& rows);

// A load-only job that reads its dump file itself, on the job's own thread, so that reading
// and decoding a large file never holds up the window. A mark selects UTF-8 or UTF-16;
// without one the file is in the ANSI code page. The text then goes to DisplayResult as a
// loaded text does. A file that cannot be read displays nothing: the job only sends
// readFailed and ends. Memory that runs out while the file is read or its rows are made ends
// the job alone with readFailed ("… could not be finished: out of memory").
class TLoadFileThread : public TScanThread {
  Q_OBJECT

 public:
  TLoadFileThread(TScanTarget* target, const QString& path);

  const QString& fileName() const { return path_; }

  // Reads and decodes the file into the job's data; the error when it cannot.
  // run() calls it; tests call it and then Execute() on their own thread.
  FileResult<> readData();

 signals:
  // The file could not be read; the text names the file and gives the system's reason.
  // Sent from the job's thread.
  void readFailed(const QString& message);

 protected:
  void run() override;
  void ranOutOfMemory() override;

 private:
  QString path_;
  bool outOfMemory_ = false;  // the last readData ran out of memory
};

}  // namespace norvik
