/*
 * Pins down how the type-name helpers read plain strings: which names count as primitive,
 * built-in, array or non-printable, and how array suffixes are stripped and counted. Each test
 * walks a table of inputs with expected answers, and the failure message names the row. The last
 * test fixes the exact 32-bit arithmetic of hashCombine, so a change of its formula or integer
 * width shows up as a wrong number.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TypeNames.h"

namespace zorv::common {
namespace {

using PredicateFn = bool (*)(const std::string&);

// One row holds the function pointer together with its name as text, because the pointer alone
// could not tell a reader of the failure message which predicate gave the wrong answer.
struct PredicateCase {
  const char* predicate;
  PredicateFn fn;
  std::string name;
  bool expected;
};

TEST(TypeNamesTest, Predicates) {
  const PredicateCase cases[] = {
      {"isPrimitive", type::isPrimitive, "signed byte", true},
      {"isPrimitive", type::isPrimitive, "void", true},
      {"isPrimitive", type::isPrimitive, "null", true},
      {"isPrimitive", type::isPrimitive, "unsigned long", true},
      {"isPrimitive", type::isPrimitive, "Int", false},
      {"isPrimitive", type::isPrimitive, "int[]", false},
      {"isPrimitive", type::isPrimitive, "auto", false},
      {"isPrimitive", type::isPrimitive, "external", false},
      {"isPrimitive", type::isPrimitive, "", false},
      {"isPrimitive", type::isPrimitive, "\xC3\xAFnt", false},  // a first byte past ASCII
      {"isPrimitive", type::isPrimitive, "signed  byte", false},
      {"isBuiltIn", type::isBuiltIn, "external", true},
      {"isBuiltIn", type::isBuiltIn, "auto", true},
      {"isBuiltIn", type::isBuiltIn, "char", true},
      {"isBuiltIn", type::isBuiltIn, "<ERROR>", false},
      {"isBuiltIn", type::isBuiltIn, "function", false},
      {"isBuiltIn", type::isBuiltIn, "", false},
      {"isArray", type::isArray, "[]", true},
      {"isArray", type::isArray, "int[]", true},
      {"isArray", type::isArray, "", false},
      {"isArray", type::isArray, "[", false},
      {"isArray", type::isArray, "]", false},
      {"isArray", type::isArray, "int[ ]", false},
      {"isArray", type::isArray, "int[]x", false},
      {"isEmptyArray", type::isEmptyArray, "[]", true},
      {"isEmptyArray", type::isEmptyArray, "[][]", true},
      {"isEmptyArray", type::isEmptyArray, "int[]", false},
      {"isEmptyArray", type::isEmptyArray, "int", false},
      {"isNonEmptyArray", type::isNonEmptyArray, "int[][]", true},
      {"isNonEmptyArray", type::isNonEmptyArray, "[]", false},
      {"isNonEmptyArray", type::isNonEmptyArray, "int", false},
      {"isPrimitiveArray", type::isPrimitiveArray, "int[]", true},
      {"isPrimitiveArray", type::isPrimitiveArray, "void[]", true},
      {"isPrimitiveArray", type::isPrimitiveArray, "null[]", true},
      {"isPrimitiveArray", type::isPrimitiveArray, "int[][]", false},
      {"isPrimitiveArray", type::isPrimitiveArray, "[]", false},
      {"isPrimitiveArray", type::isPrimitiveArray, "Foo[]", false},
      {"isNonPrintable", type::isNonPrintable, "", true},
      {"isNonPrintable", type::isNonPrintable, "<ERROR>", true},
      {"isNonPrintable", type::isNonPrintable, "<this-static>", true},
      {"isNonPrintable", type::isNonPrintable, "int", false},
      {"isNonPrintable", type::isNonPrintable, " <x>", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fn(c.name), c.expected) << c.predicate << "(\"" << c.name << "\")";
  }
}

// The fifteen names must be accepted one by one, while the built-in words and symbols listed after
// them must be refused. A new primitive has to be added to the first list, or this test will not
// cover it.
TEST(TypeNamesTest, PrimitiveSetIsExactlyFifteenNames) {
  const std::string primitives[] = {type::BOOLEAN, type::STRING,         type::BYTE,  type::SIGNED_BYTE,
                                    type::SHORT,   type::UNSIGNED_SHORT, type::INT,   type::UNSIGNED_INT,
                                    type::LONG,    type::UNSIGNED_LONG,  type::FLOAT, type::DOUBLE,
                                    type::CHAR,    type::VOID,           type::NULL_T};
  for (const auto& name : primitives) {
    EXPECT_TRUE(type::isPrimitive(name)) << name;
  }
  for (const auto& name : {type::AUTO, type::EXTERNAL, type::QUESTION_MARK, type::ASTERISK, type::ENUM_KEYWORD,
                           type::FUNCTION_KEYWORD, type::MODULE}) {
    EXPECT_FALSE(type::isPrimitive(name)) << name;
  }
}

// Stripping looks at the end of the name, counting looks at the whole of it. So "int[]x" has depth
// 1 but keeps its full name as element and base, and "a[]b[]" has depth 2 although its base still
// contains a pair of brackets: one trailing pair goes, then "b" stops the stripping.
TEST(TypeNamesTest, ArrayNameTransforms) {
  struct Case {
    std::string name, element, base;
    unsigned depth;
  };
  const Case cases[] = {
      {"int[][]", "int[]", "int", 2},
      {"[]", "", "", 1},
      {"[][]", "[]", "", 2},
      {"int", "int", "int", 0},
      {"x", "x", "x", 0},
      {"", "", "", 0},
      {"int[]x", "int[]x", "int[]x", 1},
      {"a[]b[]", "a[]b", "a[]b", 2},
      {"[[]]", "[[]]", "[[]]", 0},  // the first "[" consumes the second
      {"int[", "int[", "int[", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(type::getArrayElementType(c.name), c.element) << c.name;
    EXPECT_EQ(type::getMultiArrayBaseType(c.name), c.base) << c.name;
    EXPECT_EQ(type::countArrayDepth(c.name), c.depth) << c.name;
  }
}

// The result is seed ^ (value + 0x9E3779B9 + (seed << 6) + (seed >> 2)), cut to 32 bits. For seed
// 0xFFFFFFFF and value 0 the sum is 0x9E3779B9 + 0xFFFFFFC0 + 0x3FFFFFFF, which wraps to
// 0xDE377978, and the exclusive or with the seed gives 0x21C88687.
TEST(TypeNamesTest, HashCombineWrapsInThirtyTwoBits) {
  struct Case {
    unsigned seed, value, expected;
  };
  const Case cases[] = {
      {0, 0, 0x9E3779B9u},
      {0, 1, 0x9E3779BAu},
      // Logical right shift (0x3FFFFFFF), high bits of the left shift dropped, sum wrapped.
      {0xFFFFFFFFu, 0, 0x21C88687u},
      {0x12345678u, 0xDEADBEEFu, 0x12345678u ^ (0xDEADBEEFu + 0x9E3779B9u + (0x12345678u << 6) + (0x12345678u >> 2))},
  };
  for (const auto& c : cases) {
    unsigned seed = c.seed;
    hashCombine(&seed, c.value);
    EXPECT_EQ(seed, c.expected) << std::hex << c.seed << " " << c.value;
  }
}

}  // namespace
}  // namespace zorv::common
