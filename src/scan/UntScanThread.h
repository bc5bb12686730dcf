// The scan job TScanThread and its helpers: the keyword match test, the recursive file
// search and the pieces of the result display.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QThread>

#include <atomic>
#include <optional>
#include <set>
#include <utility>

#include "scan/ScanTarget.h"

namespace norvik {

class KeywordMatcher;

// Upper-cases every character with its simple one-to-one mapping, so the text keeps its
// length (a sharp s stays one character); letters outside ASCII are upper-cased too.
QString upperText(const QString& text);

// True when the pattern is not empty and occurs in the text, letter case ignored.
bool containsText(const QString& pattern, const QString& text);

// Folders already entered by a search (device and index), so that a loop of links is entered
// only once. One set may be shared by several searches so that no folder is listed twice.
using VisitedFolders = std::set<std::pair<quint64, quint64>>;

// Appends to strList the full path of every file below PathName whose name matches mask
// ("*" and "?", case ignored). A folder's own files come first, then its subfolders depth
// first; hidden and system subfolders are not entered, hidden and system files are listed.
// Missing or unreadable folders add nothing; nothing is reported. An empty PathName searches
// nothing (it would otherwise mean the root of the drive).
void SearchFile(const QString& PathName, const QString& mask, QStringList& strList,
                VisitedFolders* visited = nullptr);

// The file-name part of a path: the text after the last separator.
QString fileNamePart(const QString& path);

// The table and columns a history store is read from, chosen by its file name.
struct StoreTable {
  const char* table;
  const char* titleColumn;
  const char* urlColumn;
  bool operator==(const StoreTable& o) const;
};
// Chromium family: "History" (any case) is urls; a name holding "Index" is pages_content.
std::optional<StoreTable> chromiumTable(const QString& fileName);
// Firefox: "places.sqlite" (any case) is moz_places.
std::optional<StoreTable> firefoxTable(const QString& fileName);

// Pieces of the result display, shared with the console scanner.
//
// The lines of a record text: a line ends at CR LF, lone LF or lone CR; a final line break
// adds no empty line. The views point into `text`.
QList<QStringView> recordLines(QStringView text);
// Keeps the first occurrence of every line, in order (equality over the whole line).
void removeDuplicateLines(QList<QStringView>& lines);
// The four fields of a record line: the texts before the first three ";" and the rest. Where
// no ";" is left, the field is empty and the rest carries over.
struct RecordFields {
  QStringView keyword, title, url, group;
};
RecordFields splitRecordFields(QStringView line);
// A 32-bit signed decimal integer with an optional sign, or nothing.
std::optional<int> parseGroupCode(QStringView text);

// One scan or load job. Callers create it, connect finished to deleteLater, hold it in a
// QPointer, set it up with the three setters and start(QThread::HighestPriority); while it
// runs they only call Terminate. Execute() is the job body; run() calls it, and tests call it
// directly on their own thread.
class TScanThread : public QThread {
  Q_OBJECT

 public:
  explicit TScanThread(TScanTarget* target, QObject* parent = nullptr);
  ~TScanThread() override;

  // The keyword list, from text split into lines (CR LF, CR, LF; no final empty entry).
  void setStrKey(const QString& str);
  void setLoadOnly(bool b);
  void setData(const QString& str);

  // Asks the job to stop at its next check. Safe from any thread.
  void Terminate();
  bool Terminated() const;
  // The stop request alone, without Qt's interruption flag: safe inside a signal handler.
  void terminateFromSignal() noexcept { stop_.store(true, std::memory_order_relaxed); }

  void Execute();

  // Turns a record text into result rows on the target, then shows the statistics.
  virtual void DisplayResult(const QString& text);

  // Rows and progress steps are handed over in batches of at most this many; what is pending
  // goes over once batchInterval milliseconds have passed (the clock is read every 64 items),
  // and always before any other call onto the target.
  static constexpr int rowBatch = 1024;
  static constexpr int stepBatch = 8192;
  static constexpr int batchInterval = 30;

 protected:
  void run() override;

  // The Internet Explorer history names (the shell's History folder); tests give their own.
  virtual QStringList ieHistoryNames();

  QStringList strList;  // found files of the source being read
  QStringList strkey;   // the keywords, in order
  bool loadonly = false;
  QString data;  // the record text of a load-only job

 private:
  enum class Flow { go, stop };

  Flow scanSqliteSource(const QStringList& roots, const QString& mask, bool firefox, int group);
  Flow readSqliteStore(const QString& path, const StoreTable& table, int group);
  Flow scanOperaSource();
  Flow readOperaFile(const QString& path);
  Flow scanIESource();

  // Every call onto the target goes through here: on the target's thread, waiting for it,
  // after handing over whatever rows and steps are still pending.
  template <class F>
  void callTarget(F&& fn);
  void deliverPending();
  void queueStep();
  void queueRow(ResultRow&& row);
  bool batchDue(qsizetype pending, int limit);

  TScanTarget* target_;
  std::atomic<bool> stop_{false};
  QString recordText_;
  KeywordMatcher* matcher_ = nullptr;  // the keywords' matcher while a scan runs

  int pendingSteps_ = 0;
  QList<ResultRow> pendingRows_;
  QElapsedTimer sinceFlush_;
  int sinceClockCheck_ = 0;
};

}  // namespace norvik
