/*
 * Tests how a cast checker widens a type to its ordered set of ancestors, and how it finds the
 * common type of two types or of a list. Results are turned into lists of texts by alternativesOf,
 * so the order of the members counts as well as their presence. The first three tests share the
 * suite's checker. The last two build fresh ones, because a checker remembers answers and an
 * earlier one could mask a wrong result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CastFixture.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/Alternatives.h"
#include "compiler/typesyntax/TypeCreator.h"

namespace zorv::compiler {
namespace {

using Names = std::vector<std::string>;
using CommonTypesTest = CastTest;
using Opts = CastChecker::CommonTypeOpts;
using Out = CastChecker::CommonTypeOptOut;
using Outs = CastChecker::CommonTypeOptOuts;

// Leaves the + and ?+ forms out of a result, so int keeps ten ancestors of its twenty.
const Opts NO_EXISTENT{CastChecker::CommonTypeOpt::NO_EXISTENT};

// Four blocks of the same five names: plain, nullable, existent, and both. The first ten entries
// are thus exactly the answer under NO_EXISTENT, which tests take with head(INT_ANCESTORS, 10);
// reordering the blocks would break them.
const Names INT_ANCESTORS{"int",   "double",   "long",   "System.Integer32",   "System.Double",
                          "int?",  "double?",  "long?",  "System.Integer32?",  "System.Double?",
                          "int+",  "double+",  "long+",  "System.Integer32+",  "System.Double+",
                          "int?+", "double?+", "long?+", "System.Integer32?+", "System.Double?+"};

// count must not exceed names.size(), since the iterator would pass the end. Callers with a result
// of unknown length assert its size first.
Names head(const Names& names, size_t count) { return Names(names.begin(), names.begin() + static_cast<long>(count)); }

TEST_F(CommonTypesTest, AncestorSets) {
  EXPECT_EQ(alternativesOf(checker().toFullMultiChoiceAncestors(type("int"))), INT_ANCESTORS);
  EXPECT_EQ(alternativesOf(checker().toFullMultiChoiceAncestors(type("int"), NO_EXISTENT)), head(INT_ANCESTORS, 10));
  struct Case {
    const char* type;
    Names expected;  // exactly
    // Rows that end in {} replace this default with no options, which is why float lists its +
    // forms and int? does not.
    Opts options = NO_EXISTENT;
  } cases[] = {
      {"external", {"external"}, {}},
      {"null", {"null"}, {}},
      {"float", {"float", "float?", "float+", "float?+"}, {}},
      {"Base?", {"M.Base?", "M.Base?+"}, {}},
      {"int?", {"int?"}},
      {"[]", {"[]"}, {}},
      {"Derived", {"M.Derived", "M.Base", "System.Object", "M.Derived?", "M.Base?", "System.Object?"}},
      {"System.Integer32",
       {"System.Integer32", "System.Object", "System.IComparable", "int", "System.Integer32?", "System.Object?",
        "System.IComparable?", "int?"}},
      {"{int,long}", {"int", "long", "System.Integer32", "int?", "long?", "System.Integer32?"}},
  };
  // The whole list is compared, so a row also fixes the order: for Derived, the plain names run
  // from the class up to System.Object, and the nullable forms follow in the same order.
  for (const Case& c : cases) {
    EXPECT_EQ(alternativesOf(checker().toFullMultiChoiceAncestors(type(c.type), c.options)), c.expected) << c.type;
  }
}

TEST_F(CommonTypesTest, CommonTypeOfTwo) {
  // What is left of INT_ANCESTORS after dropping the names that double does not share: int, long
  // and System.Integer32 go, and two names remain in each of the four forms.
  const Names doubles{"double",  "System.Double",  "double?",  "System.Double?",
                      "double+", "System.Double+", "double?+", "System.Double?+"};
  // Two types meet in the members their ancestor sets share, with external or <ERROR> where there
  // are none. For example, int and void share only + forms, so the same pair under NO_EXISTENT
  // falls back to external. float and double give <ERROR>, because float has no ancestors besides
  // its own forms.
  struct Case {
    const char* a;
    const char* b;
    Names expected;
    bool whole;  // the expected names are the whole result, else its start
    Opts options = {};
  } cases[] = {
      {"int", "double", doubles, true},
      {"double", "int", doubles, true},
      {"byte", "short", {"int", "double", "long", "short"}, false},
      {"float", "double", {"<ERROR>"}, true},
      {"null", "int", {"int?", "double?"}, false},
      {"int", "null", {"int?", "double?"}, false},
      {"int", "void", {"int+", "double+"}, false},
      {"int", "void", {"external"}, true, NO_EXISTENT},
      {"Derived?", "Base?", {"<ERROR>"}, true},
      {"Derived", "Base", {"M.Base", "System.Object", "M.Base?"}, false},
      {"System.Integer32", "int", {"int", "System.Integer32", "int?"}, false},
      {"int", "System.Integer32", {"int", "System.Integer32", "int?"}, false},
      {"null", "null", {"null"}, true},
      {"string", "int", {"external"}, true},
      {"external", "int", {"external"}, true},
      {"external", "Base", {"<ERROR>"}, true},
      {"[]", "int[]", {"int[]"}, false},
      {"[]", "int[][]", {"int[][]"}, false},
      {"[][]", "int[]", {"external"}, true},
      {"[][]", "long[]", {"<ERROR>"}, true},
      {"[]", "[][]", {"[][]"}, true},
      {"{}", "Dictionary<int>", {type("Dictionary<int>").toString()}, false},
      {"{{}}", "Dictionary<int>", {"<ERROR>"}, true},
      {"{int,long}", "double", {"external"}, true},
      {"{int,long}", "long", {"long", "long?"}, false},
  };
  for (const Case& c : cases) {
    const Names actual = alternativesOf(checker().getCommonTypeOf(type(c.a), type(c.b), c.options));
    if (c.whole) {
      EXPECT_EQ(actual, c.expected) << c.a << " with " << c.b;
    } else {
      // Has to be an ASSERT, because head() would read past the end of a shorter result. A failure
      // here ends the test, so the remaining rows are not run.
      ASSERT_GE(actual.size(), c.expected.size()) << c.a << " with " << c.b;
      EXPECT_EQ(head(actual, c.expected.size()), c.expected) << c.a << " with " << c.b;
    }
  }
}

TEST_F(CommonTypesTest, CommonTypeOfList) {
  // In "lost before an error", long and float already have no common type, so the ERROR after them
  // is not reported and both flags stay clear. An empty list, by contrast, counts as an error
  // element.
  struct Case {
    const char* name;
    std::vector<const char*> list;
    Names expected;
    Outs flags;
  } cases[] = {
      {"empty", {}, {"<ERROR>"}, {Out::ERROR_ELEMENT}},
      {"one int", {"int"}, INT_ANCESTORS, {Out::ALL_TO_EXTERNAL}},
      {"no common type, all external", {"string", "int"}, {"external"}, {Out::ALL_TO_EXTERNAL}},
      {"error second", {"int", "ERROR"}, {"<ERROR>"}, {Out::ERROR_ELEMENT}},
      {"error first", {"ERROR", "int"}, {"<ERROR>"}, {Out::ERROR_ELEMENT}},
      {"lost before an error", {"long", "float", "ERROR"}, {"<ERROR>"}, {}},
      {"widening fold", {"byte", "short", "int"}, {"int", "double", "long"}, {Out::ALL_TO_EXTERNAL}},
      {"null joins", {"int", "null"}, {"int?", "double?", "long?"}, {Out::ALL_TO_EXTERNAL}},
      {"not all external", {"long", "double"}, {"double", "System.Double", "double?"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZorvType> types;
    for (const char* name : c.list) types.push_back(type(name));
    // Both flags start set, so a row that expects one of them clear passes only if the call itself
    // clears it.
    Outs out{Out::ALL_TO_EXTERNAL, Out::ERROR_ELEMENT};
    const Names actual = alternativesOf(checker().getCommonTypeOfList(types, {}, &out));
    ASSERT_GE(actual.size(), c.expected.size());
    EXPECT_EQ(head(actual, c.expected.size()), c.expected);
    // The flags are compared as a whole, so an extra one fails as well as a missing one.
    EXPECT_EQ(out.getBits(), c.flags.getBits());
  }
  // The flags pointer is optional; with null the result is still the full ancestor set of the one
  // element.
  EXPECT_EQ(alternativesOf(checker().getCommonTypeOfList({type("int")}, NO_EXISTENT, nullptr)),
            head(INT_ANCESTORS, 10));
}

// The ordered intersection of the elements' ancestor sets, member for member.
Names intersectionOfAncestors(const CastChecker& checker, const std::vector<ZorvType>& types, Opts options) {
  // types must not be empty. The first element sets the order of the result, and the others only
  // remove names from it.
  Names common = alternativesOf(checker.toFullMultiChoiceAncestors(types.front(), options));
  for (size_t i = 1; i < types.size(); ++i) {
    const Names other = alternativesOf(checker.toFullMultiChoiceAncestors(types[i], options));
    std::erase_if(common,
                  [&](const std::string& name) { return std::find(other.begin(), other.end(), name) == other.end(); });
  }
  // An empty intersection is written as <ERROR>, the text of the checker's own answer when there
  // is no common type, so both sides can be compared directly.
  return common.empty() ? Names{"<ERROR>"} : common;
}

// Lists of class and interface types take a path of their own: it must give the
// intersection of the ancestor sets, as the lists that hold other types do.
TEST_F(CommonTypesTest, CommonTypeOfClassLists) {
  // The generic rows show that arguments matter: BaseBox and DerivedBox meet in the bare M.Box,
  // but Box<Base> and Box<Derived> meet only in System.Object. The repeated Ring in one list
  // checks that duplicates do not change the answer.
  struct Case {
    std::vector<const char*> list;
    Names expected;  // with NO_EXISTENT
  } cases[] = {
      {{"Circle", "Oval"},
       {"M.Figure", "System.Object", "M.Sized", "M.Named", "M.Figure?", "System.Object?", "M.Sized?", "M.Named?"}},
      {{"Ring", "Square"}, {"System.Object", "M.Shape", "System.Object?", "M.Shape?"}},
      {{"Ring", "Circle", "Ring"},
       {"M.Circle", "M.Figure", "System.Object", "M.Sized", "M.Named", "M.Shape", "M.Circle?", "M.Figure?",
        "System.Object?", "M.Sized?", "M.Named?", "M.Shape?"}},
      {{"Ring", "Named"}, {"M.Named", "M.Named?"}},
      {{"Derived", "Base"}, {"M.Base", "System.Object", "M.Base?", "System.Object?"}},
      {{"Circle", "Shape", "Square"}, {"M.Shape", "M.Shape?"}},
      {{"Shape", "Named"}, {"<ERROR>"}},
      {{"BaseBox", "DerivedBox"}, {"M.Box", "System.Object", "M.Box?", "System.Object?"}},
      {{"BaseBox", "Box<Base>"}, {"System.Object", "System.Object?"}},
      {{"Box<Base>", "Box<Base>"}, {"M.Box<M.Base>", "System.Object", "M.Box<M.Base>?", "System.Object?"}},
      {{"Box<Base>", "Box<Derived>"}, {"System.Object", "System.Object?"}},
      {{"Box", "BaseBox"}, {"M.Box", "System.Object", "M.Box?", "System.Object?"}},
      {{"Box<Base>", "Box"}, {"System.Object", "System.Object?"}},
      {{"DerivedBox", "Ring", "Oval"},
       {"System.Object", "M.Sized", "M.Named", "System.Object?", "M.Sized?", "M.Named?"}},
      {{"Ext", "ExtChild"}, {"M.Ext", "System.Object", "M.Ext?", "System.Object?"}},
      {{"System.Integer32", "System.Double"},
       {"System.Object", "System.IComparable", "System.Object?", "System.IComparable?"}},
      {{"Square", "Square"}, {"M.Square", "System.Object", "M.Shape", "M.Square?", "System.Object?", "M.Shape?"}},
      {{"Circle", "Base?"}, {"<ERROR>"}},
      {{"Circle", "null", "Oval"}, {"M.Figure?", "System.Object?", "M.Sized?", "M.Named?"}},
      {{"Square", "int"}, {"<ERROR>"}},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const char* element : c.list) name += std::string(name.empty() ? "" : ", ") + element;
    SCOPED_TRACE(name);
    std::vector<ZorvType> types;
    for (const char* element : c.list) types.push_back(type(element));
    for (const Opts options : {NO_EXISTENT, Opts{}}) {
      // A new checker for each list and option set, so no answer remembered from another row, or
      // from the run with other options, can be returned here.
      const auto fresh = std::make_unique<CastChecker>(env->wrappers, env->front.finder(), *env->utils);
      // Starts with the flag set, so the last check of the loop shows that the call cleared it.
      // That holds for <ERROR> results too: a list without a common type is not a list with an
      // error element.
      Outs out{Out::ERROR_ELEMENT};
      const Names actual = alternativesOf(fresh->getCommonTypeOfList(types, options, &out));
      // The plain intersection is a valid reference only for lists of class and interface types.
      // For Circle, null, Oval it would be empty, as null has only itself as ancestor, yet the
      // expected answer is the nullable forms.
      const bool allClasses = std::all_of(types.begin(), types.end(),
                                          [](const ZorvType& t) { return t.getKind() == ZorvType::Kind::STRUCT; });
      if (allClasses) {
        EXPECT_EQ(actual, intersectionOfAncestors(*fresh, types, options));
      }
      // The common type of two is folded over their ancestor sets by the general path.
      if (types.size() == 2) {
        EXPECT_EQ(actual, alternativesOf(fresh->getCommonTypeOf(types[0], types[1], options)));
      }
      // The run without options has no written list to match; it is covered by the comparisons
      // above.
      if (options == NO_EXISTENT) {
        EXPECT_EQ(actual, c.expected);
      }
      EXPECT_FALSE(out.test(Out::ERROR_ELEMENT));
    }
  }
}

// Equality of types leaves the parameter names of function types out, their text
// does not: remembered answers must not carry the names of another pair.
TEST_F(CommonTypesTest, AnswersForOperandsThatDifferInParameterNamesOnly) {
  using Around = std::function<ZorvType(const ZorvType&)>;
  // Builds a function type with one parameter, where only the parameter's name varies between the
  // operands under test.
  const auto fn = [](const ZorvType& returnType, const ZorvType& param, const char* name) {
    return TypeCreator::createFunctionType(returnType, std::make_shared<const ZorvType::TypeList>(1, param), {name},
                                           -1);
  };
  const auto multi = [](const std::vector<ZorvType>& alternatives) {
    return TypeCreator::createMultiChoice(ZorvType::MultiChoiceSet(alternatives.begin(), alternatives.end()));
  };
  const auto box = env->symbol("M.Box")->asStructShared();
  // Each wrapper puts the function type in another position. A checker that looked at parameter
  // names only on the outermost type would pass the first row and could still mix up answers in
  // the others.
  struct Case {
    const char* name;
    Around around;
  } cases[] = {
      {"itself", [](const ZorvType& f) { return f; }},
      {"array element", [](const ZorvType& f) { return TypeCreator::createArrayType(f, 2, {}); }},
      {"nullable form",
       [](const ZorvType& f) { return TypeCreator::createOptional(f, ZorvType::OptionalKind::NULLABLE); }},
      {"generic argument",
       [&](const ZorvType& f) { return TypeCreator::createStructWithSingleGenericArg(box, f, {}); }},
      {"parameter", [&](const ZorvType& f) { return fn(Types::VOID(), f, "g"); }},
      {"return type", [&](const ZorvType& f) { return fn(f, Types::INT(), "n"); }},
      {"alternative",
       [&](const ZorvType& f) {
         return multi({Types::INT(), f});
       }},
      {"described arrays of alternatives",
       [&](const ZorvType& f) {
         return ZorvType::createDescribedMultiChoice(std::make_shared<type::Alternatives>(
             type::Alternatives::Form::ARRAYS, multi({f, Types::INT()}), nullptr, false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZorvType a = c.around(fn(Types::VOID(), Types::INT(), "a"));
    const ZorvType b = c.around(fn(Types::VOID(), Types::INT(), "b"));
    // The test needs equal operands: only then could a lookup by type equality confuse the two.
    ASSERT_EQ(a, b);
    // A checker that remembers nothing yet gives the expected answers.
    const auto fresh = [&] { return std::make_unique<CastChecker>(env->wrappers, env->front.finder(), *env->utils); };
    const auto pair = [](const CastChecker& checker, const ZorvType& x) {
      return alternativesOf(checker.getCommonTypeOf(x, x));
    };
    const auto list = [](const CastChecker& checker, const std::vector<ZorvType>& types) {
      return alternativesOf(checker.getCommonTypeOfList(types, {}, nullptr));
    };
    // A one-element list and a list of three are asked separately, so that remembered answers for
    // either size are covered.
    const std::vector<ZorvType> as{a, a, a}, bs{b, b, b};
    // Each expected value comes from its own new checker that has never seen a, so it cannot carry
    // the name "a".
    const Names expectedPair = pair(*fresh(), b), expectedOne = list(*fresh(), {b}), expectedList = list(*fresh(), bs);
    // Proves that the names reach the text. If both operands gave the same text, the checks below
    // would pass even with mixed answers.
    ASSERT_NE(expectedPair, pair(*fresh(), a));
    const auto checker = fresh();
    // The results of these three calls are dropped on purpose. They give the checker answers for a
    // to remember, one for each question that is then asked about b.
    pair(*checker, a);
    list(*checker, {a});
    list(*checker, as);
    // If answers were looked up by type equality alone, these three calls would return the texts
    // with a's parameter name.
    EXPECT_EQ(pair(*checker, b), expectedPair);
    EXPECT_EQ(list(*checker, {b}), expectedOne);
    EXPECT_EQ(list(*checker, bs), expectedList);
  }
}

}  // namespace
}  // namespace zorv::compiler
