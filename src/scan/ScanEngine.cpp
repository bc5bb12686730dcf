// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/ScanEngine.h"

#include <QSet>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "records/RecordFormat.h"
#include "records/RecordSink.h"
#include "scan/KeywordMatcher.h"
#include "scan/StoreRows.h"
#include "sources/OperaHistory.h"
#include "sources/ScanSources.h"
#include "sources/SqliteStore.h"
#include "sources/UntIEHistory.h"
#include "text/TextFile.h"

#ifdef _WIN32
#include <objbase.h>
#endif

namespace norvik {

#ifdef _WIN32
ComApartment::ComApartment() : entered_(SUCCEEDED(CoInitialize(nullptr))) {}
ComApartment::~ComApartment() {
  if (entered_) CoUninitialize();
}
#endif

namespace {

// Ranges of rowids from `first` to `last`, ascending, that cover them: at least
// RowReader::chunkRowids each, and at most maxChunks + 1 of them, so that rowids far apart
// (a few huge ones) give longer chunks, not more of them.
std::vector<std::pair<qint64, qint64>> rowidChunks(qint64 first, qint64 last) {
  const quint64 span = quint64(last) - quint64(first);
  const qint64 size =
      qint64(std::max<quint64>(RowReader::chunkRowids, span / ScanEngine::maxChunks + 1));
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

// The browser profile of a store: the name of the folder that holds it.
QString profileOf(const QString& path) {
  qsizetype end = path.size();
  while (end > 0 && !platform::isPathSeparator(path[end - 1].unicode())) --end;
  if (end == 0) return {};
  qsizetype start = end - 1;
  while (start > 0 && !platform::isPathSeparator(path[start - 1].unicode())) --start;
  return path.mid(start, end - 1 - start);
}

// Rows read before the row count is known, matched already: their steps and records wait
// until the maximum has gone over. Only rows with matches keep their texts.
class HeldRows {
  static constexpr size_t heldLimit = 8 << 20;

 public:
  void add(const char* url, qsizetype urlSize, const char* title, qsizetype titleSize,
           const int* hits, size_t hitCount, const RowVisits& visits) {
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
    r.visits = visits;
    hits_.insert(hits_.end(), hits, hits + hitCount);
    rows_.push_back(r);
  }

  // Past this many bytes the rows are held no longer: the count is waited for. It keeps the
  // memory of a scan flat on a store so large that counting it takes a while.
  bool full() const { return bytes_.size() + rows_.size() * sizeof(Row) > heldLimit; }

  // Hands every held row to take(url, urlSize, title, titleSize, hits, hitCount, visits), in order,
  // until one gives something other than `next`; a row without matches comes without texts.
  template <class F, class R>
  R replay(F&& take, R next) {
    R flow = next;
    auto quiet = [&](qsizetype n) {
      for (qsizetype q = 0; q < n && flow == next; ++q)
        flow = take(nullptr, 0, nullptr, 0, nullptr, 0, RowVisits());
    };
    for (const Row& r : rows_) {
      quiet(r.quietBefore);
      if (flow != next) break;
      flow = take(bytes_.data() + r.url, r.urlSize, bytes_.data() + r.title, r.titleSize,
                  hits_.data() + r.hitFrom, r.hitCount, r.visits);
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
    RowVisits visits;
  };
  std::string bytes_;
  std::vector<Row> rows_;
  std::vector<int> hits_;
  qsizetype quiet_ = 0;  // rows without matches after the last row kept
};

}  // namespace

// One SQLite store read from end to end, in named steps: open it in place or copy it, prepare
// its queries, plan the chunks of rowids its rows are stepped in, then read: the rows are
// stepped and matched while they are counted, held back until the count is known, and
// replayed once the maximum has gone over.
class ScanEngine::SqliteStoreScan {
 public:
  SqliteStoreScan(ScanEngine& engine, const QString& path, const StoreTable& table, int group)
      : e_(engine), path_(path), table_(table), group_(group) {
    details_.profile = profileOf(path);
    details_.store = path;
  }
  // The queries point into the object itself.
  SqliteStoreScan(const SqliteStoreScan&) = delete;
  SqliteStoreScan& operator=(const SqliteStoreScan&) = delete;

  Flow run() {
    if (const auto ended = openOrCopy()) return *ended;
    if (const auto ended = prepare()) return *ended;
    planChunks();
    return read();
  }

 private:
  // What comes after one row of a store: the next row, the stop, or the end of the store.
  enum class RowFlow { next, stop, end };
  static constexpr size_t entriesAhead = 16;

  // The store opened where it lies or copied, and every connection it may need opened: then
  // a private copy needs its name no more, and loses it. Something when the store ends here.
  std::optional<Flow> openOrCopy() {
    if (Result<> opened = store_.open(path_); !opened) return notCopied(opened.error());
    ++e_.copiesMade_;  // read in place or copied
    Result<> connected = store_.connect(db_);
    if (!connected && store_.inPlace() && cannotOpen(connected.error().code)) {
      // SQLite cannot open it where it lies, though the system can (a link to a path longer
      // than SQLite takes): a private copy can be opened.
      db_.close();
      if (Result<> copied = store_.copyInstead(path_); !copied) {
        --e_.copiesMade_;
        return notCopied(copied.error());
      }
      connected = store_.connect(db_);
    }
    if (!connected) return e_.sqliteFailed(path_, connected.error().code);
    otherOpen_ = store_.connect(otherDb_).ok();
    countOpen_ = store_.connect(countDb_).ok();
    // A range leaves most rows to SQLite to pass over: more connections walk the table.
    if (e_.range_.bounded())
      for (size_t i = 0; i < std::size(rangeDb_); ++i)
        rangeOpen_[i] = store_.connect(rangeDb_[i]).ok();
    store_.letGoOfName();
    db_.interruptWhen(e_.stopped_);
    return std::nullopt;
  }

  // The store passed over, no private copy of it made: told with the copy's reason.
  Flow notCopied(const Error& failure) {
    ++e_.copiesFailed_;
    e_.copyReason_ = failure.text;
    QString reason;
    if (failure.code == StoreCopy::copyNotWritten) {
      e_.temporaryReason_ = failure.text;
      reason = QStringLiteral("no private copy of it can be made in \"%1\": %2")
                   .arg(temporaryFolder(), failure.text);
    } else {
      reason = QStringLiteral("it cannot be read: %1").arg(failure.text);
    }
    e_.storeFailed_ = true;
    e_.events_.storeNotCopied(path_, reason);
    return Flow::go;
  }

  // The table looked for and the queries prepared. A store without the table is another kind
  // of database, passed over; one whose schema cannot be read at all (no database, a damaged
  // first page) is cut short. A store is read as every column of every row: a store that
  // cannot give that is passed over, and the two columns are found by name among all of
  // them. When both are there, the rows are stepped through a query of those two columns
  // alone, which gives the same rows in the same order without making SQLite extract every
  // other column of every row.
  std::optional<Flow> prepare() {
    const Result<bool> isStoreTable = isTable(db_, table_.table);
    if (!isStoreTable.ok()) return e_.sqliteFailed(path_, isStoreTable.error().code);
    if (!*isStoreTable) return Flow::go;
    rowsSql_ = QByteArray("SELECT * FROM ") + table_.table;
    if (Result<> prepared = all_.prepare(db_, rowsSql_); !prepared)
      return e_.sqliteFailed(path_, prepared.error().code);
    urlColumn_ = all_.columnIndex(table_.urlColumn);
    titleColumn_ = all_.columnIndex(table_.titleColumn);
    columnsFound_ = urlColumn_ >= 0 && titleColumn_ >= 0;
    // The visit columns where the table has them and the sink wants them; a table without
    // them gives no visits.
    if (e_.sink_.wantsDetails()) {
      if (table_.visitsColumn) visitColumns_.visits = all_.columnIndex(table_.visitsColumn);
      if (table_.lastVisitColumn)
        visitColumns_.lastVisit = all_.columnIndex(table_.lastVisitColumn);
    }
    // NOT INDEXED: an index covering both columns would otherwise change the row order.
    twoSql_ = QByteArray("SELECT ") + table_.urlColumn + ", " + table_.titleColumn;
    VisitColumns picked;
    int next = 2;
    if (table_.perVisit) {
      // One row per address: its rows counted, and the title of its latest visit (the row
      // that the one MAX() picks gives the bare title column).
      const bool hasTime = table_.lastVisitColumn && all_.columnIndex(table_.lastVisitColumn) >= 0;
      if (hasTime) {
        twoSql_ += QByteArray(", MAX(") + table_.lastVisitColumn + ")";
        if (visitColumns_.lastVisit >= 0) picked.lastVisit = next;
        ++next;
      }
      if (e_.sink_.wantsDetails()) {
        twoSql_ += ", COUNT(*)";
        picked.visits = next++;
      }
    } else {
      if (visitColumns_.visits >= 0) {
        twoSql_ += QByteArray(", ") + table_.visitsColumn;
        picked.visits = next++;
      }
      if (visitColumns_.lastVisit >= 0) {
        twoSql_ += QByteArray(", ") + table_.lastVisitColumn;
        picked.lastVisit = next++;
      }
    }
    twoSql_ += QByteArray(" FROM ") + table_.table + " NOT INDEXED";
    // A range of visits is a condition on the last visit, read as the row's value is read
    // (CAST gives what sqlite3_column_int64 gives: NULL stays NULL, text its number). Its
    // bounds are parameters 3 and 4, after the chunk's rowids.
    const QByteArray lastVisit = rangeColumn();
    const QByteArray allRowsSql =
        twoSql_ + (table_.perVisit ? " GROUP BY " + QByteArray(table_.urlColumn) : "");
    if (!table_.perVisit && !lastVisit.isEmpty())
      twoSql_ += " WHERE CAST(" + lastVisit + " AS INTEGER) BETWEEN ?3 AND ?4";
    if (table_.perVisit) twoSql_ += QByteArray(" GROUP BY ") + table_.urlColumn;
    if (table_.perVisit && !lastVisit.isEmpty())
      twoSql_ += " HAVING CAST(MAX(" + lastVisit + ") AS INTEGER) BETWEEN ?3 AND ?4";
    if (columnsFound_ && two_.prepare(db_, twoSql_) && bindRange(two_)) {
      rowsQuery_ = &two_;
      rowsSql_ = twoSql_;
      urlColumn_ = 0;
      titleColumn_ = 1;
      visitColumns_ = picked;
      inRangeOnly_ = !lastVisit.isEmpty();
      if (inRangeOnly_) countSql_ = allRowsSql;
    }
    return std::nullopt;
  }

  // The last-visit column that a range of visits is a condition on: none without a range,
  // for a store whose clock has no times, or for a table without that column.
  QByteArray rangeColumn() {
    if (!e_.range_.bounded() || !table_.lastVisitColumn) return {};
    const auto bounds = visitValueBounds(table_.clock, e_.range_.from, e_.range_.to);
    if (!bounds || all_.columnIndex(table_.lastVisitColumn) < 0) return {};
    rangeValues_ = *bounds;
    return table_.lastVisitColumn;
  }
  // The range's lowest and highest value, where the statement has the condition.
  bool bindRange(SqliteStatement& st) {
    if (rangeColumn().isEmpty()) return true;
    return st.bind(3, rangeValues_.first) && st.bind(4, rangeValues_.second);
  }

  // A large store is stepped on two threads and connections, in chunks of rowids that they
  // take in turn, each chunk in rowid order: chunk after chunk the rows come as one scan of
  // the table gives them. Not where a column is named like the rowid, which the name would
  // then stand for, nor in a table without rowids, nor in a table of visits, whose visits of
  // one address may lie in any chunk.
  void planChunks() {
    sources_ = {{&db_, rowsQuery_}};
    if (rowsQuery_ != &two_ || table_.perVisit || all_.columnIndex("_rowid_") >= 0 ||
        all_.columnIndex("rowid") >= 0 || all_.columnIndex("oid") >= 0)
      return;
    const auto range = rowidRange(db_, table_.table);
    const QByteArray chunkSql =
        twoSql_ + (inRangeOnly_ ? " AND" : " WHERE") + " _rowid_ BETWEEN ?1 AND ?2";
    if (range && quint64(range->second) - quint64(range->first) >= quint64(splitRowids) &&
        chunkSteps_.prepare(db_, chunkSql) && bindRange(chunkSteps_) && otherOpen_) {
      otherDb_.interruptWhen(e_.stopped_);
      if (otherChunkSteps_.prepare(otherDb_, chunkSql) && bindRange(otherChunkSteps_)) {
        sources_ = {{&db_, &chunkSteps_}, {&otherDb_, &otherChunkSteps_}};
        chunks_ = rowidChunks(range->first, range->second);
        for (size_t i = 0; inRangeOnly_ && i < std::size(rangeDb_); ++i) {
          if (!rangeOpen_[i]) continue;
          rangeDb_[i].interruptWhen(e_.stopped_);
          if (rangeSteps_[i].prepare(rangeDb_[i], chunkSql) && bindRange(rangeSteps_[i]))
            sources_.push_back({&rangeDb_[i], &rangeSteps_[i]});
        }
      }
    }
  }

  // The rows are stepped and matched on threads of their own while this one forms the
  // records, and counted on a connection of their own meanwhile. Until the count is known,
  // the rows are matched but held back; then the maximum goes over and the held rows follow,
  // so that the events come, and the stop checks act, as if each row were read after the
  // count. Where the count fails (a damaged page in its way) the rows that can be stepped are
  // counted instead, so that the bar fills as far as the store can be read; a store whose
  // rows cannot be counted at all is passed over, records and all.
  Flow read() {
    RecordSink& out = e_.sink_;
    form_ = columnsFound_ ? out.entryForm() : nullptr;
    RowCount count;
    RowReader reader(
        sources_, std::move(chunks_), std::max(urlColumn_, 0), std::max(titleColumn_, 0),
        columnsFound_ ? e_.matcher_ : nullptr, e_.matchThreads_, form_, group_,
        [this] { return store_.unchanged(); }, visitColumns_);
    for (const RowBatch* batch = reader.next();; batch = reader.next()) {
      if (!count.started())  // the first step is done
        // A table of visits has more rows than entries: its entries are counted by stepping.
        // The bar runs over every row of the store, those outside a range too.
        count.start(countOpen_ ? &countDb_ : nullptr, table_.perVisit ? nullptr : table_.table,
                    inRangeOnly_ ? countSql_ : rowsSql_, e_.stopped_);
      if (batch) {
        const size_t rowCount = batch->rows.size();
        for (size_t at = 0; at < rowCount; ++at) {
          const RowBatch::Row& row = batch->rows[at];
          // The sink is told of an entry a few rows ahead, so that its memory waits overlap.
          if (form_ && maxKnown_ && at + entriesAhead < rowCount) {
            const RowBatch::Row& ahead = batch->rows[at + entriesAhead];
            if (ahead.hitCount > 0)
              out.entryAhead(batch->formedOf(ahead), ahead.formedSize, batch->hitsOf(ahead),
                             ahead.hitCount);
          }
          const char* url = batch->url(row);
          const char* title = batch->title(row);
          const int* hits = batch->hitsOf(row);
          const size_t hitCount = row.hitCount;
          if (!maxKnown_) {
            held_.add(url, row.urlSize, title, row.titleSize, hits, hitCount, row.visits);
            if (!columnsFound_) break;  // the store ends at this row
            continue;
          }
          const RowFlow flow =
              take(url, row.urlSize, title, row.titleSize, hits, hitCount, row.visits,
                   hitCount > 0 && form_ ? batch->formedOf(row) : nullptr, row.formedSize);
          if (flow == RowFlow::stop) return Flow::stop;
          if (flow == RowFlow::end) return Flow::go;
        }
      }
      if (!maxKnown_ &&
          (!batch || !columnsFound_ || count.ready() || e_.stopped() || held_.full())) {
        if (const auto ended = countThenReplay(count)) return *ended;
      }
      if (!batch) break;
    }
    return finish(reader);
  }

  // The maximum once the count is known (none for a store without rows), then every row
  // held until then. Something when the store ends here.
  std::optional<Flow> countThenReplay(RowCount& count) {
    const Result<qint64> rows = count.result();
    if (!rows) return e_.sqliteFailed(path_, rows.error().code);
    if (*rows >= 1) e_.events_.progressSetMax(clampToInt(*rows));
    maxKnown_ = true;
    countedRows_ = *rows;
    const RowFlow flow = held_.replay(
        [this](const char* url, qsizetype urlSize, const char* title, qsizetype titleSize,
               const int* hits, size_t hitCount, const RowVisits& visits) {
          return take(url, urlSize, title, titleSize, hits, hitCount, visits);
        },
        RowFlow::next);
    if (flow == RowFlow::stop) return Flow::stop;
    if (flow == RowFlow::end) return Flow::go;
    return std::nullopt;
  }

  // One row once the maximum is known: a stop check; a missing column ends the store; the
  // entry's details, then the records of the keywords found, each after a stop check; a step.
  // `formed`: what the sink's entry form made of the row ahead, if anything.
  RowFlow take(const char* url, qsizetype urlSize, const char* title, qsizetype titleSize,
               const int* hits, size_t hitCount, const RowVisits& visits,
               const char* formed = nullptr, size_t formedSize = 0) {
    if (e_.stopped()) return RowFlow::stop;
    if (!columnsFound_) return RowFlow::end;
    if (hitCount > 0) {
      RecordSink& out = e_.sink_;
      details_.visits = visits.hasVisits ? std::optional<qint64>(visits.visits) : std::nullopt;
      details_.lastVisit =
          visits.hasLastVisit ? visitTimeMs(table_.clock, visits.lastVisit) : std::nullopt;
      out.entryDetails(details_);
      if (formed)
        out.entryFormed(title, titleSize, url, urlSize, group_, formed, formedSize);
      else
        out.entryUtf8(title, titleSize, url, urlSize, group_);
      for (size_t i = 0; i < hitCount; ++i) {
        if (e_.stopped()) return RowFlow::stop;
        out.add(hits[i]);
      }
    }
    ++e_.storeRows_;
    e_.events_.progressStep();
    return RowFlow::next;
  }

  // The rows have ended, at the last one or at a failed step (a store damaged part-way).
  // Either way the records found stay and the bar goes back to 0, so that the next store's
  // progress does not start from where this one ended.
  Flow finish(const RowReader& reader) {
    const Result<> stepped = reader.stepResult();
    if (!stepped && e_.stopped()) return Flow::stop;  // interrupted by the stop request
    if (reader.changed()) {
      e_.storeFailed_ = true;
      e_.events_.storeChangedWhileRead(path_);
    } else if (!stepped && e_.sqliteFailed(path_, stepped.error().code) == Flow::stop) {
      return Flow::stop;
    } else if (stepped && inRangeOnly_) {
      // The statement passed over the rows outside the range: read to its end, the store
      // counts them as steps too, so that the bar fills as without a range.
      for (qint64 n = e_.storeRows_; n < countedRows_; ++n) {
        if (e_.stopped()) return Flow::stop;
        e_.events_.progressStep();
      }
    }
    e_.events_.progressReset();
    return Flow::go;
  }

  ScanEngine& e_;
  const QString& path_;
  const StoreTable& table_;
  const int group_;

  // Declared in this order so that the statements end before the connections, and the
  // connections before the store's copy (the reader and the count, in read(), end first).
  StoreFile store_;
  SqliteDb db_, otherDb_, countDb_;
  SqliteDb rangeDb_[2];  // the further connections of a range
  bool otherOpen_ = false, countOpen_ = false;
  bool rangeOpen_[2] = {};
  SqliteStatement all_, two_, chunkSteps_, otherChunkSteps_;
  SqliteStatement rangeSteps_[2];
  SqliteStatement* rowsQuery_ = &all_;
  QByteArray rowsSql_, twoSql_;
  int urlColumn_ = -1, titleColumn_ = -1;
  VisitColumns visitColumns_;
  bool columnsFound_ = false;
  bool inRangeOnly_ = false;                 // the rows are stepped with the range's condition
  QByteArray countSql_;                      // then: every row, without it
  qint64 countedRows_ = 0;                   // the rows counted for the bar
  std::pair<qint64, qint64> rangeValues_{};  // its bounds, as the store writes its times
  EntryDetails details_;
  std::vector<RowSource> sources_;
  std::vector<std::pair<qint64, qint64>> chunks_;
  RecordSink::EntryForm form_ = nullptr;
  HeldRows held_;
  bool maxKnown_ = false;
};

ScanEngine::ScanEngine(RecordSink& sink, ScanEvents& events, StopCheck stopped)
    : sink_(sink), events_(events), stopped_(std::move(stopped)) {}

ScanEngine::~ScanEngine() = default;

void ScanEngine::setSources(QList<ScanSource> sources) {
  sources_ = std::move(sources);
  sourcesSet_ = true;
}

void ScanEngine::setIEHistoryNames(NameList names) {
  ieNames_ = std::move(names);
}

bool ScanEngine::run(const QStringList& keywords) {
  [[maybe_unused]] ComApartment com;
  sink_.begin(keywords);
  found_.clear();
  copiesMade_ = copiesFailed_ = 0;
  databasesTried_ = databasesUnread_ = 0;
  copyReason_.clear();
  temporaryReason_.clear();
  Flow flow = Flow::go;
  {
    // A huge keyword list takes a while to prepare: a stop request ends that too. Memory may
    // run out on the way: then nothing is searched, and every store found is cut short.
    std::optional<KeywordMatcher> matcher;
    matcherFailure_.clear();
    try {
      matcher.emplace(keywords, KeywordMatcher::Layout::automatic, stopped_);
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
    if (matcher && matcher->stopped()) flow = Flow::stop;
    // The classic six first, in their order, then the added places of every group.
    const QList<ScanSource> sources = flow != Flow::go ? QList<ScanSource>()
                                      : sourcesSet_    ? sources_
                                                       : scanSources();
    findStores(sources);
    for (qsizetype i = 0; i < sources.size(); ++i) {
      const ScanSource& source = sources[i];
      const QStringList& stores = storesOf_[i];
      switch (source.kind) {
        case StoreKind::chromium:
        case StoreKind::firefox:
        case StoreKind::epiphany:
        case StoreKind::falkon:
        case StoreKind::qutebrowser:
          flow = scanSqliteSource(source, stores);
          break;
        case StoreKind::operaText:
          flow = scanOperaSource(source, stores);
          break;
        case StoreKind::ieHistory:
          flow = scanIESource(stores);
          break;
        case StoreKind::none:
          break;
      }
      if (flow == Flow::stop) break;
    }
    matcher_ = nullptr;
  }
  found_.clear();
  storesOf_.clear();

  // Without a single store read the scan has read no history database, which would look
  // just like a scan without matches: it is said once. Not after a stop, which may have come
  // first.
  if (copiesMade_ == 0 && copiesFailed_ > 0 && !stopped()) {
    const bool temporary = !temporaryReason_.isEmpty();
    events_.noStoreCopied(temporary ? temporaryFolder() : QString(),
                          temporary ? temporaryReason_ : copyReason_);
  } else if (databasesTried_ > 0 && databasesUnread_ == databasesTried_ && !stopped()) {
    // Opened, every one of them, and not one row of any read (each damaged, say).
    events_.noStoreCopied(QString(), QString());
  }
  return flow != Flow::stop && !stopped();
}

template <class F>
ScanEngine::Flow ScanEngine::guardedStore(const QString& path, F&& read) {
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

ScanEngine::Flow ScanEngine::cutShort(const QString& path, const QString& reason,
                                      bool outOfMemory) {
  if (stopped()) return Flow::stop;
  events_.storeCutShort(path, reason, outOfMemory);
  return Flow::go;
}

ScanEngine::Flow ScanEngine::sqliteFailed(const QString& path, int code) {
  if (stopped()) return Flow::stop;
  if (isLocked(code) || isInterrupted(code)) return Flow::go;  // held by another program
  // A store's journal or log that a search mask takes for a store (History Index ...-journal)
  // is none: it is tried, fails, and is passed over in silence.
  for (const char* companion : {"-journal", "-wal", "-shm"})
    if (path.endsWith(QLatin1String(companion), Qt::CaseInsensitive)) return Flow::go;
  // Memory that runs out says nothing of the store itself: it is not counted as unreadable,
  // nor is anything thrown (a thread the system would not start, say).
  if (!isOutOfMemory(code)) storeFailed_ = true;
  return cutShort(path,
                  code != 0 ? sqliteReason(code) : QStringLiteral("its rows cannot be counted"),
                  isOutOfMemory(code));
}

void ScanEngine::findStores(const QList<ScanSource>& sources) {
  // Found in the order read, by one search, so that a folder reached twice is read once,
  // as listSourceStores finds them.
  SourceSearch search;
  UnlistedFolders unlisted;
  storesOf_.clear();
  storesOf_.reserve(sources.size());
  storeNumber_ = storeTotal_ = 0;
  for (const ScanSource& source : sources) {
    QStringList stores;
    if (source.kind == StoreKind::ieHistory) {
      const QString folder = specialFolderPath(platform::csidlHistory);
      if (!folder.isEmpty()) stores.append(folder);
    } else {
      QStringList found;
      search.find(source, found, &unlisted);
      for (const QString& path : found)
        if (readsStore(source.kind, fileNamePart(path))) stores.append(path);
    }
    storeTotal_ += int(stores.size());
    storesOf_.append(std::move(stores));
  }
  // Each folder once, though several sources may look into it.
  QSet<QString> told;
  for (const UnlistedFolder& folder : std::as_const(unlisted)) {
    if (stopped()) break;
    QString path = folder.path;  // without the separator that ends it
    if (path.size() > 1) path.chop(1);
    if (!told.contains(path)) {
      told.insert(path);
      events_.folderNotListed(path, folder.reason);
    }
  }
}

void ScanEngine::storeStarted(int group, const QString& path) {
  if (!stopped()) events_.storeStarted(++storeNumber_, storeTotal_, group, path);
}

ScanEngine::Flow ScanEngine::scanSqliteSource(const ScanSource& source, const QStringList& stores) {
  found_ = stores;
  for (const QString& path : stores) {
    const auto table = storeTable(source.kind, fileNamePart(path));
    if (!table) continue;
    storeStarted(source.group, path);
    storeFailed_ = false;
    storeRows_ = 0;
    ++databasesTried_;
    if (guardedStore(path, [&] {
          if (!matcherFailure_.isEmpty()) return cutShort(path, matcherFailure_, true);
          return SqliteStoreScan(*this, path, *table, source.group).run();
        }) == Flow::stop)
      return Flow::stop;
    if (storeFailed_ && storeRows_ == 0) ++databasesUnread_;
  }
  return Flow::go;
}

ScanEngine::Flow ScanEngine::scanOperaSource(const ScanSource& source, const QStringList& stores) {
  found_ = stores;
  for (const QString& path : stores) {
    storeStarted(source.group, path);
    if (guardedStore(path, [&] {
          if (!matcherFailure_.isEmpty()) return cutShort(path, matcherFailure_, true);
          return readOperaFile(path, source.group);
        }) == Flow::stop)
      return Flow::stop;
  }
  return Flow::go;
}

ScanEngine::Flow ScanEngine::readOperaFile(const QString& path, int group) {
  const auto lines = readTextLines(path);
  if (!lines) return Flow::go;
  if (!matcher_) return Flow::go;  // no keyword can match: nothing to look for
  KeywordSearch matcher(*matcher_);
  EntryDetails details;
  details.profile = profileOf(path);
  details.store = path;
  const bool whole = forEachOperaEntry(
      *lines, [this] { return stopped(); },
      [&](const QString& title, const QString& url, const QString& lineAfter) {
        matcher.beginRow();
        matcher.feed(url);
        matcher.feed(title);
        if (!matcher.hasHits()) return;
        details.lastVisit = operaVisitMs(lineAfter);
        sink_.entryDetails(details);
        sink_.entry(title, url, group);
        for (int k : matcher.hits()) sink_.add(k);
      });
  return whole ? Flow::go : Flow::stop;
}

ScanEngine::Flow ScanEngine::scanIESource(const QStringList& stores) {
  // The History folder is one store, told started where the system has one.
  const QString place = QStringLiteral("Internet Explorer History");
  for (const QString& folder : stores) storeStarted(groupInternetExplorer, folder);
  return guardedStore(place, [&] {
    const QStringList names = ieNames_ ? ieNames_() : shellHistoryNames();
    if (!matcherFailure_.isEmpty())
      return names.isEmpty() ? Flow::go : cutShort(place, matcherFailure_, true);
    const QString title = QString::fromLatin1(ieTitle);
    EntryDetails details;
    if (!names.isEmpty()) details.store = specialFolderPath(platform::csidlHistory);
    std::optional<KeywordSearch> matcher;
    if (matcher_) matcher.emplace(*matcher_);
    for (const QString& name : names) {
      if (stopped()) return Flow::stop;
      if (!matcher) continue;
      matcher->beginRow();
      matcher->feed(name);
      if (!matcher->hasHits()) continue;
      sink_.entryDetails(details);
      sink_.entry(title, name, groupInternetExplorer);
      for (int k : matcher->hits()) {
        if (stopped()) return Flow::stop;
        sink_.add(k);
      }
    }
    return Flow::go;
  });
}

}  // namespace norvik
