/*
 * Exercises forEachIndex and threadsForIndexes with callbacks that record what they see in locals
 * captured by reference. The checks after each call read those locals without locking, relying on
 * forEachIndex to return or throw only once its threads have stopped.
 */
#include "library/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

TEST(Parallel, EveryIndexOnceOnSeveralThreads) {
  for (size_t count : {size_t(0), size_t(1), size_t(5), size_t(17), size_t(1000)}) {
    std::vector<std::atomic<int>> taken(count);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    forEachIndex(
        count,
        [&](size_t i) {
          ++taken[i];
          std::lock_guard<std::mutex> hold(mutex);
          threads.insert(std::this_thread::get_id());
        },
        4);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(taken[i].load(), 1) << count << " at " << i;
    EXPECT_LE(threads.size(), 4u);
  }
  // Few indexes that each take long are still spread: one a thread.
  std::atomic<int> running{0}, most{0};
  forEachIndex(
      4,
      [&](size_t) {
        const int now = ++running;
        // Raises the maximum to `now`; a failed exchange reloads `seen`, so the loop also ends
        // once another thread has stored as much.
        for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Keeps each call running long enough to overlap the others, or `most` could stay at 1.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        --running;
      },
      4);
  EXPECT_GT(most.load(), 1);
  EXPECT_EQ(threadsForIndexes(1000, 4), 4u);
  EXPECT_EQ(threadsForIndexes(3, 4), 3u);
  EXPECT_EQ(threadsForIndexes(1000, 4, 1001), 1u);
  EXPECT_EQ(threadsForIndexes(1000, 1), 1u);
}

TEST(Parallel, AnExceptionComesBackAfterAllStopped) {
  std::atomic<int> running{0};
  EXPECT_THROW(forEachIndex(
                   1000,
                   [&](size_t i) {
                     ++running;
                     if (i == 500) throw std::bad_alloc();
                     --running;
                   },
                   4),
               std::bad_alloc);
  // Only the throwing call skips its decrement, so 1 shows that no other call was still midway.
  EXPECT_EQ(running.load(), 1);
}

TEST(Parallel, BelowTheThresholdInOrderOnTheCaller) {
  std::vector<size_t> order;
  const std::thread::id caller = std::this_thread::get_id();
  forEachIndex(
      63,
      [&](size_t i) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        // Needs no lock: 63 is below the threshold of 64, so one thread makes every call.
        order.push_back(i);
      },
      4, 64);
  ASSERT_EQ(order.size(), 63u);
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);
}
