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

#include "scan/SqliteStore.h"

namespace norvik {

class KeywordMatcher;

// Rows in the order the statement gave them: the bytes of each row's url and title, as
// SqliteStatement::text gives them, and the keywords found in them (KeywordMatcher::hits).
struct RowBatch {
  struct Row {
    qsizetype url, urlSize, title, titleSize;
    size_t hitFrom, hitCount;
  };
  std::string bytes;
  std::vector<Row> rows;
  std::vector<int> hits;
  const char* url(const Row& r) const { return bytes.data() + r.url; }
  const char* title(const Row& r) const { return bytes.data() + r.title; }
  const int* hitsOf(const Row& r) const { return hits.data() + r.hitFrom; }

  enum class State { filled, matching, ready };
  State state = State::filled;
};

// Steps a prepared statement on a thread of its own, and matches the rows with each of the
// given matchers on a thread of its own (none: the rows have no hits). The statement and its
// connection are used by the stepping thread alone from the construction until next() has
// returned null or the reader is gone; the destructor stops the threads and waits for them.
class RowReader {
 public:
  RowReader(const SqliteDb& db, SqliteStatement& st, int urlColumn, int titleColumn,
            std::span<KeywordMatcher> matchers);
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // The next batch, valid until the next call; null once every row has been handed over.
  // Every batch but the last holds at least one row. Throws std::bad_alloc when a matching
  // thread ran out of memory.
  const RowBatch* next();
  // After next() has returned null: whether the rows ended because a step failed.
  bool failed() const { return failed_; }

  // At most this many batches are filled or waiting at a time, each of at most batchRows
  // rows or, past its first row, batchBytes bytes.
  static constexpr int queueBatches = 12;
  static constexpr int batchRows = 4096;
  static constexpr qsizetype batchBytes = 1024 * 1024;

 private:
  void run();
  void match(KeywordMatcher& matcher);
  RowBatch* takeFree();
  void hand(RowBatch* batch, bool last, bool failed);

  const SqliteDb& db_;
  SqliteStatement& st_;
  const int urlColumn_, titleColumn_;

  const bool matching_;
  std::mutex mutex_;
  // filled_: a batch for the matchers; ready_: one for the caller; emptied_: a free one.
  std::condition_variable filled_, ready_, emptied_;
  std::vector<std::unique_ptr<RowBatch>> batches_;
  std::vector<RowBatch*> free_;
  std::deque<RowBatch*> full_;   // in row order, until the caller takes them
  RowBatch* current_ = nullptr;  // the batch the caller holds
  bool ended_ = false;           // the thread has handed over its last batch
  bool endFailed_ = false;
  bool cancel_ = false;
  bool matchFailed_ = false;  // a matcher ran out of memory
  bool failed_ = false;
  std::thread thread_;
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

  // Starts counting. Start it once the first connection has stepped once, so that it finds
  // the store brought to its last committed state already and need not wait for a lock.
  // The connection ends what it runs once stop() says so, or once the count goes away.
  void start(const StoreFile& store, const char* table, const QByteArray& rowsSql,
             std::function<bool()> stop);
  bool started() const { return thread_.joinable() || done_.load(); }
  bool ready() const { return done_.load(std::memory_order_acquire); }
  // Waits for the count; nothing when the table could not be counted.
  std::optional<qint64> result();

 private:
  // A stop request, or the count going away before it is done.
  bool unwanted() const;

  SqliteDb db_;
  QByteArray table_, rowsSql_;
  std::function<bool()> stop_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> abandoned_{false};
  std::optional<qint64> rows_;
};

}  // namespace norvik
