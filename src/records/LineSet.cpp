// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/LineSet.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/platform.h"
#include "text/TextFile.h"

namespace norvik {

namespace {

constexpr int firstBits = 10;
constexpr std::size_t firstSlots = std::size_t(1) << firstBits;
constexpr std::uint64_t piece = 16;  // the arena's unit
constexpr std::uint64_t lastPiece = 0xFFFFFFFEULL;

inline std::uint64_t rotl(std::uint64_t x, int r) {
  return (x << r) | (x >> (64 - r));
}

// The length of a line before its bytes, seven bits a byte.
void putLength(std::string& out, std::uint64_t n) {
  while (n >= 0x80) {
    out += char(0x80 | (n & 0x7F));
    n >>= 7;
  }
  out += char(n);
}

// Reads a length back; the number of bytes it took, 0 when it is not whole.
std::size_t getLength(const unsigned char* p, std::size_t size, std::uint64_t* n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < size && i < 10; ++i) {
    v |= std::uint64_t(p[i] & 0x7F) << (7 * i);
    if ((p[i] & 0x80) == 0) {
      *n = v;
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

std::uint64_t LineSet::hashBytes(std::string_view bytes, std::uint64_t seed) {
  // One lane of a multiply-rotate hash, eight bytes at a time, and a strong final mix.
  constexpr std::uint64_t c1 = 0x87C37B91114253D5ULL, c2 = 0x4CF5AD432745937FULL;
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  std::uint64_t h = seed ^ (std::uint64_t(n) * 0x9E3779B97F4A7C15ULL);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    w *= c1;
    w = rotl(w, 31);
    w *= c2;
    h ^= w;
    h = rotl(h, 27) * 5 + 0x52DCE729;
  }
  if (i < n) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, n - i);
    w *= c1;
    w = rotl(w, 31);
    w *= c2;
    h ^= w;
  }
  return mixBits(h);
}

LineSet::LineSet() : LineSet(Options()) {}

LineSet::Options LineSet::besideCopies() {
  Options options;
#ifndef _WIN32
  options.folder = encodeFileName(temporaryFolder()).toStdString();
#endif
  return options;
}

LineSet::LineSet(Options options) : options_(std::move(options)) {
  slots_ = static_cast<Slot*>(std::calloc(firstSlots, sizeof(Slot)));
  if (!slots_) throw std::bad_alloc();
  mask_ = firstSlots - 1;
  shift_ = 32 - firstBits;
}

LineSet::~LineSet() {
  std::free(slots_);
#ifndef _WIN32
  if (file_ >= 0) ::close(file_);
#endif
}

bool LineSet::insert(char kind, std::string_view bytes) {
  return insertHashed(kind, bytes, hashOf(kind, bytes));
}

bool LineSet::insertHashed(char kind, std::string_view bytes, std::uint64_t hash) {
  const auto tag = std::uint32_t(hash >> 32);
  // At most three slots in four taken, so that a search ends soon at a free one.
  if ((count_ + 1) * 4 > (mask_ + 1) * 3 && shift_ > 0) grow();
  std::size_t i = home(tag);
  for (; slots_[i] != 0; i = (i + 1) & mask_) {
    if (std::uint32_t(slots_[i] >> 32) == tag &&
        equalAt(((slots_[i] & 0xFFFFFFFFULL) - 1) * piece, kind, bytes))
      return false;
  }
  if ((ramBase_ + ram_.size()) / piece > lastPiece || count_ >= mask_) return true;  // full
  slots_[i] = (Slot(tag) << 32) | (append(kind, bytes) + 1);
  ++count_;
  return true;
}

void LineSet::grow() {
  const std::size_t size = (mask_ + 1) * 2;
  // calloc: pages that no line reaches are never touched, so never resident.
  auto* bigger = static_cast<Slot*>(std::calloc(size, sizeof(Slot)));
  if (!bigger) throw std::bad_alloc();
  const int shift = shift_ - 1;
  for (std::size_t j = 0; j <= mask_; ++j) {
    if (slots_[j] == 0) continue;
    std::size_t i = std::size_t(slots_[j] >> 32) >> shift;
    while (bigger[i] != 0) i = (i + 1) & (size - 1);
    bigger[i] = slots_[j];
  }
  std::free(slots_);
  slots_ = bigger;
  mask_ = size - 1;
  shift_ = shift;
}

std::uint64_t LineSet::append(char kind, std::string_view bytes) {
  // Each line begins on a piece of its own: ram_ always holds whole pieces.
  const std::uint64_t at = (ramBase_ + ram_.size()) / piece;
  ram_ += kind;
  putLength(ram_, bytes.size());
  ram_.append(bytes);
  ram_.resize((ram_.size() + piece - 1) / piece * piece, '\0');
  if (ram_.size() >= options_.memoryBytes) spill();
  return at;
}

void LineSet::spill() {
#ifdef _WIN32
  fileRefused_ = true;  // the arena stays in memory
#else
  if (fileRefused_) return;
  if (file_ < 0) {
    if (options_.folder.empty()) {
      fileRefused_ = true;
      return;
    }
    // A file without a name: nothing to remove, whatever ends the process.
    file_ = platform::openNamelessFile(options_.folder, "norvik-lines");
    if (file_ < 0) {
      fileFailure_ = errno != 0 ? errno : EIO;
      fileRefused_ = true;
      return;
    }
  }
  for (std::size_t done = 0; done < ram_.size();) {
    const ssize_t n =
        ::pwrite(file_, ram_.data() + done, ram_.size() - done, off_t(ramBase_ + done));
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      // A full disk: what is written may stay there, the rest stays in memory from now on.
      // The arena in memory begins where the file's whole lines end.
      fileFailure_ = n < 0 ? errno : ENOSPC;
      fileRefused_ = true;
      return;
    }
    done += std::size_t(n);
  }
  ramBase_ += ram_.size();
  ram_.clear();
  if (ram_.capacity() > options_.memoryBytes * 2) ram_.shrink_to_fit();  // after a huge line
#endif
}

bool LineSet::readFile(std::uint64_t at, char* out, std::size_t size) const {
#ifdef _WIN32
  (void)at;
  (void)out;
  (void)size;
  return false;
#else
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pread(file_, out + done, size - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
#endif
}

bool LineSet::equalAt(std::uint64_t at, char kind, std::string_view bytes) const {
  if (at >= ramBase_) {
    const auto* p = reinterpret_cast<const unsigned char*>(ram_.data()) + (at - ramBase_);
    const std::size_t left = ram_.size() - std::size_t(at - ramBase_);
    std::uint64_t n = 0;
    const std::size_t head = left > 1 ? getLength(p + 1, left - 1, &n) : 0;
    return head != 0 && char(p[0]) == kind && n == bytes.size() &&
           std::memcmp(p + 1 + head, bytes.data(), bytes.size()) == 0;
  }
  // In the file: the kind and the length first, then the bytes, a piece at a time. A line in
  // the file lies there whole.
  unsigned char header[11];
  const std::size_t headerSize = std::size_t(std::min<std::uint64_t>(11, ramBase_ - at));
  if (!readFile(at, reinterpret_cast<char*>(header), headerSize)) return false;
  std::uint64_t n = 0;
  const std::size_t head = getLength(header + 1, headerSize - 1, &n);
  if (head == 0 || char(header[0]) != kind || n != bytes.size()) return false;
  char piece[4096];
  std::uint64_t from = at + 1 + head;
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t k = std::min(sizeof piece, bytes.size() - done);
    if (!readFile(from, piece, k) || std::memcmp(piece, bytes.data() + done, k) != 0) return false;
    done += k;
    from += k;
  }
  return true;
}

}  // namespace norvik
