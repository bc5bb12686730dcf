#include "scan/StoreRows.h"

namespace norvik {

RowReader::RowReader(const SqliteDb& db, SqliteStatement& st, int urlColumn, int titleColumn)
    : db_(db), st_(st), urlColumn_(urlColumn), titleColumn_(titleColumn) {
  batches_.reserve(queueBatches);
  thread_ = std::thread([this] { run(); });
}

RowReader::~RowReader() {
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  emptied_.notify_all();
  db_.interrupt();  // a long step ends at once
  thread_.join();
}

RowBatch* RowReader::takeFree() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (cancel_) return nullptr;
    if (!free_.empty()) {
      RowBatch* b = free_.back();
      free_.pop_back();
      return b;
    }
    if (batches_.size() < size_t(queueBatches)) {
      batches_.push_back(std::make_unique<RowBatch>());
      return batches_.back().get();
    }
    emptied_.wait(lock);
  }
}

void RowReader::hand(RowBatch* batch, bool last, bool failed) {
  {
    const std::lock_guard lock(mutex_);
    if (batch) full_.push_back(batch);
    if (last) {
      ended_ = true;
      endFailed_ = failed;
    }
  }
  filled_.notify_one();
}

void RowReader::run() {
  RowBatch* b = nullptr;
  try {
    for (;;) {
      b = takeFree();
      if (!b) return;  // the caller wants no more rows
      b->bytes.clear();
      b->rows.clear();
      for (;;) {
        const auto step = st_.step();
        if (step != SqliteStatement::Step::row) {
          hand(b, true, step == SqliteStatement::Step::error);
          return;
        }
        qsizetype urlSize = 0, titleSize = 0;
        const char* url = st_.text(urlColumn_, &urlSize);
        const char* title = st_.text(titleColumn_, &titleSize);
        RowBatch::Row row;
        row.url = qsizetype(b->bytes.size());
        row.urlSize = urlSize;
        b->bytes.append(url, size_t(urlSize));
        row.title = qsizetype(b->bytes.size());
        row.titleSize = titleSize;
        b->bytes.append(title, size_t(titleSize));
        b->rows.push_back(row);
        if (b->rows.size() >= size_t(batchRows) || qsizetype(b->bytes.size()) >= batchBytes) break;
      }
      hand(b, false, false);
      b = nullptr;
    }
  } catch (...) {
    // Out of memory: the rows end here, as at a failed step; the rows handed over stay.
    if (b) {
      const std::lock_guard lock(mutex_);
      free_.push_back(b);
    }
    hand(nullptr, true, true);
  }
}

const RowBatch* RowReader::next() {
  std::unique_lock lock(mutex_);
  if (current_) {
    free_.push_back(current_);
    current_ = nullptr;
    emptied_.notify_one();
  }
  filled_.wait(lock, [this] { return !full_.empty() || ended_; });
  if (full_.empty()) {
    failed_ = endFailed_;
    return nullptr;
  }
  current_ = full_.front();
  full_.pop_front();
  return current_;
}

RowCount::~RowCount() {
  if (!thread_.joinable()) return;
  db_.interrupt();
  thread_.join();
}

void RowCount::start(const StoreFile& store, const char* table) {
  if (started()) return;
  table_ = table;
  if (!store.connect(db_)) {
    done_.store(true, std::memory_order_release);
    return;
  }
  thread_ = std::thread([this] {
    try {
      rows_ = countRows(db_, table_.constData());
    } catch (...) {
      rows_.reset();
    }
    done_.store(true, std::memory_order_release);
  });
}

std::optional<qint64> RowCount::result() {
  if (thread_.joinable()) thread_.join();
  return rows_;
}

}  // namespace norvik
