/*
 * Checks how GlobalSymbolFinder resolves methods, constructors, conversion rules, library members
 * and polyfills to symbols. Most tests share one compilation of SOURCE, typed once for the suite,
 * and compare the symbol found with the one on the expected declaration node. Types computed and
 * lookups cached by one test therefore stay visible to later ones. Tests that change the tree or
 * need a different library setup build their own Compilation.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/AnnotationTyping.h"
#include "support/Compilation.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;
using Opt = GlobalSymbolFinder::FindMethodOpt;
using SymbolPtr = std::shared_ptr<Symbol>;

// Tests pick declarations by their index in this text, so a new member or class can shift them.
// The functions named m are Lone's (0), then Two's int (1) and string (2) forms; toString is I's
// (0), then Base's (1).
const char* const SOURCE =
    "interface I { string toString(int radix); }\n"
    "class Base { string toString() { return \"\"; } void inherited(int x) {} }\n"
    "class Lone : Base { void m(int x) {} }\n"
    "class Two { void m(int x) {} void m(string s) {} void v(...string rest) {} void v(int y) {} }\n"
    "class C { export(C c) {} import(external e) {} }\n"
    "class X { export(X x) {} }\n"
    "class W { import(string s) {} }\n"
    "class Y { export(int i) {} export(Y y) {} }\n";

// A parameter list; a braced single type would choose the overload that takes a function type.
std::vector<ZorvType> params(std::initializer_list<ZorvType> types) { return types; }

// Null for a missing symbol as well as for a node of another kind, so one ASSERT_NE after a
// further cast covers both.
Node* declarationOf(const SymbolPtr& symbol) { return symbol ? dynamic_cast<Node*>(symbol->node) : nullptr; }

// The user's classes and the library, all annotations typed and owners recorded
// as the type checker leaves them; shared by the suite.
class MemberLookup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program = new Compilation({SOURCE});
    testing::typeAnnotations(*program);
  }
  static void TearDownTestSuite() {
    delete program;
    program = nullptr;
  }

  static const GlobalSymbolFinder& finder() { return program->finder(); }
  static symbol_table::Struct* structure(const std::string& name) {
    Node* declaration = name == "I" ? static_cast<Node*>(program->node<InterfaceDeclaration>(name))
                                    : static_cast<Node*>(program->node<ClassDeclaration>(name));
    return declaration->asStructure()->symbol->asStruct();
  }
  static ZorvType typeOf(const std::string& name) {
    return TypeCreator::createStruct(std::static_pointer_cast<symbol_table::Struct>(structure(name)->asSymbolShared()));
  }
  // The functions named so, in declaration order; the index-th one.
  static SymbolPtr function(const std::string& name, size_t index = 0) {
    // at() throws for an index past the last match instead of returning a wrong symbol.
    return program->nodes<FunctionDeclaration>(name).at(index)->symbol;
  }

  static Compilation* program;
};

Compilation* MemberLookup::program = nullptr;

TEST_F(MemberLookup, SingleMemberIsTakenAsItIsOnlyByTheValidLookup) {
  symbol_table::Struct* lone = structure("Lone");
  const SymbolPtr m = function("m", 0);
  // The string argument does not fit m(int), yet the lone member is returned without comparing
  // parameters.
  EXPECT_EQ(finder().getValidMethodWithParams(lone, "m", {Types::STRING()}), m);
  EXPECT_EQ(finder().getMethodWithParamsOrNull(lone, "m", params({Types::STRING()}), {}), nullptr);
  // The single-member test reads the recorded type and computes none.
  EXPECT_EQ(finder().getMethodWithParamsOrNull(lone, "m", params({Types::INT()}), {}), nullptr);
  // Computing the type records it on the node, which turns the null above into a match below. The
  // order matters, and so does that no earlier test in the suite has typed this m.
  TypeCreator::getTypeOfNode(program->nodes<FunctionDeclaration>("m")[0]);
  EXPECT_EQ(finder().getMethodWithParamsOrNull(lone, "m", params({Types::INT()}), {}), m);
  EXPECT_EQ(finder().getValidMethodWithParams(lone, "nothing", {}), nullptr);
}

TEST_F(MemberLookup, OverloadsAreChosenByTheirParameters) {
  symbol_table::Struct* two = structure("Two");
  const SymbolPtr ofInt = function("m", 1);
  const SymbolPtr ofString = function("m", 2);
  EXPECT_EQ(finder().getValidMethodWithParams(two, "m", {Types::INT()}), ofInt);
  EXPECT_EQ(finder().getValidMethodWithParams(two, "m", {Types::STRING()}), ofString);
  // With two candidates the valid lookup does compare, so a bool finds nothing, unlike the lone
  // member above.
  EXPECT_EQ(finder().getValidMethodWithParams(two, "m", {Types::BOOLEAN()}), nullptr);
  EXPECT_EQ(finder().getMethodWithParamsOrNull(two, "m", params({Types::STRING()}), {}), ofString);
  EXPECT_EQ(finder().getMethodWithParamsOrNull(two, "m", params({Types::BOOLEAN()}), {}), nullptr);
  // An empty list is a real request for no parameters, not a wildcard.
  EXPECT_EQ(finder().getMethodWithParamsOrNull(two, "m", params({}), {}), nullptr);
}

TEST_F(MemberLookup, VariadicPositionMustMatch) {
  symbol_table::Struct* two = structure("Two");
  const SymbolPtr rest = function("v", 0);
  // v(...string) has its variadic parameter at position 0. Asking for the same string type with
  // -1, meaning none, must miss it.
  EXPECT_EQ(finder().getValidMethodWithParams(two, "v", {Types::STRING()}, 0), rest);
  EXPECT_EQ(finder().getValidMethodWithParams(two, "v", {Types::STRING()}, -1), nullptr);
  // Leaving the position out asks for a plain parameter, so v(int) is found.
  EXPECT_EQ(finder().getValidMethodWithParams(two, "v", {Types::INT()}), function("v", 1));
  // The form with a function type takes its parameters and variadic position.
  const ZorvType spread = TypeCreator::createFunctionTypeParamsByValue(Types::VOID(), {Types::STRING()}, {""}, 0);
  EXPECT_EQ(finder().getMethodWithParamsOrNull(two, "v", spread, {}), rest);
  // A type that is not a function type has no parameters to take and matches nothing.
  EXPECT_EQ(finder().getMethodWithParamsOrNull(two, "v", Types::STRING(), {}), nullptr);
}

TEST_F(MemberLookup, CandidatesAreAdjustedBeforeTheComparison) {
  symbol_table::Struct* two = structure("Two");
  int calls = 0;
  // Replaces the candidate's parameters with a single plain bool and keeps its return type; the
  // counter shows how many candidates were adjusted.
  const GlobalSymbolFinder::TypeAdjuster asBool = [&](ZorvType& type) {
    ++calls;
    type = TypeCreator::createFunctionTypeParamsByValue(type.getReturnType(), {Types::BOOLEAN()}, {""}, -1);
  };
  // Every candidate reads as m(bool): the first one fits.
  EXPECT_EQ(finder().getMethodWithParamsOrNull(two, "m", params({Types::BOOLEAN()}), asBool), function("m", 1));
  // The search stops at the first fit, so m(string) is never adjusted.
  EXPECT_EQ(calls, 1);
  // The variadic position is tested before the adjustment in an overload set.
  EXPECT_EQ(finder().getMethodWithParamsOrNull(two, "v", params({Types::BOOLEAN()}), asBool), function("v", 1));
}

TEST_F(MemberLookup, InheritedMembersOnlyWhenAskedFor) {
  symbol_table::Struct* lone = structure("Lone");
  // Records the type first, because the lookup of a single member reads only recorded types.
  // Without this the null on the next line would prove nothing about inheritance.
  TypeCreator::getTypeOfNode(program->node<FunctionDeclaration>("inherited"));
  EXPECT_EQ(finder().getMethodWithParamsOrNull(lone, "inherited", params({Types::INT()}), {}), nullptr);
  EXPECT_EQ(finder()._getClassMethodWithParams<FunctionDeclaration>(lone, "inherited", {Types::INT()}, -1,
                                                                    {Opt::INCLUDE_INHERITED}, {}),
            function("inherited"));
  // Lone declares no toString, so the answer is Base's, at index 1 after the interface's. A
  // nullable type is looked through in the same way, and a native type has none.
  EXPECT_EQ(finder().getToStringSymOf(typeOf("Lone")), function("toString", 1));
  EXPECT_EQ(finder().getToStringSymOf(TypeCreator::createNullable(typeOf("Lone"))), function("toString", 1));
  EXPECT_EQ(finder().getToStringSymOf(Types::INT()), nullptr);
}

TEST_F(MemberLookup, InterfaceToStringIsTheObjectsOne) {
  const SymbolPtr objectToString = finder().getSystemObjectSymbol()->lookupPropertyLocally("toString");
  ASSERT_NE(objectToString, nullptr);
  EXPECT_EQ(finder().getToStringSymOf(typeOf("I")), objectToString);
  EXPECT_EQ(finder().getValidMethodWithParams(structure("I"), "toString", {}), objectToString);
  // With parameters the interface is searched itself.
  EXPECT_EQ(finder().getValidMethodWithParams(structure("I"), "toString", {Types::INT()}), function("toString", 0));
}

TEST_F(MemberLookup, ConversionRulesFitTheirClassAndDirection) {
  // In source order: C's export and import (0, 1), X's export (2), W's import (3), Y's export(int)
  // (4) and export(Y) (5). The size check guards the indexing below.
  auto rules = program->nodes<ConversionRule>();
  ASSERT_EQ(rules.size(), 6u);
  EXPECT_EQ(finder().getExportConversionRuleOrNull(structure("C")), rules[0]->symbol);
  EXPECT_EQ(finder().getImportConversionRuleOrNull(structure("C")), rules[1]->symbol);
  EXPECT_EQ(finder().getExportConversionRuleOrNull(structure("X")), rules[2]->symbol);
  // X has only an export rule, and a rule never answers for the other direction.
  EXPECT_EQ(finder().getImportConversionRuleOrNull(structure("X")), nullptr);
  EXPECT_EQ(finder().getImportConversionRuleOrNull(structure("W")), nullptr);           // from string, not external
  // Rule 4 is also an export of Y, but it takes an int rather than Y, so it is passed over.
  EXPECT_EQ(finder().getExportConversionRuleOrNull(structure("Y")), rules[5]->symbol);  // the first that fits
  EXPECT_EQ(finder().getExportConversionRuleOrNull(structure("Lone")), nullptr);
}

TEST(ConversionRuleDirection, RuleDeclaredTheOtherWayNeverFits) {
  Compilation program({"class C { export(C c) {} }"}, false);
  testing::typeAnnotations(program);
  auto* c = program.node<ClassDeclaration>("C")->symbol->asStruct();
  EXPECT_NE(program.finder().getExportConversionRuleOrNull(c), nullptr);
  // Flips the direction on the node while the parameter stays C. The rule no longer exports, and
  // it does not import either, since an import has to take an external.
  program.node<ConversionRule>()->direction = ConversionRule::Direction::IMPORT;
  EXPECT_EQ(program.finder().getExportConversionRuleOrNull(c), nullptr);
  EXPECT_EQ(program.finder().getImportConversionRuleOrNull(c), nullptr);
}

TEST_F(MemberLookup, LibraryMembers) {
  const struct {
    // Wrapped in a function so that each lookup runs in the loop, next to the checks of its row.
    std::function<SymbolPtr()> lookup;
    const char* name;
    // Separates the two join methods, which share a name: one takes no parameter, the other takes
    // one.
    size_t params;
  } cases[] = {
      {[] { return finder().getSystemArraySortSym(); }, "sort", 0},
      {[] { return finder().getSystemArraySortForNumbersSym(); }, "_sortNumbers", 0},
      {[] { return finder().getSystemArraySortForOtherNativesSym(); }, "_sortFullNative", 0},
      {[] { return finder().getSystemArrayJoinSym(); }, "join", 0},
      {[] { return finder().getSystemArrayJoinSepSym(); }, "join", 1},
      {[] { return finder().getSystemConsoleLogSym(); }, "log", 1},
      {[] { return finder().getSystemConsoleErrorSym(); }, "error", 1},
      {[] { return finder().getSystemFunctionLengthSym(); }, "length", 0},
      {[] { return finder().getSystemFunctionLengthForExternalSym(); }, "_lengthExternal", 0},
      {[] { return finder().getKeyUnavailableExceptionCreator(); }, "createForKey", 1},
  };
  for (const auto& c : cases) {
    auto* declaration = dynamic_cast<FunctionDeclaration*>(declarationOf(c.lookup()));
    ASSERT_NE(declaration, nullptr) << c.name;
    EXPECT_EQ(declaration->id->name, c.name);
    EXPECT_EQ(declaration->params.size(), c.params) << c.name;
  }
}

TEST_F(MemberLookup, ConsoleOutputTakesObjectsNotExternals) {
  for (const SymbolPtr& found : {finder().getSystemConsoleLogSym(), finder().getSystemConsoleErrorSym()}) {
    auto* declaration = dynamic_cast<FunctionDeclaration*>(declarationOf(found));
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(TypeCreator::getTypeOfNode(declaration).getParamTypes(-1)->front(), finder().getSystemObjectType());
    // Position 0 makes the first parameter, typed as System.Object, the variadic one.
    EXPECT_EQ(TypeCreator::getTypeOfNode(declaration).getVariadicParamIndx(), 0);
  }
}

TEST_F(MemberLookup, ConstructorsByClassName) {
  auto* constructor = dynamic_cast<ConstructorDeclaration*>(declarationOf(finder().getCastExceptionStrConstructor()));
  ASSERT_NE(constructor, nullptr);
  EXPECT_EQ(TypeCreator::getTypeOfNode(constructor).toString(), "System.Exceptions.CastException(string message)");
  // The general lookup by full class name must reach the very same symbol as the dedicated getter.
  EXPECT_EQ(finder().getValidClassConstrWithParams("System.Exceptions.CastException", {Types::STRING()}),
            finder().getCastExceptionStrConstructor());
  EXPECT_EQ(finder().getValidClassConstrWithParams("System.Exceptions.CastException", {Types::INT()}), nullptr);
  // A path that leads to a method instead of a class gives null, as does an unknown name inside
  // System. Only a path whose first part is unknown throws.
  EXPECT_EQ(finder().getValidClassConstrWithParams("System.Console.log", {}), nullptr);
  EXPECT_EQ(finder().getValidClassConstrWithParams("System.Nope", {}), nullptr);
  EXPECT_THROW(finder().getValidClassConstrWithParams("Nope.X", {}), common::InternalError);
}

TEST_F(MemberLookup, PolyfillsAreFoundOnceAndKept) {
  // The part after the dot gets a capital first letter and the _polyfill prefix: indexOf is
  // searched as _polyfillIndexOf, trim as _polyfillTrim.
  const SymbolPtr indexOf = finder().getPolyfill("Array.indexOf");
  auto* declaration = dynamic_cast<FunctionDeclaration*>(declarationOf(indexOf));
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(declaration->id->name, "_polyfillIndexOf");
  EXPECT_EQ(finder().getPolyfill("Array.indexOf"), indexOf);
  auto* trim = dynamic_cast<FunctionDeclaration*>(declarationOf(finder().getPolyfill("String.trim")));
  ASSERT_NE(trim, nullptr);
  EXPECT_EQ(trim->id->name, "_polyfillTrim");
  EXPECT_EQ(finder().getPolyfill("Array.foo"), nullptr);
  // The key starts at the class name; with the module in front it finds nothing.
  EXPECT_EQ(finder().getPolyfill("System.Array.indexOf"), nullptr);
}

TEST(Polyfills, AbsentOnesAreKeptAbsent) {
  Compilation program({"module System { class Object {} class Array<T> {} }"}, false);
  EXPECT_EQ(program.finder().getPolyfill("Array.map"), nullptr);  // no library

  // Here the source supplies its own System module, so Array exists but has no polyfill members
  // yet.
  Compilation ownLibrary({"module System { class Object {} class Array<T> {} }"}, true);
  const auto& finder = ownLibrary.finder();
  auto* array = ownLibrary.node<ClassDeclaration>("Array");
  // The members inserted below must land in the very structure the finder searches, otherwise the
  // last check would fail for the wrong reason.
  ASSERT_EQ(finder.getSystemArraySymbol(), array->symbol);
  // This first question stores the absence of map; filter is deliberately not asked for until its
  // member exists.
  EXPECT_EQ(finder.getPolyfill("Array.map"), nullptr);
  // Members that appear later: the absent answer was kept, a first question finds them.
  array->symbol->asStruct()->scope->insertSymbol("_polyfillMap", Symbol::Kind::TYPED, array);
  array->symbol->asStruct()->scope->insertSymbol("_polyfillFilter", Symbol::Kind::TYPED, array);
  EXPECT_EQ(finder.getPolyfill("Array.map"), nullptr);
  EXPECT_NE(finder.getPolyfill("Array.filter"), nullptr);
}

TEST(LibraryMembersWithoutLibrary, AreAbsent) {
  Compilation program({"class Foo {}"}, false);
  const auto& finder = program.finder();
  // Without the library these getters answer null instead of throwing, so callers have to check
  // the result.
  EXPECT_EQ(finder.getSystemConsoleLogSym(), nullptr);
  EXPECT_EQ(finder.getSystemArraySortSym(), nullptr);
  EXPECT_EQ(finder.getCastExceptionStrConstructor(), nullptr);
  EXPECT_EQ(finder.getPolyfill("Array.indexOf"), nullptr);
  // An interface's toString() needs System.Object.
  Compilation withInterface({"interface I { string toString(); }"}, false);
  auto* i = withInterface.node<InterfaceDeclaration>("I")->symbol->asStruct();
  EXPECT_EQ(withInterface.finder().getValidMethodWithParams(i, "toString", {}), nullptr);
}

}  // namespace
}  // namespace zorv::compiler
