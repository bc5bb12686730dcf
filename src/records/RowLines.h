// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the rows kept so far, for taking duplicates out while the rows are made: a flat
// hash table (open addressing, linear probing) of eight bytes a line, the top 32 bits of the
// line's hash (which also place it in the table) and the row's place in the rows it was kept
// in. A line is only ever compared byte for byte with a kept row whose hash has the same top
// bits, so a collision of hashes never takes a line for another; the lines' bytes are those of
// the rows, never copied.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvik {

class ResultRows;
struct RowKeyword;

class RowLines {
 public:
  RowLines();
  ~RowLines();
  RowLines(const RowLines&) = delete;
  RowLines& operator=(const RowLines&) = delete;

  // The hash of an entry's bytes (header, title and address), and of a line: that entry's
  // with its keyword's.
  static std::uint64_t entryHash(std::string_view entry);
  static std::uint64_t lineHash(std::uint64_t entryHash, const RowKeyword& keyword);
  // formEntryUtf8, followed by the eight bytes of the entry's hash (in the machine's order):
  // the entry form of a sink that removes duplicates, so that the threads that form the
  // entries hash them too.
  static void formHashedEntryUtf8(std::string& out, const char* title, qsizetype titleSize,
                                  const char* url, qsizetype urlSize, int group);

  // Whether the line of `keyword` and `entry` (whose hash is `hash`) is new among the rows
  // kept in `rows`: then it is noted as the row that will be appended at `place` of them.
  // false when one of them is the same line already.
  bool insert(std::uint64_t hash, const RowKeyword* keyword, std::string_view entry,
              const ResultRows& rows, std::size_t place);

  // A hint that the line of this hash is looked up soon.
  void prefetch(std::uint64_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(slots_ + home(std::uint32_t(hash >> 32)));
#else
    (void)hash;
#endif
  }

  std::size_t size() const {
    return count_;
  }

 private:
  using Slot = std::uint64_t;  // top 32 bits of the hash, the place plus one; 0: free
  std::size_t home(std::uint32_t tag) const {
    return std::size_t(tag) >> shift_;
  }
  void grow();

  Slot* slots_ = nullptr;
  std::size_t mask_ = 0;  // slot count - 1 (a power of two, at most 2^32)
  int shift_ = 0;         // 32 - log2(slot count)
  std::size_t count_ = 0;
};

}  // namespace norvik
