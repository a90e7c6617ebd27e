// Test helper: a layer file that writes into memory.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "plot/plot_state.h"

struct MemoryLayer {
  char* buffer = nullptr;
  size_t size = 0;
  LayerFile layer;

  MemoryLayer() { layer.file = open_memstream(&buffer, &size); }
  ~MemoryLayer() {
    if (layer.file) fclose(layer.file);
    free(buffer);
  }
  MemoryLayer(const MemoryLayer&) = delete;
  MemoryLayer& operator=(const MemoryLayer&) = delete;

  // Everything written so far.
  std::string text() {
    fflush(layer.file);
    return std::string(buffer, size);
  }
};
