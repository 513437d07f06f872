// Names of functions and methods: inherited along override chains, mangled for
// overloads, per instantiation for interfaces implemented several times.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "NamingFixture.h"
#include "common/TypeNames.h"
#include "compiler/services/AstUtilsMangling.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Naming;

const char* const CLASSES =
    "class Base {\n"
    "  void plain() { }\n"
    "  void over(int x) { }\n"
    "  void over(string s) { }\n"
    "  overwrite void ow() { }\n"
    "  static void st() { }\n"
    "  string toString() { return \"\"; }\n"
    "  string toString(int radix) { return \"\"; }\n"
    "}\n"
    "class Derived : Base {\n"
    "  void plain() { }\n"
    "  void over(int x) { }\n"
    "  void ow() { }\n"
    "  string toString() { return \"\"; }\n"
    "}\n"
    "class Leaf : Derived {\n"
    "  void ow() { }\n"
    "}\n"
    "void overloaded(int a) { }\n"
    "void overloaded(string a) { }\n"
    "void single() { }\n";

class MethodNames : public ::testing::Test {
 protected:
  MethodNames() {
    // What semantic analysis records: the overloads and the override chains.
    for (size_t i = 0; i < 2; ++i) {
      annotation::markAsOverloaded(method("Base", "over", i));
      annotation::markAsOverloaded(method("Base", "toString", i));
      annotation::markAsOverloaded(overloaded(i));
    }
    Naming::overrides(method("Derived", "plain"), method("Base", "plain"));
    Naming::overrides(method("Derived", "over"), method("Base", "over", 0));
    Naming::overrides(method("Derived", "ow"), method("Base", "ow"));
    Naming::overrides(method("Leaf", "ow"), method("Derived", "ow"));
    // The parameterless toString overrides a method named otherwise.
    Naming::overrides(method("Derived", "toString"), method("Base", "toString", 1));
  }
  FunctionDeclaration* method(const std::string& owner, const std::string& name, size_t index = 0) {
    return n.method("main", owner, name, index);
  }
  FunctionDeclaration* overloaded(size_t index) {
    std::vector<FunctionDeclaration*> found;
    for (Node* node : testing::allNodes(n.front.program("main"))) {
      if (isa<FunctionDeclaration>(node) && testing::nameOf(node) == "overloaded") {
        found.push_back(static_cast<FunctionDeclaration*>(node));
      }
    }
    return found.at(index);
  }

  Naming n{{{"main", CLASSES}}};
};

TEST_F(MethodNames, OverridingMethodsTakeTheirBaseMethodsName) {
  // The base first: an overload-mangled name.
  const std::string mangled = n.ids.getAbiName(method("Base", "over", 0));
  EXPECT_EQ(mangled, astutils::mangling::getMangledFunctionName(method("Base", "over", 0)));
  EXPECT_EQ(n.ids.getAbiName(method("Derived", "over")), mangled);
  // The overriding method first: the '$'-suffixed name of the top of the chain,
  // decided once and recorded for every method of the chain.
  EXPECT_EQ(n.ids.getAbiName(method("Leaf", "ow")), "ow$");
  EXPECT_EQ(n.ids.getOnlyCachedNodeName(method("Base", "ow"), Types::NONE()), "ow$");
  EXPECT_EQ(n.ids.getAbiName(method("Derived", "ow")), "ow$");
  EXPECT_EQ(n.ids.getAbiName(method("Base", "ow")), "ow$");
  EXPECT_EQ(n.ids.getAbiName(method("Derived", "plain")), "plain");
  EXPECT_EQ(n.ids.getAbiName(method("Base", "plain")), "plain");
  for (const char* name : {"ow$", "plain"}) EXPECT_TRUE(n.reserved.contains(name)) << name;
}

TEST_F(MethodNames, EachKindOfFunctionByItsRule) {
  struct Row {
    const char* function;
    std::function<std::string()> name;
    std::function<bool(const std::string&)> expected;
  };
  auto is = [](std::string text) { return [text](const std::string& name) { return name == text; }; };
  const std::vector<Row> rows{
      {"parameterless toString overriding an overload", [&] { return n.ids.getAbiName(method("Derived", "toString")); },
       is("toString")},
      {"overloaded parameterless toString", [&] { return n.ids.getAbiName(method("Base", "toString")); },
       is("toString")},
      {"overloaded toString with a parameter", [&] { return n.ids.getAbiName(method("Base", "toString", 1)); },
       is(astutils::mangling::getMangledFunctionName(method("Base", "toString", 1)))},
      {"overwrite method", [&] { return n.ids.getAbiName(method("Base", "ow")); }, is("ow$")},
      {"static method", [&] { return n.ids.getAbiName(method("Base", "st")); },
       [&](const std::string& name) { return n.isShortName(name); }},
      {"instance method", [&] { return n.ids.getAbiName(method("Base", "plain")); }, is("plain")},
      {"overloaded function", [&] { return n.ids.getAbiName(overloaded(1)); },
       is(astutils::mangling::getMangledFunctionName(overloaded(1)))},
      {"file-level function", [&] { return n.ids.getAbiName(n.node<FunctionDeclaration>("main", "single")); },
       is("single")},
  };
  std::vector<std::string> first;
  for (const Row& row : rows) {
    first.push_back(row.name());
    EXPECT_TRUE(row.expected(first.back())) << row.function << ": " << first.back();
    // Short names stay in the generator's own record; every other name enters the caller's set.
    EXPECT_TRUE(n.ids.isReserved(first.back())) << row.function;
    if (!n.isShortName(first.back())) {
      EXPECT_TRUE(n.reserved.contains(first.back())) << row.function;
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].name(), first[i]) << rows[i].function;
  // File-level names are taken at file scope.
  EXPECT_TRUE(n.fileScope.contains(first[6]));
  EXPECT_TRUE(n.fileScope.contains("single"));
}

TEST_F(MethodNames, AnotherOverwriteOfTheSameNameGetsOneMoreDollar) {
  n.reserved.insert("ow$");
  EXPECT_EQ(n.ids.getAbiName(method("Base", "ow")), "ow$$");
  EXPECT_EQ(n.ids.getAbiName(method("Leaf", "ow")), "ow$$");
}

TEST_F(MethodNames, AFileLevelFunctionNamedLikeAnotherFileScopeNameGetsADollarInFront) {
  n.fileScope.insert("single");
  EXPECT_EQ(n.ids.getAbiName(n.node<FunctionDeclaration>("main", "single")), "$single");
}

// An interface that a class implements with two different type arguments.
class MultiImplNames : public ::testing::Test {
 protected:
  MultiImplNames() {
    auto* box = n.node<InterfaceDeclaration>("main", "IBox");
    n.multiImpl.markAsMultiImplInterface(box);
    auto symbol = std::static_pointer_cast<symbol_table::Struct>(box->symbol);
    ofInt = TypeCreator::createStructWithSingleGenericArg(symbol, Types::INT(), VarianceKind::NONE);
    ofString = TypeCreator::createStructWithSingleGenericArg(symbol, Types::STRING(), VarianceKind::NONE);
    put = n.method("main", "IBox", "put");
    // Overload-mangled names differ per request, so that each key shows its own record.
    annotation::markAsOverloaded(put);
  }

  Naming n{{{"main",
             "interface IBox<T> {\n  void put(T value);\n}\n"
             "class Box : IBox<int>, IBox<string> {\n  void put(int value) { }\n  void other() { }\n}\n"}}};
  ZorvType ofInt;
  ZorvType ofString;
  FunctionDeclaration* put = nullptr;
};

TEST_F(MultiImplNames, EachInstantiationHasItsOwnKey) {
  ASSERT_TRUE(global_annotation::hasStructSymbol(put));
  auto intKey = n.ids.getMultiImplKey(put, ofInt);
  auto stringKey = n.ids.getMultiImplKey(put, ofString);
  ASSERT_TRUE(intKey.has_value());
  ASSERT_TRUE(stringKey.has_value());
  EXPECT_EQ(intKey->method, put);
  EXPECT_EQ(intKey->receiverType, ofInt);
  EXPECT_FALSE(*intKey == *stringKey);
  // Without a receiver type and a recorded generic type there is no key.
  EXPECT_FALSE(n.ids.getMultiImplKey(put, Types::NONE()).has_value());
  // A method of another class has no key whatever the receiver.
  EXPECT_FALSE(n.ids.getMultiImplKey(n.method("main", "Box", "other"), ofInt).has_value());

  const std::string mangled = astutils::mangling::getMangledFunctionName(put);
  EXPECT_EQ(n.ids.getAbiName(put, ofInt), mangled);
  EXPECT_EQ(n.ids.getOnlyCachedNodeName(put, ofString), "");
  EXPECT_EQ(n.ids.getOnlyCachedNodeName(put, Types::NONE()), "");
  EXPECT_EQ(n.ids.getAbiName(put, ofString), mangled + "$");
  EXPECT_EQ(n.ids.getAbiName(put, ofInt), mangled);
  // Asked without receiver: the per-declaration record.
  EXPECT_EQ(n.ids.getAbiName(put), mangled + "$$");
  EXPECT_EQ(n.ids.getOnlyCachedNodeName(put, Types::NONE()), mangled + "$$");
  EXPECT_EQ(n.ids.getAbiName(put, ofString), mangled + "$");
}

TEST_F(MultiImplNames, OtherMethodsAreNamedOnceWhateverTheReceiver) {
  FunctionDeclaration* other = n.method("main", "Box", "other");
  annotation::markAsOverloaded(other);
  const std::string name = n.ids.getAbiName(other, ofInt);
  EXPECT_EQ(n.ids.getAbiName(other, ofString), name);
  EXPECT_EQ(n.ids.getAbiName(other), name);
}

TEST_F(MultiImplNames, KeyHashMixesThePointerAndTheTypeIntoSeed31) {
  const IdGenerator::MultipleImplInterfaceStatement key{put, ofInt};
  unsigned int seed = 31;
  common::hashCombine(&seed, static_cast<unsigned int>(std::hash<FunctionDeclaration*>{}(put)));
  common::hashCombine(&seed, ofInt.hashCode());
  EXPECT_EQ(IdGenerator::MultipleImplInterfaceStatementHash{}(key), static_cast<size_t>(seed));
  EXPECT_NE(IdGenerator::MultipleImplInterfaceStatementHash{}(key),
            IdGenerator::MultipleImplInterfaceStatementHash{}({put, ofString}));
}

}  // namespace
}  // namespace zorv::compiler

namespace zorv::compiler {
namespace {

const char* const TWO_BASES =
    "class Base {\n  overwrite void m() { }\n}\n"
    "interface I {\n  void m();\n}\n"
    "class D : Base, I {\n  void m() { }\n}\n";

// A method that overrides a class method and an interface method.
class TwoOverriddenMethods : public ::testing::Test {
 protected:
  TwoOverriddenMethods() {
    Naming::overrides(d(), base());
    Naming::overrides(d(), face());
  }
  FunctionDeclaration* base() { return n.method("main", "Base", "m"); }
  FunctionDeclaration* face() { return n.method("main", "I", "m"); }
  FunctionDeclaration* d() { return n.method("main", "D", "m"); }

  Naming n{{{"main", TWO_BASES}}};
};

TEST_F(TwoOverriddenMethods, TheFirstRecordedNameInRecordedOrderWins) {
  EXPECT_EQ(n.ids.getAbiName(face()), "m");
  EXPECT_EQ(n.ids.getAbiName(base()), "m$");
  EXPECT_EQ(n.ids.getAbiName(d()), "m$");
  EXPECT_EQ(n.ids.getAbiName(face()), "m");
}

TEST_F(TwoOverriddenMethods, ARecordedNameLaterInTheOrderIsFoundBeforeDecidingTheFirst) {
  EXPECT_EQ(n.ids.getAbiName(face()), "m");
  EXPECT_EQ(n.ids.getAbiName(d()), "m");
  // The first overridden method had no name: it takes the one found.
  EXPECT_EQ(n.ids.getAbiName(base()), "m");
}

TEST_F(TwoOverriddenMethods, WithNoneNamedTheFirstOverriddenMethodDecidesForBoth) {
  EXPECT_EQ(n.ids.getAbiName(d()), "m$");
  EXPECT_EQ(n.ids.getAbiName(base()), "m$");
  EXPECT_EQ(n.ids.getAbiName(face()), "m$");
}

// Interfaces L0, R0, L1, R1, ... each declaring `void m()`.
std::string interfaceLevels(size_t levels) {
  std::string text;
  for (size_t level = 0; level < levels; ++level) {
    for (const char* side : {"L", "R"}) {
      text += "interface " + std::string(side) + std::to_string(level) + " {\n  void m();\n}\n";
    }
  }
  return text;
}

FunctionDeclaration* levelMethod(Naming& n, const char* side, size_t level) {
  return n.method("main", side + std::to_string(level), "m");
}

// Records each method of `interfaceLevels` as overriding both methods of the
// level above it.
void linkLevels(Naming& n, size_t levels) {
  for (size_t level = 1; level < levels; ++level) {
    for (const char* side : {"L", "R"}) {
      Naming::overrides(levelMethod(n, side, level), levelMethod(n, "L", level - 1));
      Naming::overrides(levelMethod(n, side, level), levelMethod(n, "R", level - 1));
    }
  }
}

TEST(OverrideRecords, ACycleEndsAndSharedAncestorsAreSearchedOnce) {
  // Levels of two interfaces, each method overriding both methods of the level
  // above: a search that followed every path would take 2^40 steps.
  constexpr size_t LEVELS = 40;
  std::string text = interfaceLevels(LEVELS);
  text += "class X {\n  void c() { }\n}\nclass Y {\n  void c() { }\n}\n";
  Naming n{{{"main", text}}};
  auto at = [&](const char* side, size_t level) { return levelMethod(n, side, level); };
  linkLevels(n, LEVELS);
  EXPECT_EQ(n.ids.getAbiName(at("L", LEVELS - 1)), "m");
  EXPECT_EQ(n.ids.getOnlyCachedNodeName(at("R", 0), Types::NONE()), "m");

  // Two methods recorded as overriding each other.
  FunctionDeclaration* x = n.method("main", "X", "c");
  FunctionDeclaration* y = n.method("main", "Y", "c");
  Naming::overrides(x, y);
  Naming::overrides(y, x);
  EXPECT_EQ(n.ids.getAbiName(x), "c");
  EXPECT_EQ(n.ids.getAbiName(y), "c");
}

TEST(OverrideRecords, ASearchWithoutDecidingFindsANameManyMethodsAbove) {
  // The levels of interfaces above, without the cycle: one method is named, and
  // the search from another finds that name exactly when it lies above, however
  // many methods the search passes first.
  constexpr size_t LEVELS = 40;
  std::string text = interfaceLevels(LEVELS);
  struct Row {
    const char* namedSide;
    size_t namedLevel;
    const char* searchSide;
    size_t searchLevel;
    const char* expected;
  };
  // Naming a method of the lowest level records no other; the search from the
  // top passes every method of the left side before it reaches the right side.
  const std::vector<Row> rows{
      {"L", 0, "L", 39, "m"}, {"R", 0, "L", 39, "m"}, {"R", 0, "R", 20, "m"},
      {"L", 0, "L", 1, "m"},  {"L", 0, "R", 0, ""},   {"R", 0, "L", 0, ""},
  };
  for (const Row& row : rows) {
    Naming n{{{"main", text}}};
    auto at = [&](const char* side, size_t level) { return levelMethod(n, side, level); };
    linkLevels(n, LEVELS);
    const std::string where = std::string(row.namedSide) + std::to_string(row.namedLevel) + " named, " +
                              row.searchSide + std::to_string(row.searchLevel) + " searched";
    ASSERT_EQ(n.ids.getAbiName(at(row.namedSide, row.namedLevel)), "m") << where;
    EXPECT_EQ(n.ids.getOnlyCachedNodeName(at(row.searchSide, row.searchLevel), Types::NONE()), row.expected) << where;
  }
}

}  // namespace
}  // namespace zorv::compiler
