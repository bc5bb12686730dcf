// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/StoreRows.h"

#include <algorithm>
#include <new>

#include "scan/KeywordMatcher.h"

#include <sqlite3.h>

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

// Appends a value's bytes with every NUL in it as a space, as a line break is shown: the text
// after a NUL is still shown and matched.
void appendValue(std::string& out, const char* bytes, qsizetype size) {
  const size_t from = out.size();
  out.append(bytes, size_t(size));
  std::replace(out.begin() + qsizetype(from), out.end(), '\0', ' ');
}

}  // namespace

RowReader::RowReader(std::span<const RowSource> sources,
                     std::vector<std::pair<qint64, qint64>> chunks, int urlColumn, int titleColumn,
                     const KeywordMatcher* matcher, int matchThreads, RecordSink::EntryForm form,
                     int group, std::function<bool()> unchanged, VisitColumns visitColumns)
    : urlColumn_(urlColumn),
      titleColumn_(titleColumn),
      visitColumns_(visitColumns),
      matching_(matcher && matchThreads > 0),
      form_(form),
      group_(group),
      unchanged_(std::move(unchanged)),
      ranges_(std::move(chunks)) {
  if (sources.empty()) return;
  // Without chunks the first source steps its statement once; the others have nothing to do.
  const size_t used = ranges_.empty() ? 1 : std::min(sources.size(), ranges_.size());
  for (size_t i = 0; i < used; ++i) {
    auto source = std::make_unique<Source>();
    source->db = sources[i].db;
    source->st = sources[i].st;
    // Room for every batch: a batch given back never asks for memory, not even in the rows
    // thread's handler of memory running out.
    source->batches.reserve(queueBatches);
    source->free.reserve(queueBatches);
    sources_.push_back(std::move(source));
  }
  chunks_.resize(std::max<size_t>(1, ranges_.size()));
  // A thread that cannot be started (memory has run out) ends the reader before it begins.
  try {
    sources_.front()->thread = std::thread([this] { run(0); });
    if (matching_)
      for (int i = 0; i < matchThreads; ++i)
        matchers_.emplace_back([this, matcher] { match(*matcher); });
  } catch (...) {
    stopThreads();
    throw;
  }
}

RowReader::~RowReader() {
  stopThreads();
}

void RowReader::stopThreads() {
  {
    const std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  filled_.notify_all();
  for (const auto& source : sources_) {
    source->emptied.notify_all();
    source->db->interrupt();  // a long step ends at once
  }
  for (const auto& source : sources_)
    if (source->thread.joinable()) source->thread.join();
  for (std::thread& t : matchers_) t.join();
}

void RowReader::startOthers() {
  // Under the lock.
  if (othersStarted_) return;
  othersStarted_ = true;
  for (size_t i = 1; i < sources_.size(); ++i)
    sources_[i]->thread = std::thread([this, i] { run(i); });
}

RowBatch* RowReader::takeFree(Source& source) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (cancel_) return nullptr;
    if (!source.free.empty()) {
      RowBatch* b = source.free.back();
      source.free.pop_back();
      return b;
    }
    if (source.batches.size() < size_t(queueBatches)) {
      source.batches.push_back(std::make_unique<RowBatch>());
      return source.batches.back().get();
    }
    source.emptied.wait(lock);
  }
}

void RowReader::hand(size_t chunk, RowBatch* batch, bool last, bool failed, int failure) {
  {
    const std::lock_guard lock(mutex_);
    Chunk& c = chunks_[chunk];
    if (batch) {
      batch->state = matching_ ? RowBatch::State::filled : RowBatch::State::ready;
      c.full.push_back(batch);
    }
    if (last) {
      c.ended = true;
      c.failed = failed;
      c.failure = failure;
    }
  }
  if (batch && matching_) filled_.notify_one();
  ready_.notify_one();
}

void RowReader::match(const KeywordMatcher& matcher) {
  nameThread("norvik-match");
  std::unique_lock lock(mutex_);
  // What this thread notes while it matches; the matcher itself is only read.
  std::optional<KeywordSearch> search;
  for (;;) {
    // The earliest batch to match: the caller waits for the rows in order.
    RowBatch* b = nullptr;
    bool allEnded = true;
    for (size_t c = handing_; c < chunks_.size() && !b; ++c) {
      for (RowBatch* f : chunks_[c].full)
        if (f->state == RowBatch::State::filled) {
          b = f;
          break;
        }
      allEnded = allEnded && chunks_[c].ended;
    }
    if (!b) {
      if (cancel_ || allEnded) return;  // nothing left to match, and nothing will come
      filled_.wait(lock);
      continue;
    }
    b->state = RowBatch::State::matching;
    lock.unlock();
    bool failed = false;
    try {
      if (!search) search.emplace(matcher);
      b->hits.clear();
      b->formed.clear();
      for (RowBatch::Row& row : b->rows) {
        search->beginRow();
        search->feedUtf8Pair(b->url(row), row.urlSize, b->title(row), row.titleSize);
        row.hitFrom = b->hits.size();
        row.hitCount = 0;
        if (!search->hasHits()) continue;
        const std::vector<int>& hits = search->hits();
        b->hits.insert(b->hits.end(), hits.begin(), hits.end());
        row.hitCount = hits.size();
        if (form_) {
          row.formedFrom = b->formed.size();
          form_(b->formed, b->title(row), row.titleSize, b->url(row), row.urlSize, group_);
          row.formedSize = b->formed.size() - row.formedFrom;
        }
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

void RowReader::run(size_t index) {
  nameThread("norvik-rows");
  Source& source = *sources_[index];
  RowBatch* b = nullptr;
  size_t chunk = index;
  try {
    for (; chunk < chunks_.size(); chunk += sources_.size()) {
      if (!ranges_.empty()) {
        source.st->reset();
        if (!source.st->bind(1, ranges_[chunk].first) ||
            !source.st->bind(2, ranges_[chunk].second)) {
          hand(chunk, nullptr, true, true, SQLITE_ERROR);
          return;
        }
      }
      for (bool last = false; !last;) {
        b = takeFree(source);
        if (!b) return;  // the caller wants no more rows
        b->bytes.clear();
        b->rows.clear();
        bool failed = false;
        int failure = 0;
        for (;;) {
          const Result<SqliteStatement::Step> step = source.st->step();
          if (!step || *step != SqliteStatement::Step::row) {
            last = true;
            failed = !step;
            if (failed) failure = step.error().code;
            break;
          }
          qsizetype urlSize = 0, titleSize = 0;
          const char* url = source.st->text(urlColumn_, &urlSize);
          const char* title = source.st->text(titleColumn_, &titleSize);
          RowBatch::Row row;
          row.hitFrom = row.hitCount = 0;
          row.formedFrom = row.formedSize = 0;
          row.url = qsizetype(b->bytes.size());
          row.urlSize = urlSize;
          appendValue(b->bytes, url, urlSize);
          row.title = qsizetype(b->bytes.size());
          row.titleSize = titleSize;
          appendValue(b->bytes, title, titleSize);
          if (visitColumns_.visits >= 0 && !source.st->isNull(visitColumns_.visits)) {
            row.visits.visits = source.st->int64(visitColumns_.visits);
            row.visits.hasVisits = true;
          }
          if (visitColumns_.lastVisit >= 0 && !source.st->isNull(visitColumns_.lastVisit)) {
            row.visits.lastVisit = source.st->int64(visitColumns_.lastVisit);
            row.visits.hasLastVisit = true;
          }
          b->rows.push_back(row);
          if (b->rows.size() >= size_t(batchRows) || qsizetype(b->bytes.size()) >= batchBytes)
            break;
        }
        if (unchanged_ && !unchanged_()) {
          // Written while these rows were stepped (a failed step too may come of that): they
          // may not be what the store holds.
          changed_.store(true);
          b->rows.clear();
          last = failed = true;
          failure = 0;
        }
        if (b->rows.empty()) {
          const std::lock_guard lock(mutex_);
          source.free.push_back(b);
          b = nullptr;
        }
        hand(chunk, b, last, failed, failure);
        b = nullptr;
        if (failed) return;  // the rows after it are never handed over
      }
    }
  } catch (...) {
    // Out of memory: the rows end here, as at a failed step; the rows handed over stay.
    if (b) {
      const std::lock_guard lock(mutex_);
      source.free.push_back(b);
    }
    if (chunk < chunks_.size()) hand(chunk, nullptr, true, true, SQLITE_NOMEM);
  }
}

const RowBatch* RowReader::next() {
  std::unique_lock lock(mutex_);
  if (current_) {
    currentSource_->free.push_back(current_);
    currentSource_->emptied.notify_one();
    current_ = nullptr;
  }
  for (;;) {
    if (handing_ >= chunks_.size()) return nullptr;
    Chunk& chunk = chunks_[handing_];
    ready_.wait(lock, [&] {
      return matchFailed_ ||
             (chunk.full.empty() ? chunk.ended
                                 : chunk.full.front()->state == RowBatch::State::ready);
    });
    if (matchFailed_) throw std::bad_alloc();
    startOthers();  // the first source has stepped once
    if (!chunk.full.empty()) {
      current_ = chunk.full.front();
      currentSource_ = sources_[handing_ % sources_.size()].get();
      chunk.full.pop_front();
      return current_;
    }
    if (chunk.failed || handing_ + 1 == chunks_.size()) {
      failed_ = chunk.failed;
      failure_ = chunk.failure;
      handing_ = chunks_.size();
      return nullptr;
    }
    ++handing_;
  }
}

RowCount::~RowCount() {
  if (!thread_.joinable()) return;
  // No count is wanted any more: the count that runs ends, and no other is started for it.
  abandoned_.store(true);
  db_->interrupt();
  thread_.join();
}

bool RowCount::unwanted() const {
  return abandoned_.load() || (stop_ && stop_());
}

void RowCount::start(SqliteDb* db, const char* table, const QByteArray& rowsSql,
                     std::function<bool()> stop) {
  if (started()) return;
  table_ = table;
  rowsSql_ = rowsSql;
  stop_ = std::move(stop);
  if (!db || !db->handle()) {
    // A connection without a handle is one SQLite had no memory for.
    failure_ = db ? SQLITE_NOMEM : SQLITE_CANTOPEN;
    done_.store(true, std::memory_order_release);
    return;
  }
  db_ = db;
  // Before the thread starts: the connection is its own from then.
  db_->interruptWhen([this] { return unwanted(); });
  thread_ = std::thread([this] {
    nameThread("norvik-count");
    try {
      if (!table_.isEmpty()) rows_ = countRows(*db_, table_.constData());
      if (!rows_ && !unwanted()) {
        SqliteStatement st;
        if (Result<> prepared = st.prepare(*db_, rowsSql_); prepared) {
          rows_ = st.countSteps();
        } else {
          failure_ = prepared.error().code;
        }
        if (unwanted()) rows_.reset();  // interrupted part-way: not the number of rows
      }
    } catch (...) {
      rows_.reset();
      failure_ = SQLITE_NOMEM;  // nothing else is thrown here
    }
    if (unwanted()) failure_ = 0;
    done_.store(true, std::memory_order_release);
  });
}

Result<qint64> RowCount::result() {
  if (thread_.joinable()) thread_.join();
  if (!rows_) return Error{failure_, sqliteReason(failure_)};
  return *rows_;
}

Result<> RowReader::stepResult() const {
  if (failed_) return Error{failure_, sqliteReason(failure_)};
  return {};
}

}  // namespace norvik
