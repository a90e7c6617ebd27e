// The mask and paste records of a pin's pad section, in the order the writer
// writes them after the copper pad of their side.
#pragma once

#include <cstdint>

#include "library/footprint.h"

struct MaskRecord {
  const char* keyword;  // with its colon
  const char* name;     // the keyword as the messages spell it
  PadSlot slot;
  uint32_t flag;        // the Pin::flags bit of a pin that has it
  bool bottom;          // on the bottom side, else the top
};

constexpr MaskRecord MASK_RECORDS[] = {
    {"top_mask:", "top_mask", SLOT_TOP_MASK, PIN_TOP_MASK, false},
    {"top_paste:", "top_paste", SLOT_TOP_PASTE, PIN_TOP_PASTE, false},
    {"bottom_mask:", "bottom_mask", SLOT_BOTTOM_MASK, PIN_BOTTOM_MASK, true},
    {"bottom_paste:", "bottom_paste", SLOT_BOTTOM_PASTE, PIN_BOTTOM_PASTE, true},
};
