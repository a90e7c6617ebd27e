#include "library/footprint.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

void setLimited(std::string& field, const std::string& text, size_t limit) {
  field.assign(text, 0, text.size() < limit ? text.size() : limit);
}

// Under the address sanitizer every pad array is an allocation of its own,
// so that a use after it was given back is caught.
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_PAD_POOL_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_PAD_POOL_CHECKED 1
#endif
#endif
#ifndef KESTRIN_PAD_POOL_CHECKED
#define KESTRIN_PAD_POOL_CHECKED 0
#endif

namespace {

// Arrays of one to seven pads, cut from large blocks and kept for reuse when
// given back: a library holds hundreds of thousands of them, and a block
// each from the general allocator would cost a header and a call apiece.
class PadPool {
 public:
  Pad* take(int count) {
#if KESTRIN_PAD_POOL_CHECKED
    return new Pad[count];
#else
    std::vector<Pad*>& unused = unused_[count];
    if (!unused.empty()) {
      Pad* pads = unused.back();
      unused.pop_back();
      return pads;
    }
    if (left_ < static_cast<size_t>(count)) {
      blocks_.emplace_back(new Pad[BLOCK_PADS]);
      next_ = blocks_.back().get();
      left_ = BLOCK_PADS;
    }
    Pad* pads = next_;
    next_ += count;
    left_ -= static_cast<size_t>(count);
    return pads;
#endif
  }

  // Kept for the next array of the same size; when the list has no room for
  // it (memory ran out) the array is simply not reused.
  void give(Pad* pads, int count) noexcept {
#if KESTRIN_PAD_POOL_CHECKED
    (void)count;
    delete[] pads;
#else
    try {
      unused_[count].push_back(pads);
    } catch (const std::bad_alloc&) {
    }
#endif
  }

 private:
  static constexpr size_t BLOCK_PADS = 1638;  // 64 KiB

  std::vector<std::unique_ptr<Pad[]>> blocks_;
  std::vector<Pad*> unused_[PAD_SLOT_COUNT + 1];
  Pad* next_ = nullptr;
  size_t left_ = 0;
};

// The pools, never destroyed: pins held by static objects give their pads
// back after the other statics are gone. Pool 0 is the one of every thread
// without a lease (the main thread).
constexpr uint16_t MAX_PAD_POOLS = 1024;

struct PadPools {
  PadPool* pools[MAX_PAD_POOLS] = {};
  bool leased[MAX_PAD_POOLS] = {};
  std::mutex mutex;
};

PadPools& padPools() {
  static PadPools* pools = [] {
    PadPools* made = new PadPools;
    made->pools[0] = new PadPool;
    made->leased[0] = true;
    return made;
  }();
  return *pools;
}

thread_local uint16_t t_padPool = 0;

PadPool& padPool(uint16_t index) { return *padPools().pools[index]; }

}  // namespace

PadPoolLease::PadPoolLease() : pool_(0), previous_(t_padPool) {
  PadPools& all = padPools();
  std::lock_guard<std::mutex> hold(all.mutex);
  for (uint16_t i = 1; i < MAX_PAD_POOLS; ++i) {
    if (all.leased[i]) continue;
    // A pool that cannot be made leaves the thread on the one it had.
    if (!all.pools[i]) all.pools[i] = new (std::nothrow) PadPool;
    if (!all.pools[i]) break;
    all.leased[i] = true;
    pool_ = i;
    t_padPool = i;
    break;
  }
}

PadPoolLease::~PadPoolLease() {
  t_padPool = previous_;
  if (pool_ == 0) return;
  PadPools& all = padPools();
  std::lock_guard<std::mutex> hold(all.mutex);
  all.leased[pool_] = false;
}

const Pad PadSet::EMPTY{};

void PadSet::release() noexcept {
  if (pads_) padPool(pool_).give(pads_, countOf(held_));
  pads_ = nullptr;
  held_ = 0;
  pool_ = 0;
}

PadSet& PadSet::operator=(PadSet&& other) noexcept {
  if (this != &other) {
    release();
    pads_ = other.pads_;
    held_ = other.held_;
    pool_ = other.pool_;
    other.pads_ = nullptr;
    other.held_ = 0;
  }
  return *this;
}

PadSet& PadSet::operator=(const PadSet& other) {
  if (this != &other) {
    Pad pads[PAD_SLOT_COUNT];
    for (int s = 0; s < PAD_SLOT_COUNT; ++s) pads[s] = other[s];
    assign(pads, other.held_);
  }
  return *this;
}

Pad& PadSet::slot(int index) {
  if (!holds(index)) {
    Pad pads[PAD_SLOT_COUNT];
    for (int s = 0; s < PAD_SLOT_COUNT; ++s) pads[s] = (*this)[s];
    assign(pads, held_ | 1u << index);
  }
  return pads_[rank(index)];
}

void PadSet::assign(const Pad* pads, unsigned held) {
  held &= (1u << PAD_SLOT_COUNT) - 1u;
  const int count = countOf(held);
  const uint16_t pool = t_padPool;
  Pad* stored = count > 0 ? padPool(pool).take(count) : nullptr;
  int i = 0;
  for (int s = 0; s < PAD_SLOT_COUNT; ++s) {
    if (held >> s & 1u) stored[i++] = pads[s];
  }
  release();
  pads_ = stored;
  held_ = held;
  pool_ = pool;
}
