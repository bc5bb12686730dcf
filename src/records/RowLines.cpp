// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/RowLines.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "records/LineSet.h"
#include "records/ResultRows.h"

namespace norvik {

namespace {

constexpr int firstBits = 10;
constexpr std::uint64_t lastPlace = 0xFFFFFFFEULL;
// A table this large lies in pages of its own, huge ones where the system gives them: each
// line is looked up at a random place of it, and in small pages nearly every look-up would
// also miss the address cache.
constexpr std::size_t ownPagesBytes = std::size_t(2) << 20;

// Zeroed slots, pages that no line reaches never touched (so never resident).
std::uint64_t* allocateSlots(std::size_t count) {
#ifdef __linux__
  if (const std::size_t bytes = count * sizeof(std::uint64_t); bytes >= ownPagesBytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: small pages if refused
    return static_cast<std::uint64_t*>(p);
  }
#endif
  auto* table = static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t)));
  if (!table) throw std::bad_alloc();
  return table;
}

void freeSlots(std::uint64_t* table, std::size_t count) {
#ifdef __linux__
  if (count * sizeof(std::uint64_t) >= ownPagesBytes) {
    ::munmap(table, count * sizeof(std::uint64_t));
    return;
  }
#endif
  (void)count;
  std::free(table);
}

}  // namespace

RowLines::RowLines() {
  slots_ = allocateSlots(std::size_t(1) << firstBits);
  mask_ = (std::size_t(1) << firstBits) - 1;
  shift_ = 32 - firstBits;
}

RowLines::~RowLines() {
  freeSlots(slots_, mask_ + 1);
}

std::uint64_t RowLines::entryHash(std::string_view entry) {
  return LineSet::hashBytes(entry, 0x9E3779B97F4A7C15ULL);
}

std::uint64_t RowLines::lineHash(std::uint64_t entryHash, const RowKeyword& keyword) {
  // Both are whole hashes already: one round of a 64-bit mix joins them.
  return LineSet::mixBits(entryHash ^ ((keyword.hash << 23) | (keyword.hash >> 41)));
}

void RowLines::formHashedEntryUtf8(std::string& out, const char* title, qsizetype titleSize,
                                   const char* url, qsizetype urlSize, int group) {
  const std::size_t start = out.size();
  formEntryUtf8(out, title, titleSize, url, urlSize, group);
  const std::uint64_t h = entryHash(std::string_view(out).substr(start));
  char bytes[8];
  std::memcpy(bytes, &h, 8);
  out.append(bytes, 8);
}

bool RowLines::insert(std::uint64_t hash, const RowKeyword* keyword, std::string_view entry,
                      const ResultRows& rows, std::size_t place) {
  const auto tag = std::uint32_t(hash >> 32);
  // At most three slots in four taken, so that a search ends soon at a free one.
  if ((count_ + 1) * 4 > (mask_ + 1) * 3 && shift_ > 0) grow();
  std::size_t i = home(tag);
  for (; slots_[i] != 0; i = (i + 1) & mask_) {
    if (std::uint32_t(slots_[i] >> 32) != tag) continue;
    const CompactRow& kept = rows.at(qsizetype((slots_[i] & 0xFFFFFFFFULL) - 1));
    if ((kept.keyword == keyword || kept.keyword->field == keyword->field) &&
        kept.entryBytes() == entry)
      return false;
  }
  // Past 2^32 rows the table is full: a line is then taken for a new one (never lost).
  if (place >= lastPlace || count_ >= mask_) return true;
  slots_[i] = (Slot(tag) << 32) | (Slot(place) + 1);
  ++count_;
  return true;
}

void RowLines::grow() {
  const std::size_t size = (mask_ + 1) * 2;
  Slot* bigger = allocateSlots(size);
  const int shift = shift_ - 1;
  for (std::size_t j = 0; j <= mask_; ++j) {
    if (slots_[j] == 0) continue;
    std::size_t i = std::size_t(slots_[j] >> 32) >> shift;
    while (bigger[i] != 0) i = (i + 1) & (size - 1);
    bigger[i] = slots_[j];
  }
  freeSlots(slots_, mask_ + 1);
  slots_ = bigger;
  mask_ = size - 1;
  shift_ = shift;
}

}  // namespace norvik
