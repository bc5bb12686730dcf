// SPDX-License-Identifier: GPL-3.0-or-later
// The set of lines that duplicate removal has seen, in a few bytes of memory per line.
//
// A flat hash table (open addressing, linear probing) holds for each line eight bytes: the top
// 32 bits of its 64-bit hash, which also place it in the table, and where its bytes lie in an
// arena; a line is only ever compared byte for byte with a line whose hash has the same top
// bits, so a collision of hashes never takes a line for another. The arena is kept
// in memory up to a budget; beyond it, it goes on in a temporary file that has no name (it is
// gone with the process, however the process ends), so that memory stays near the table's
// size however long the lines are. Where no such file can be made, the arena stays in memory.
// Nothing is ever removed: the set lives as long as the scan. The arena is counted in pieces of
// 16 bytes, up to 64 GiB of lines; a line beyond that is taken for a new one (so it may come
// twice, but is never lost).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norvik {

class LineSet {
 public:
  using Hash = std::uint64_t (*)(std::string_view bytes, std::uint64_t seed);

  struct Options {
    Hash hash = &LineSet::hashBytes;  // tests may give one that collides
    // Arena bytes kept in memory before they go to the file.
    std::size_t memoryBytes = std::size_t(2) << 20;
    // The folder of the file, as the file system names it; empty: the arena stays in memory.
    std::string folder;
  };

  LineSet();
  explicit LineSet(Options options);
  // The options of a set whose file goes beside the private copies of the stores, in the
  // temporary folder (Windows: memory only).
  static Options besideCopies();
  ~LineSet();
  LineSet(const LineSet&) = delete;
  LineSet& operator=(const LineSet&) = delete;

  // Adds the line of this kind (the kinds tell forms of a line apart that are never equal);
  // false when the same kind and bytes were added before. A line whose bytes cannot be read
  // back from the file (an input/output error) is taken for a new one: a line may then come
  // twice, but none is ever lost.
  bool insert(char kind, std::string_view bytes);
  // The same in two steps, so that a caller may look up the slots of several lines at once:
  // the hash of a line, a hint that its slot is wanted soon, and the insert with that hash.
  std::uint64_t hashOf(char kind, std::string_view bytes) const {
    return options_.hash(bytes, std::uint64_t(static_cast<unsigned char>(kind)));
  }
  void prefetch(std::uint64_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(slots_ + home(std::uint32_t(hash >> 32)));
#else
    (void)hash;
#endif
  }
  bool insertHashed(char kind, std::string_view bytes, std::uint64_t hash);

  std::size_t size() const {
    return count_;
  }
  // Arena bytes in the file, and in memory.
  std::uint64_t bytesInFile() const {
    return ramBase_;
  }
  std::size_t bytesInMemory() const {
    return ram_.size();
  }
  // The system's error (errno) of the first file that could not be made or written, when
  // the arena must stay in memory from then on; 0 while the file takes it.
  int fileFailure() const {
    return fileFailure_;
  }

  // A 64-bit hash of the bytes, mixed with seed.
  static std::uint64_t hashBytes(std::string_view bytes, std::uint64_t seed);
  // The 64-bit finalizer that hashBytes ends with: every bit of h moves every bit out.
  static std::uint64_t mixBits(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
  }

 private:
  // The top 32 bits of the line's hash, then its place in the arena in pieces of 16 bytes,
  // plus one; 0: the slot is free.
  using Slot = std::uint64_t;

  // Where the line now lies in the arena, in pieces of 16 bytes.
  std::uint64_t append(char kind, std::string_view bytes);
  std::size_t home(std::uint32_t tag) const {
    return std::size_t(tag) >> shift_;
  }
  bool equalAt(std::uint64_t at, char kind, std::string_view bytes) const;
  bool readFile(std::uint64_t at, char* out, std::size_t size) const;
  void grow();
  void spill();

  Options options_;
  Slot* slots_ = nullptr;
  std::size_t mask_ = 0;  // slot count - 1 (a power of two, at most 2^32)
  int shift_ = 0;         // 32 - log2(slot count): a tag's top bits are its home slot
  std::size_t count_ = 0;
  std::string ram_;            // the arena from ramBase_ on
  std::uint64_t ramBase_ = 0;  // the arena before it lies in the file
  int file_ = -1;              // the file, once made
  bool fileRefused_ = false;   // none can be made, or a write to it failed: memory only
  int fileFailure_ = 0;        // why, as errno said
};

}  // namespace norvik
