/*
 * Exercises the generic-argument maps, substitutions, instantiations and type queries of
 * ITypeUtils on types taken from one small Zorv program. That program is compiled once for the
 * whole suite, annotated as the type checker would leave it, and shared through a static pointer,
 * while each test gets its own wrappers and utils. Helpers turn class, function and variable names
 * into types, and results are mostly compared as text, so the expected strings also fix the order
 * of entries and the printed variance. The library-free and cyclic cases compile programs of their
 * own, because the shared one must stay unchanged for the other tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "support/AnnotationTyping.h"
#include "support/Compilation.h"
#include "support/TypeFixtures.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using namespace zorv::compiler::testing;
using zorv::testing::Compilation;
using StructPtr = std::shared_ptr<symbol_table::Struct>;
namespace records = global_annotation;

// Short names for the variance of an argument. COVARIANCE prints as "descend" and CONTRAVARIANCE
// as "ascend", the same keywords the test program writes in D<descend E>.
constexpr auto NONE = VarianceKind::NONE;
constexpr auto DESCEND = VarianceKind::COVARIANCE;
constexpr auto ASCEND = VarianceKind::CONTRAVARIANCE;

// Annotations typed bottom-up, and each inheritance clause given the symbol of
// the class or interface it names, as the type checker leaves them.
void typeAsTheCheckerDoes(const Compilation& program) {
  // Must come first: the loop below reads the type annotation of each inheritance clause, and that
  // annotation is made here.
  zorv::testing::typeAnnotations(program);
  // Only the user's files are walked; the library files that come with the compilation are left
  // alone.
  for (size_t i = 0; i < program.userFileCount; ++i) {
    for (Node* node : zorv::testing::allNodes(program.file(i))) {
      Structure* structure = node->asStructure();
      if (structure == nullptr) continue;
      for (const auto& clause : structure->inherits) {
        const ZorvType& type = records::getZorvType(clause.get());
        // A clause whose type is not a STRUCT has no struct symbol to record, so it is passed
        // over.
        if (type.getKind() == Kind::STRUCT) records::resetSymbolNodeRefersTo(clause.get(), type.getStructSymbol());
      }
    }
  }
}

// "key=value" in map order; "none" without a map.
std::string show(const GenericArgsMapPtr& map) {
  // A null map and an empty one must stay distinguishable: null prints "none", while a map without
  // entries prints "".
  if (!map) return "none";
  std::string text;
  for (const auto& [key, value] : *map) text += (text.empty() ? "" : ", ") + key.toString() + "=" + value.toString();
  return text;
}

// Keeps the order of the list, so tests can pin which inheritance clause is answered first.
std::vector<std::string> show(const std::vector<GenericArgsMapPtr>& maps) {
  std::vector<std::string> texts;
  for (const auto& map : maps) texts.push_back(show(map));
  return texts;
}

// Fixture around one shared program. Tests may read it freely but must not annotate it further,
// since later tests see the same nodes and symbols.
class TypeUtilsTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, which matters because the constructor
  // dereferences program.
  static void SetUpTestSuite() {
    program = new Compilation(
        {"class C<K, V> { }   class D<T> : C<T, int> { }   class E : D<string> { }   class F<T> : C<T[], int> { }\n"
         "interface I<T> { }  class Twice : I<int>, I<string> { }   class Plain : Twice { }\n"
         "class A<P, Q> { }   class B<U> : A<U, U> { }   class G : B<bool> { }\n"
         "class H<P> { }   class X : H<int> { }   class Y : X { }   class J<U> : H<U[]> { }   class M : J<int> { }\n"
         "class S : D<int> { }   class Lost : D<int> { }   enum Color { RED }\n"
         "class Constrained<Free, Any : *, Failing : System.Exception, Listed : I<int>> { }\n"
         "T f<T>(T x) { return x; }\n"
         "D<descend E> covariant; D<D<ascend E>> contravariant; D<int> invariant;\n"
         "var r = f<int>(1);"});
    // Has to precede the reset for Lost below; run afterwards, it would give that clause its
    // symbol back and Lost would behave just like S.
    typeAsTheCheckerDoes(*program);
    // Lost's clause keeps its type but names no class, as before its symbol is recorded.
    records::resetSymbolNodeRefersTo(program->node<ClassDeclaration>("Lost")->inherits.at(0).get(), nullptr);
  }
  static void TearDownTestSuite() {
    delete program;
    program = nullptr;
  }

  // Initialisation follows declaration order, so wrappers is ready when utils is created from it.
  // Swapping the two members would hand ITypeUtils::create an object not yet constructed.
  TypeUtilsTest() : wrappers(program->finder()), utils(ITypeUtils::create(program->finder(), wrappers)) {}

  // Looks through the user file for a class or interface of that name and returns the first match.
  // A missing name throws std::out_of_range carrying the name, so a typo in a test fails loudly
  // instead of yielding null. Functions are not structures and are never found here.
  static StructPtr symbol(const std::string& name) {
    for (Node* node : zorv::testing::allNodes(program->file())) {
      Structure* structure = node->asStructure();
      if (structure != nullptr && zorv::testing::nameOf(node) == name) return structure->symbol->asStructShared();
    }
    throw std::out_of_range(name);
  }
  // The class named without any argument list. For a generic class this differs from listing its
  // own parameters: plain("C") prints as C, and only a substitution turns it into C<C.K,C.V>.
  static ZorvType plain(const std::string& name) { return TypeCreator::createStruct(symbol(name)); }
  // Gives every argument the same variance, and checks neither their number nor whether the class
  // is generic. Tests rely on that to build C with one argument out of two, or Plain with an
  // argument it has no parameter for.
  static ZorvType over(const std::string& name, const std::vector<ZorvType>& arguments, VarianceKind variance = NONE) {
    std::vector<GenericArgType> list;
    for (const auto& arg : arguments) list.emplace_back(arg, variance);
    return TypeCreator::createStruct(symbol(name), args(list));
  }
  // The generic parameters of a class, interface or function.
  static ZorvType param(const std::string& owner, size_t index = 0) {
    // The function needs its own branch because symbol() finds only classes and interfaces. Either
    // way, an index past the last parameter throws from at().
    if (owner == "f") {
      return astutils::symbols::getGenericParametersAsTypes(program->node<FunctionDeclaration>("f")->symbol.get())
          .at(index);
    }
    return astutils::symbols::getGenericParametersAsTypes(symbol(owner).get()).at(index);
  }
  static ZorvType variable(const std::string& name) {
    // The written type hangs on the declaration, which is the parent of the declarator that
    // carries the name. The cast is unchecked, so the name must belong to an ordinary variable
    // declaration.
    auto* declaration = static_cast<VariableDeclaration*>(program->node<VariableDeclarator>(name)->parent);
    return records::getExistingZorvType(declaration->type.get());
  }
  // The ancestor comes first, the descendant second. Each string is one way the descendant reaches
  // the ancestor; an empty vector means no map was given.
  std::vector<std::string> ancestorMaps(const std::string& ancestor, const std::string& descendant) const {
    return show(utils->buildGenericArgsMapsFromAncestor(symbol(ancestor).get(), symbol(descendant).get()));
  }

  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite, not by the
  // fixture objects.
  static Compilation* program;
  WrapperManager wrappers;
  std::unique_ptr<ITypeUtils> utils;
};

Compilation* TypeUtilsTest::program = nullptr;

// ---- Argument maps ----

TEST_F(TypeUtilsTest, MapsOfClassTypes) {
  const ZorvType boolean = Types::BOOLEAN();
  struct Case {
    ZorvType type;
    std::string expected;
  };
  // For D<bool>, D.T is bool, and the clause C<T, int> then gives C.K the value of T, bool, and
  // C.V int. A variance travels with the parameter: D<descend int> also makes C.K descend int,
  // while C.V keeps the plain int of the clause. C with one argument maps only C.K. The callable
  // row maps the function's own T, which prints without an owner.
  const std::vector<Case> cases = {
      {over("C", {Types::STRING(), Types::INT()}), "C.K=string, C.V=int"},
      {over("D", {boolean}), "D.T=bool, C.K=bool, C.V=int"},
      {over("F", {boolean}), "F.T=bool, C.K=F.T[], C.V=int"},  // compound values stay in F's terms
      {plain("E"), "D.T=string, C.K=string, C.V=int"},
      {plain("Twice"), "I.T=string"},  // the clause written last wins
      {plain("Plain"), "I.T=string"},  // through a base without parameters
      {plain("Y"), "H.P=int"},
      {plain("C"), ""},  // no ancestor with parameters
      {over("C", {Types::INT()}), "C.K=int"},
      {over("D", {Types::INT()}, DESCEND), "D.T=descend int, C.K=descend int, C.V=int"},
      {over("Plain", {Types::INT()}), "none"},  // arguments to a class without parameters
      {Types::INT(), "none"},
      {Types::EXTERNAL(), "none"},
      {callable(Types::INT(), {Types::INT()}), "none"},
      {callable(param("f"), {param("f")}, {}, -1, list({param("f")}), args({{Types::INT(), NONE}})), "T=int"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(utils->buildGenericArgsMap(c.type)), c.expected) << c.type.toString();
}

// Comparing GenericArgsMapPtr values compares addresses, so these checks demand the very same map
// object and not merely equal contents.
TEST_F(TypeUtilsTest, TypeAndItsNullableFormShareOneMap) {
  const ZorvType type = over("C", {Types::STRING(), Types::INT()});
  const GenericArgsMapPtr map = utils->buildGenericArgsMap(type);
  EXPECT_EQ(utils->buildGenericArgsMap(TypeCreator::createNullable(type)), map);
  // This type is built separately from the first one, so the stored map has to be found by the
  // type's value and not by the identity of the object.
  EXPECT_EQ(utils->buildGenericArgsMap(over("C", {Types::STRING(), Types::INT()})), map);
  // A missing map is cached as well and stays missing.
  EXPECT_EQ(utils->buildGenericArgsMap(Types::INT()), nullptr);
  EXPECT_EQ(utils->buildGenericArgsMapFromInheritance(symbol("Twice").get()),
            utils->buildGenericArgsMapFromInheritance(symbol("Twice").get()));
}

TEST_F(TypeUtilsTest, MapsOfLibraryContainersAndGenericParameters) {
  const ZorvType color = TypeCreator::createFromSymbol(program->node<EnumDeclaration>("Color")->symbol);
  // The element type of int[][] is int[], one dimension less, and that is what System.Array's T
  // stands for.
  EXPECT_EQ(show(utils->buildGenericArgsMap(arrayOf(Types::INT(), 2))), "System.Array.T=int[]");
  EXPECT_EQ(show(utils->buildGenericArgsMap(color)), "System.Enumeration.T=Color");
  EXPECT_EQ(show(utils->buildGenericArgsMap(param("Constrained", 0))), "");  // "*" by default gives nothing
  // Listed is constrained by I<int>, so a parameter's map comes from its constraint.
  EXPECT_EQ(show(utils->buildGenericArgsMap(param("Constrained", 3))), "I.T=int");

  // Compiled without the library, so there is no System.Array or System.Enumeration whose T could
  // be mapped. Arrays and enumerations then have no map at all.
  Compilation bare({"enum Color { RED }"}, false);
  auto noLibrary = ITypeUtils::create(bare.finder(), wrappers);
  const ZorvType bareColor = TypeCreator::createFromSymbol(bare.node<EnumDeclaration>("Color")->symbol);
  EXPECT_EQ(noLibrary->buildGenericArgsMap(arrayOf(Types::INT(), 2)), nullptr);
  EXPECT_EQ(noLibrary->buildGenericArgsMap(bareColor), nullptr);
}

// ---- Ancestor lists ----

TEST_F(TypeUtilsTest, AncestorMaps) {
  using Maps = std::vector<std::string>;
  // Twice inherits I<int> and then I<string>, and the maps come back with the last clause first.
  // This agrees with buildGenericArgsMap, where string wins.
  EXPECT_EQ(ancestorMaps("I", "Twice"), (Maps{"I.T=string", "I.T=int"}));
  EXPECT_EQ(ancestorMaps("I", "Plain"), Maps{"I.T=string"});  // the plain clause ends the search
  // G passes bool to B's U, and B passes U to both parameters of A, so P and Q both end as bool.
  EXPECT_EQ(ancestorMaps("A", "G"), Maps{"A.P=bool, A.Q=bool"});
  EXPECT_EQ(ancestorMaps("H", "Y"), Maps{"H.P=int"});
  // M gives J's U the value int, yet the clause H<U[]> is a compound value and stays in J's terms:
  // J.U[], not int[].
  EXPECT_EQ(ancestorMaps("H", "M"), Maps{"H.P=J.U[]"});
  // A struct asked about itself maps each parameter to that same parameter.
  EXPECT_EQ(ancestorMaps("C", "C"), Maps{"C.K=C.K, C.V=C.V"});
  // A struct without parameters, asked about itself, gives one empty map; an unrelated pair, as in
  // the next check, gives no map at all.
  EXPECT_EQ(ancestorMaps("Twice", "Twice"), Maps{""});
  EXPECT_EQ(ancestorMaps("H", "Twice"), Maps{});
  EXPECT_EQ(ancestorMaps("Twice", "Plain"), Maps{});  // a non-generic ancestor

  for (const auto& [ancestor, descendant] : {std::pair{"I", "Twice"}, {"A", "G"}, {"C", "C"}, {"H", "M"}}) {
    for (const auto& map : utils->buildGenericArgsMapsFromAncestor(symbol(ancestor).get(), symbol(descendant).get())) {
      for (const auto& entry : *map) EXPECT_EQ(entry.second.variance, NONE);
    }
  }
}

// A derives from B and B from A, while Z enters the cycle from outside. Many calls here have no
// expectation on their result: they pass by returning, since a walk that did not notice the cycle
// would never end.
TEST_F(TypeUtilsTest, CyclicHierarchyAnswersEveryRequest) {
  Compilation cyclic({"class A<T> : B<T> { } class B<T> : A<T> { } class Z : A<int> { }"}, false);
  typeAsTheCheckerDoes(cyclic);
  auto cyclicUtils = ITypeUtils::create(cyclic.finder(), wrappers);
  auto structNamed = [&cyclic](const std::string& name) {
    return cyclic.node<ClassDeclaration>(name)->symbol->asStruct();
  };
  for (const std::string name : {"A", "B", "Z"}) {
    symbol_table::Struct* s = structNamed(name);
    EXPECT_NE(cyclicUtils->buildGenericArgsMapFromInheritance(s), nullptr) << name;
    // Covers all nine pairs, so the walk starts inside and outside the cycle and looks for
    // ancestors it can and cannot reach.
    for (const std::string other : {"A", "B", "Z"})
      cyclicUtils->buildGenericArgsMapsFromAncestor(structNamed(other), s);
    cyclicUtils->buildGenericArgsMap(TypeCreator::createStruct(s->asStructShared()));
    cyclicUtils->getThisType(s->asStructShared());
  }
  const ZorvType intArg =
      TypeCreator::createStructWithSingleGenericArg(structNamed("A")->asStructShared(), Types::INT(), NONE);
  EXPECT_NE(cyclicUtils->buildGenericArgsMap(intArg), nullptr);
  // Once stored, the answers stay.
  EXPECT_EQ(cyclicUtils->buildGenericArgsMapFromInheritance(structNamed("Z")),
            cyclicUtils->buildGenericArgsMapFromInheritance(structNamed("Z")));
}

// ---- Substitution and instantiation ----

TEST_F(TypeUtilsTest, SubstitutionByMap) {
  const ZorvType t = param("D");
  auto mapOf = [](std::vector<std::pair<ZorvType, GenericArgType>> entries) {
    auto map = std::make_shared<GenericArgsMap>();
    for (auto& [key, value] : entries) map->emplace(key, value);
    return GenericArgsMapPtr(std::move(map));
  };
  // The mapped value carries a variance on purpose, so the rows show where the map's variance is
  // used and where it is dropped.
  const auto tInt = mapOf({{t, {Types::INT(), DESCEND}}});
  const auto kDescendInt = mapOf({{param("C", 0), {Types::INT(), DESCEND}}});

  struct Case {
    ZorvType type;
    GenericArgsMapPtr map;
    std::string expected;
  };
  // A null map returns the type as it is. Replacing an element keeps the array's dimensions and
  // variance, except that external swallows the whole array. A generic class without arguments
  // takes them from the map, variance included, and a parameter missing from the map stands for
  // itself: C becomes C<descend int,C.V>. In the callable row the variadic position 1 and the
  // parameter names survive.
  const std::vector<Case> cases = {
      {arrayOf(t, 2, ASCEND), nullptr, "ascend D.T[][]"},
      {arrayOf(t, 2, ASCEND), tInt, "ascend int[][]"},
      {arrayOf(t, 2), mapOf({{t, {Types::EXTERNAL(), NONE}}}), "external"},
      {plain("C"), kDescendInt, "C<descend int,C.V>"},
      {plain("C"), mapOf({}), "C<C.K,C.V>"},
      {over("D", {t}), tInt, "D<int>"},  // the argument keeps its own variance
      {TypeCreator::createNullable(t), mapOf({{t, {Types::STRING(), NONE}}}), "string?"},
      {callable(t, {t, Types::INT()}, {"a", "b"}, 1), mapOf({{t, {Types::BOOLEAN(), NONE}}}), "bool(bool a, ...int b)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utils->substituteGenericParamsByMap(c.type, c.map).toString(), c.expected) << c.type.toDebugString();
  }

  // Unmapped parameters, multi-choice types and enumerations are not entered.
  const ZorvType color = TypeCreator::createFromSymbol(program->node<EnumDeclaration>("Color")->symbol);
  // The multi-choice type contains D.T, which tInt does map, so its unchanged result shows that
  // its members are not visited.
  for (const ZorvType& kept : {TypeCreator::createUnmappedGenericParameter(t.getGenericParameterSymbol()),
                               multi({t, Types::INT()}), color, Types::MIXED_ARRAY(), Types::VOID()}) {
    EXPECT_EQ(utils->substituteGenericParamsByMap(kept, tInt), kept) << kept.toDebugString();
  }

  // Nothing to replace: the very same value comes back.
  const ZorvType untouched = callable(Types::INT(), {over("C", {Types::INT(), param("A")})});
  const ZorvType same = utils->substituteGenericParamsByMap(untouched, tInt);
  EXPECT_EQ(same, untouched);
  // Compares the pointers to the parameter lists, so the list must be shared with the original and
  // not rebuilt with equal contents.
  EXPECT_EQ(same.getParamTypes(-1), untouched.getParamTypes(-1));
  // Only the first map of a list counts.
  EXPECT_EQ(utils->substituteGenericParams(t, {tInt, mapOf({{t, {Types::STRING(), NONE}}})}), Types::INT());
  EXPECT_EQ(utils->substituteGenericParams(t, {}), t);
}

// The shortcut taken before building a map: a type said to be kept must come back
// equal from a substitution, and every other row here is changed by one.
TEST_F(TypeUtilsTest, KeptBySubstitutionOnlyWhereNoMapChangesTheType) {
  const ZorvType t = param("D");
  // Maps D.T and A.P, the parameters the rows mention directly. Rows naming C or H bare need no
  // entry of their own to change.
  auto map = std::make_shared<GenericArgsMap>();
  map->emplace(t, GenericArgType(Types::INT(), NONE));
  map->emplace(param("A"), GenericArgType(Types::STRING(), NONE));
  const GenericArgsMapPtr all = map;
  const ZorvType color = TypeCreator::createFromSymbol(program->node<EnumDeclaration>("Color")->symbol);
  struct Case {
    ZorvType type;
    bool kept;
  };
  // A plain("C") is not kept although the map says nothing about K or V, because substitution
  // writes it out as C<C.K,C.V>. E and Plain have no parameters, so naming them bare is harmless
  // at any depth.
  const std::vector<Case> cases = {
      {Types::INT(), true},
      {color, true},
      {over("D", {Types::INT()}), true},
      {TypeCreator::createNullable(plain("Plain")), true},
      {arrayOf(plain("E"), 2), true},
      {callable(Types::VOID(), {Types::STRING(), over("C", {Types::INT(), Types::BOOLEAN()})}), true},
      // A generic class named without its arguments gets its own parameters.
      {plain("C"), false},
      {TypeCreator::createNullable(plain("H")), false},
      {arrayOf(plain("H"), 1), false},
      {over("D", {plain("C")}), false},
      {callable(Types::VOID(), {Types::INT(), plain("C")}), false},
      {callable(plain("H"), {}), false},
      // Generic parameters anywhere.
      {t, false},
      {over("D", {t}), false},
      {arrayOf(t, 1), false},
      {callable(Types::INT(), {param("A")}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.toDebugString());
    EXPECT_EQ(ITypeUtils::keptBySubstitution(c.type), c.kept);
    // Checks the prediction against a real substitution in both directions: a kept type must come
    // back equal, and one not kept must differ.
    EXPECT_EQ(utils->substituteGenericParamsByMap(c.type, all) == c.type, c.kept);
  }
}

TEST_F(TypeUtilsTest, ThisTypeAndStructSubstitution) {
  // Inside a generic class, its own type has its own parameters as arguments, each without
  // variance. E has no parameters and so gets no argument list.
  const ZorvType self = utils->getThisType(symbol("C"));
  EXPECT_EQ(self.toString(), "C<C.K,C.V>");
  EXPECT_EQ(self.getGenericArgs()->at(1), GenericArgType(param("C", 1), NONE));
  EXPECT_EQ(utils->getThisType(symbol("E")), plain("E"));

  const ZorvType mentionsC = callable(plain("C"), {Types::INT()});
  // D's parameters map to themselves here, so the visible effect is on C, which is named bare and
  // receives its own parameters.
  EXPECT_EQ(utils->substituteGenericParamsOfStruct(mentionsC, symbol("D").get()).toString(), "C<C.K,C.V>(int)");
  EXPECT_EQ(utils->substituteGenericParamsOfStruct(param("D"), symbol("D").get()), param("D"));
}

TEST_F(TypeUtilsTest, GenericFunctionsAreInstantiated) {
  auto* declaration = program->node<FunctionDeclaration>("f");
  const ZorvType f = TypeCreator::getTypeOfNode(declaration);
  // Stops the test at once, since the steps below dereference the generic arguments of the
  // instantiated function.
  ASSERT_TRUE(f.isGeneric()) << f.toDebugString();

  // The function's T is replaced by its unmapped form in the return type, the parameters and the
  // argument list alike.
  const ZorvType unmapped = utils->instantiateWithUnmappedGenericParams(f, declaration);
  ASSERT_EQ(unmapped.getKind(), Kind::CALLABLE);
  EXPECT_TRUE(unmapped.getReturnType().isUnmappedFuncGenericParam());
  EXPECT_TRUE(unmapped.getParamTypes(-1)->at(0).isUnmappedFuncGenericParam());
  EXPECT_TRUE(unmapped.getGenericArgs()->at(0).type.isUnmappedFuncGenericParam());

  // The instantiation is the f<int> in "var r = f<int>(1)", whose argument node supplies int.
  auto* instantiation = program->node<GenericInstantiation>();
  const ZorvType ofInt = utils->instantiateWithGenericArgNodes(f, instantiation);
  EXPECT_EQ(ofInt.getReturnType(), Types::INT());
  EXPECT_EQ(*ofInt.getParamTypes(-1), Types_{Types::INT()});
  EXPECT_EQ(ofInt.getParamNames(), std::vector<std::string>{"x"});
}

TEST_F(TypeUtilsTest, InstantiateGenericFunction) {
  const ZorvType t = param("f");
  // A callable is generic through its parameter list, the last argument here; merely mentioning T
  // does not make it so, as plainCallable below shows.
  const ZorvType generic = callable(t, {t}, {"x"}, -1, list({t}));
  const auto intArgs = args({{Types::INT(), NONE}});

  const ZorvType ofInt = TypeCreator::instantiateGenericFunction(generic, intArgs, *utils);
  // The text reads as return type, generic arguments, then parameters. The result also keeps the
  // generic parameter list, which is why a second instantiation must recognise the arguments and
  // leave it alone.
  EXPECT_EQ(ofInt.toString(), "int<int>(int x)");
  EXPECT_EQ(ofInt.getCallbackGenericParams(), generic.getCallbackGenericParams());
  EXPECT_EQ(TypeCreator::instantiateGenericFunction(ofInt, intArgs, *utils), ofInt);  // already has arguments
  const ZorvType plainCallable = callable(Types::INT(), {t});
  EXPECT_EQ(TypeCreator::instantiateGenericFunction(plainCallable, intArgs, *utils), plainCallable);
  EXPECT_EQ(TypeCreator::instantiateGenericFunction(Types::INT(), intArgs, *utils), Types::INT());
}

// ---- Simple queries ----

TEST_F(TypeUtilsTest, GenericArgumentsOfAnyType) {
  const ZorvType color = TypeCreator::createFromSymbol(program->node<EnumDeclaration>("Color")->symbol);
  const ZorvType cb = callable(Types::INT(), {});
  // An argument list that is present but empty, unlike plain("C"), which has none.
  const ZorvType withEmptyList = TypeCreator::createStruct(symbol("C"), args({}));

  using List = ZorvType::GenericArgList;
  // An array's single argument is its element type, so int[][] yields int[]. Enumerations and
  // callables yield themselves.
  EXPECT_EQ(*utils->getTypeGenericArgs(arrayOf(Types::INT(), 2)), (List{{arrayOf(Types::INT(), 1), NONE}}));
  EXPECT_EQ(*utils->getTypeGenericArgs(color), (List{{color, NONE}}));
  EXPECT_EQ(*utils->getTypeGenericArgs(cb), (List{{cb, NONE}}));
  // Dereferenced without a check: a type with no arguments gives an empty list, not null.
  EXPECT_TRUE(utils->getTypeGenericArgs(Types::INT())->empty());
  EXPECT_EQ(utils->getTypeGenericArgs(withEmptyList), withEmptyList.getGenericArgs());  // shared, not copied
  const ZorvType cOfInt = over("C", {Types::INT(), Types::INT()});
  // The nullable wrapper is looked through, and the list of the underlying type is returned.
  EXPECT_EQ(utils->getTypeGenericArgs(TypeCreator::createNullable(cOfInt)), cOfInt.getGenericArgs());
}

TEST_F(TypeUtilsTest, QuestionsAboutGenericParameters) {
  // No constraint lets a parameter be a struct, while "*" rules that out. Anything that is not a
  // generic parameter answers false to both questions, even the exception class itself.
  const ZorvType free = param("Constrained", 0), any = param("Constrained", 1), failing = param("Constrained", 2);
  EXPECT_TRUE(utils->canGenericParamBeStruct(free));
  EXPECT_FALSE(utils->canGenericParamBeStruct(any));
  EXPECT_TRUE(utils->canGenericParamBeStruct(param("Constrained", 3)));
  EXPECT_FALSE(utils->canGenericParamBeStruct(plain("C")));

  EXPECT_FALSE(utils->isExceptionConstrainedGenericParam(free));
  EXPECT_FALSE(utils->isExceptionConstrainedGenericParam(any));
  EXPECT_TRUE(utils->isExceptionConstrainedGenericParam(failing));
  EXPECT_FALSE(utils->isExceptionConstrainedGenericParam(program->finder().getSystemExceptionType()));
}

TEST_F(TypeUtilsTest, ContainersAndSuperTypes) {
  const auto& finder = program->finder();
  // The library class System.Array<int>, as opposed to the built-in form int[] that arrayOf makes.
  // Both must count as containers.
  const ZorvType arrayOfInt =
      TypeCreator::createStructWithSingleGenericArg(finder.getSystemArraySymbol(), Types::INT(), NONE);
  const ZorvType dictOfString =
      TypeCreator::createStructWithSingleGenericArg(finder.getSystemDictionarySymbol(), Types::STRING(), NONE);
  for (const auto& [type, expected] : std::vector<std::pair<ZorvType, bool>>{{arrayOfInt, true},
                                                                             {dictOfString, true},
                                                                             {arrayOf(Types::INT(), 1), true},
                                                                             {plain("C"), false},
                                                                             {Types::INT(), false}}) {
    EXPECT_EQ(utils->isIndexableContainer(type), expected) << type.toString();
    EXPECT_EQ(utils->isIterableContainer(type), expected) << type.toString();
  }
  // The test program declares no module, so C counts as outside one, also behind a nullable
  // wrapper.
  EXPECT_TRUE(utils->isStructOutsideModule(TypeCreator::createNullable(plain("C"))));
  EXPECT_FALSE(utils->isStructOutsideModule(arrayOfInt));  // declared in a library module
  EXPECT_FALSE(utils->isStructOutsideModule(Types::INT()));

  // The plus sign turns the lambda into a function pointer, which works because program is static
  // and nothing is captured.
  auto* classNamed = +[](const std::string& name) { return program->node<ClassDeclaration>(name); };
  // Types::NONE() marks a class without a base.
  EXPECT_EQ(utils->getSuperType(classNamed("C")), Types::NONE());
  EXPECT_EQ(utils->getSuperType(classNamed("S")).toString(), "D<int>");
  EXPECT_EQ(utils->getSuperType(classNamed("Y")), plain("X"));
  // Lost is written with the same base as S, D<int>, but its clause refers to no symbol. The
  // answer then falls back to D without arguments.
  EXPECT_EQ(utils->getSuperType(classNamed("Lost")), plain("D"));
}

// ---- Walks ----

TEST_F(TypeUtilsTest, GenericParameterSearch) {
  const ZorvType t = param("D");
  // The search enters arguments, array elements, nullables, return types and multi-choice members.
  // It does not count a callable's own generic parameter list, as the last row shows, nor the
  // parameters of a class named bare.
  const std::vector<std::pair<ZorvType, bool>> cases = {
      {t, true},
      {over("D", {t}), true},
      {arrayOf(t, 1), true},
      {TypeCreator::createNullable(t), true},
      {callable(t, {}), true},
      {multi({Types::INT(), t}), true},
      {Types::INT(), false},
      {arrayOf(Types::INT(), 1), false},
      {plain("C"), false},
      {callable(Types::INT(), {Types::INT()}, {}, -1, list({t})), false},
  };
  for (const auto& [type, expected] : cases) EXPECT_EQ(utils->containsGenericParam(type), expected) << type.toString();

  const ZorvType k = param("C", 0), v = param("C", 1);
  // K occurs twice, once inside D, and is collected once.
  EXPECT_EQ(utils->collectGenericParams(over("C", {k, over("D", {k})})), (GenericParamSet{k}));
  // In the order the walk meets them.
  EXPECT_EQ(utils->collectGenericParams(callable(v, {k, v})), (GenericParamSet{v, k}));
  EXPECT_EQ(utils->collectGenericParams(k), GenericParamSet{k});
  EXPECT_TRUE(utils->collectGenericParams(Types::INT()).empty());
}

TEST_F(TypeUtilsTest, VarianceMaps) {
  // Prints the numeric value of each variance: 0 for none, 1 for covariance and 2 for
  // contravariance. A null map prints "none".
  auto variances = [this](const ZorvType& type) -> std::string {
    const auto map = utils->buildGenericParamsVarianceMap(type);
    if (!map) return "none";
    std::string text;
    for (const auto& [param, variance] : *map)
      text += param.toString() + "=" + std::to_string(static_cast<int>(variance)) + " ";
    return text;
  };
  EXPECT_EQ(variances(variable("covariant")), "D.T=1 ");
  // The outer argument of D<D<ascend E>> has no variance written on it; the 2 comes from the
  // ascend inside the nested D.
  EXPECT_EQ(variances(variable("contravariant")), "D.T=2 ");
  EXPECT_EQ(variances(variable("invariant")), "D.T=0 ");
  EXPECT_EQ(variances(over("C", {Types::INT(), over("D", {plain("E")}, ASCEND)})), "C.K=0 C.V=2 ");
  // The argument itself is given NONE, yet the variance carried by the array type counts, so C.K
  // gets 1.
  EXPECT_EQ(variances(over("C", {arrayOf(Types::INT(), 1, DESCEND), Types::INT()}, NONE)), "C.K=1 C.V=0 ");
  // One argument for two parameters gives no map, unlike buildGenericArgsMap, which maps as many
  // as it has.
  EXPECT_EQ(variances(over("C", {Types::INT()})), "none");
  EXPECT_EQ(variances(callable(Types::INT(), {})), "none");
  EXPECT_EQ(variances(TypeCreator::createNullable(variable("invariant"))), "none");
  EXPECT_EQ(variances(plain("D")), "none");
}

}  // namespace
}  // namespace zorv::compiler
