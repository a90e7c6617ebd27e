#include "library/footprint.h"

void setLimited(std::string& field, const std::string& text, size_t limit) {
  field.assign(text, 0, text.size() < limit ? text.size() : limit);
}

const Pad PadSet::EMPTY{};

int PadSet::rank(int slot) const {
  unsigned before = held_ & ((1u << slot) - 1u);
  int count = 0;
  for (; before != 0; before &= before - 1u) ++count;
  return count;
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
  std::unique_ptr<Pad[]> stored;
  int count = 0;
  for (unsigned bits = held; bits != 0; bits &= bits - 1u) ++count;
  if (count > 0) {
    stored.reset(new Pad[count]);
    int i = 0;
    for (int s = 0; s < PAD_SLOT_COUNT; ++s) {
      if (held >> s & 1u) stored[i++] = pads[s];
    }
  }
  pads_ = std::move(stored);
  held_ = held;
}
