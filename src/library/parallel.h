// Work over many independent items, spread over the processors the process
// may use.
#pragma once

#include <cstddef>
#include <functional>

// How many threads forEachIndex takes for `count` indexes: only the calling
// one (1) when `count` is below `fromCount` or only one processor is there;
// `threads` caps them (0: the processors the process may use).
unsigned threadsForIndexes(size_t count, unsigned threads = 0, size_t fromCount = 0);

// Calls `work` with every index below `count`, on the threads
// threadsForIndexes gives, each index once and in no particular order;
// returns when all are done. The first exception `work` throws is thrown
// again here, once every thread has stopped (the indexes not yet taken are
// then left out). With one thread, the indexes come in order on the caller.
void forEachIndex(size_t count, const std::function<void(size_t)>& work, unsigned threads = 0,
                  size_t fromCount = 0);
