// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into the console scanner (LD_PRELOAD) by its tests: memory runs out on each thread
// that steps a store's rows ("norvik-rows") at its first request of 4 KiB or more, and from
// then on every request of that thread fails too, as where memory is gone. Every other thread
// allocates as usual, and so does a rows thread that never asks for that much (a small store).
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t firstFailing = 4096;

thread_local bool ranOut = false;

bool onRowsThread() {
  char name[16] = {};
  return pthread_getname_np(pthread_self(), name, sizeof name) == 0 &&
         std::strcmp(name, "norvik-rows") == 0;
}

}  // namespace

void* operator new(std::size_t size) {
  if (ranOut || (size >= firstFailing && onRowsThread())) {
    ranOut = true;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
  return ::operator new(size);
}

void operator delete(void* p) noexcept {
  std::free(p);
}

void operator delete[](void* p) noexcept {
  std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
