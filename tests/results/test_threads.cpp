// SPDX-License-Identifier: GPL-3.0-or-later
// Work shared among threads: every part runs once, the first on the calling thread, and the
// runs of a job cover its items once each, in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "results/Threads.h"

namespace norvik {
namespace {

TEST(Threads, EveryPartRunsOnceAndTheFirstOnTheCallingThread) {
  for (const size_t parts : {size_t(0), size_t(1), size_t(2), size_t(4), size_t(7)}) {
    const auto runs = std::make_unique<std::atomic<int>[]>(parts + 1);
    std::thread::id first;
    runParts(parts, [&](size_t i) {
      runs[i].fetch_add(1);
      if (i == 0) first = std::this_thread::get_id();
    });
    for (size_t i = 0; i < parts; ++i)
      EXPECT_EQ(runs[i].load(), 1) << "part " << i << " of " << parts;
    EXPECT_EQ(runs[parts].load(), 0) << parts << " parts";
    if (parts > 0) {
      EXPECT_EQ(first, std::this_thread::get_id()) << parts << " parts";
    }
  }
}

TEST(Threads, WhatLeavesTheFirstPartLeavesOnlyOnceTheOthersHaveEnded) {
  std::atomic<int> ended{0};
  EXPECT_THROW(runParts(3,
                        [&](size_t i) {
                          if (i == 0) throw std::runtime_error("part 0");
                          std::this_thread::sleep_for(std::chrono::milliseconds(50));
                          ended.fetch_add(1);
                        }),
               std::runtime_error);
  EXPECT_EQ(ended.load(), 2);
}

TEST(Threads, TheRunsOfAJobCoverItsItemsOnceEachAndInOrder) {
  struct Case {
    size_t n, perThread;
  };
  const size_t most = sharedThreads();
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{3, 4}, Case{4, 4}, Case{17, 4}, Case{1000, 1},
                       Case{5, 1}, Case{most * 4 + 1, 4}}) {
    const size_t runs = threadsFor(c.n, c.perThread);
    EXPECT_GE(runs, 1u);
    EXPECT_LE(runs, most);
    EXPECT_EQ(runs, std::min(most, c.n / c.perThread + 1)) << c.n << " items";
    std::vector<std::pair<size_t, size_t>> seen(runs, {SIZE_MAX, SIZE_MAX});
    inRuns(c.n, c.perThread, [&](size_t run, size_t from, size_t to) {
      ASSERT_LT(run, runs);
      seen[run] = {from, to};
    });
    size_t next = 0;
    for (size_t run = 0; run < runs; ++run) {
      EXPECT_EQ(seen[run].first, next) << "run " << run << " of " << c.n << " items";
      EXPECT_LE(seen[run].first, seen[run].second);
      next = seen[run].second;
    }
    EXPECT_EQ(next, c.n) << c.n << " items";
  }
}

}  // namespace
}  // namespace norvik
