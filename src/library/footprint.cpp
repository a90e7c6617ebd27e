#include "library/footprint.h"

#include <memory>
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

// Never destroyed: pins held by static objects give their pads back after
// the other statics are gone.
PadPool& padPool() {
  static PadPool* pool = new PadPool;
  return *pool;
}

}  // namespace

const Pad PadSet::EMPTY{};

void PadSet::release() noexcept {
  if (pads_) padPool().give(pads_, countOf(held_));
  pads_ = nullptr;
  held_ = 0;
}

PadSet& PadSet::operator=(PadSet&& other) noexcept {
  if (this != &other) {
    release();
    pads_ = other.pads_;
    held_ = other.held_;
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
  Pad* stored = count > 0 ? padPool().take(count) : nullptr;
  int i = 0;
  for (int s = 0; s < PAD_SLOT_COUNT; ++s) {
    if (held >> s & 1u) stored[i++] = pads[s];
  }
  release();
  pads_ = stored;
  held_ = held;
}
