// SPDX-License-Identifier: GPL-3.0-or-later
// Ripple benchmark: prints ratios measured in one run, so they hold on any machine.
//
// 1. One tick of the about box's ripple (a drop one tick in six, one step of the water and one
//    drawing of the 297 x 94 logo, as the box's timer does it) over the floor of copying the
//    picture's bytes once into a picture of the same size.
// 2. The heap allocations made during 1,000 ticks: every form of operator new and, with the
//    GNU C library, malloc, calloc and realloc too (picture data is allocated by malloc), are
//    counted by this executable's own replacements. There must be none.
//
// Usage: bench_water

#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "app/untWaterEffect.h"

// ---- counting allocations ---------------------------------------------------------------

namespace {
std::atomic<long> allocations{0};
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// Replacements of the C library's allocator that count and hand on to it.
extern "C" {
// The C library's own names of its allocator, reserved as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
// NOLINTEND(bugprone-reserved-identifier)

// The C library's headers name these parameters with reserved names of their own.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
void* malloc(size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}
void free(void* p) {
  __libc_free(p);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
}
#define NORVIK_RAW_ALLOC(size) __libc_malloc(size)
#define NORVIK_RAW_FREE(p) __libc_free(p)
#define NORVIK_COUNTS_MALLOC 1
#else
#define NORVIK_RAW_ALLOC(size) std::malloc(size)
#define NORVIK_RAW_FREE(p) std::free(p)
#define NORVIK_COUNTS_MALLOC 0
#endif

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = NORVIK_RAW_ALLOC(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return NORVIK_RAW_ALLOC(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const std::size_t a = static_cast<std::size_t>(align);
  if (void* p = std::aligned_alloc(a, (std::max<std::size_t>(size, 1) + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return operator new(size, align);
}
void operator delete(void* p) noexcept {
  NORVIK_RAW_FREE(p);
}
void operator delete[](void* p) noexcept {
  NORVIK_RAW_FREE(p);
}
void operator delete(void* p, std::size_t) noexcept {
  NORVIK_RAW_FREE(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  NORVIK_RAW_FREE(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

// ---- the benchmark ----------------------------------------------------------------------

namespace {

using Clock = std::chrono::steady_clock;

// A picture with detail everywhere, like the logo.
QImage logoLike() {
  QImage picture(297, 94, QImage::Format_RGB888);
  for (int y = 0; y < picture.height(); ++y) {
    uchar* row = picture.scanLine(y);
    for (int x = 0; x < picture.width(); ++x) {
      row[3 * x] = uchar(40 + (x * 5 + y * 3) % 160);
      row[3 * x + 1] = uchar(((x / 9 + y / 7) % 2) * 120 + 60);
      row[3 * x + 2] = uchar(255 - y * 2);
    }
  }
  return picture;
}

// The box's tick, without the repaint.
void tick(norvik::TWaterEffect& water, QImage& source, QImage& frame) {
  if (norvik::randomInt(6) == 1) water.Blob(-1, -1, 1, 50 + norvik::randomInt(500));
  water.Render(source, frame);
}

// The median over batches of the time of one call of fn, in seconds.
template <typename Fn>
double perCall(int batches, int calls, Fn&& fn) {
  std::vector<double> times;
  for (int b = 0; b < batches; ++b) {
    const auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) fn();
    times.push_back(std::chrono::duration<double>(Clock::now() - t0).count() / calls);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  QImage source = logoLike();
  QImage frame(source.size(), source.format());
  frame.fill(0);
  norvik::TWaterEffect water;
  water.SetSize(source.width(), source.height());

  // Moving water, as under a pointer that has just crossed the logo.
  for (int x = 10; x < 290; x += 4) water.Blob(x, 30 + (x / 4) % 30, 1, 500);
  for (int i = 0; i < 50; ++i) tick(water, source, frame);

  // Ticks and copies take turns in each batch, so both meet the same machine.
  volatile uchar sink = 0;
  QImage copy(source.size(), source.format());
  const std::size_t bytes = std::size_t(source.sizeInBytes());
  const double tickTime = perCall(15, 400, [&] {
    tick(water, source, frame);
    sink = sink + frame.constBits()[bytes / 2];
  });
  const double copyTime = perCall(15, 4000, [&] {
    std::memcpy(copy.bits(), source.constBits(), bytes);
    sink = sink + copy.constBits()[bytes / 2];
  });

  // The counter sees picture data: one deep copy of the picture counts.
  const long beforeCopy = allocations.load();
  const QImage deep = source.copy();
  const long copyAllocations = allocations.load() - beforeCopy;

  const long before = allocations.load();
  for (int i = 0; i < 1000; ++i) tick(water, source, frame);
  const long during = allocations.load() - before;

  std::printf("ripple of %d x %d cells, picture of %zu bytes\n", source.width(), source.height(),
              bytes);
  std::printf("one tick (step of the water + drawing): %8.2f us\n", tickTime * 1e6);
  std::printf("one copy of the picture (memcpy):       %8.2f us\n", copyTime * 1e6);
  std::printf("tick / copy: %.1f\n", tickTime / copyTime);
  std::printf(
      "heap allocations during 1000 ticks: %ld (counting operator new%s;\n"
      "  one QImage::copy of the picture counts %ld)\n",
      during, NORVIK_COUNTS_MALLOC ? ", malloc, calloc and realloc" : "", copyAllocations);
  return during == 0 ? 0 : 1;
}
