#include "scan/UntScanThread.h"

#include <QMetaObject>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <stdexcept>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "scan/KeywordMatcher.h"
#include "scan/RecordSink.h"
#include "scan/ResultRows.h"
#include "scan/ScanSources.h"
#include "scan/SqliteStore.h"
#include "scan/StoreRows.h"
#include "scan/UntCore.h"
#include "text/TextFile.h"

#ifdef _WIN32
#include <objbase.h>
#endif

namespace norvik {

namespace {

// Stores with fewer rowids than this are stepped on one thread; the others in at most
// maxChunks chunks.
constexpr qint64 splitRowids = 20000;
constexpr quint64 maxChunks = 4096;

// Ranges of rowids from `first` to `last`, ascending, that cover them: at least
// RowReader::chunkRowids each, and at most maxChunks + 1 of them, so that rowids far apart
// (a few huge ones) give longer chunks, not more of them.
std::vector<std::pair<qint64, qint64>> rowidChunks(qint64 first, qint64 last) {
  const quint64 span = quint64(last) - quint64(first);
  const qint64 size = qint64(std::max<quint64>(RowReader::chunkRowids, span / maxChunks + 1));
  std::vector<std::pair<qint64, qint64>> chunks;
  for (qint64 from = first;; from += size) {
    const qint64 to = quint64(last) - quint64(from) < quint64(size) ? last : from + size - 1;
    chunks.emplace_back(from, to);
    if (to == last) return chunks;
  }
}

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

// Rows read before the row count is known, matched already: their steps and records wait
// until the maximum has gone over. Only rows with matches keep their texts.
class HeldRows {
  static constexpr size_t heldLimit = 8 << 20;

 public:
  void add(const char* url, qsizetype urlSize, const char* title, qsizetype titleSize,
           const int* hits, size_t hitCount) {
    if (hitCount == 0) {
      ++quiet_;
      return;
    }
    Row r;
    r.quietBefore = quiet_;
    quiet_ = 0;
    r.url = bytes_.size();
    r.urlSize = urlSize;
    bytes_.append(url, size_t(urlSize));
    r.title = bytes_.size();
    r.titleSize = titleSize;
    bytes_.append(title, size_t(titleSize));
    r.hitFrom = hits_.size();
    r.hitCount = hitCount;
    hits_.insert(hits_.end(), hits, hits + hitCount);
    rows_.push_back(r);
  }

  // Past this many bytes the rows are held no longer: the count is waited for. It keeps the
  // memory of a scan flat on a store so large that counting it takes a while.
  bool full() const { return bytes_.size() + rows_.size() * sizeof(Row) > heldLimit; }

  // Hands every held row to take(url, urlSize, title, titleSize, hits, hitCount), in order,
  // until one gives something other than `next`; a row without matches comes without texts.
  template <class F, class R>
  R replay(F&& take, R next) {
    R flow = next;
    auto quiet = [&](qsizetype n) {
      for (qsizetype q = 0; q < n && flow == next; ++q)
        flow = take(nullptr, 0, nullptr, 0, nullptr, 0);
    };
    for (const Row& r : rows_) {
      quiet(r.quietBefore);
      if (flow != next) break;
      flow = take(bytes_.data() + r.url, r.urlSize, bytes_.data() + r.title, r.titleSize,
                  hits_.data() + r.hitFrom, r.hitCount);
      if (flow != next) break;
    }
    if (flow == next) quiet(quiet_);
    rows_.clear();
    hits_.clear();
    bytes_.clear();
    quiet_ = 0;
    return flow;
  }

 private:
  struct Row {
    qsizetype quietBefore;  // rows without matches just before this one
    size_t url, title, hitFrom, hitCount;
    qsizetype urlSize, titleSize;
  };
  std::string bytes_;
  std::vector<Row> rows_;
  std::vector<int> hits_;
  qsizetype quiet_ = 0;  // rows without matches after the last row kept
};

}  // namespace

TScanThread::TScanThread(TScanTarget* target) : target_(target) {}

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
  const bool batch = !pendingRows_.isEmpty() || pendingSteps_ > 0;
  auto call = [this, &fn] {
    deliverPending();
    fn();
  };
  QObject* context = target_->targetContext();
  if (context && context->thread() != QThread::currentThread())
    QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
  else
    call();
  if (batch) sinceBatch_.restart();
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

bool TScanThread::batchDue(qsizetype pending) {
  if (!sinceBatch_.isValid()) return true;  // the first batch goes at once
  // The first item after a pause goes at once too; after that, the clock is read now and
  // then only, as reading it per row would cost more than the row.
  if (pending > 1 && ++sinceClockCheck_ < clockEvery) return false;
  sinceClockCheck_ = 0;
  return intervalPassed(sinceBatch_.elapsed());
}

void TScanThread::queueStep() {
  if (!pendingRows_.isEmpty()) callTarget([] {});
  ++pendingSteps_;
  if (batchDue(pendingSteps_)) callTarget([] {});
}

void TScanThread::queueRow(const ResultRows& from, qsizetype i, size_t& chunk) {
  if (pendingSteps_ > 0) callTarget([] {});
  pendingRows_.appendFrom(from, i, chunk);
  if (batchDue(pendingRows_.size())) callTarget([] {});
}

void TScanThread::Execute() {
  if (loadonly) {
    DisplayResult(data);
    // A file that holds something other than records is said to be loaded in part: the
    // display alone would show its statistics as if it were loaded whole.
    if (stopLine_ > 0 && !dataFile.isEmpty())
      callTarget([this] { target_->loadStopped(dataFile, stopLine_, rowsShown_); });
    strkey.clear();
    strList.clear();
    data = QString();
    return;
  }

  [[maybe_unused]] ComApartment com;
  if (!sink_) rowSink_ = std::make_unique<RowSink>();
  records().begin(strkey);
  strList.clear();
  doneSent_ = false;
  copiesMade_ = copiesFailed_ = 0;
  copyReason_.clear();
  temporaryReason_.clear();
  {
    // A huge keyword list takes a while to prepare: a stop request ends that too. Memory may
    // run out on the way: then nothing is searched, and every store found is cut short.
    std::optional<KeywordMatcher> matcher;
    matcherFailure_.clear();
    try {
      matcher.emplace(strkey, KeywordMatcher::Layout::automatic, [this] { return Terminated(); });
    } catch (const std::bad_alloc&) {
      matcherFailure_ = QStringLiteral("out of memory while the keywords were prepared");
    } catch (const std::length_error&) {
      matcherFailure_ = QStringLiteral("out of memory while the keywords were prepared");
    }
    // A store's rows are matched on threads of their own (two where the machine has cores
    // enough), beside the one that steps them and this one, which forms the records; they
    // share the one matcher.
    matcher_ = matcher && !matcher->empty() ? &*matcher : nullptr;
    matchThreads_ = std::thread::hardware_concurrency() >= 4 ? 2 : 1;
    SourceSearch search;
    Flow flow = matcher && matcher->stopped() ? Flow::stop : Flow::go;
    // The classic six first, in their order, then the added places of every group.
    for (const ScanSource& source : flow == Flow::go ? scanSources() : QList<ScanSource>()) {
      switch (source.kind) {
        case StoreKind::chromium:
        case StoreKind::firefox:
          flow = scanSqliteSource(search, source);
          break;
        case StoreKind::operaText:
          flow = scanOperaSource(search, source);
          break;
        case StoreKind::ieHistory:
          flow = scanIESource();
          break;
        case StoreKind::none:
          break;
      }
      if (flow == Flow::stop) break;
    }
    matcher_ = nullptr;
  }

  // Without a single store read the scan has read no history database, which would look
  // just like a scan without matches: it is said once. Not after a stop, which may have come
  // first.
  if (copiesMade_ == 0 && copiesFailed_ > 0 && !Terminated()) {
    const bool temporary = !temporaryReason_.isEmpty();
    const QString folder = temporary ? StoreCopy::temporaryFolder() : QString();
    const QString reason = temporary ? temporaryReason_ : copyReason_;
    callTarget([this, &folder, &reason] { target_->noStoreCopied(folder, reason); });
  }

  // Whatever ended the scan, the records found so far are displayed (a sink has them all
  // already) and the buttons restored.
  if (rowSink_) {
    DisplayRows(rowSink_->rows());
    rowSink_.reset();
  }
  callTarget([this] { target_->scanDone(); });
  doneSent_ = true;
  strkey.clear();
  strList.clear();
}

RecordSink& TScanThread::records() {
  return sink_ ? *sink_ : *rowSink_;
}

template <class F>
TScanThread::Flow TScanThread::guardedStore(const QString& path, F&& read) {
  // What a store holds is gone once it has thrown: reporting it takes little memory.
  try {
    return read();
  } catch (const std::bad_alloc&) {
    return cutShort(path, QStringLiteral("out of memory"), true);
  } catch (const std::length_error&) {
    return cutShort(path, QStringLiteral("out of memory"), true);  // a text too long to hold
  } catch (const std::exception& e) {
    return cutShort(path, QString::fromLocal8Bit(e.what()), false);
  } catch (...) {
    return cutShort(path, QStringLiteral("an unknown failure"), false);
  }
}

TScanThread::Flow TScanThread::cutShort(const QString& path, const QString& reason,
                                        bool outOfMemory) {
  if (Terminated()) return Flow::stop;
  callTarget([&] { target_->storeCutShort(path, reason, outOfMemory); });
  return Flow::go;
}

TScanThread::Flow TScanThread::sqliteFailed(const QString& path, int code) {
  if (Terminated()) return Flow::stop;
  if (isLocked(code) || isInterrupted(code)) return Flow::go;  // held by another program
  // A store's journal or log that a search mask takes for a store (History Index ...-journal)
  // is none: it is tried, fails, and is passed over in silence.
  for (const char* companion : {"-journal", "-wal", "-shm"})
    if (path.endsWith(QLatin1String(companion), Qt::CaseInsensitive)) return Flow::go;
  return cutShort(path,
                  code != 0 ? sqliteReason(code) : QStringLiteral("its rows cannot be counted"),
                  isOutOfMemory(code));
}

TScanThread::Flow TScanThread::scanSqliteSource(SourceSearch& search, const ScanSource& source) {
  strList.clear();
  search.find(source, strList);
  for (qsizetype i = 0; i < strList.size(); ++i) {
    const QString path = strList[i];
    const auto table = storeTable(source.kind, fileNamePart(path));
    if (!table) continue;
    if (guardedStore(path, [&] {
          if (!matcherFailure_.isEmpty()) return cutShort(path, matcherFailure_, true);
          return readSqliteStore(path, *table, source.group);
        }) == Flow::stop)
      return Flow::stop;
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::readSqliteStore(const QString& path, const StoreTable& table,
                                               int group) {
  // Declared in this order so that the reader and the count end before the statements, the
  // statements before the connection, and the connection before the store's copy.
  StoreFile store;
  if (!store.open(path)) {
    const StoreCopy::Failure& failure = store.failure();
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
  ++copiesMade_;  // read in place or copied
  // Every connection the store may need is opened now: then a private copy needs its name no
  // more, and loses it.
  SqliteDb db, otherDb, countDb;
  if (!store.connect(db)) return sqliteFailed(path, db.errorCode());
  const bool otherOpen = store.connect(otherDb);
  const bool countOpen = store.connect(countDb);
  store.letGoOfName();
  const auto stop = [this] { return Terminated(); };
  db.interruptWhen(stop);
  // A store without the table is another kind of database, passed over; one whose schema
  // cannot be read at all (no database, a damaged first page) is cut short.
  int schemaError = 0;
  if (!isTable(db, table.table, &schemaError))
    return schemaError != 0 ? sqliteFailed(path, schemaError) : Flow::go;
  // A store is read as every column of every row: a store that cannot give that is passed
  // over, and the two columns are found by name among all of them. When both are there, the
  // rows are stepped through a query of those two columns alone, which gives the same rows
  // in the same order without making SQLite extract every other column of every row.
  QByteArray rowsSql = QByteArray("SELECT * FROM ") + table.table;
  SqliteStatement all;
  if (!all.prepare(db, rowsSql)) return sqliteFailed(path, all.error());
  int urlColumn = all.columnIndex(table.urlColumn);
  int titleColumn = all.columnIndex(table.titleColumn);
  const bool columnsFound = urlColumn >= 0 && titleColumn >= 0;
  SqliteStatement two;
  SqliteStatement* rowsQuery = &all;
  // NOT INDEXED: an index covering both columns would otherwise change the row order.
  const QByteArray twoSql = QByteArray("SELECT ") + table.urlColumn + ", " + table.titleColumn +
                            " FROM " + table.table + " NOT INDEXED";
  if (columnsFound && two.prepare(db, twoSql)) {
    rowsQuery = &two;
    rowsSql = twoSql;
    urlColumn = 0;
    titleColumn = 1;
  }

  // A large store is stepped on two threads and connections, in chunks of rowids that they
  // take in turn, each chunk in rowid order: chunk after chunk the rows come as one scan of
  // the table gives them. Not where a column is named like the rowid, which the name would
  // then stand for, nor in a table without rowids.
  SqliteStatement chunkSteps, otherChunkSteps;
  std::vector<RowSource> sources{{&db, rowsQuery}};
  std::vector<std::pair<qint64, qint64>> chunks;
  if (rowsQuery == &two && all.columnIndex("_rowid_") < 0 && all.columnIndex("rowid") < 0 &&
      all.columnIndex("oid") < 0) {
    const auto range = rowidRange(db, table.table);
    const QByteArray chunkSql = twoSql + " WHERE _rowid_ BETWEEN ?1 AND ?2";
    if (range && quint64(range->second) - quint64(range->first) >= quint64(splitRowids) &&
        chunkSteps.prepare(db, chunkSql) && otherOpen) {
      otherDb.interruptWhen(stop);
      if (otherChunkSteps.prepare(otherDb, chunkSql)) {
        sources = {{&db, &chunkSteps}, {&otherDb, &otherChunkSteps}};
        chunks = rowidChunks(range->first, range->second);
      }
    }
  }

  // The rows are stepped and matched on threads of their own while this one forms the
  // records, and counted on a connection of their own meanwhile. Until the count is known, the rows
  // are matched but held back; then the maximum goes over and the held rows follow, so that the
  // window sees maximum, steps and records, and the stop checks act, as if each row were read after
  // the count. Where the count fails (a damaged page in its way) the rows that can be stepped are
  // counted instead, so that the bar fills as far as the store can be read; a store whose
  // rows cannot be counted at all is passed over, records and all.
  RecordSink& out = records();
  const RecordSink::EntryForm form = columnsFound ? out.entryForm() : nullptr;
  RowCount count;
  RowReader reader(sources, std::move(chunks), std::max(urlColumn, 0), std::max(titleColumn, 0),
                   columnsFound ? matcher_ : nullptr, matchThreads_, form, group,
                   [&store] { return store.unchanged(); });
  HeldRows held;
  bool maxKnown = false;

  // One row once the maximum is known: a stop check; a missing column ends the store; the
  // records of the keywords found, each after a stop check; a step. `formed`: what the
  // sink's entry form made of the row ahead, if anything.
  auto take = [&](const char* url, qsizetype urlSize, const char* title, qsizetype titleSize,
                  const int* hits, size_t hitCount, const char* formed = nullptr,
                  size_t formedSize = 0) {
    if (Terminated()) return RowFlow::stop;
    if (!columnsFound) return RowFlow::end;
    if (hitCount > 0) {
      if (formed)
        out.entryFormed(title, titleSize, url, urlSize, group, formed, formedSize);
      else
        out.entryUtf8(title, titleSize, url, urlSize, group);
      for (size_t i = 0; i < hitCount; ++i) {
        if (Terminated()) return RowFlow::stop;
        out.add(hits[i]);
      }
    }
    queueStep();
    return RowFlow::next;
  };

  for (const RowBatch* batch = reader.next();; batch = reader.next()) {
    if (!count.started())  // the first step is done
      count.start(countOpen ? &countDb : nullptr, table.table, rowsSql, stop);
    if (batch) {
      for (const RowBatch::Row& row : batch->rows) {
        const char* url = batch->url(row);
        const char* title = batch->title(row);
        const int* hits = batch->hitsOf(row);
        const size_t hitCount = row.hitCount;
        if (!maxKnown) {
          held.add(url, row.urlSize, title, row.titleSize, hits, hitCount);
          if (!columnsFound) break;  // the store ends at this row
          continue;
        }
        const RowFlow flow =
            take(url, row.urlSize, title, row.titleSize, hits, hitCount,
                 hitCount > 0 && form ? batch->formedOf(row) : nullptr, row.formedSize);
        if (flow == RowFlow::stop) return Flow::stop;
        if (flow == RowFlow::end) return Flow::go;
      }
    }
    if (!maxKnown && (!batch || !columnsFound || count.ready() || Terminated() || held.full())) {
      const auto rows = count.result();
      if (!rows) return sqliteFailed(path, count.failure());
      if (*rows >= 1) {
        const int max = clampToInt(*rows);
        callTarget([this, max] { target_->progressSetMax(max); });
      }
      maxKnown = true;
      const RowFlow flow = held.replay(take, RowFlow::next);
      if (flow == RowFlow::stop) return Flow::stop;
      if (flow == RowFlow::end) return Flow::go;
    }
    if (!batch) break;
  }
  if (reader.failed() && Terminated()) return Flow::stop;  // interrupted by the stop request
  if (reader.changed())
    callTarget([this, &path] { target_->storeChangedWhileRead(path); });
  else if (reader.failed() && sqliteFailed(path, reader.failure()) == Flow::stop)
    return Flow::stop;
  // The rows have ended, at the last one or at a failed step (a store damaged part-way).
  // Either way the records found stay and the bar goes back to 0, so that the next store's
  // progress does not start from where this one ended.
  callTarget([this] { target_->progressReset(); });
  return Flow::go;
}

TScanThread::Flow TScanThread::scanOperaSource(SourceSearch& search, const ScanSource& source) {
  strList.clear();
  search.find(source, strList);
  for (qsizetype i = 0; i < strList.size(); ++i) {
    const QString path = strList[i];
    if (guardedStore(path, [&] {
          if (!matcherFailure_.isEmpty()) return cutShort(path, matcherFailure_, true);
          return readOperaFile(path, source.group);
        }) == Flow::stop)
      return Flow::stop;
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::readOperaFile(const QString& path, int group) {
  const auto lines = readTextLines(path);
  if (!lines) return Flow::go;
  if (!matcher_) return Flow::go;  // no keyword can match: nothing to look for
  KeywordSearch matcher(*matcher_);
  const qsizetype n = lines->size();
  for (qsizetype i = 0; i < n; ++i) {
    if (Terminated()) return Flow::stop;
    const QString& line = (*lines)[i];
    if (!isUrlLine(line)) continue;
    if (i + 1 == n) continue;                  // the last line has no next line
    if (isUrlLine((*lines)[i + 1])) continue;  // an address is followed by a non-address
    // An address on the first line has no line before it: its title is empty.
    const QString title = i > 0 ? (*lines)[i - 1] : QString();
    matcher.beginRow();
    matcher.feed(line);
    matcher.feed(title);
    if (!matcher.hasHits()) continue;
    records().entry(title, line, group);
    for (int k : matcher.hits()) records().add(k);
  }
  return Flow::go;
}

TScanThread::Flow TScanThread::scanIESource() {
  // The History folder is one store.
  const QString place = QStringLiteral("Internet Explorer History");
  return guardedStore(place, [&] {
    const QStringList names = ieHistoryNames();
    if (!matcherFailure_.isEmpty())
      return names.isEmpty() ? Flow::go : cutShort(place, matcherFailure_, true);
    const QString title = QString::fromLatin1(ieTitle);
    std::optional<KeywordSearch> matcher;
    if (matcher_) matcher.emplace(*matcher_);
    for (const QString& name : names) {
      if (Terminated()) return Flow::stop;
      if (!matcher) continue;
      matcher->beginRow();
      matcher->feed(name);
      if (!matcher->hasHits()) continue;
      records().entry(title, name, groupInternetExplorer);
      for (int k : matcher->hits()) {
        if (Terminated()) return Flow::stop;
        records().add(k);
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
  stopLine_ = rowsShown_ = 0;
  sinceBatch_.invalidate();  // the first rows are shown at once
  ResultRows rows;           // the rows of the text, made as they are shown
  rows.reserve(size_t(lines.size()));
  std::string entry;
  const RowKeyword* keyword = nullptr;
  size_t chunk = 0;
  for (const QStringView line : lines) {
    if (Terminated()) break;
    const RecordFields f = splitRecordFields(line);
    const auto code = parseGroupCode(f.group);
    if (!code) {  // not a record: the display ends here
      stopLine_ = lineNumberAt(text, line.data() - text.data());
      break;
    }
    entry.clear();
    formEntryText(entry, f.title, f.url, *code);
    // The lines of a file mostly repeat the keyword of the line before.
    if (!keyword || keyword->field != f.keyword) keyword = rows.keywords().intern(f.keyword);
    rows.addRow(rows.putEntry(entry), keyword);
    queueRow(rows, rows.size() - 1, chunk);
    ++rowsShown_;
    if (isBrowserGroup(*code)) ++counts[*code];
  }
  // The last rows in a call of their own, so that the window lays them out before it opens
  // the statistics window; then the end steps, in one call.
  if (!pendingRows_.isEmpty()) callTarget([] {});
  callTarget([this, &counts] {
    target_->progressReset();
    target_->showStats(counts);
  });
}

void TScanThread::DisplayRows(ResultRows& rows) {
  GroupCounts counts = {};
  bool isscan = false;
  callTarget([this, &isscan] { isscan = target_->duplicatesChecked(); });
  if (isscan) rows.removeDuplicates();
  const int max = clampToInt(rows.size());
  callTarget([this, max] { target_->progressSetMax(max); });
  stopLine_ = rowsShown_ = 0;
  sinceBatch_.invalidate();  // the first rows are shown at once
  size_t chunk = 0;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (Terminated()) break;
    queueRow(rows, i, chunk);
    ++rowsShown_;
    const int code = rows.at(i).group();
    if (isBrowserGroup(code)) ++counts[code];
  }
  if (!pendingRows_.isEmpty()) callTarget([] {});
  callTarget([this, &counts] {
    target_->progressReset();
    target_->showStats(counts);
  });
}

}  // namespace norvik
