// Test helper: a layer file that writes into memory.
#pragma once

#include <string>

#include "library/test_support.h"
#include "plot/gerber_primitives.h"
#include "plot/plot_state.h"

struct MemoryLayer {
  test_support::MemoryStream memory;  // outlives the layer, which closes it
  LayerFile layer;

  MemoryLayer() { layer.file = memory.handOver(); }

  // Everything written so far.
  std::string text() {
    flushLayer(layer);
    fflush(layer.file.get());
    return memory.text();
  }
};
