// SPDX-License-Identifier: GPL-3.0-or-later
// Work shared among a few threads: how many a job of n items gets, and the parts of a job run
// side by side, one of them on the calling thread. Plain C++; the sorts, the filter and the
// statistics of the results use it for their large sets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace norvik {

// The threads a job may share: the machine's cores, at most four, at least one.
inline size_t sharedThreads() {
  return std::min<size_t>(4, std::max(1u, std::thread::hardware_concurrency()));
}

// The threads for a job of `n` items of which each thread takes at least `perThread`: one
// for a small job, sharedThreads() at most.
inline size_t threadsFor(size_t n, size_t perThread) {
  return std::min(sharedThreads(), n / perThread + 1);
}

// Runs part(i) for each i of [0, parts), part 0 on this thread and the others on threads of
// their own, and returns once every part has. A thread the system will not start runs its
// part here instead; whatever leaves part 0 leaves only once the other threads are joined.
template <class Part>
void runParts(size_t parts, Part&& part) {
  std::vector<std::thread> pool;
  struct Join {
    std::vector<std::thread>& pool;
    ~Join() {
      for (std::thread& t : pool) t.join();
    }
  } join{pool};
  std::vector<size_t> here;  // the parts no thread was started for
  pool.reserve(parts > 0 ? parts - 1 : 0);
  for (size_t i = 1; i < parts; ++i) {
    try {
      pool.emplace_back([&part, i] { part(i); });
    } catch (const std::system_error&) {
      here.push_back(i);
    }
  }
  if (parts > 0) part(size_t(0));
  for (const size_t i : here) part(i);
}

// Splits [0, n) into threadsFor(n, perThread) runs of equal size (the last may be shorter or
// empty) and runs work(run, from, to) for each, side by side (runParts).
template <class Work>
void inRuns(size_t n, size_t perThread, Work&& work) {
  const size_t runs = threadsFor(n, perThread);
  const size_t step = (n + runs - 1) / runs;
  runParts(runs,
           [&](size_t run) { work(run, std::min(n, run * step), std::min(n, (run + 1) * step)); });
}

}  // namespace norvik
