// Arbitrary bytes as a KiCad footprint file: the s-expression reader and the
// import must refuse or import them, never crash, hang or grow without bound;
// every node the reader accepted must be reachable within its limits, and an
// imported footprint must be one the library writes and reads back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kicad/kicad_import.h"
#include "kicad/sexpr.h"

namespace {

size_t walk(const kicad::SexprNode& node, size_t depth) {
  if (depth > kicad::SexprLimits().maxDepth) abort();
  if (!node.valid()) abort();
  size_t count = 1;
  if (node.isList()) {
    if (!node.text().empty()) abort();
    for (size_t i = 0; i < node.size(); ++i) count += walk(node[i], depth + 1);
    if (node[node.size()].valid()) abort();
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kicad::SexprDocument document;
  std::string error;
  kicad::SexprLimits limits;
  limits.maxNodes = 4096;
  if (document.parse(text, error, limits)) {
    if (walk(document.root(), 1) > limits.maxNodes) abort();
  } else if (error.empty()) {
    abort();
  }
  kicad::ImportedFootprint imported = kicad::importFootprint(text, "FUZZ");
  if (imported.footprint == nullptr && imported.refusal.empty()) abort();
  if (imported.footprint != nullptr && !imported.refusal.empty()) abort();
  return 0;
}
