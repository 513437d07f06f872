/*
 * Stores code point ranges and orders them for lookup by single point in a sorted set.
 */
#include "parser/lexer/IdentifierCodePoints.h"

namespace zorv::parser {

CodePointRange::CodePointRange(std::initializer_list<char32_t> points) {
  auto it = points.begin();
  if (it == points.end()) return;
  first = *it++;
  // Points after the second are ignored.
  if (it != points.end() && *it != first) last = *it;
}

bool CodePointRange::operator<(const CodePointRange& other) const {
  if (first == other.first && last == other.last) return false;
  // Range 5..9 against point 7: 9 < 7 fails here, 7 < 5 fails below, so they are equivalent.
  if (last != 0 && other.last == 0) return last < other.first;
  return first < other.first;
}

bool CodePointRange::intersectsWith(CodePointRange other) const { return last > other.first && other.last > first; }

}  // namespace zorv::parser
