// The entries of a library by exact name, for commands that look names up
// while they add footprints: each name leads to its entries in library order.
// Names are compared exactly; a name holding "*" or "?" finds only itself.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/footprint.h"

class NameIndex {
 public:
  explicit NameIndex(const Library& library);

  // The first entry of that name at or after `start`.
  std::optional<size_t> find(const std::string& name, size_t start = 0) const;
  // Records entry `index`, behind every entry recorded so far, under `name`.
  void add(const std::string& name, size_t index);

 private:
  std::unordered_map<std::string, std::vector<size_t>> entries_;
};
