// A reader of KiCad's s-expression files: lists in parentheses, bare atoms
// and quoted strings. Every bound is explicit (input size, nesting depth,
// node count), so a damaged or hostile file is refused with a message and
// never exhausts the stack or the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kicad {

struct SexprLimits {
  size_t maxBytes = 16u << 20;   // KiCad's largest footprint file is under 300 KB
  size_t maxDepth = 64;          // KiCad nests footprint files 7 levels deep
  size_t maxNodes = 2000000;
};

class SexprDocument;

// A node of a parsed document: a list, an atom or a string. Cheap to copy;
// valid while its document lives.
class SexprNode {
 public:
  SexprNode() = default;
  bool valid() const { return doc_ != nullptr; }
  bool isList() const;
  bool isAtom() const;    // a bare word or number
  bool isString() const;  // a quoted string
  // The atom's or string's text (a string with its escapes resolved); empty
  // for a list.
  std::string_view text() const;
  unsigned line() const;

  size_t size() const;  // children of a list
  SexprNode operator[](size_t index) const;  // an invalid node past the end
  // A list's first child when it is an atom ("pad" of (pad ...)); else "".
  std::string_view head() const;
  // The first child list whose head is `name`, or an invalid node.
  SexprNode find(std::string_view name) const;
  // Whether the list holds the bare atom `word` among its children.
  bool hasAtom(std::string_view word) const;

 private:
  friend class SexprDocument;
  SexprNode(const SexprDocument* doc, uint32_t index) : doc_(doc), index_(index) {}
  const SexprDocument* doc_ = nullptr;
  uint32_t index_ = 0;
};

class SexprDocument {
 public:
  // Parses the whole text, which must hold exactly one list (blank space and
  // nothing else around it). False with `error` set when it does not.
  bool parse(std::string_view text, std::string& error, const SexprLimits& limits = {});
  SexprNode root() const { return nodes_.empty() ? SexprNode() : SexprNode(this, 0); }

 private:
  friend class SexprNode;
  enum Kind : uint8_t { LIST, ATOM, STRING };
  struct Node {
    Kind kind;
    uint32_t line;
    uint32_t textBegin, textLength;  // into text_
    uint32_t firstChild;             // index into children_ of a list's first child
    uint32_t childCount;
  };
  std::vector<Node> nodes_;
  std::vector<uint32_t> children_;  // every list's children, one run per list
  std::string text_;                // atoms and strings, one after another
};

// Reads a decimal number as KiCad's reader does (optional sign, digits, an
// optional fraction and exponent); false when `text` is anything else, or
// is out of range.
bool readNumber(std::string_view text, double& value);

}  // namespace kicad
