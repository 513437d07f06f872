#pragma once

#include <string>
#include <unordered_map>

#include "parser/ast/Modifiers.h"

namespace zorv::parser {

// Static lexical helpers shared by the lexer and the parser.
class ParserUtils {
 public:
  // Modifier keyword -> Modifiers value; exactly the ten keywords.
  static const std::unordered_map<std::string, Modifiers> MODIFIERS_MAP;
};

}  // namespace zorv::parser
