// SPDX-License-Identifier: GPL-3.0-or-later
// Matches as compact rows: what a scan or a load hands to the result list, and what the list
// keeps. A row is two pointers: to its keyword, in the job's keyword table, and to its entry
// in an arena of bytes that never move once written (the entry's title and address as the
// list shows them, and its group code). The fields are record fields (escaped, no line
// breaks) in UTF-8; a lone surrogate of a text is written as the three bytes of its code
// point, so that every text has one byte form and byte equality is text equality. One entry
// that matched several keywords is stored once, for all of its rows. A scanned entry also
// keeps its visits, last visit and store (the store as a pointer into the job's small table
// of stores, one per store and not per row); a loaded one has none of them.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/RecordSink.h"
#include "records/RowLines.h"

namespace norvik {

// One row of the result list as texts: the four fields of a match record.
struct ResultRow {
  QString keyword;  // "Type" column
  QString title;    // "Title" column
  QString url;      // "URL" column
  int group = 0;    // browser group code (any 32-bit value; 0..9 are the browsers)
  bool operator==(const ResultRow&) const = default;
};

// A field's text in the rows' byte form, and back.
void appendFieldBytes(std::string& out, QStringView field);
QString fieldText(std::string_view bytes);

// A keyword of a job's table: its record field, the field's bytes and their hash.
struct RowKeyword {
  QString field;
  std::string bytes;
  std::uint64_t hash = 0;
};

// A store that a job's entries came from: the browser profile and the store's path.
struct RowStore {
  QString profile;
  QString store;
  QByteArray profileUtf8;  // what the list sorts the profile by
};

// The keywords of one job, and the stores its entries came from. Elements never move, so
// rows may point at them.
class RowKeywords {
 public:
  // A keyword at the end of the table, whatever it holds.
  const RowKeyword* add(const QString& field);
  // The keyword with that field, added when it is not there yet.
  const RowKeyword* intern(QStringView field);
  const RowKeyword* at(qsizetype i) const { return &keywords_[size_t(i)]; }
  qsizetype size() const { return qsizetype(keywords_.size()); }
  // The store of that profile and path, added when it is not there yet.
  const RowStore* store(const QString& profile, const QString& path);
  qsizetype storeCount() const { return qsizetype(stores_.size()); }

 private:
  std::deque<RowKeyword> keywords_;
  std::deque<RowStore> stores_;
  QHash<QString, const RowKeyword*> byField_;
};

// A piece of the arena.
struct RowChunk {
  std::unique_ptr<char[]> bytes;
  size_t capacity = 0;
  size_t used = 0;
  bool holds(const char* p) const;
};

// An entry in the arena: title size, address size and group code (four bytes each, in the
// machine's order), then the title's bytes and the address's. Before it lies a word that
// tells whether the entry has details; when it has, they lie before that word: the visits
// and the last visit (eight bytes each, noDetail for none) and the store's pointer.
constexpr size_t entryHeader = 12;
constexpr size_t entryMarkSize = 4;
constexpr size_t entryStorePointerSize = sizeof(void*);
constexpr size_t entryDetailsSize = 8 + 8 + entryStorePointerSize;
constexpr qint64 noDetail = std::numeric_limits<qint64>::min();

// What an entry keeps of its details.
struct RowDetails {
  qint64 visits = noDetail;
  qint64 lastVisit = noDetail;  // milliseconds since 1970-01-01 UTC
  const RowStore* store = nullptr;
};
// Appends an entry of these record fields to `out`.
void formEntryText(std::string& out, QStringView title, QStringView url, int group);
// Appends an entry of the texts SQLite gave as bytes (UTF-8 that may be invalid, read as
// decodeUtf8 reads it), as fields: the sink's entry form.
void formEntryUtf8(std::string& out, const char* title, qsizetype titleSize, const char* url,
                   qsizetype urlSize, int group);

struct CompactRow {
  const char* entry;
  const RowKeyword* keyword;

  std::uint32_t titleSize() const { return word(0); }
  std::uint32_t urlSize() const { return word(4); }
  int group() const { return int(word(8)); }
  std::string_view title() const { return {entry + entryHeader, titleSize()}; }
  std::string_view url() const { return {entry + entryHeader + titleSize(), urlSize()}; }
  // The entry's bytes, header included: equal bytes, equal title, address and group.
  std::string_view entryBytes() const {
    return {entry, entryHeader + size_t(titleSize()) + urlSize()};
  }
  // Whether the entry came with details (a scanned entry does, a loaded one not), and they.
  bool hasDetails() const { return word(-4) != 0; }
  std::optional<qint64> visits() const { return detail(0); }
  std::optional<qint64> lastVisit() const { return detail(8); }
  const RowStore* store() const {
    if (!hasDetails()) return nullptr;
    const RowStore* s;
    std::memcpy(static_cast<void*>(&s), entry - entryMarkSize - entryStorePointerSize,
                entryStorePointerSize);
    return s;
  }
  // The details as the export forms take them; all empty for an entry without.
  EntryDetails details() const;
  // Whether the two are the same line (keyword text, title, address and group code).
  bool sameLine(const CompactRow& other) const {
    return (keyword == other.keyword || keyword->field == other.keyword->field) &&
           entryBytes() == other.entryBytes();
  }

 private:
  std::uint32_t word(std::ptrdiff_t at) const {
    std::uint32_t w;
    std::memcpy(&w, entry + at, 4);
    return w;
  }
  std::optional<qint64> detail(size_t at) const {
    if (!hasDetails()) return std::nullopt;
    qint64 v;
    std::memcpy(&v, entry - entryMarkSize - entryDetailsSize + at, 8);
    if (v == noDetail) return std::nullopt;
    return v;
  }
};

// The rows of a ResultRows, in blocks of a fixed number of rows that copies of the table
// share: a copy costs a pointer a block, not the rows, so a job may write a copy of the list
// while the list goes on growing, is sorted or cleared. A block is written only while no
// other table holds it; one that is held is copied first (a block at most, for a write).
class RowTable {
 public:
  static constexpr size_t blockShift = 16;
  static constexpr size_t blockRows = size_t(1) << blockShift;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const CompactRow& operator[](size_t i) const {
    return data_[i >> blockShift][i & (blockRows - 1)];
  }
  void push_back(const CompactRow& row);
  void append(const RowTable& other);  // another table
  // Row `i` becomes `row`.
  void set(size_t i, const CompactRow& row);
  // Keeps the first `n` rows alone (no more than there are).
  void shrink(size_t n);
  void clear();
  // Room for that many rows in the list of blocks (the blocks are made as rows come).
  void reserve(size_t n);
  // Rows in order, for a range for.
  class Iterator {
   public:
    Iterator(const RowTable* table, size_t i) : table_(table), i_(i) {}
    const CompactRow& operator*() const { return (*table_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i_ != other.i_; }

   private:
    const RowTable* table_;
    size_t i_;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }
  // Calls f(row) for every row, in order.
  template <typename F>
  void forEach(F&& f) const {
    for (size_t b = 0; b < blocks_.size(); ++b) {
      const size_t n = b + 1 < blocks_.size() ? blockRows : size_ - b * blockRows;
      for (size_t i = 0; i < n; ++i) f(data_[b][i]);
    }
  }

 private:
  using Block = std::vector<CompactRow>;
  // The last block with room for a row at least and for `more` where the block has it; a
  // new one where the last is full. Its own, not shared.
  Block& lastWithRoom(size_t more);
  Block& own(size_t b);

  std::vector<std::shared_ptr<Block>> blocks_;
  std::vector<const CompactRow*> data_;  // each block's rows
  size_t size_ = 0;
};

// Rows with what they point into. The job's rows, a batch of them on its way to the list,
// and the list's rows are all of this kind: a batch shares the arena's pieces, it copies
// no bytes; a copy shares the table of rows as well.
class ResultRows {
 public:
  ResultRows() = default;
  // Rows of these texts (the fields as the list shows them).
  static ResultRows fromRows(const QList<ResultRow>& rows);

  qsizetype size() const { return qsizetype(rows_.size()); }
  bool isEmpty() const { return rows_.empty(); }
  const CompactRow& at(qsizetype i) const { return rows_[size_t(i)]; }
  const RowTable& rows() const { return rows_; }
  // The four texts of a row.
  ResultRow row(qsizetype i) const;
  QList<ResultRow> toList() const;
  // The rows as record lines, each ended by CR LF: what a dump file holds.
  QString dumpText() const;

  // Empties it.
  void clear();
  void reserve(size_t n) { rows_.reserve(n); }
  // Appends every row of `other`, and holds what they point into.
  void append(const ResultRows& other);
  // Appends row `i` of `from`, and holds what it points into. `chunk` is where the search for
  // its piece of the arena begins: rows taken in order of `from` pass each piece once.
  void appendFrom(const ResultRows& from, qsizetype i, size_t& chunk);
  // The same for rows `begin` to `end` (not included) of `from`, at once.
  void appendRange(const ResultRows& from, qsizetype begin, qsizetype end, size_t& chunk);
  // The rows at these places, in this order, holding all that these rows point into.
  ResultRows picked(const std::vector<int>& places) const;
  // Keeps the first `n` rows alone, and lets go of the pieces of the arena that only the
  // others pointed into.
  void keepFirst(qsizetype n);
  // Keeps the first of every set of rows that are the same line, in order.
  void removeDuplicates();

  // Builds rows: the keyword table, entries put into the arena, rows of them.
  RowKeywords& keywords();
  // The entry that the next rows point at: its bytes as formEntryText or formEntryUtf8 gave
  // them, copied into the arena, with its details where it has them.
  const char* putEntry(std::string_view entry, const RowDetails* details = nullptr);
  void addRow(const char* entry, const RowKeyword* keyword) { rows_.push_back({entry, keyword}); }

 private:
  void hold(const std::shared_ptr<const RowChunk>& chunk);
  void hold(const std::shared_ptr<const RowKeywords>& table);

  RowTable rows_;
  std::vector<std::shared_ptr<const RowChunk>> chunks_;
  std::vector<std::shared_ptr<const RowKeywords>> tables_;
  // What this one builds into, when it builds.
  std::shared_ptr<RowChunk> open_;
  std::shared_ptr<RowKeywords> ownKeywords_;
  const ResultRows* lastFrom_ = nullptr;  // whose keyword tables appendFrom holds already
};

// What a scan job's records become when the job shows them in the window: rows, the
// entries formed on the threads that match the rows where the scan can do that. When it
// removes duplicates, a record that is the same line as a row kept before (keyword text,
// title, address and group code) is left out as it comes, so that only the first of each
// line is ever kept; the entries are then hashed where they are formed.
class RowSink : public RecordSink {
 public:
  ResultRows& rows() { return rows_; }
  // Before begin(): whether duplicate lines are left out. Not by default.
  void setRemoveDuplicates(bool on) { removeDuplicates_ = on; }
  bool removesDuplicates() const { return removeDuplicates_; }

  void begin(const QStringList& keywords) override;
  void entryUtf8(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                 int group) override;
  void entry(const QString& title, const QString& url, int group) override;
  void add(int keyword) override;
  // After the last record: what it kept to tell duplicates by is given back.
  void end();
  EntryForm entryForm() const override {
    return removeDuplicates_ ? &RowLines::formHashedEntryUtf8 : &formEntryUtf8;
  }
  void entryDetails(const EntryDetails& details) override;
  void entryFormed(const char* title, qsizetype titleSize, const char* url, qsizetype urlSize,
                   int group, const char* formed, size_t formedSize) override;
  void entryAhead(const char* formed, size_t formedSize, const int* hits, size_t hitCount) override;

 private:
  void takeDetails();  // the details given before the entry now begun, if any
  void begun(std::string_view entry, const std::uint64_t* hash);

  bool removeDuplicates_ = false;
  std::unique_ptr<RowLines> lines_;           // the lines kept, when duplicates are left out
  std::uint64_t entryHash_ = 0;               // of the current entry
  std::vector<const RowKeyword*> entryKeys_;  // its keywords so far

  ResultRows rows_;
  std::vector<const RowKeyword*> keywords_;
  std::string formed_;        // the current entry, formed here
  std::string_view pending_;  // the current entry, not yet in the arena
  const char* entry_ = nullptr;
  // The details given for the entry that comes next, and those of the current entry.
  RowDetails nextDetails_, details_;
  bool hasNext_ = false, hasDetails_ = false;
  const RowStore* lastStore_ = nullptr;  // the store of the entry before, most often this one's
};

}  // namespace norvik

// A row may be moved in memory as bytes: a list of rows that grows is reallocated in place.
Q_DECLARE_TYPEINFO(norvik::ResultRow, Q_RELOCATABLE_TYPE);
