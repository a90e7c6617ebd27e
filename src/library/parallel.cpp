/*
 * Spreads calls for the indexes below a count over the calling thread and its helpers. All of them
 * draw batches from one shared counter until it passes the count. The first exception caught stops
 * further batches and is rethrown after the helpers have joined.
 */
#include "library/parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"

unsigned threadsForIndexes(size_t count, unsigned threads, size_t fromCount) {
  if (threads == 0) threads = platform::processorCount();
  if (count < fromCount || count < 2 || threads < 2) return 1;
  return static_cast<unsigned>(std::min<size_t>(threads, count));
}

void forEachIndex(size_t count, const std::function<void(size_t)>& work, unsigned threads,
                  size_t fromCount) {
  threads = threadsForIndexes(count, threads, fromCount);
  if (threads < 2) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  // Indexes are handed out a few at a time, as the work for each differs,
  // but enough rounds for every thread that none is left with the most.
  const size_t step = std::max<size_t>(1, std::min<size_t>(16, count / (size_t(threads) * 8)));
  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto take = [&] {
    try {
      // The stop flag is read only between batches, so other threads finish the batch they hold.
      for (size_t first; !stopped && (first = next.fetch_add(step)) < count;) {
        for (size_t i = first; i < std::min(count, first + step); ++i) work(i);
      }
    } catch (...) {
      std::lock_guard<std::mutex> hold(failureMutex);
      if (!failure) failure = std::current_exception();
      stopped = true;
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads; ++t) {
    try {
      helpers.emplace_back(take);
    } catch (const std::system_error&) {
      // A helper that cannot start only means fewer threads, as the shared counter leaves its
      // indexes to the rest.
      break;
    }
  }
  // The caller works too, hence helpers counted from 1.
  take();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}
