#include "scan/UntScanThread.h"

#include <QMetaObject>

#include <climits>

#include "platform/platform.h"
#include "scan/KeywordMatcher.h"
#include "scan/ScanSources.h"
#include "scan/SqliteStore.h"
#include "scan/UntCore.h"
#include "text/TextFile.h"

#ifdef _WIN32
#include <objbase.h>
#endif

namespace norvik {

namespace {

int clampToInt(qint64 n) {
  return n > INT_MAX ? INT_MAX : int(n);
}

// The shell calls of the Internet Explorer source need a single-threaded COM apartment.
class ComApartment {
 public:
#ifdef _WIN32
  ComApartment() : entered_(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComApartment() {
    if (entered_) CoUninitialize();
  }

 private:
  bool entered_;
#endif
};

}  // namespace

TScanThread::TScanThread(TScanTarget* target) : target_(target) {
  sinceFlush_.start();
}

TScanThread::~TScanThread() = default;

void TScanThread::setStrKey(const QString& str) {
  strkey = splitLines(str);
}

void TScanThread::setLoadOnly(bool b) {
  loadonly = b;
}

void TScanThread::setData(const QString& str) {
  data = str;
}

void TScanThread::Terminate() {
  stop_.store(true, std::memory_order_release);
  requestInterruption();
}

bool TScanThread::Terminated() const {
  return stop_.load(std::memory_order_acquire) || isInterruptionRequested();
}

void TScanThread::run() {
  try {
    Execute();
  } catch (...) {
    // Out of memory, most likely: the window still gets its buttons back. The calls onto
    // the window run on its own thread, so nothing they do is caught here.
    if (!doneSent_)
      callTarget([this] { loadonly ? target_->progressReset() : target_->scanDone(); });
  }
}

template <class F>
void TScanThread::callTarget(F&& fn) {
  if (!target_) {
    pendingRows_.clear();
    pendingSteps_ = 0;
    return;
  }
  auto call = [this, &fn] {
    deliverPending();
    fn();
  };
  QObject* context = target_->targetContext();
  if (context && context->thread() != QThread::currentThread())
    QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
  else
    call();
  sinceFlush_.restart();
  sinceClockCheck_ = 0;
}

void TScanThread::deliverPending() {
  // At most one kind is pending at a time (queueStep and queueRow see to it), so the order
  // of rows and steps stays that of the calls one by one.
  if (!pendingRows_.isEmpty()) {
    target_->appendRows(pendingRows_);
    pendingRows_.clear();
  }
  if (pendingSteps_ > 0) {
    target_->progressStep(pendingSteps_);
    pendingSteps_ = 0;
  }
}

bool TScanThread::batchDue(qsizetype pending, int limit) {
  if (pending >= limit) return true;
  if (++sinceClockCheck_ < 64) return false;  // reading the clock per row would cost more
  sinceClockCheck_ = 0;
  return sinceFlush_.elapsed() >= batchInterval;
}

void TScanThread::queueStep() {
  if (!pendingRows_.isEmpty()) callTarget([] {});
  ++pendingSteps_;
  if (batchDue(pendingSteps_, stepBatch)) callTarget([] {});
}

void TScanThread::queueRow(ResultRow&& row) {
  if (pendingSteps_ > 0) callTarget([] {});
  pendingRows_.append(std::move(row));
  if (batchDue(pendingRows_.size(), rowBatch)) callTarget([] {});
}

void TScanThread::Execute() {
  if (loadonly) {
    DisplayResult(data);
    strkey.clear();
    strList.clear();
    data = QString();
    return;
  }

  [[maybe_unused]] ComApartment com;
  recordText_.clear();
  strList.clear();
  doneSent_ = false;
  copiesMade_ = copiesFailed_ = 0;
  copyReason_.clear();
  temporaryReason_.clear();
  {
    // A huge keyword list takes a while to prepare: a stop request ends that too.
    KeywordMatcher matcher(strkey, KeywordMatcher::Layout::automatic,
                           [this] { return Terminated(); });
    SourceSearch search;
    Flow flow = matcher.stopped() ? Flow::stop : Flow::go;
    // The classic six first, in their order, then the added places of every group.
    for (const ScanSource& source : flow == Flow::go ? scanSources() : QList<ScanSource>()) {
      switch (source.kind) {
        case StoreKind::chromium:
        case StoreKind::firefox:
          flow = scanSqliteSource(matcher, search, source);
          break;
        case StoreKind::operaText:
          flow = scanOperaSource(matcher, search, source);
          break;
        case StoreKind::ieHistory:
          flow = scanIESource(matcher);
          break;
        case StoreKind::none:
          break;
      }
      if (flow == Flow::stop) break;
    }
  }

  // Without a single copy the scan has read no history database, which would look just like
  // a scan without matches: it is said once. Not after a stop, which may have come first.
  if (copiesMade_ == 0 && copiesFailed_ > 0 && !Terminated()) {
    const bool temporary = !temporaryReason_.isEmpty();
    const QString folder = temporary ? StoreCopy::temporaryFolder() : QString();
    const QString reason = temporary ? temporaryReason_ : copyReason_;
    callTarget([this, &folder, &reason] { target_->noStoreCopied(folder, reason); });
  }

  // Whatever ended the scan, the records found so far are displayed and the buttons restored.
  DisplayResult(recordText_);
  callTarget([this] { target_->scanDone(); });
  doneSent_ = true;
  strkey.clear();
  strList.clear();
  recordText_ = QString();
}

template <class F>
TScanThread::Flow TScanThread::guardedStore(F&& read) {
  try {
    return read();
  } catch (...) {
    return Flow::go;
  }
}

TScanThread::Flow TScanThread::scanSqliteSource(KeywordMatcher& matcher, SourceSearch& search,
                                                const ScanSource& source) {
  strList.clear();
  search.find(source, strList);
  for (qsizetype i = 0; i < strList.size(); ++i) {
    const QString path = strList[i];
    const auto table = storeTable(source.kind, fileNamePart(path));
    if (!table) continue;
    if (guardedStore([&] { return readSqliteStore(matcher, path, *table, source.group); }) ==
        Flow::stop)
      return Flow::stop;
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::readSqliteStore(KeywordMatcher& matcher, const QString& path,
                                               const StoreTable& table, int group) {
  // Declared in this order so that the statement goes before the connection, and the
  // connection before the copy's folder.
  StoreCopy copy;
  if (!copy.make(path)) {
    const StoreCopy::Failure& failure = copy.failure();
    ++copiesFailed_;
    copyReason_ = failure.reason;
    QString reason;
    if (failure.temporaryFolder) {
      temporaryReason_ = failure.reason;
      reason = QStringLiteral("no private copy of it can be made in \"%1\": %2")
                   .arg(StoreCopy::temporaryFolder(), failure.reason);
    } else {
      reason = QStringLiteral("it cannot be read: %1").arg(failure.reason);
    }
    callTarget([this, &path, &reason] { target_->storeNotCopied(path, reason); });
    return Flow::go;
  }
  ++copiesMade_;
  SqliteDb db;
  if (!db.open(copy.path())) return Flow::go;
  db.interruptWhen([this] { return Terminated(); });
  if (!isTable(db, table.table)) return Flow::go;
  auto rows = countRows(db, table.table);
  if (!rows && Terminated()) return Flow::stop;
  // A store is read as every column of every row: a store that cannot give that is passed
  // over, and the two columns are found by name among all of them. When both are there, the
  // rows are stepped through a query of those two columns alone, which gives the same rows
  // in the same order without making SQLite extract every other column of every row.
  SqliteStatement all;
  if (!all.prepare(db, QByteArray("SELECT * FROM ") + table.table)) return Flow::go;
  int urlColumn = all.columnIndex(table.urlColumn);
  int titleColumn = all.columnIndex(table.titleColumn);
  SqliteStatement two;
  SqliteStatement* rowsQuery = &all;
  if (urlColumn >= 0 && titleColumn >= 0 &&
      // NOT INDEXED: an index covering both columns would otherwise change the row order.
      two.prepare(db, QByteArray("SELECT ") + table.urlColumn + ", " + table.titleColumn +
                          " FROM " + table.table + " NOT INDEXED")) {
    rowsQuery = &two;
    urlColumn = 0;
    titleColumn = 1;
  }
  SqliteStatement& st = *rowsQuery;
  if (!rows) {
    // The count fails where a damaged page lies in its way, yet the rows before the damage
    // can still be read, as below. Their number, found by stepping them once, is the bar's
    // maximum: the bar then fills as far as the store can be read.
    rows = st.countSteps();
    if (Terminated()) return Flow::stop;
  }

  if (*rows >= 1) {
    const int max = clampToInt(*rows);
    callTarget([this, max] { target_->progressSetMax(max); });
  }
  for (;;) {
    const auto step = st.step();
    if (step == SqliteStatement::Step::done) break;
    if (step == SqliteStatement::Step::error) {
      if (Terminated()) return Flow::stop;  // interrupted by the stop request
      // A store that breaks part-way (a damaged page) ends here. The records found before
      // the damage are kept; the progress bar goes back to 0 so that the next store's
      // progress does not start from where this one broke off.
      callTarget([this] { target_->progressReset(); });
      return Flow::go;
    }
    if (Terminated()) return Flow::stop;
    if (urlColumn < 0 || titleColumn < 0) return Flow::go;  // a missing column ends the store
    qsizetype urlSize = 0, titleSize = 0;
    const char* url = st.text(urlColumn, &urlSize);
    const char* title = st.text(titleColumn, &titleSize);
    if (!matcher.empty()) {
      matcher.beginRow();
      matcher.feedUtf8Pair(url, urlSize, title, titleSize);
      if (matcher.hasHits()) {
        const QString urlText = KeywordMatcher::decodeUtf8(url, urlSize);
        const QString titleText = KeywordMatcher::decodeUtf8(title, titleSize);
        for (int k : matcher.hits()) {
          if (Terminated()) return Flow::stop;
          appendRecord(recordText_, strkey[k], titleText, urlText, group);
        }
      }
    }
    queueStep();
  }
  callTarget([this] { target_->progressReset(); });
  return Flow::go;
}

TScanThread::Flow TScanThread::scanOperaSource(KeywordMatcher& matcher, SourceSearch& search,
                                               const ScanSource& source) {
  strList.clear();
  search.find(source, strList);
  for (qsizetype i = 0; i < strList.size(); ++i) {
    const QString path = strList[i];
    if (guardedStore([&] { return readOperaFile(matcher, path, source.group); }) == Flow::stop)
      return Flow::stop;
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::readOperaFile(KeywordMatcher& matcher, const QString& path,
                                             int group) {
  const auto lines = readTextLines(path);
  if (!lines) return Flow::go;
  const qsizetype n = lines->size();
  for (qsizetype i = 0; i < n; ++i) {
    if (Terminated()) return Flow::stop;
    const QString& line = (*lines)[i];
    if (!isUrlLine(line)) continue;
    if (i + 1 == n) continue;                  // the last line has no next line
    if (isUrlLine((*lines)[i + 1])) continue;  // an address is followed by a non-address
    // An address on the first line has no line before it: its title is empty.
    const QString title = i > 0 ? (*lines)[i - 1] : QString();
    if (matcher.empty()) continue;
    matcher.beginRow();
    matcher.feed(line);
    matcher.feed(title);
    for (int k : matcher.hits()) appendRecord(recordText_, strkey[k], title, line, group);
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::scanIESource(KeywordMatcher& matcher) {
  // The History folder is one store.
  return guardedStore([&] {
    const QStringList names = ieHistoryNames();
    const QString title = QString::fromLatin1(ieTitle);
    for (const QString& name : names) {
      if (Terminated()) return Flow::stop;
      if (matcher.empty()) continue;
      matcher.beginRow();
      matcher.feed(name);
      for (int k : matcher.hits()) {
        if (Terminated()) return Flow::stop;
        appendRecord(recordText_, strkey[k], title, name, groupInternetExplorer);
      }
    }
    return Flow::go;
  });
}

QStringList TScanThread::ieHistoryNames() {
  std::vector<platform::Text> names;
  platform::listIEHistory(&names);
  QStringList list;
  list.reserve(qsizetype(names.size()));
  for (const auto& n : names) list.append(toQString(n));
  return list;
}

void TScanThread::DisplayResult(const QString& text) {
  GroupCounts counts = {};  // chromec, ffc, opc, iec, rmc, cdc and the added groups, by code
  QList<QStringView> lines = splitLineViews(text);
  bool isscan = false;
  callTarget([this, &isscan] { isscan = target_->duplicatesChecked(); });
  if (isscan) removeDuplicateLines(lines);
  const int max = clampToInt(lines.size());
  callTarget([this, max] { target_->progressSetMax(max); });
  for (const QStringView line : lines) {
    if (Terminated()) break;
    const RecordFields f = splitRecordFields(line);
    const auto code = parseGroupCode(f.group);
    if (!code) break;  // not a record: the display ends here
    queueRow({f.keyword.toString(), f.title.toString(), f.url.toString(), *code});
    if (isBrowserGroup(*code)) ++counts[*code];
  }
  // The end steps, in one call, after the last rows.
  callTarget([this, &counts] {
    target_->progressReset();
    target_->showStats(counts);
  });
}

}  // namespace norvik
