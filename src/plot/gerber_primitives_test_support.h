// Test helper: a layer file that writes into memory, and its canvas.
#pragma once

#include <string>

#include "plot/gerber_canvas.h"
#include "plot/gerber_primitives.h"
#include "plot/plot_state.h"
#include "testing/test_support.h"

struct MemoryLayer {
  test_support::MemoryStream memory;  // outlives the layer, which closes it
  LayerFile layer;
  GerberLayer canvas{layer};

  MemoryLayer() { layer.file = memory.handOver(); }

  // Everything written so far.
  std::string text() {
    flushLayer(layer);
    fflush(layer.file.get());
    return memory.text();
  }
};
