/*
 * Turns s-expression text into a flat table of nodes and hands out light views onto it. The parse
 * fills three stores that work together: nodes in reading order, child indexes in one run per
 * list, and the decoded text that atoms and strings point into by offset. The node accessors only
 * look things up there, so a new parse of the same document changes what older views see. The
 * first item must be a list, which makes node 0 the root. The number reader stands apart and works
 * on any text.
 */
#include "kicad/sexpr.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kicad {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// A quote ends an atom too, so a"b" reads as the atom a followed by the string b.
bool endsAtom(char c) { return isBlank(c) || c == '(' || c == ')' || c == '"'; }

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool SexprNode::isList() const { return doc_ && doc_->nodes_[index_].kind == SexprDocument::LIST; }
bool SexprNode::isAtom() const { return doc_ && doc_->nodes_[index_].kind == SexprDocument::ATOM; }
bool SexprNode::isString() const {
  return doc_ && doc_->nodes_[index_].kind == SexprDocument::STRING;
}

// The view points into the document's own text, so it must not be used after the document is
// parsed again or destroyed.
std::string_view SexprNode::text() const {
  if (!doc_) return {};
  const auto& node = doc_->nodes_[index_];
  if (node.kind == SexprDocument::LIST) return {};
  return std::string_view(doc_->text_).substr(node.textBegin, node.textLength);
}

unsigned SexprNode::line() const { return doc_ ? doc_->nodes_[index_].line : 0; }

size_t SexprNode::size() const {
  if (!doc_) return 0;
  const auto& node = doc_->nodes_[index_];
  return node.kind == SexprDocument::LIST ? node.childCount : 0;
}

// size() is 0 for an invalid node, an atom and a string, so this one check also keeps doc_ from
// being followed when it is null.
SexprNode SexprNode::operator[](size_t index) const {
  if (index >= size()) return {};
  return SexprNode(doc_, doc_->children_[doc_->nodes_[index_].firstChild + index]);
}

std::string_view SexprNode::head() const {
  SexprNode first = (*this)[0];
  return first.isAtom() ? first.text() : std::string_view();
}

SexprNode SexprNode::find(std::string_view name) const {
  if (!doc_) return {};
  const auto& nodes = doc_->nodes_;
  const auto& node = nodes[index_];
  if (node.kind != SexprDocument::LIST) return {};
  const uint32_t* child = doc_->children_.data() + node.firstChild;
  // Child 0 is the list's own head, so the search starts at 1. Only direct children are looked at,
  // and an empty list is skipped because it has no first child to read.
  for (uint32_t i = 1; i < node.childCount; ++i) {
    const auto& list = nodes[child[i]];
    if (list.kind != SexprDocument::LIST || list.childCount == 0) continue;
    const auto& first = nodes[doc_->children_[list.firstChild]];
    if (first.kind == SexprDocument::ATOM && first.textLength == name.size() &&
        doc_->text_.compare(first.textBegin, first.textLength, name) == 0) {
      return SexprNode(doc_, child[i]);
    }
  }
  return {};
}

// The head is not counted, and a quoted string with the same characters does not match.
bool SexprNode::hasAtom(std::string_view word) const {
  for (size_t i = 1; i < size(); ++i) {
    SexprNode child = (*this)[i];
    if (child.isAtom() && child.text() == word) return true;
  }
  return false;
}

// Reads in a single pass with its own stack of open lists instead of recursion, so nesting uses
// heap memory rather than the call stack.
bool SexprDocument::parse(std::string_view in, std::string& error, const SexprLimits& limits) {
  nodes_.clear();
  children_.clear();
  text_.clear();
  if (in.size() > limits.maxBytes) {
    // The shift rounds down to whole megabytes, so a limit below 1 MB is shown as 0.
    error = "the file is larger than " + std::to_string(limits.maxBytes >> 20) + " MB";
    return false;
  }
  // The lists being read, innermost last, each with where its children
  // begin in `pending`, which holds the children read so far of every open
  // list; a list's children are stored as one run when it closes.
  struct Open {
    uint32_t node;
    size_t firstPending;
  };
  std::vector<Open> open;
  std::vector<uint32_t> pending;
  // KiCad's files hold an item about every 6 bytes.
  const size_t expected = std::min(limits.maxNodes, in.size() / 6 + 16);
  nodes_.reserve(expected);
  children_.reserve(expected);
  text_.reserve(in.size() / 2);
  unsigned line = 1;
  bool done = false;
  // Empties the stores so that root() is invalid after a failure. It reads `line` at the time of
  // the call, which lets a caller move the line first.
  const auto fail = [&](const std::string& why) {
    error = why + " at line " + std::to_string(line);
    nodes_.clear();
    children_.clear();
    text_.clear();
    return false;
  };
  // Refuses before adding, so the table never exceeds maxNodes. The root is added while no list is
  // open and therefore becomes nobody's child.
  const auto addNode = [&](Kind kind, uint32_t begin, uint32_t length) -> bool {
    if (nodes_.size() >= limits.maxNodes) return false;
    nodes_.push_back({kind, line, begin, length, 0, 0});
    if (!open.empty()) pending.push_back(static_cast<uint32_t>(nodes_.size() - 1));
    return true;
  };
  size_t i = 0;
  while (i < in.size()) {
    const char c = in[i];
    if (isBlank(c)) {
      if (c == '\n') ++line;
      ++i;
      continue;
    }
    if (done) return fail("text after the closing parenthesis");
    // From here on a list is open unless c is '(', which is what lets the ')' branch take
    // open.back() unchecked.
    if (open.empty() && c != '(') return fail("the file does not begin with a list");
    if (c == '(') {
      if (open.size() >= limits.maxDepth) return fail("lists nested too deeply");
      if (!addNode(LIST, 0, 0)) return fail("too many items");
      // Pushed after addNode, so the new list is entered as a child of its parent and its own run
      // starts just behind that entry.
      open.push_back({static_cast<uint32_t>(nodes_.size() - 1), pending.size()});
      ++i;
    } else if (c == ')') {
      const Open& closing = open.back();
      Node& node = nodes_[closing.node];
      // For (a (b c)) the nodes are 0 the outer list, 1 a, 2 the inner list, 3 b, 4 c. The inner
      // list closes with pending 1 2 3 4 and firstPending 2: it stores 3 4 at firstChild 0 and
      // cuts pending back to 1 2. The outer list then stores 1 2 at firstChild 2.
      node.firstChild = static_cast<uint32_t>(children_.size());
      node.childCount = static_cast<uint32_t>(pending.size() - closing.firstPending);
      children_.insert(children_.end(), pending.begin() + closing.firstPending, pending.end());
      pending.resize(closing.firstPending);
      // `closing` refers into `open`, so its last use must come before this.
      open.pop_back();
      if (open.empty()) done = true;
      ++i;
    } else if (c == '"') {
      const uint32_t begin = static_cast<uint32_t>(text_.size());
      const unsigned startLine = line;
      ++i;
      bool closed = false;
      while (i < in.size()) {
        // A run of plain characters, taken whole.
        size_t plain = i;
        // Stops at a newline as well, so that the code below can count it.
        while (plain < in.size() && in[plain] != '"' && in[plain] != '\\' && in[plain] != '\n') {
          ++plain;
        }
        if (plain > i) {
          text_.append(in.data() + i, plain - i);
          i = plain;
          if (i >= in.size()) break;
        }
        char d = in[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\n') ++line;
        // A backslash that is the last byte of the input is kept as it is; the loop then ends with
        // the string unclosed.
        if (d != '\\' || i >= in.size()) {
          text_ += d;
          continue;
        }
        const char e = in[i++];
        switch (e) {
          case 'n': text_ += '\n'; break;
          case 'r': text_ += '\r'; break;
          case 't': text_ += '\t'; break;
          case 'a': text_ += '\a'; break;
          case 'b': text_ += '\b'; break;
          case 'f': text_ += '\f'; break;
          case 'v': text_ += '\v'; break;
          case 'x': {
            int value = 0, digits = 0;
            // Takes at most two digits: \x41 gives 4 * 16 + 1 = 65, an A, and a digit after it is
            // plain text. With no digit at all the x stands for itself.
            while (digits < 2 && i < in.size() && hexDigit(in[i]) >= 0) {
              value = value * 16 + hexDigit(in[i++]);
              ++digits;
            }
            text_ += digits ? static_cast<char>(value) : 'x';
            break;
          }
          default:
            if (e >= '0' && e <= '7') {
              int value = e - '0', digits = 1;
              // Up to three octal digits: \101 gives 65, while \777 gives 511 and is cut to 255 by
              // the mask.
              while (digits < 3 && i < in.size() && in[i] >= '0' && in[i] <= '7') {
                value = value * 8 + (in[i++] - '0');
                ++digits;
              }
              text_ += static_cast<char>(value & 0xFF);
            } else {
              if (e == '\n') ++line;
              text_ += e;  // \" \\ and any other escaped character stand for themselves
            }
        }
      }
      if (!closed) {
        // Newlines inside the string have moved `line` on; the message names the line where the
        // string opened.
        line = startLine;
        return fail("a string without its closing quote");
      }
      if (!addNode(STRING, begin, static_cast<uint32_t>(text_.size() - begin))) {
        return fail("too many items");
      }
    } else {
      // c is neither blank, parenthesis nor quote here, so at least one character is taken and the
      // outer loop always advances. The character that ends the atom is left for the next turn.
      const size_t start = i;
      while (i < in.size() && !endsAtom(in[i])) ++i;
      const uint32_t begin = static_cast<uint32_t>(text_.size());
      text_.append(in.substr(start, i - start));
      if (!addNode(ATOM, begin, static_cast<uint32_t>(i - start))) return fail("too many items");
    }
  }
  if (!done) {
    if (open.empty()) return fail("the file holds no list");
    return fail("a list without its closing parenthesis");
  }
  return true;
}

// Checks the whole shape by hand before converting, since from_chars alone would accept words such
// as "inf" and "nan". `value` is left untouched when the result is false.
bool readNumber(std::string_view text, double& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t mantissa = i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Refuses "", "-" and "."; it also guarantees that *first below is a character of the text.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != text.size()) return false;
  double parsed = 0;
  const char* first = text.data() + mantissa;
  const char* last = text.data() + text.size();
  // from_chars takes neither a leading '+' nor a bare leading '.': give it
  // the digits after a 0 when the number begins with its point.
  std::string padded;
  if (*first == '.') {
    padded = "0" + std::string(first, last);
    first = padded.data();
    last = padded.data() + padded.size();
  }
  const auto result = std::from_chars(first, last, parsed);
  // A well-formed number can still fail here: 1e999 does not fit a double.
  if (result.ec != std::errc() || result.ptr != last || !std::isfinite(parsed)) return false;
  value = negative ? -parsed : parsed;
  return true;
}

}  // namespace kicad
