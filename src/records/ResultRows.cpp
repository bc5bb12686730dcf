// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/ResultRows.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "records/BrowserGroups.h"
#include "records/LineSet.h"
#include "records/RecordFormat.h"

namespace norvik {

namespace {

// Pieces of the arena are this large, or as large as an entry that needs more.
constexpr size_t chunkBytes = size_t(1) << 20;

void putWord(std::string& out, size_t at, std::uint32_t w) {
  std::memcpy(&out[at], &w, 4);
}

std::uint32_t fieldSize(size_t n) {
  // A field of 4 GiB would have ended the scan long before: its store holds no such text.
  return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(n);
}

// Formed entries begin with a header whose sizes are filled in once the fields are there.
template <class Fields>
void formEntry(std::string& out, int group, Fields&& fields) {
  const size_t start = out.size();
  out.append(entryHeader, '\0');
  const size_t titleSize = fields(0);
  const size_t urlSize = fields(1);
  putWord(out, start, fieldSize(titleSize));
  putWord(out, start + 4, fieldSize(urlSize));
  putWord(out, start + 8, std::uint32_t(group));
}

}  // namespace

void appendFieldBytes(std::string& out, QStringView field) {
  const char16_t* p = field.utf16();
  const qsizetype n = field.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char32_t c = p[i];
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 &&
               p[i + 1] <= 0xDFFF) {
      const char32_t u = 0x10000 + ((c - 0xD800) << 10) + (char32_t(p[i + 1]) - 0xDC00);
      ++i;
      out += char(0xF0 | (u >> 18));
      out += char(0x80 | ((u >> 12) & 0x3F));
      out += char(0x80 | ((u >> 6) & 0x3F));
      out += char(0x80 | (u & 0x3F));
    } else {
      // A lone surrogate too: three bytes of its code point, so that it comes back as it was.
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
}

QString fieldText(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  QString out(qsizetype(n), Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  qsizetype k = 0;
  auto cont = [&](size_t at) { return at < n && (p[at] & 0xC0) == 0x80; };
  for (size_t i = 0; i < n;) {
    const unsigned c = p[i];
    if (c < 0x80) {
      d[k++] = char16_t(c);
      ++i;
    } else if (c >= 0xC0 && c < 0xE0 && cont(i + 1)) {
      d[k++] = char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
      i += 2;
    } else if (c >= 0xE0 && c < 0xF0 && cont(i + 1) && cont(i + 2)) {
      d[k++] = char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
      i += 3;
    } else if (c >= 0xF0 && c < 0xF8 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
      const char32_t u = ((c & 0x07) << 18) | ((p[i + 1] & 0x3F) << 12) | ((p[i + 2] & 0x3F) << 6) |
                         (p[i + 3] & 0x3F);
      d[k++] = char16_t(0xD800 + ((u - 0x10000) >> 10));
      d[k++] = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
      i += 4;
    } else {
      d[k++] = u'\uFFFD';  // not a form the rows write
      ++i;
    }
  }
  out.truncate(k);
  return out;
}

const RowKeyword* RowKeywords::add(const QString& field) {
  RowKeyword& k = keywords_.emplace_back();
  k.field = field;
  appendFieldBytes(k.bytes, field);
  k.hash = LineSet::hashBytes(k.bytes, 0);
  if (!byField_.contains(field)) byField_.insert(field, &k);
  return &k;
}

const RowKeyword* RowKeywords::intern(QStringView field) {
  const QString text = field.toString();
  const auto it = byField_.constFind(text);
  return it != byField_.constEnd() ? *it : add(text);
}

const RowStore* RowKeywords::store(const QString& profile, const QString& path) {
  // A job reads a few dozen stores at most, one after another: a look down the table is
  // done once per store the job passes to, not per row.
  for (const RowStore& s : stores_)
    if (s.store == path && s.profile == profile) return &s;
  return &stores_.emplace_back(RowStore{profile, path, profile.toUtf8()});
}

EntryDetails CompactRow::details() const {
  EntryDetails d;
  if (!hasDetails()) return d;
  d.visits = visits();
  d.lastVisit = lastVisit();
  if (const RowStore* s = store()) {
    d.profile = s->profile;
    d.store = s->store;
  }
  return d;
}

bool RowChunk::holds(const char* p) const {
  const char* begin = bytes.get();
  return std::less_equal<const char*>()(begin, p) && std::less<const char*>()(p, begin + capacity);
}

void formEntryText(std::string& out, QStringView title, QStringView url, int group) {
  formEntry(out, group, [&](int field) {
    const size_t before = out.size();
    appendFieldBytes(out, field == 0 ? title : url);
    return out.size() - before;
  });
}

void formEntryUtf8(std::string& out, const char* title, qsizetype titleSize, const char* url,
                   qsizetype urlSize, int group) {
  formEntry(out, group, [&](int field) {
    const size_t before = out.size();
    if (field == 0)
      appendFieldUtf8(out, title, titleSize);
    else
      appendFieldUtf8(out, url, urlSize);
    return out.size() - before;
  });
}

void RowTable::push_back(const CompactRow& row) {
  // Most rows go into the last block's room, which this table holds alone.
  if (!blocks_.empty()) {
    Block& last = *blocks_.back();
    if (last.size() < last.capacity() && last.size() < blockRows &&
        blocks_.back().use_count() == 1) {
      last.push_back(row);
      ++size_;
      return;
    }
  }
  lastWithRoom(1).push_back(row);
  ++size_;
}

void RowTable::append(const RowTable& other) {
  for (const auto& block : other.blocks_) {
    const Block& from = *block;
    for (size_t done = 0; done < from.size();) {
      Block& last = lastWithRoom(from.size() - done);
      const size_t take = std::min(from.size() - done, blockRows - last.size());
      last.insert(last.end(), from.begin() + std::ptrdiff_t(done),
                  from.begin() + std::ptrdiff_t(done + take));
      done += take;
      size_ += take;
    }
  }
}

void RowTable::set(size_t i, const CompactRow& row) {
  own(i >> blockShift)[i & (blockRows - 1)] = row;
}

void RowTable::shrink(size_t n) {
  if (n >= size_) return;
  const size_t blocks = (n + blockRows - 1) / blockRows;
  blocks_.resize(blocks);
  data_.resize(blocks);
  if (blocks > 0) own(blocks - 1).resize(n - (blocks - 1) * blockRows);
  size_ = n;
}

void RowTable::clear() {
  blocks_.clear();
  data_.clear();
  size_ = 0;
}

void RowTable::reserve(size_t n) {
  const size_t blocks = (n + blockRows - 1) / blockRows;
  blocks_.reserve(blocks);
  data_.reserve(blocks);
}

RowTable::Block& RowTable::own(size_t b) {
  std::shared_ptr<Block>& block = blocks_[b];
  // Held by another table as well (a copy being written meanwhile): this one takes a copy.
  // A holder that lets go meanwhile only makes the copy needless.
  if (block.use_count() > 1) {
    auto copy = std::make_shared<Block>();
    copy->reserve(block->capacity());
    copy->assign(block->begin(), block->end());
    block = std::move(copy);
  }
  data_[b] = block->data();
  return *block;
}

RowTable::Block& RowTable::lastWithRoom(size_t more) {
  if (blocks_.empty() || blocks_.back()->size() == blockRows) {
    blocks_.push_back(std::make_shared<Block>());
    data_.push_back(nullptr);
  }
  Block& last = own(blocks_.size() - 1);
  const size_t want = std::min(blockRows, last.size() + more);
  // A small table stays small; a large one grows a whole block at a time.
  if (last.capacity() < want)
    last.reserve(std::min(blockRows, std::max({want, last.capacity() * 2, size_t(16)})));
  data_.back() = last.data();
  return last;
}

ResultRows ResultRows::fromRows(const QList<ResultRow>& rows) {
  ResultRows out;
  out.reserve(size_t(rows.size()));
  std::string entry;
  for (const ResultRow& r : rows) {
    entry.clear();
    formEntryText(entry, r.title, r.url, r.group);
    out.addRow(out.putEntry(entry), out.keywords().intern(r.keyword));
  }
  return out;
}

ResultRow ResultRows::row(qsizetype i) const {
  const CompactRow& r = at(i);
  return {r.keyword->field, fieldText(r.title()), fieldText(r.url()), r.group()};
}

QList<ResultRow> ResultRows::toList() const {
  QList<ResultRow> list;
  list.reserve(size());
  for (qsizetype i = 0; i < size(); ++i) list.append(row(i));
  return list;
}

QString ResultRows::dumpText() const {
  qsizetype size = 0;
  rows_.forEach([&size](const CompactRow& r) {
    size += r.keyword->field.size() + qsizetype(r.titleSize()) + r.urlSize() + 16;
  });
  QString text;
  text.reserve(size);
  rows_.forEach([&text](const CompactRow& r) {
    joinRecord(text, r.keyword->field, fieldText(r.title()), fieldText(r.url()), r.group());
  });
  return text;
}

void ResultRows::clear() {
  rows_.clear();
  chunks_.clear();
  tables_.clear();
  open_.reset();
  ownKeywords_.reset();
  lastFrom_ = nullptr;
}

void ResultRows::keepFirst(qsizetype n) {
  if (n >= size()) return;
  rows_.shrink(size_t(std::max<qsizetype>(n, 0)));
  // The pieces by where they begin; a piece is kept when a kept row points into it.
  std::vector<std::pair<const char*, size_t>> starts;
  starts.reserve(chunks_.size());
  for (size_t c = 0; c < chunks_.size(); ++c) starts.emplace_back(chunks_[c]->bytes.get(), c);
  std::sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) {
    return std::less<const char*>()(a.first, b.first);
  });
  std::vector<bool> used(chunks_.size(), false);
  rows_.forEach([&](const CompactRow& r) {
    auto it = std::upper_bound(
        starts.begin(), starts.end(), r.entry,
        [](const char* p, const auto& s) { return std::less<const char*>()(p, s.first); });
    if (it == starts.begin()) return;
    --it;
    if (chunks_[it->second]->holds(r.entry)) used[it->second] = true;
  });
  size_t kept = 0;
  for (size_t c = 0; c < chunks_.size(); ++c)
    if (used[c] || chunks_[c] == open_) chunks_[kept++] = chunks_[c];
  chunks_.resize(kept);
}

void ResultRows::hold(const std::shared_ptr<const RowChunk>& chunk) {
  // Rows come in order, so a piece already held is the last one, but for rows of two jobs
  // that take turns; a piece twice in the list costs a pointer.
  if (chunks_.empty() || chunks_.back() != chunk) chunks_.push_back(chunk);
}

void ResultRows::hold(const std::shared_ptr<const RowKeywords>& table) {
  if (std::find(tables_.begin(), tables_.end(), table) == tables_.end()) tables_.push_back(table);
}

void ResultRows::append(const ResultRows& other) {
  rows_.append(other.rows_);
  for (const auto& c : other.chunks_) hold(c);
  for (const auto& t : other.tables_) hold(t);
}

ResultRows ResultRows::picked(const std::vector<int>& places) const {
  ResultRows out;
  out.chunks_ = chunks_;
  out.tables_ = tables_;
  out.rows_.reserve(places.size());
  for (const int i : places) out.rows_.push_back(rows_[size_t(i)]);
  return out;
}

void ResultRows::appendFrom(const ResultRows& from, qsizetype i, size_t& chunk) {
  const CompactRow& r = from.rows_[size_t(i)];
  while (chunk < from.chunks_.size() && !from.chunks_[chunk]->holds(r.entry)) ++chunk;
  if (chunk < from.chunks_.size()) hold(from.chunks_[chunk]);
  if (lastFrom_ != &from) {
    for (const auto& t : from.tables_) hold(t);
    lastFrom_ = &from;
  }
  rows_.push_back(r);
}

void ResultRows::appendRange(const ResultRows& from, qsizetype begin, qsizetype end,
                             size_t& chunk) {
  if (begin >= end) return;
  // The rows point into the pieces in the order they were written: those of the range are
  // the pieces from the first row's to the last row's.
  const CompactRow& first = from.rows_[size_t(begin)];
  const CompactRow& last = from.rows_[size_t(end - 1)];
  while (chunk < from.chunks_.size() && !from.chunks_[chunk]->holds(first.entry)) ++chunk;
  size_t lastChunk = chunk;
  while (lastChunk < from.chunks_.size() && !from.chunks_[lastChunk]->holds(last.entry))
    ++lastChunk;
  for (size_t c = chunk; c < from.chunks_.size() && c <= lastChunk; ++c) hold(from.chunks_[c]);
  chunk = std::min(lastChunk, from.chunks_.size());
  for (const auto& t : from.tables_) hold(t);
  rows_.reserve(rows_.size() + size_t(end - begin));
  for (qsizetype i = begin; i < end; ++i) rows_.push_back(from.rows_[size_t(i)]);
}

RowKeywords& ResultRows::keywords() {
  if (!ownKeywords_) {
    ownKeywords_ = std::make_shared<RowKeywords>();
    tables_.push_back(ownKeywords_);
  }
  return *ownKeywords_;
}

const char* ResultRows::putEntry(std::string_view entry, const RowDetails* details) {
  const size_t prefix = entryMarkSize + (details ? entryDetailsSize : 0);
  const size_t size = prefix + entry.size();
  if (!open_ || open_->capacity - open_->used < size) {
    auto chunk = std::make_shared<RowChunk>();
    chunk->capacity = std::max(chunkBytes, size);
    chunk->bytes.reset(new char[chunk->capacity]);
    open_ = chunk;
    chunks_.push_back(std::move(chunk));
  }
  char* at = open_->bytes.get() + open_->used;
  if (details) {
    std::memcpy(at, &details->visits, 8);
    std::memcpy(at + 8, &details->lastVisit, 8);
    std::memcpy(at + 16, static_cast<const void*>(&details->store), entryStorePointerSize);
  }
  const std::uint32_t mark = details ? 1 : 0;
  std::memcpy(at + prefix - entryMarkSize, &mark, entryMarkSize);
  std::memcpy(at + prefix, entry.data(), entry.size());
  open_->used += size;
  return at + prefix;
}

void ResultRows::removeDuplicates() {
  // Kept rows only ever move down, to places the set has noted already.
  RowLines lines;
  size_t kept = 0;
  const char* entry = nullptr;
  std::uint64_t entryHash = 0;
  const size_t n = rows_.size();
  for (size_t i = 0; i < n; ++i) {
    const CompactRow r = rows_[i];
    // An entry's rows mostly follow each other: its bytes are hashed once for them all.
    if (r.entry != entry) {
      entry = r.entry;
      entryHash = RowLines::entryHash(r.entryBytes());
    }
    if (!lines.insert(RowLines::lineHash(entryHash, *r.keyword), r.keyword, r.entryBytes(), *this,
                      kept))
      continue;
    if (kept != i) rows_.set(kept, r);
    ++kept;
  }
  rows_.shrink(kept);
}

void RowSink::begin(const QStringList& keywords) {
  keywords_.clear();
  RowKeywords& table = rows_.keywords();
  // A keyword listed twice gives the same lines: where they are left out, both take one
  // keyword of the table, so that the second's records are known as duplicates at a glance.
  for (const QString& k : keywords)
    keywords_.push_back(removeDuplicates_ ? table.intern(recordField(k))
                                          : table.add(recordField(k)));
  lines_.reset();
  if (removeDuplicates_) lines_ = std::make_unique<RowLines>();
}

void RowSink::end() {
  lines_.reset();
  entryKeys_ = {};
}

void RowSink::entryDetails(const EntryDetails& details) {
  nextDetails_.visits = details.visits.value_or(noDetail);
  nextDetails_.lastVisit = details.lastVisit.value_or(noDetail);
  // A store's entries all come with the same texts, most often the very same strings.
  const RowStore* last = lastStore_;
  if (!last || last->store != details.store || last->profile != details.profile)
    lastStore_ = rows_.keywords().store(details.profile, details.store);
  nextDetails_.store = lastStore_;
  hasNext_ = true;
}

void RowSink::takeDetails() {
  details_ = nextDetails_;
  hasDetails_ = hasNext_;
  hasNext_ = false;
}

void RowSink::begun(std::string_view entry, const std::uint64_t* hash) {
  pending_ = entry;
  entry_ = nullptr;
  if (!lines_) return;
  entryHash_ = hash ? *hash : RowLines::entryHash(entry);
  entryKeys_.clear();
}

void RowSink::entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                        int group) {
  takeDetails();
  formed_.clear();
  formEntryUtf8(formed_, title, titleSize, url, urlSize, group);
  begun(formed_, nullptr);
}

void RowSink::entry(const QString& title, const QString& url, int group) {
  takeDetails();
  formed_.clear();
  formEntryText(formed_, recordField(title), recordField(url), group);
  begun(formed_, nullptr);
}

void RowSink::entryFormed(const char* title, qsizetype titleSize, const char* url,
                          qsizetype urlSize, int group, const char* formed, size_t formedSize) {
  if (!formed) {
    entryUtf8(title, titleSize, url, urlSize, group);
    return;
  }
  takeDetails();
  if (!lines_) {
    begun(std::string_view(formed, formedSize), nullptr);
    return;
  }
  // Formed by formHashedEntryUtf8: the entry, then its hash.
  std::uint64_t hash = 0;
  if (formedSize < sizeof hash) {  // not of that form after all: formed again here
    entryUtf8(title, titleSize, url, urlSize, group);
    return;
  }
  formedSize -= sizeof hash;
  std::memcpy(&hash, formed + formedSize, sizeof hash);
  begun(std::string_view(formed, formedSize), &hash);
}

void RowSink::entryAhead(const char* formed, size_t formedSize, const int* hits, size_t hitCount) {
  // The slots of the entry's lines are fetched while the entries before it are taken.
  std::uint64_t hash = 0;
  if (!lines_ || formedSize < sizeof hash) return;
  std::memcpy(&hash, formed + formedSize - sizeof hash, sizeof hash);
  for (size_t i = 0; i < hitCount; ++i)
    lines_->prefetch(RowLines::lineHash(hash, *keywords_[size_t(hits[i])]));
}

void RowSink::add(int keyword) {
  const RowKeyword* key = keywords_[size_t(keyword)];
  if (lines_) {
    // The entry's own keywords first (a keyword listed twice), then every row kept before.
    if (std::find(entryKeys_.begin(), entryKeys_.end(), key) != entryKeys_.end()) return;
    entryKeys_.push_back(key);
    if (!lines_->insert(RowLines::lineHash(entryHash_, *key), key, pending_, rows_,
                        size_t(rows_.size())))
      return;
  }
  // The entry goes into the arena with its first row, once for all of its keywords.
  if (!entry_) entry_ = rows_.putEntry(pending_, hasDetails_ ? &details_ : nullptr);
  rows_.addRow(entry_, key);
}

}  // namespace norvik
