/*
 * Answers yes-or-no questions about characters and words from fixed tables, and rewrites number,
 * type and message texts. The functions keep no state between calls beyond constant tables: some
 * are static members built at program start, others are local to a function and built on its first
 * call. The type word sets are layered, each wider one merged from narrower ones. Number rewriting
 * moves the decimal point through the text itself, so no digit is lost to floating-point rounding.
 */
#include "parser/lexer/ParserUtils.h"

#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

#include "common/StringUtils.h"
#include "parser/lexer/IdentifierCodePoints.h"
#include "parser/lexer/TokenKinds.h"

namespace zorv::parser {

const std::unordered_map<std::string, Modifiers> ParserUtils::MODIFIERS_MAP = {
    {"public", Modifiers::PUBLIC},       {"protected", Modifiers::PROTECTED}, {"private", Modifiers::PRIVATE},
    {"static", Modifiers::STATIC},       {"final", Modifiers::FINAL},         {"property", Modifiers::PROPERTY},
    {"abstract", Modifiers::ABSTRACT},   {"virtual", Modifiers::VIRTUAL},     {"override", Modifiers::OVERRIDE},
    {"overwrite", Modifiers::OVERWRITE},
};

const ParserUtils::StringSet ParserUtils::PRIMITIVE_TYPE_KEYWORDS = {"bool",  "string", "byte", "short", "int", "long",
                                                                     "float", "double", "char", "void",  "auto"};
// Statics of one source file are initialised in the order of their definitions, so this set and
// TYPE_ANNOTATION_KEYWORDS must stay below the sets they merge.
const ParserUtils::StringSet ParserUtils::PRIMITIVE_OR_EXTERNAL_TYPE_KEYWORDS =
    common::mergeSets(PRIMITIVE_TYPE_KEYWORDS, StringSet{"external", "function"});
const ParserUtils::StringSet ParserUtils::TYPE_MODIFIERS = {"unsigned", "signed"};
// Contains the narrower sets whole, so a word accepted by isPrimitiveOrExternalTypeKeyword() or
// isTypeModifier() is accepted by isTypeAnnotation() too.
const ParserUtils::StringSet ParserUtils::TYPE_ANNOTATION_KEYWORDS =
    common::mergeSets(PRIMITIVE_OR_EXTERNAL_TYPE_KEYWORDS, TYPE_MODIFIERS);
const ParserUtils::StringSet ParserUtils::FUTURE_RESERVED_WORDS = {"extends",  "implements", "package", "implicit",
                                                                   "explicit", "optional",   "alias",   "inline"};

// ---- Character classes ----

bool ParserUtils::isDecimalDigit(char32_t c) { return c >= '0' && c <= '9'; }

bool ParserUtils::isHexDigit(char32_t c) {
  return isDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool ParserUtils::isOctalDigit(char32_t c) { return c >= '0' && c <= '7'; }

bool ParserUtils::isNonAsciiWhiteSpace(char32_t c) {
  // isWhiteSpace() decides ASCII itself, so the plain blanks are absent here. U+2028 and U+2029
  // are absent because isLineTerminator() claims them; the byte order mark U+FEFF counts as a
  // space.
  static const std::unordered_set<char32_t> spaces = {0x00A0, 0x1680, 0x180E, 0x2000, 0x2001, 0x2002,
                                                      0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                                      0x2009, 0x200A, 0x202F, 0x205F, 0x3000, 0xFEFF};
  return spaces.count(c) != 0;
}

bool ParserUtils::isNonAsciiIdentifierStart(char32_t c) {
  // Code points above U+FFFF are refused before the table is consulted, so they cannot begin an
  // identifier.
  if (c > 0xFFFF) return false;
  return IdentifierCodePoints::IDENTIFIER_START.count(CodePointRange{c}) != 0;
}

bool ParserUtils::isNonAsciiIdentifierPart(char32_t c) {
  if (c > 0xFFFF) return false;
  return IdentifierCodePoints::IDENTIFIER_PART.count(CodePointRange{c}) != 0;
}

// ---- Word tables ----

bool ParserUtils::isKeyword(const std::string& word) { return keywordKind(word) != TokenKind::None; }

bool ParserUtils::isFutureReservedWord(const std::string& word) { return FUTURE_RESERVED_WORDS.count(word) != 0; }

bool ParserUtils::isPrimitiveTypeKeyword(const std::string& word) { return PRIMITIVE_TYPE_KEYWORDS.count(word) != 0; }

bool ParserUtils::isPrimitiveOrExternalTypeKeyword(const std::string& word) {
  return PRIMITIVE_OR_EXTERNAL_TYPE_KEYWORDS.count(word) != 0;
}

bool ParserUtils::isTypeModifier(const std::string& word) { return TYPE_MODIFIERS.count(word) != 0; }

bool ParserUtils::isTypeAnnotation(const std::string& word) { return TYPE_ANNOTATION_KEYWORDS.count(word) != 0; }

bool ParserUtils::isAllowedModifierType(const std::string& word) {
  static const StringSet types = {"byte", "short", "int", "long"};
  return types.count(word) != 0;
}

bool ParserUtils::isConversionRuleModifier(const std::string& word) { return word == "export" || word == "import"; }

bool ParserUtils::isModifier(const std::string& word) { return MODIFIERS_MAP.count(word) != 0; }

bool ParserUtils::isAssignment(const std::string& text) {
  // Whole operators only: comparisons such as "==" and ">=" are not in the set.
  static const std::set<std::string> operators = {
      "=", "*=", "/=", "%=", "+=", "-=", "<<=", ">>=", ">>>=", "&=", "^=", "|=", "?="};
  return operators.count(text) != 0;
}

std::string ParserUtils::toShortestTypeAlias(const std::string& type) {
  // For byte the unsigned form is the one shortened, for the other three the signed form. "signed
  // byte" and "unsigned int" have no entry and come back unchanged.
  static const std::map<std::string, std::string> aliases = {
      {"unsigned byte", "byte"}, {"signed short", "short"}, {"signed int", "int"}, {"signed long", "long"}};
  auto it = aliases.find(type);
  return it == aliases.end() ? type : it->second;
}

// ---- Numbers and messages ----

namespace {

// Parses the signed decimal exponent after "e"; throws when its magnitude exceeds the limit.
int64_t parseExponent(const std::string& digits) {
  size_t i = 0;
  bool negative = false;
  // Reads the sign and steps over it in one go; without a sign, i stays on the first digit.
  if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
  int64_t value = 0;
  for (; i < digits.size(); ++i) {
    if (!ParserUtils::isDecimalDigit(static_cast<unsigned char>(digits[i])))
      throw std::out_of_range("malformed exponent");
    value = value * 10 + (digits[i] - '0');
    // Checking after each digit keeps value below 100000 at its largest, so a long run of digits
    // throws here before it can overflow.
    if (value > ParserUtils::MAX_FIXED_NOTATION_EXPONENT)
      throw std::out_of_range("exponent too large for fixed notation");
  }
  return negative ? -value : value;
}

}  // namespace

std::string ParserUtils::toFixedNotation(const std::string& number) {
  const size_t e = number.find_first_of("eE");
  const bool hasExponent = e != std::string::npos;
  // Without an exponent e is npos, and substr then takes the whole text.
  std::string mantissa = number.substr(0, e);
  int64_t exponent = hasExponent ? parseExponent(number.substr(e + 1)) : 0;
  const size_t point = mantissa.find('.');

  // A mantissa of zeros is answered before the point is moved: "0" stays "0", while "0.00" and
  // "0e5" give "0.0". The exponent has been parsed by then, so one beyond the limit throws even
  // for zero.
  if (mantissa.find_first_not_of("0.") == std::string::npos)
    return point == std::string::npos && !hasExponent ? "0" : "0.0";

  if (point != std::string::npos) {
    // Turns the mantissa into an integer and charges its fraction digits to the exponent:
    // "1.50e-3" is trimmed to "1.5", then becomes "15" with exponent -3 - 1 = -4. The trim stops
    // at the point at the latest, so the index in point stays valid.
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    exponent -= static_cast<int64_t>(mantissa.size() - point - 1);
    mantissa.erase(point, 1);
  }

  if (exponent < 0) {
    const size_t n = static_cast<size_t>(-exponent);
    // With more digits than places to shift, the point lands inside them: "125e-1" has n = 1 and
    // gives "12.5".
    if (mantissa.size() > n) {
      const size_t whole = mantissa.size() - n;
      return mantissa.substr(0, whole) + "." + mantissa.substr(whole);
    }
    // Otherwise zeros fill the gap after the point: "15" with n = 4 needs two and gives "0.0015".
    return "0." + std::string(n - mantissa.size(), '0') + mantissa;
  }
  mantissa.append(static_cast<size_t>(exponent), '0');
  // The ".0" keeps a number that was written with an exponent recognisable as a fraction: "1.5e3"
  // becomes "15", then "1500", then "1500.0".
  if (hasExponent) mantissa += ".0";
  return mantissa;
}

std::string ParserUtils::format(std::string tmpl, const std::string& arg0) {
  const size_t at = tmpl.find("%0");
  // A template without the placeholder comes back unchanged, and a second "%0" is left as it
  // stands.
  if (at != std::string::npos) tmpl.replace(at, 2, arg0);
  return tmpl;
}

std::string ParserUtils::format(std::string tmpl, const std::string& arg0, const std::string& arg1) {
  tmpl = format(std::move(tmpl), arg0);
  const size_t at = tmpl.find("%1");
  if (at != std::string::npos) tmpl.replace(at, 2, arg1);
  return tmpl;
}

}  // namespace zorv::parser
