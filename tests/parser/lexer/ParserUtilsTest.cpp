/*
 * Calls the character tests, word tables and text helpers directly, with no lexer in between. The
 * tables are constants that the tests only read, so the tests can run in any order. Many cases sit
 * on both sides of a boundary, such as the last character of a range and the one after it, so a
 * shifted bound or a word moved to another table fails here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "parser/lexer/IdentifierCodePoints.h"
#include "parser/lexer/ParserUtils.h"

namespace zorv::parser {
namespace {

// The two classes must not overlap: a line end counted as white space could be skipped without
// starting a new line. So the characters listed for one class are also checked against the other.
TEST(ParserUtilsTest, WhiteSpaceAndLineTerminators) {
  for (char32_t c : {0x09, 0x0B, 0x0C, 0x20, 0xA0, 0x1680, 0x180E, 0x2000, 0x200A, 0x202F, 0x205F, 0x3000, 0xFEFF}) {
    EXPECT_TRUE(ParserUtils::isWhiteSpace(c)) << std::hex << uint32_t(c);
    EXPECT_FALSE(ParserUtils::isLineTerminator(c)) << std::hex << uint32_t(c);
  }
  for (char32_t c : {0x0A, 0x0D, 0x2028, 0x2029}) {
    EXPECT_TRUE(ParserUtils::isLineTerminator(c)) << std::hex << uint32_t(c);
    EXPECT_FALSE(ParserUtils::isWhiteSpace(c)) << std::hex << uint32_t(c);
  }
  // U+0085 and U+200B look like a line end and a space but belong to neither class.
  for (char32_t c : {0x85, 0x200B, 0x00, 0x1F}) {
    EXPECT_FALSE(ParserUtils::isWhiteSpace(c)) << std::hex << uint32_t(c);
    EXPECT_FALSE(ParserUtils::isLineTerminator(c)) << std::hex << uint32_t(c);
  }
}

TEST(ParserUtilsTest, Digits) {
  EXPECT_TRUE(ParserUtils::isDecimalDigit('0') && ParserUtils::isDecimalDigit('9'));
  // U+0660 is a decimal digit in Unicode, but only the ASCII digits count here.
  EXPECT_FALSE(ParserUtils::isDecimalDigit('a') || ParserUtils::isDecimalDigit(0x0660));
  EXPECT_TRUE(ParserUtils::isHexDigit('f') && ParserUtils::isHexDigit('F') && ParserUtils::isHexDigit('7'));
  EXPECT_FALSE(ParserUtils::isHexDigit('g') || ParserUtils::isHexDigit('G'));
  EXPECT_TRUE(ParserUtils::isOctalDigit('7'));
  EXPECT_FALSE(ParserUtils::isOctalDigit('8'));
}

TEST(ParserUtilsTest, IdentifierCharacters) {
  struct Case {
    char32_t c;
    bool start;
    bool part;
  };
  const Case cases[] = {
      {'a', true, true},      {'Z', true, true},       {'$', true, true},       {'_', true, true},
      {'\\', true, true},     {'5', false, true},      {'-', false, false},     {' ', false, false},
      {0xAA, true, true},     {0xB5, true, true},      {0xBA, true, true},      {0xC0, true, true},
      {0xD6, true, true},     {0xD7, false, false},    {0xB7, false, false},    {0x2E2F, true, true},
      {0x2118, false, false}, {0x212E, false, false},  {0x200C, false, true},   {0x200D, false, true},
      {0x1885, true, true},   {0x1886, true, true},    {0x1CF2, false, true},   {0x1CF3, false, true},
      {0x08B6, false, false}, {0x1C80, false, false},  {0x0300, false, true},   {0x0660, false, true},
      {0x203F, false, true},  {0x16EE, true, true},    {0xFFDA, true, true},    {0xFFDC, true, true},
      {0xFFDD, false, false}, {0x10400, false, false}, {0x1D400, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParserUtils::isIdentifierStart(c.c), c.start) << std::hex << uint32_t(c.c);
    EXPECT_EQ(ParserUtils::isIdentifierPart(c.c), c.part) << std::hex << uint32_t(c.c);
  }
}

TEST(ParserUtilsTest, IdentifierRangeTables) {
  for (const auto* set : {&IdentifierCodePoints::IDENTIFIER_START, &IdentifierCodePoints::IDENTIFIER_PART}) {
    ASSERT_FALSE(set->empty());
    // Both tables begin at U+00AA, so ASCII characters have to be decided without them.
    EXPECT_EQ(set->begin()->first, 0xAAu);
    // A last of 0 marks a range of a single code point.
    EXPECT_EQ(set->begin()->last, 0u);
    EXPECT_EQ(set->rbegin()->first, 0xFFDAu);
    EXPECT_EQ(set->rbegin()->last, 0xFFDCu);
    // Sorted and disjoint.
    char32_t prevEnd = 0;
    for (const auto& r : *set) {
      // Strictly greater, so a range that overlaps or repeats the one before it fails. For a
      // single point, whose last is 0, the end is taken from first; otherwise the next comparison
      // would hold trivially.
      EXPECT_GT(r.first, prevEnd);
      prevEnd = r.last == 0 ? r.first : r.last;
    }
  }
}

TEST(ParserUtilsTest, CodePointRange) {
  // Equal ends are stored as a single point: last becomes 0, the same as when only one value is
  // given.
  const CodePointRange point{65, 65};
  EXPECT_EQ(point.first, 65u);
  EXPECT_EQ(point.last, 0u);
  const CodePointRange range{65, 90};
  EXPECT_EQ(range.last, 90u);
  // Ranges that overlap compare as equivalent, which turns a set lookup into a containment test:
  // the point 77 finds {65,90}, while 64 and 91 find nothing. This works only while the ranges in
  // the set are disjoint.
  std::set<CodePointRange> set = {{10}, {65, 90}, {100, 110}};
  for (char32_t c : {10, 65, 77, 90, 100, 110}) EXPECT_EQ(set.count(CodePointRange{c}), 1u) << uint32_t(c);
  for (char32_t c : {9, 11, 64, 91, 99, 111}) EXPECT_EQ(set.count(CodePointRange{c}), 0u) << uint32_t(c);
  EXPECT_TRUE((CodePointRange{1, 10}).intersectsWith(CodePointRange{5, 20}));
  EXPECT_FALSE((CodePointRange{1, 10}).intersectsWith(CodePointRange{20, 30}));
}

TEST(ParserUtilsTest, Keywords) {
  for (const char* w : {"foreach", "typeid", "where", "ascend", "descend", "module", "let", "int", "auto", "public",
                        "overwrite", "extends", "inline", "external", "unsigned", "function", "instanceof", "class"}) {
    EXPECT_TRUE(ParserUtils::isKeyword(w)) << w;
  }
  // The literal words are not keywords, as they have token types of their own. Case counts, and
  // the empty string is an ordinary input that gives false.
  for (const char* w : {"true", "false", "null", "undefined", "Object", "If", ""}) {
    EXPECT_FALSE(ParserUtils::isKeyword(w)) << w;
  }
}

// The tables overlap without being equal, so most pairs take one word that is in a table and one
// that is only in a related table: "external" is a type annotation but no primitive type.
TEST(ParserUtilsTest, WordTables) {
  EXPECT_TRUE(ParserUtils::isFutureReservedWord("implements"));
  EXPECT_FALSE(ParserUtils::isFutureReservedWord("class"));
  EXPECT_TRUE(ParserUtils::isPrimitiveTypeKeyword("auto"));
  EXPECT_FALSE(ParserUtils::isPrimitiveTypeKeyword("external"));
  EXPECT_TRUE(ParserUtils::isPrimitiveOrExternalTypeKeyword("function"));
  EXPECT_FALSE(ParserUtils::isPrimitiveOrExternalTypeKeyword("signed"));
  EXPECT_TRUE(ParserUtils::isTypeAnnotation("signed") && ParserUtils::isTypeAnnotation("external"));
  EXPECT_FALSE(ParserUtils::isTypeAnnotation("var"));
  EXPECT_TRUE(ParserUtils::isTypeModifier("unsigned"));
  EXPECT_FALSE(ParserUtils::isTypeModifier("int"));
  EXPECT_TRUE(ParserUtils::isAllowedModifierType("long"));
  EXPECT_FALSE(ParserUtils::isAllowedModifierType("char"));
  EXPECT_TRUE(ParserUtils::isConversionRuleModifier("import"));
  EXPECT_FALSE(ParserUtils::isConversionRuleModifier("module"));
  EXPECT_TRUE(ParserUtils::isModifier("override"));
  EXPECT_FALSE(ParserUtils::isModifier("const"));
  // Pins the numeric value of the modifier, so inserting one before it or reordering them fails
  // here.
  EXPECT_EQ(static_cast<int>(ParserUtils::MODIFIERS_MAP.at("overwrite")), 9);
  // Adding or removing a type annotation keyword means changing this count too.
  EXPECT_EQ(ParserUtils::TYPE_ANNOTATION_KEYWORDS.size(), 15u);
  for (const char* op : {"?=", ">>>=", "=", "|="}) EXPECT_TRUE(ParserUtils::isAssignment(op)) << op;
  // Comparisons also end in "=", so the last character alone does not make an assignment.
  for (const char* op : {"==", "===", "!=", "<=", ">="}) EXPECT_FALSE(ParserUtils::isAssignment(op)) << op;
}

TEST(ParserUtilsTest, ShortestTypeAlias) {
  // The sign word is dropped only where it is the default, and that differs: byte is unsigned by
  // default, while long is signed. "signed byte" and "unsigned long" therefore stay whole.
  EXPECT_EQ(ParserUtils::toShortestTypeAlias("unsigned byte"), "byte");
  EXPECT_EQ(ParserUtils::toShortestTypeAlias("signed long"), "long");
  for (const char* t : {"unsigned short", "unsigned int", "unsigned long", "signed byte", "int"})
    EXPECT_EQ(ParserUtils::toShortestTypeAlias(t), t);
}

TEST(ParserUtilsTest, ToFixedNotation) {
  // With an exponent the point is moved and a fraction is always left, so "2e0" gives "2.0";
  // "12.345e1" moves it one place to "123.45". Without one, zeros at the end of the fraction go,
  // and the point with them: "2.0" gives "2", yet "0.0" stays. Leading zeros survive an exponent,
  // as in "005.0", but "00" becomes "0".
  const std::pair<const char*, const char*> cases[] = {
      {"1e3", "1000.0"}, {"1.5e3", "1500.0"}, {"2e0", "2.0"},         {"1.5e-3", "0.0015"}, {"15e-1", "1.5"},
      {".5", "0.5"},     {"2.0", "2"},        {"100", "100"},         {"0", "0"},           {"0.0", "0.0"},
      {"0e5", "0.0"},    {"1.50", "1.5"},     {"100.0", "100"},       {"0.5", "0.5"},       {"00.5e1", "005.0"},
      {"1.", "1"},       {"1E+2", "100.0"},   {"12.345e1", "123.45"}, {"5e-1", "0.5"},      {"00", "0"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ParserUtils::toFixedNotation(in), out) << in;
  // The digit 1, 9999 zeros and ".0" make 10002 characters. One more in the exponent throws, which
  // bounds the memory a short literal can ask for.
  EXPECT_EQ(ParserUtils::toFixedNotation("1e9999").size(), 9999u + 3);
  EXPECT_THROW(ParserUtils::toFixedNotation("1e10000"), std::out_of_range);
  // An exponent with too many digits for an integer type ends in the same exception, so callers
  // have one type to catch.
  EXPECT_THROW(ParserUtils::toFixedNotation("1e-99999999999999999999999"), std::out_of_range);
}

TEST(ParserUtilsTest, Format) {
  EXPECT_EQ(ParserUtils::format("%0 statement is not allowed here", "block"), "block statement is not allowed here");
  // Only the first occurrence of a placeholder is replaced.
  EXPECT_EQ(ParserUtils::format("%0 and %0", "x"), "x and %0");
  EXPECT_EQ(ParserUtils::format("%0 '%1' has already been declared", "Class", "A"),
            "Class 'A' has already been declared");
  // The second search runs over the result of the first replacement.
  EXPECT_EQ(ParserUtils::format("%0 / %1", "a%1", "b"), "ab / %1");
}

}  // namespace
}  // namespace zorv::parser
