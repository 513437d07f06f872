#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {

const std::unordered_map<std::string, Modifiers> ParserUtils::MODIFIERS_MAP = {
    {"public", Modifiers::PUBLIC},     {"protected", Modifiers::PROTECTED},
    {"private", Modifiers::PRIVATE},   {"static", Modifiers::STATIC},
    {"final", Modifiers::FINAL},       {"property", Modifiers::PROPERTY},
    {"abstract", Modifiers::ABSTRACT}, {"virtual", Modifiers::VIRTUAL},
    {"override", Modifiers::OVERRIDE}, {"overwrite", Modifiers::OVERWRITE},
};

}  // namespace zorv::parser
