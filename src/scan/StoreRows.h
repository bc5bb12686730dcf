// Reading a store's rows beside the matching: the rows are stepped on a thread of their own
// and handed over in batches through a bounded queue, and the rows are counted on a second
// connection meanwhile.
#pragma once

#include <QByteArray>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scan/SqliteStore.h"

namespace norvik {

// Rows in the order the statement gave them: the bytes of each row's url and title, as
// SqliteStatement::text gives them.
struct RowBatch {
  struct Row {
    qsizetype url, urlSize, title, titleSize;
  };
  std::string bytes;
  std::vector<Row> rows;
  const char* url(const Row& r) const { return bytes.data() + r.url; }
  const char* title(const Row& r) const { return bytes.data() + r.title; }
};

// Steps a prepared statement on a thread of its own. The statement and its connection are
// used by that thread alone from the construction until next() has returned null or the
// reader is gone; the destructor stops the thread and waits for it.
class RowReader {
 public:
  RowReader(const SqliteDb& db, SqliteStatement& st, int urlColumn, int titleColumn);
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // The next batch, valid until the next call; null once every row has been handed over.
  // Every batch but the last holds at least one row.
  const RowBatch* next();
  // After next() has returned null: whether the rows ended because a step failed.
  bool failed() const { return failed_; }

  // At most this many batches are filled or waiting at a time, each of at most batchRows
  // rows or, past its first row, batchBytes bytes.
  static constexpr int queueBatches = 8;
  static constexpr int batchRows = 512;
  static constexpr qsizetype batchBytes = 256 * 1024;

 private:
  void run();
  RowBatch* takeFree();
  void hand(RowBatch* batch, bool last, bool failed);

  const SqliteDb& db_;
  SqliteStatement& st_;
  const int urlColumn_, titleColumn_;

  std::mutex mutex_;
  std::condition_variable filled_, emptied_;
  std::vector<std::unique_ptr<RowBatch>> batches_;
  std::vector<RowBatch*> free_;
  std::deque<RowBatch*> full_;
  RowBatch* current_ = nullptr;  // the batch the caller holds
  bool ended_ = false;           // the thread has handed over its last batch
  bool endFailed_ = false;
  bool cancel_ = false;
  bool failed_ = false;
  std::thread thread_;
};

// COUNT(*) of a table on a connection of its own, on a thread of its own.
class RowCount {
 public:
  RowCount() = default;
  ~RowCount();
  RowCount(const RowCount&) = delete;
  RowCount& operator=(const RowCount&) = delete;

  // Starts counting. Start it once the first connection has stepped once, so that it finds
  // the store brought to its last committed state already and need not wait for a lock.
  void start(const StoreFile& store, const char* table);
  bool started() const { return thread_.joinable() || done_.load(); }
  bool ready() const { return done_.load(std::memory_order_acquire); }
  // Waits for the count; nothing when the table could not be counted.
  std::optional<qint64> result();

 private:
  SqliteDb db_;
  QByteArray table_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::optional<qint64> rows_;
};

}  // namespace norvik
