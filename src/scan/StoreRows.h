// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a store's rows beside the matching: the rows are stepped on a thread of their own,
// matched against the keywords on threads of their own, and handed over in order, in batches
// through a bounded queue; the rows are counted on a second connection meanwhile.
#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "records/RecordSink.h"
#include "sources/SqliteStore.h"
#include "text/Result.h"

namespace norvik {

class KeywordMatcher;

// A row's visit count and last visit as the store wrote them (the last visit in the store's
// own clock); a column that is NULL, or that the statement has not, gives none.
struct RowVisits {
  qint64 visits = 0, lastVisit = 0;
  bool hasVisits = false, hasLastVisit = false;
};

// The columns of a statement that hold the visit count and the last visit; -1: none.
struct VisitColumns {
  int visits = -1, lastVisit = -1;
};

// Rows in the order the statement gave them: the bytes of each row's url and title, as
// SqliteStatement::text gives them, its visits, and the keywords found in them
// (KeywordMatcher::hits).
struct RowBatch {
  struct Row {
    qsizetype url, urlSize, title, titleSize;
    size_t hitFrom, hitCount;
    size_t formedFrom, formedSize;  // in `formed`, for a row with hits
    RowVisits visits;
  };
  std::string bytes;
  std::vector<Row> rows;
  std::vector<int> hits;
  // What the record sink's entry form made of each row with hits, where it has one.
  std::string formed;
  const char* url(const Row& r) const { return bytes.data() + r.url; }
  const char* title(const Row& r) const { return bytes.data() + r.title; }
  const int* hitsOf(const Row& r) const { return hits.data() + r.hitFrom; }
  const char* formedOf(const Row& r) const { return formed.data() + r.formedFrom; }

  enum class State { filled, matching, ready };
  State state = State::filled;
};

// What steps a store's rows: a connection and a prepared statement on it.
struct RowSource {
  const SqliteDb* db;
  SqliteStatement* st;
};

// Steps a store's rows on threads of their own and matches them on `matchThreads` threads of
// their own that share `matcher` (none, or no threads: the rows have no hits), handing them
// over in order.
// With one source and no chunks its statement is stepped once, to the end. With chunks (rowid
// ranges, ascending, that cover the table) every source's statement takes the lowest and the
// highest rowid of a chunk as its parameters 1 and 2, and the sources step the chunks in
// turn, the first source the first chunk, the next the next, and so on, each on a thread of
// its own: chunk after chunk, the rows still come as one scan of the table in rowid order
// gives them. The rows of the chunks after one whose step fails are never handed over. The
// first source starts at once, the others once it has stepped once (so that they find the
// store brought to its last committed state). A source's statement and connection are used
// by its thread alone from the construction until next() has returned null or the reader is
// gone; the destructor stops the threads and waits for them.
class RowReader {
 public:
  RowReader(std::span<const RowSource> sources, std::vector<std::pair<qint64, qint64>> chunks,
            int urlColumn, int titleColumn, const KeywordMatcher* matcher, int matchThreads,
            RecordSink::EntryForm form = nullptr, int group = 0,
            std::function<bool()> unchanged = {}, VisitColumns visitColumns = {});
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // The next batch, valid until the next call; null once every row has been handed over.
  // Throws std::bad_alloc when a matching thread ran out of memory.
  const RowBatch* next();
  // After next() has returned null: an error with SQLite's code where the rows ended because
  // a step failed (SQLITE_NOMEM too where memory ran out on the way).
  Result<> stepResult() const;
  // After next() has returned null: whether they ended because unchanged() said, after a
  // batch was stepped, that the store had changed; that batch and every later one are
  // never handed over.
  bool changed() const { return changed_.load(); }

  // Each source has at most queueBatches batches filled or waiting at a time, each of at most
  // batchRows rows or, past its first row, batchBytes bytes. A chunk is a few batches long,
  // so that a source runs ahead of the rows handed over by a chunk or so.
  static constexpr int queueBatches = 8;
  static constexpr int batchRows = 4096;
  static constexpr qsizetype batchBytes = 1024 * 1024;
  static constexpr qint64 chunkRowids = 4 * batchRows;

 private:
  struct Source {
    const SqliteDb* db;
    SqliteStatement* st;
    std::vector<std::unique_ptr<RowBatch>> batches;
    std::vector<RowBatch*> free;  // room for queueBatches from the start
    std::condition_variable emptied;
    std::thread thread;
  };
  struct Chunk {
    std::deque<RowBatch*> full;  // in row order, until the caller takes them
    bool ended = false;          // its source has handed over its last batch
    bool failed = false;
    int failure = 0;  // SQLite's code of the failed step
  };

  // Stops the threads that run and waits for them.
  void stopThreads();
  void run(size_t index);  // the thread of sources_[index]
  void match(const KeywordMatcher& matcher);
  RowBatch* takeFree(Source& source);
  void hand(size_t chunk, RowBatch* batch, bool last, bool failed, int failure = 0);
  void startOthers();

  const int urlColumn_, titleColumn_;
  const VisitColumns visitColumns_;
  const bool matching_;
  const RecordSink::EntryForm form_;  // of each row with hits, by the matching threads
  const int group_;
  const std::function<bool()> unchanged_;
  std::atomic<bool> changed_{false};
  std::vector<std::pair<qint64, qint64>> ranges_;  // of the chunks; none: one chunk, unbound
  std::mutex mutex_;
  // filled_: a batch for the matchers; ready_: one for the caller.
  std::condition_variable filled_, ready_;
  std::vector<std::unique_ptr<Source>> sources_;
  std::vector<Chunk> chunks_;
  size_t handing_ = 0;               // the chunk whose rows go over now
  bool othersStarted_ = false;       // the threads of the sources after the first run
  RowBatch* current_ = nullptr;      // the batch the caller holds
  Source* currentSource_ = nullptr;  // and its source
  bool cancel_ = false;
  bool matchFailed_ = false;  // a matcher ran out of memory
  bool failed_ = false;
  int failure_ = 0;
  std::vector<std::thread> matchers_;
};

// COUNT(*) of a table on a connection of its own, on a thread of its own. Where the count
// fails (a damaged page in its way) the rows of the query that reads the store are counted
// instead, as far as they can be stepped.
class RowCount {
 public:
  RowCount() = default;
  ~RowCount();
  RowCount(const RowCount&) = delete;
  RowCount& operator=(const RowCount&) = delete;

  // Starts counting on `db`, a connection to the store that nothing else uses and that
  // outlives the count (null: the table cannot be counted); a null `table` counts the steps
  // of `rowsSql` alone. Start it once the first connection has stepped once, so that it
  // finds the store brought to its last committed state already and need not wait for a
  // lock. The connection ends what it runs once stop() says so, or once the count goes away.
  void start(SqliteDb* db, const char* table, const QByteArray& rowsSql,
             std::function<bool()> stop);
  bool started() const { return thread_.joinable() || done_.load(); }
  bool ready() const { return done_.load(std::memory_order_acquire); }
  // Waits for the count; SQLite's code of the failure when the table could not be counted
  // (SQLITE_NOMEM where memory ran out; SQLITE_OK after a stop).
  Result<qint64> result();

 private:
  // A stop request, or the count going away before it is done.
  bool unwanted() const;

  SqliteDb* db_ = nullptr;
  QByteArray table_, rowsSql_;
  int failure_ = 0;
  std::function<bool()> stop_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> abandoned_{false};
  std::optional<qint64> rows_;
};

}  // namespace norvik
