#include "scan/StoreRows.h"

#include <new>

#include "scan/KeywordMatcher.h"

#ifdef __linux__
#include <pthread.h>
#endif

namespace norvik {

namespace {

// Names the calling thread, as a profiler or debugger shows it.
void nameThread(const char* name) {
#ifdef __linux__
  pthread_setname_np(pthread_self(), name);
#else
  (void)name;
#endif
}

}  // namespace

RowReader::RowReader(const SqliteDb& db, SqliteStatement& st, int urlColumn, int titleColumn,
                     std::span<KeywordMatcher> matchers)
    : db_(db),
      st_(st),
      urlColumn_(urlColumn),
      titleColumn_(titleColumn),
      matching_(!matchers.empty()) {
  batches_.reserve(queueBatches);
  thread_ = std::thread([this] { run(); });
  for (KeywordMatcher& m : matchers) matchers_.emplace_back([this, &m] { match(m); });
}

RowReader::~RowReader() {
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  emptied_.notify_all();
  filled_.notify_all();
  db_.interrupt();  // a long step ends at once
  thread_.join();
  for (std::thread& t : matchers_) t.join();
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
    if (batch) {
      batch->state = matching_ ? RowBatch::State::filled : RowBatch::State::ready;
      full_.push_back(batch);
    }
    if (last) {
      ended_ = true;
      endFailed_ = failed;
    }
  }
  if (batch && matching_) filled_.notify_one();
  ready_.notify_one();
}

void RowReader::match(KeywordMatcher& matcher) {
  nameThread("norvik-match");
  std::unique_lock lock(mutex_);
  for (;;) {
    RowBatch* b = nullptr;
    for (RowBatch* f : full_)
      if (f->state == RowBatch::State::filled) {
        b = f;
        break;
      }
    if (!b) {
      if (cancel_ || ended_) return;  // nothing left to match, and nothing will come
      filled_.wait(lock);
      continue;
    }
    b->state = RowBatch::State::matching;
    lock.unlock();
    bool failed = false;
    try {
      b->hits.clear();
      for (RowBatch::Row& row : b->rows) {
        matcher.beginRow();
        matcher.feedUtf8Pair(b->url(row), row.urlSize, b->title(row), row.titleSize);
        row.hitFrom = b->hits.size();
        row.hitCount = 0;
        if (!matcher.hasHits()) continue;
        const std::vector<int>& hits = matcher.hits();
        b->hits.insert(b->hits.end(), hits.begin(), hits.end());
        row.hitCount = hits.size();
      }
    } catch (...) {
      failed = true;
    }
    lock.lock();
    if (failed) matchFailed_ = true;
    b->state = RowBatch::State::ready;
    ready_.notify_one();
  }
}

void RowReader::run() {
  nameThread("norvik-rows");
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
        row.hitFrom = row.hitCount = 0;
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
  ready_.wait(lock, [this] {
    return full_.empty() ? ended_ : full_.front()->state == RowBatch::State::ready;
  });
  if (matchFailed_) throw std::bad_alloc();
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
  // No count is wanted any more: the count that runs ends, and no other is started for it.
  abandoned_.store(true);
  db_.interrupt();
  thread_.join();
}

bool RowCount::unwanted() const {
  return abandoned_.load() || (stop_ && stop_());
}

void RowCount::start(const StoreFile& store, const char* table, const QByteArray& rowsSql,
                     std::function<bool()> stop) {
  if (started()) return;
  table_ = table;
  rowsSql_ = rowsSql;
  stop_ = std::move(stop);
  if (!store.connect(db_)) {
    done_.store(true, std::memory_order_release);
    return;
  }
  // Before the thread starts: the connection is its own from then.
  db_.interruptWhen([this] { return unwanted(); });
  thread_ = std::thread([this] {
    nameThread("norvik-count");
    try {
      rows_ = countRows(db_, table_.constData());
      if (!rows_ && !unwanted()) {
        SqliteStatement st;
        if (st.prepare(db_, rowsSql_)) rows_ = st.countSteps();
        if (unwanted()) rows_.reset();  // interrupted part-way: not the number of rows
      }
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
