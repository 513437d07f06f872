#pragma once

#include <initializer_list>
#include <set>

namespace zorv::parser {

// A closed range of code points; last == 0 marks a single code point.
struct CodePointRange {
  char32_t first = 0;
  char32_t last = 0;

  // {c} is the single point c; {a, b} the range a..b ({a, a} is stored as the point a).
  CodePointRange(std::initializer_list<char32_t> points);

  // In a set of disjoint ranges a single point compares equivalent to the range
  // holding it, so looking up {c} finds that range.
  bool operator<(const CodePointRange& other) const;
  bool intersectsWith(CodePointRange other) const;
};

// The non-ASCII identifier characters of the Basic Multilingual Plane (Unicode 8.0.0).
struct IdentifierCodePoints {
  static const std::set<CodePointRange> IDENTIFIER_START;
  static const std::set<CodePointRange> IDENTIFIER_PART;
};

}  // namespace zorv::parser
