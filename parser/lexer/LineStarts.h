#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "parser/ast/SourceLocation.h"

namespace zorv::parser {

// Where each line of a text begins, as an index in UTF-16 units from the start of the
// text (the unit of the lexer's indices and columns), with the lines counted as the
// lexer counts them: a line ends at "\r\n", "\n", "\r", U+2028 or U+2029. A position
// that the lexer gave in the text turns back into its index: nodes keep only their
// location, and the few readers of a node's extent as indices (error indices, tests)
// find it here.
class LineStarts {
 public:
  static constexpr uint32_t NO_INDEX = 0xFFFFFFFFu;

  // One pass over the text, which must be well-formed UTF-8 (as the lexer requires).
  explicit LineStarts(std::string_view text);

  // The index of the position (lines from 1, line 0 being that of an empty text);
  // NO_INDEX for a line the text does not have.
  uint32_t indexOf(Position position) const;

 private:
  std::vector<uint32_t> starts;  // the start of line n at n - 1
};

}  // namespace zorv::parser
