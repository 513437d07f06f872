#include "parser/ast/Modifiers.h"

#include <ostream>

#include "common/Hash.h"
#include "common/StringUtils.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

std::string to_string(Modifiers modifier) {
  // The keyword texts, as the inverse of the lexer's keyword map, built once.
  static const auto texts = common::swapKeysAndValuesCustomHash<common::EnumClassHash>(ParserUtils::MODIFIERS_MAP);
  auto it = texts.find(modifier);
  if (it != texts.end()) return it->second;
  if (modifier == Modifiers::PROTOTYPE) return "prototype";
  return "unknown";
}

std::ostream& operator<<(std::ostream& os, Modifiers modifier) { return os << to_string(modifier); }

}  // namespace zorv::parser
