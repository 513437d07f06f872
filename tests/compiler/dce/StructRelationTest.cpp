/*
 * Checks the quick test inheritsFrom against the member isChildOf, whose answer serves as the
 * reference. Each row builds a program from source text, enters its bases, may then change them by
 * hand, and asks about each ordered pair of its named structs, a struct paired with itself
 * included. The number of related pairs is also compared with a figure written in the row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compiler/dce/StructRelation.h"
#include "support/SymbolTableFixtures.h"

namespace zorv::compiler {
namespace {

using symbol_table::Struct;
using namespace symbol_table::testing;

struct Hierarchy {
  std::unique_ptr<Program> program;
  explicit Hierarchy(const std::string& source) : program(build(source)) { enterBases(program.get()); }
  // Gives nullptr for a name the file scope does not hold. The struct comes back mutable even from
  // a const Hierarchy, which lets a row's edit push extra bases.
  Struct* operator[](const std::string& name) const {
    auto symbol = program->symbolTable->fileScope->lookupLocally(name);
    return symbol ? symbol->asStruct() : nullptr;
  }
};

// A length of 3 gives "class K0 {} class K1 : K0 {} class K2 : K1 {}"; K0 is there even for a
// length of 0.
std::string longChain(int length) {
  std::string source = "class K0 {}";
  for (int i = 1; i < length; ++i) source += " class K" + std::to_string(i) + " : K" + std::to_string(i - 1) + " {}";
  return source;
}

// The shortcut answers as isChildOf for every ordered pair of structs, on chains,
// interfaces beside a base class, several interface bases, and hand-made bases
// that no source states: a struct among its own bases, cycles, a chain past the
// bound of the shortcut.
TEST(StructRelationTest, AnswersAsIsChildOfForEveryPair) {
  struct Row {
    const char* name;
    std::string source;
    std::vector<std::string> structs;
    std::function<void(const Hierarchy&)> edit;
    // Without this count the test would also pass if both functions answered false throughout, for
    // instance because no bases were entered.
    int related;  // the pairs found related
  };
  const auto none = [](const Hierarchy&) {};
  // A struct listed directly among its own bases adds no pair, so A, B, C stay at 3. In a cycle
  // through other structs each is also related to itself, which makes 3 * 3 = 9.
  const Row rows[] = {
      {"chain", "class A {} class B : A {} class C : B {} class D {}", {"A", "B", "C", "D"}, none, 3},
      {"interfaces beside a base",
       "class A : I {} class B : A, J {} interface I {} interface J : I {}",
       {"A", "B", "I", "J"},
       none,
       5},
      {"interface diamond",
       "class C : A, B {} interface A : I {} interface B : I {} interface I {}",
       {"C", "A", "B", "I"},
       none,
       5},
      {"listed among its own bases",
       "class A {} class B : A {} class C : B {}",
       {"A", "B", "C"},
       [](const Hierarchy& h) { h["B"]->bases.push_back(h["B"]); },
       3},
      {"only itself as base",
       "class A {} class B : A {}",
       {"A", "B"},
       [](const Hierarchy& h) { h["A"]->bases.push_back(h["A"]); },
       1},
      {"cycle through the start",
       "class A {} class B : A {} class C : B {}",
       {"A", "B", "C"},
       [](const Hierarchy& h) { h["A"]->bases.push_back(h["C"]); },
       9},
      {"cycle above the start",
       "class A {} class B : A {} class C : B {} class D : C {}",
       {"A", "B", "C", "D"},
       [](const Hierarchy& h) { h["A"]->bases.push_back(h["B"]); },
       9},
      {"past the bound", longChain(70), {"K0", "K1", "K5", "K68", "K69"}, none, 10},
  };
  for (const Row& row : rows) {
    Hierarchy h(row.source);
    row.edit(h);
    int related = 0;
    for (const std::string& first : row.structs) {
      for (const std::string& second : row.structs) {
        ASSERT_NE(h[first], nullptr) << row.name << ": " << first;
        const bool expected = h[first]->isChildOf(h[second]);
        EXPECT_EQ(inheritsFrom(h[first], h[second]), expected) << row.name << ": " << first << " of " << second;
        related += expected ? 1 : 0;
      }
    }
    EXPECT_EQ(related, row.related) << row.name;
  }
}

}  // namespace
}  // namespace zorv::compiler
