// Test helper: a layer file that writes into memory.
#pragma once

#include <string>

#include "library/test_support.h"
#include "plot/plot_state.h"

struct MemoryLayer {
  test_support::MemoryStream memory;
  LayerFile layer;

  MemoryLayer() { layer.file = memory.stream(); }

  // Everything written so far.
  std::string text() { return memory.text(); }
};
