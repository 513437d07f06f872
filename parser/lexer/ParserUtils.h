#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "parser/ast/Modifiers.h"

namespace zorv::parser {

// Static lexical helpers shared by the lexer and the parser: character classes,
// word tables, number notation and message formatting.
class ParserUtils {
 public:
  using StringSet = std::unordered_set<std::string>;

  // Modifier keyword -> Modifiers value; exactly the ten keywords.
  static const std::unordered_map<std::string, Modifiers> MODIFIERS_MAP;

  static const StringSet PRIMITIVE_TYPE_KEYWORDS;
  static const StringSet PRIMITIVE_OR_EXTERNAL_TYPE_KEYWORDS;  // primitives, "external", "function"
  static const StringSet TYPE_MODIFIERS;                       // "signed", "unsigned"
  static const StringSet TYPE_ANNOTATION_KEYWORDS;             // words that can begin a type
  static const StringSet FUTURE_RESERVED_WORDS;

  // Largest exponent magnitude that toFixedNotation expands; larger ones throw std::out_of_range.
  static constexpr int64_t MAX_FIXED_NOTATION_EXPONENT = 9999;

  // Character classes.
  static bool isDecimalDigit(char32_t c);
  static bool isHexDigit(char32_t c);
  static bool isOctalDigit(char32_t c);
  // ASCII is decided inline; the tables are consulted for other code points only.
  static bool isWhiteSpace(char32_t c) {
    return c < 0x80 ? c == ' ' || c == '\t' || c == 0x0B || c == 0x0C : isNonAsciiWhiteSpace(c);
  }
  static bool isLineTerminator(char32_t c) { return c == 0x0A || c == 0x0D || c == 0x2028 || c == 0x2029; }
  // The backslash counts as both: it opens a "\u" escape inside identifiers.
  static bool isIdentifierStart(char32_t c) {
    return c < 0x80 ? isAsciiIdentifierStart(c) : isNonAsciiIdentifierStart(c);
  }
  static bool isIdentifierPart(char32_t c) {
    return c < 0x80 ? isAsciiIdentifierStart(c) || (c >= '0' && c <= '9') : isNonAsciiIdentifierPart(c);
  }
  static bool isAsciiIdentifierStart(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$' || c == '_' || c == '\\';
  }

  // Word tables.
  static bool isKeyword(const std::string& word);
  static bool isFutureReservedWord(const std::string& word);
  static bool isPrimitiveTypeKeyword(const std::string& word);
  static bool isPrimitiveOrExternalTypeKeyword(const std::string& word);
  static bool isTypeModifier(const std::string& word);
  static bool isTypeAnnotation(const std::string& word);
  static bool isAllowedModifierType(const std::string& word);
  static bool isConversionRuleModifier(const std::string& word);
  static bool isModifier(const std::string& word);
  static bool isAssignment(const std::string& text);

  // "unsigned byte" -> "byte" and the signed forms of short, int and long; other texts unchanged.
  static std::string toShortestTypeAlias(const std::string& type);

  // Rewrites a decimal number text ("1.5e-3") without its exponent ("0.0015"). Throws
  // std::out_of_range when the exponent exceeds MAX_FIXED_NOTATION_EXPONENT in magnitude.
  static std::string toFixedNotation(const std::string& number);

  // Replaces the first "%0" of the template (and then the first "%1" of the result).
  static std::string format(std::string tmpl, const std::string& arg0);
  static std::string format(std::string tmpl, const std::string& arg0, const std::string& arg1);

 private:
  static bool isNonAsciiWhiteSpace(char32_t c);
  static bool isNonAsciiIdentifierStart(char32_t c);
  static bool isNonAsciiIdentifierPart(char32_t c);
};

}  // namespace zorv::parser
