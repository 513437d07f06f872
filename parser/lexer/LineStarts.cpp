#include "parser/lexer/LineStarts.h"

namespace zorv::parser {

LineStarts::LineStarts(std::string_view text) {
  starts.push_back(0);
  uint32_t index = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // A byte that starts a code point is one unit, the lead of a four-byte sequence
    // two; continuation bytes count nothing.
    if ((byte & 0xC0U) != 0x80U) ++index;
    if ((byte & 0xF8U) == 0xF0U) ++index;
    if (byte == '\n') {
      starts.push_back(index);
    } else if (byte == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
        ++index;
      }
      starts.push_back(index);
    } else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // U+2028 or U+2029: one unit, its two continuation bytes none.
      i += 2;
      starts.push_back(index);
    }
  }
}

uint32_t LineStarts::indexOf(Position position) const {
  // An empty text is on line 0, which starts where line 1 would.
  if (position.line == 0) return position.column;
  if (position.line > starts.size()) return NO_INDEX;
  return starts[position.line - 1] + position.column;
}

}  // namespace zorv::parser
