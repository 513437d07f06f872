/*
 * Fixes the built-in conversion tables row by row: implicit and explicit rules, the two rankings,
 * the inverted implicit table and the ancestors of the primitive types. Rows name types by their
 * text, and byName maps most of these names back to the built-in types used as keys. Where order
 * has no meaning both sides are sorted before comparing; ranks and ancestors are checked in order.
 * None of this needs a parsed program or a checker.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/OrderMap.h"
#include "compiler/casts/ConversionRules.h"

namespace zorv::compiler {
namespace {

using Names = std::vector<std::string>;

// Takes its argument by value, so the expected list of a row is not reordered.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

template <class Set>
Names textsOf(const Set& types) {
  // Duplicates are kept, so a type that appeared twice would make the comparison fail.
  Names names;
  for (const ZorvType& type : types) names.push_back(type.toString());
  return sorted(names);
}

// Finds a type by comparing toString() with each built-in, so the names in the rows must match
// that text exactly, as in "signed byte".
const ZorvType& byName(const std::string& name) {
  static const std::vector<const ZorvType*> all{
      &Types::EXTERNAL(),     &Types::BOOLEAN(), &Types::STRING(),         &Types::BYTE(),
      &Types::SIGNED_BYTE(),  &Types::SHORT(),   &Types::UNSIGNED_SHORT(), &Types::INT(),
      &Types::UNSIGNED_INT(), &Types::LONG(),    &Types::UNSIGNED_LONG(),  &Types::FLOAT(),
      &Types::DOUBLE(),       &Types::CHAR(),    &Types::VOID(),           &Types::NULL_T(),
      &Types::MIXED_ARRAY()};
  for (const ZorvType* type : all) {
    if (type->toString() == name) return *type;
  }
  // A misspelt name in a row stops the test here and cannot pass as a missing table entry.
  throw std::out_of_range("no built-in type named " + name);
}

TEST(ConversionRules, ImplicitTableRows) {
  // The table is keyed by target: "int" in the row for double means that int converts to double
  // implicitly. The relation is not symmetric, as the row for int has no double.
  struct Row {
    const char* target;
    Names sources;  // the target itself included
  } rows[] = {
      {"external",
       {"external", "bool", "string", "byte", "double", "int", "short", "signed byte", "unsigned int", "unsigned short",
        "void", "null", Types::MIXED_ARRAY().toString()}},
      {"byte", {"byte", "external"}},
      {"signed byte", {"signed byte", "external"}},
      {"char", {"char", "external"}},
      {"double",
       {"double", "external", "byte", "signed byte", "char", "float", "int", "long", "short", "unsigned int",
        "unsigned long", "unsigned short"}},
      {"float",
       {"float", "byte", "signed byte", "char", "int", "long", "short", "unsigned int", "unsigned long",
        "unsigned short"}},
      {"int", {"int", "external", "byte", "signed byte", "char", "short", "unsigned short"}},
      {"unsigned int", {"unsigned int", "external", "byte", "char", "unsigned short"}},
      {"long", {"long", "byte", "signed byte", "char", "int", "short", "unsigned int", "unsigned short"}},
      {"unsigned long", {"unsigned long", "byte", "char", "unsigned int", "unsigned short"}},
      {"short", {"short", "external", "byte", "signed byte"}},
      {"unsigned short", {"unsigned short", "external", "byte", "char"}},
      {"bool", {"bool", "external"}},
      {"string", {"string", "external"}},
      {"void", {"void"}},
      {"null", {"null"}},
  };
  const ImplicitRuleTable& table = implicitRules();
  // With the size equal and each distinct row found below, the table cannot hold a target that is
  // not listed here.
  EXPECT_EQ(table.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    const auto found = table.find(byName(row.target));
    // An ASSERT, because the next line reads through the iterator and must not do so at end().
    ASSERT_NE(found, table.end());
    EXPECT_EQ(textsOf(found->second), sorted(row.sources));
  }
}

TEST(ConversionRules, ExplicitTableRows) {
  // This table is keyed by text and not by type, since __UNARY__ and __UNARY_NOT__ are keys that
  // name no type. The lookup therefore uses the key directly, without byName.
  struct Row {
    const char* key;
    Names members;
  } rows[] = {
      {"__UNARY__",
       {"external", "byte", "char", "double", "float", "int", "long", "short", "signed byte", "unsigned int",
        "unsigned long", "unsigned short"}},
      {"__UNARY_NOT__", {"external", "byte", "char", "int", "short", "signed byte", "unsigned short"}},
      {"bool", {"bool"}},
      {"string", {"string"}},
      {"void", {"void"}},
      {"signed byte", {"bool", "byte", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"byte", {"bool", "signed byte", "char"}},
      {"short", {"bool", "signed byte", "byte", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"unsigned short", {"bool", "signed byte", "byte", "short", "char"}},
      {"int", {"bool", "signed byte", "byte", "short", "unsigned short", "unsigned int", "unsigned long", "char"}},
      {"unsigned int", {"bool", "signed byte", "byte", "short", "unsigned short", "int", "char"}},
      {"long",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "unsigned long", "char"}},
      {"unsigned long",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "char"}},
      {"char", {"bool", "signed byte", "byte", "short"}},
      {"float",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "unsigned long",
        "char"}},
      {"double",
       {"bool", "signed byte", "byte", "short", "unsigned short", "int", "unsigned int", "long", "unsigned long",
        "char", "float"}},
      {"external", {"void"}},
  };
  const ExplicitRuleTable& table = explicitRules();
  EXPECT_EQ(table.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const auto found = table.find(row.key);
    ASSERT_NE(found, table.end());
    EXPECT_EQ(sorted(Names(found->second.begin(), found->second.end())), sorted(row.members));
  }
}

TEST(ConversionRules, Rankings) {
  // Checks that each name's rank is its position in the given order. A failed ASSERT leaves only
  // this lambda, so the second ranking is still checked after a failure in the first.
  const auto ranks = [](const TypeRankMap& map, const Names& order) {
    EXPECT_EQ(map.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
      SCOPED_TRACE(order[i]);
      const auto found = map.find(byName(order[i]));
      ASSERT_NE(found, map.end());
      // Ranks start at 1, so byte has rank 1 in the cast order and string has 14.
      EXPECT_EQ(found->second, i + 1);
    }
  };
  ranks(primitiveTypesCastOrder(), {"byte", "signed byte", "short", "unsigned short", "int", "unsigned int", "double",
                                    "float", "long", "unsigned long", "char", "external", "bool", "string"});
  // The two rankings are not interchangeable: long is ninth in the cast order and fifth here, and
  // external, bool and string have no rank here at all.
  ranks(primitiveTypesMultiChoiceOrder(), {"int", "unsigned int", "double", "float", "long", "unsigned short", "byte",
                                           "signed byte", "short", "unsigned long", "char"});
  // A lookup must allow for these types having no rank in either map.
  for (const ZorvType* unranked : {&Types::VOID(), &Types::NULL_T(), &Types::MIXED_ARRAY()}) {
    EXPECT_FALSE(primitiveTypesCastOrder().contains(*unranked)) << unranked->toString();
    EXPECT_FALSE(primitiveTypesMultiChoiceOrder().contains(*unranked)) << unranked->toString();
  }
}

TEST(ConversionRules, VectorToOrderMapKeepsFirstPosition) {
  const auto order = common::vectorToOrderMap(std::vector<std::string>{"b", "a", "b", "c"});
  // The second "b" is ignored but still uses up position 3, so "c" gets 4. Ranks can have gaps
  // when the input has duplicates.
  EXPECT_EQ(order, (std::unordered_map<std::string, uint32_t>{{"b", 1}, {"a", 2}, {"c", 4}}));
  EXPECT_TRUE(common::vectorToOrderMap(std::vector<int>{}).empty());
}

TEST(ConversionRules, InvertedImplicitTable) {
  const ImplicitRuleTable inverted = invertRule(implicitRules());
  // Only a sample of sources, so the size of the table is not checked. Inverting turns "external
  // accepts void" into the entry external in the row for void.
  struct Row {
    const char* source;
    Names targets;
  } rows[] = {
      {"external",
       {"external", "byte", "signed byte", "char", "double", "int", "unsigned int", "short", "unsigned short", "bool",
        "string"}},
      {"float", {"float", "double"}},
      {"void", {"void", "external"}},
      {"char", {"char", "double", "float", "int", "unsigned int", "long", "unsigned long", "unsigned short"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    const auto found = inverted.find(byName(row.source));
    ASSERT_NE(found, inverted.end());
    EXPECT_EQ(textsOf(found->second), sorted(row.targets));
  }
  // Worked by hand: one target, int, with the sources int and byte becomes two rows, one for each
  // source, both holding int.
  const ImplicitRuleTable tiny{{Types::INT(), {Types::INT(), Types::BYTE()}}};
  EXPECT_EQ(invertRule(tiny), (ImplicitRuleTable{{Types::INT(), {Types::INT()}}, {Types::BYTE(), {Types::INT()}}}));
}

// The table is derived from the implicit table; this is the table it must give.
TEST(ConversionRules, PrimitiveAncestorTable) {
  // The order of each row agrees with primitiveTypesMultiChoiceOrder. For char, the inverted table
  // gives char, double, float, int, unsigned int, long, unsigned long and unsigned short; without
  // char itself and float, and sorted by rank, that is the row below. A change to the implicit
  // table or to that ranking may therefore need a change here.
  struct Row {
    const char* key;
    Names ancestors;  // in order
  } rows[] = {
      {"byte", {"int", "unsigned int", "double", "long", "unsigned short", "short", "unsigned long"}},
      {"signed byte", {"int", "double", "long", "short"}},
      {"short", {"int", "double", "long"}},
      {"unsigned short", {"int", "unsigned int", "double", "long", "unsigned long"}},
      {"int", {"double", "long"}},
      {"unsigned int", {"double", "long", "unsigned long"}},
      {"long", {"double"}},
      {"unsigned long", {"double"}},
      {"char", {"int", "unsigned int", "double", "long", "unsigned short", "unsigned long"}},
  };
  const auto& table = primitiveAncestorTable();
  EXPECT_EQ(table.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const auto found = table.find(byName(row.key));
    ASSERT_NE(found, table.end());
    Names ancestors;
    // Not passed through textsOf, which sorts: the order of the ancestors is part of what is
    // checked.
    for (const ZorvType& type : found->second) ancestors.push_back(type.toString());
    EXPECT_EQ(ancestors, row.ancestors);
  }
}

}  // namespace
}  // namespace zorv::compiler
