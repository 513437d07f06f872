/*
 * Exercises the TypeCreator calls that assemble ZorvType values from other types: arrays,
 * dictionaries, optional and multi-choice types, class types with arguments and function types.
 * Several tests run a table of inputs against the printed result, using toDebugString where every
 * alternative of a multi-choice type has to show. The fixture compiles one program for the whole
 * suite and hands out its class, its interface and its symbol finder, which the tests only read.
 * The last test drives generic instantiation through an ITypeUtils that remembers the type it was
 * asked about, so both the result and the way to it can be checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/InternalError.h"
#include "compiler/types/Callable.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using testing::Compilation;
using Kind = ZorvType::Kind;
using OptionalKind = ZorvType::OptionalKind;

// Alternatives print in the order given here. A list with one alternative collapses to that plain
// type, so multi({foo}) equals foo.
ZorvType multi(std::initializer_list<ZorvType> alternatives) {
  return TypeCreator::createMultiChoice(ZorvType::MultiChoiceSet(alternatives));
}

ZorvType arrayOf(const ZorvType& element, uint32_t depth = 1, VarianceKind variance = VarianceKind::NONE) {
  return TypeCreator::createArrayType(element, depth, variance);
}

// A class Foo and an interface I of a program compiled with the library,
// shared by the suite.
class CompositeTypes : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. Nothing is rebuilt between tests, so a test that
  // changed the tree or its records would affect the ones after it.
  static void SetUpTestSuite() { program = new Compilation({"class Foo {} interface I {}"}); }
  static void TearDownTestSuite() {
    delete program;
    program = nullptr;
  }

  static ZorvType named(const std::string& name) {
    Node* declaration = name == "I" ? static_cast<Node*>(program->node<InterfaceDeclaration>(name))
                                    : static_cast<Node*>(program->node<ClassDeclaration>(name));
    return TypeCreator::createStruct(declaration->asStructure()->symbol->asStructShared());
  }
  static const GlobalSymbolFinder& finder() { return program->finder(); }

  static Compilation* program;
};

Compilation* CompositeTypes::program = nullptr;

// Depth is added to what the element already has: int[] with depth 1 becomes int[][]. An empty
// array is the exception, gaining a single level whether the depth asked for is 1 or 3.
TEST_F(CompositeTypes, Arrays) {
  const ZorvType foo = named("Foo");
  // A multi-choice element is spread out, so int,double becomes int[],double[]. MIXED_ARRAY and
  // external absorb the array around them, and MIXED_DICT turns into external. ERROR is not
  // screened and yields <ERROR>[], so a caller that wants to stop at a bad element has to test for
  // it first. Variance is taken as passed, even over int, whereas the annotation path drops
  // descend there.
  const struct {
    ZorvType element;
    uint32_t depth;
    VarianceKind variance;
    std::string expected;
  } cases[] = {
      {Types::INT(), 1, VarianceKind::NONE, "int[]"},
      {arrayOf(Types::INT()), 1, VarianceKind::NONE, "int[][]"},
      {ZorvType::createEmptyArray(1), 1, VarianceKind::NONE, "[][]"},
      {ZorvType::createEmptyArray(1), 3, VarianceKind::NONE, "[][]"},
      {multi({Types::INT(), Types::DOUBLE()}), 1, VarianceKind::NONE, "int[],double[]"},
      {Types::MIXED_ARRAY(), 2, VarianceKind::NONE, "<MIXED_ARRAY>"},
      {Types::EXTERNAL(), 1, VarianceKind::NONE, "external"},
      {Types::MIXED_DICT(), 1, VarianceKind::NONE, "external"},
      {named("I"), 1, VarianceKind::CONTRAVARIANCE, "ascend I[]"},
      {Types::INT(), 1, VarianceKind::COVARIANCE, "descend int[]"},
      {Types::ERROR(), 1, VarianceKind::NONE, "<ERROR>[]"},
  };
  for (const auto& c : cases) {
    // The debug form is needed because it lists all alternatives, as in int[],double[].
    EXPECT_EQ(TypeCreator::createArrayType(c.element, c.depth, c.variance).toDebugString(), c.expected)
        << c.element.toDebugString() << " " << c.depth;
  }
  EXPECT_EQ(TypeCreator::createEmptyArray(2), ZorvType::createEmptyArray(2));
  EXPECT_EQ(multi({foo}), foo);
}

TEST_F(CompositeTypes, Dictionaries) {
  // An ordinary value type becomes the argument of System.Dictionary, while an empty dictionary
  // just grows one level. MIXED_DICT produces two alternatives, the nested external dictionary and
  // MIXED_DICT itself. A multi-choice value is handled alternative by alternative and the results
  // are flattened: int, MIXED_DICT and external give 1 + 2 + 1 = 4 alternatives.
  const struct {
    ZorvType value;
    std::string expected;
  } cases[] = {
      {Types::STRING(), "System.Dictionary<string>"},
      {Types::EXTERNAL(), "System.Dictionary<external>"},
      {ZorvType::createEmptyDict(2), "{_: {_: {}}}"},
      {Types::MIXED_DICT(), "System.Dictionary<System.Dictionary<external>>,<MIXED_DICT>"},
      {multi({Types::INT(), Types::MIXED_DICT(), Types::EXTERNAL()}),
       "System.Dictionary<int>,System.Dictionary<System.Dictionary<external>>,<MIXED_DICT>,"
       "System.Dictionary<external>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TypeCreator::createDict(c.value, finder()).toDebugString(), c.expected) << c.value.toDebugString();
  }
  // Compares values as well as print: an empty dictionary of depth 2 used as the value gives
  // exactly the empty dictionary of depth 3.
  EXPECT_EQ(TypeCreator::createDict(ZorvType::createEmptyDict(2), finder()), ZorvType::createEmptyDict(3));
  EXPECT_EQ(TypeCreator::createEmptyDict(), ZorvType::createEmptyDict(1));
  // The class behind the result is the one the finder supplies, which is why createDict takes a
  // finder at all.
  EXPECT_EQ(TypeCreator::createDict(Types::STRING(), finder()).getStructSymbol(), finder().getSystemDictionarySymbol());
}

TEST(DictionaryWithoutLibrary, CannotBeBuilt) {
  Compilation program({"class Foo {}"}, false);
  // Without the library there is no dictionary class to instantiate, and the result is ERROR, not
  // an exception. The default constraint below takes no finder and is available all the same.
  EXPECT_EQ(TypeCreator::createDict(Types::STRING(), program.finder()), Types::ERROR());
  EXPECT_EQ(TypeCreator::getDefaultConstraint(), Types::CONSTRAINT_ANY());
}

TEST_F(CompositeTypes, OptionalForms) {
  const ZorvType foo = named("Foo");
  const ZorvType external = Types::EXTERNAL();
  // A function without parameters that returns external prints as function(). It separates the
  // entry points: createNullable and createExistent hand it back unchanged, while createOptional
  // does wrap it and gives function()?. Plain external stays bare through createNullable and
  // createOptional alike.
  const ZorvType externalCallback = TypeCreator::createFunctionTypeParamsByValue(Types::EXTERNAL(), {}, {}, -1);
  const ZorvType existent = TypeCreator::createExistent(foo);
  const ZorvType nullable = TypeCreator::createNullable(foo);
  // The two marks combine in one fixed form: nullable over existent and existent over nullable
  // both print Foo?+. A mark that is already there is not added again, so Foo? and Foo+ stay as
  // they are.
  const struct {
    ZorvType made;
    std::string expected;
  } cases[] = {
      {TypeCreator::createNullable(existent), "Foo?+"},
      {TypeCreator::createNullable(nullable), "Foo?"},
      {TypeCreator::createNullable(external), "external"},
      {TypeCreator::createNullable(externalCallback), "function()"},
      {TypeCreator::createExistent(nullable), "Foo?+"},
      {TypeCreator::createExistent(externalCallback), "function()"},
      {TypeCreator::createOptional(externalCallback, OptionalKind::NULLABLE), "function()?"},
      {TypeCreator::createOptional(external, OptionalKind::NULLABLE), "external"},
      {TypeCreator::createOptional(existent, OptionalKind::EXISTENT), "Foo+"},
      {TypeCreator::createOptional(existent, OptionalKind::NULLABLE), "Foo?+"},
      {TypeCreator::createNullable(multi({Types::INT(), Types::LONG()})), "int?"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made.toString(), c.expected);
  EXPECT_EQ(TypeCreator::createNullable(nullable), nullable);
  // toString shows only the first alternative under the mark, int?, so the base type's debug form
  // is checked to prove that long was not lost.
  const ZorvType wrapped = TypeCreator::createNullable(multi({Types::INT(), Types::LONG()}));
  EXPECT_EQ(wrapped.getOptionalBaseType().toDebugString(), "int,long");
}

TEST_F(CompositeTypes, MultiChoice) {
  const ZorvType intLong = multi({Types::INT(), Types::LONG()});
  // Alternatives form a set. Adding one that is present changes nothing, and int added to int
  // stays the plain type. The AsFirst variant moves a present alternative to the front instead of
  // ignoring it: long added to int,long,double gives long,int,double, still three.
  const struct {
    ZorvType made;
    std::string expected;
  } cases[] = {
      {TypeCreator::addToMultiChoice(Types::INT(), Types::INT()), "int"},
      {TypeCreator::addToMultiChoice(Types::INT(), Types::LONG()), "int,long"},
      {TypeCreator::addToMultiChoice(intLong, Types::INT()), "int,long"},
      {TypeCreator::addToMultiChoice(intLong, Types::DOUBLE()), "int,long,double"},
      {TypeCreator::addToMultiChoiceAsFirst(multi({Types::INT(), Types::LONG(), Types::DOUBLE()}), Types::LONG()),
       "long,int,double"},
      {TypeCreator::addToMultiChoiceAsFirst(Types::INT(), Types::LONG()), "long,int"},
      {TypeCreator::addToMultiChoiceAsFirst(Types::INT(), Types::INT()), "int"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.made.toDebugString(), c.expected);
  // Building from the kind gives a value equal to the predefined type.
  EXPECT_EQ(TypeCreator::createSimpleBuiltIn(type::Base::Kind::UNSIGNED_SHORT), Types::UNSIGNED_SHORT());
}

TEST_F(CompositeTypes, ClassTypesWithArgumentsAreNewValues) {
  const auto foo = named("Foo").getStructSymbol();
  const ZorvType bare = TypeCreator::createStruct(foo);
  // An empty argument list is not the same as no list: the type prints Foo<> and compares unequal
  // to bare Foo.
  const ZorvType empty = TypeCreator::createStruct(foo, ZorvType::GenericArgList{});
  EXPECT_NE(empty, bare);
  EXPECT_EQ(empty.toString(), "Foo<>");
  EXPECT_EQ(TypeCreator::createStruct(foo), bare);  // the recorded type is untouched
  const ZorvType ofInt = TypeCreator::createStructWithSingleGenericArg(foo, Types::INT(), VarianceKind::COVARIANCE);
  EXPECT_EQ(ofInt.toString(), "Foo<descend int>");
  // The base already carries arguments here. Passing its own list again yields an equal type, so
  // the list takes the place of the old one and is not appended to it.
  EXPECT_EQ(TypeCreator::createStruct(ofInt, ofInt.getGenericArgs()), ofInt);
}

// ---- Function types ----

ZorvType function(const ZorvType& returnType, ZorvType::TypeList params, std::vector<std::string> names,
                  int variadicIndex) {
  return TypeCreator::createFunctionTypeParamsByValue(returnType, std::move(params), names, variadicIndex);
}

TEST_F(CompositeTypes, FunctionTypesScreenOnlyTheReturnType) {
  // An ERROR return type makes the whole function type ERROR, which a caller can detect with one
  // comparison.
  EXPECT_EQ(function(Types::ERROR(), {Types::INT()}, {"a"}, -1), Types::ERROR());
  auto params = std::make_shared<const ZorvType::TypeList>(ZorvType::TypeList{Types::ERROR()});
  // An ERROR parameter is kept inside the function type, so checking the result against ERROR does
  // not reveal it.
  EXPECT_EQ(TypeCreator::createFunctionType(Types::VOID(), params, {""}, -1).toString(), "void(<ERROR>)");
  EXPECT_EQ(TypeCreator::createGenericFunctionType(Types::ERROR(), params, {""}, -1, params), Types::ERROR());
  const ZorvType shared = TypeCreator::createFunctionType(Types::VOID(), params, {""}, -1);
  // Comparing shared pointers compares addresses: the type holds the caller's own list, not a
  // copy. The list is const for that reason among others, as a change would reach each type
  // sharing it.
  EXPECT_EQ(shared.getParamTypes(-1), params);
}

TEST_F(CompositeTypes, ExtraParameter) {
  const ZorvType foo = named("Foo");
  // The starting type is void(int a, ...string b), with the variadic parameter at index 1.
  const ZorvType f = function(Types::VOID(), {Types::INT(), Types::STRING()}, {"a", "b"}, 1);
  const ZorvType first = TypeCreator::createFunctionTypeWithExtraParam(f, foo, 0);
  EXPECT_EQ(first.toString(), "void(Foo, int a, ...string b)");
  // Inserting at 0 moves each parameter up by one, so the variadic index goes from 1 to 2. Without
  // that shift int a would become the variadic one.
  EXPECT_EQ(first.getVariadicParamIndx(), 2);
  // The overload without a name records an empty one, keeping names and types equal in number.
  EXPECT_EQ(first.getParamNames(), (std::vector<std::string>{"", "a", "b"}));
  // Position 2 equals the parameter count and appends. The variadic index stays at 1, although a
  // parameter now follows it.
  const ZorvType last = TypeCreator::createFunctionTypeWithExtraParam(f, foo, "self", 2);
  EXPECT_EQ(last.toString(), "void(int a, ...string b, Foo self)");
  EXPECT_EQ(last.getVariadicParamIndx(), 1);
  // Valid insert positions run from 0 to the count, here 0 to 2; 3 would leave a gap and throws.
  EXPECT_THROW(TypeCreator::createFunctionTypeWithExtraParam(f, foo, 3), common::InternalError);
}

TEST_F(CompositeTypes, RemovedParameter) {
  const ZorvType f = function(Types::VOID(), {named("Foo"), Types::INT(), Types::STRING()}, {"self", "a", "b"}, 2);
  // Removing a parameter ahead of the variadic one pulls its index down from 2 to 1.
  const ZorvType rest = TypeCreator::createFunctionTypeByRemovingParam(f, 0);
  EXPECT_EQ(rest.toString(), "void(int a, ...string b)");
  EXPECT_EQ(rest.getVariadicParamIndx(), 1);
  // Removing the variadic parameter itself resets the index to -1, the value for none.
  const ZorvType noVariadic = TypeCreator::createFunctionTypeByRemovingParam(f, 2);
  EXPECT_EQ(noVariadic.toString(), "void(Foo self, int a)");
  EXPECT_EQ(noVariadic.getVariadicParamIndx(), -1);
  // Removal needs an existing parameter, so the count itself is already out of range, unlike for
  // insertion. On an empty parameter list even 0 throws.
  EXPECT_THROW(TypeCreator::createFunctionTypeByRemovingParam(f, 3), common::InternalError);
  EXPECT_THROW(TypeCreator::createFunctionTypeByRemovingParam(Types::VOID_NO_ARG_CB(), 0), common::InternalError);
}

TEST_F(CompositeTypes, DifferentParametersDropGenerics) {
  auto generics = std::make_shared<const ZorvType::TypeList>(ZorvType::TypeList{Types::INT()});
  const ZorvType generic = TypeCreator::createGenericFunctionType(
      Types::STRING(), std::make_shared<const ZorvType::TypeList>(), {}, -1, generics);
  // Guards the checks at the end: they would prove nothing if the starting type were not generic.
  ASSERT_TRUE(generic.isGeneric());
  auto params = std::make_shared<const ZorvType::TypeList>(ZorvType::TypeList{Types::INT(), Types::BOOLEAN()});
  // An empty name list is accepted and filled up with one empty name per new parameter, two here.
  // The generic parameters belonged to the old signature and are gone afterwards, leaving a null
  // list.
  const ZorvType changed = TypeCreator::createFunctionTypeWithDifferentParams(generic, params, {});
  EXPECT_EQ(changed.toString(), "string(int, bool)");
  EXPECT_EQ(changed.getParamNames(), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(changed.getVariadicParamIndx(), -1);
  EXPECT_FALSE(changed.isGeneric());
  EXPECT_EQ(changed.getCallbackGenericParams(), nullptr);
}

// Answers the instantiation's argument list as its map and marks what it was asked.
class RecordingTypeUtils : public ITypeUtils {
 public:
  bool isStructOutsideModule(const ZorvType&) const override { return false; }
  bool canGenericParamBeStruct(const ZorvType&) const override { return false; }
  bool isExceptionConstrainedGenericParam(const ZorvType&) const override { return false; }
  bool containsGenericParam(const ZorvType&) const override { return false; }
  ZorvType::GenericArgListPtr getTypeGenericArgs(const ZorvType&) const override { return nullptr; }
  GenericArgsMapPtr buildGenericArgsMap(const ZorvType& type) const override {
    // Keeps the type exactly as received, so the test can see what instantiateGenericFunction
    // attached to it.
    asked = type;
    auto map = std::make_shared<GenericArgsMap>();
    const auto& params = *type.getCallbackGenericParams();
    // Pairs parameter and argument by index, T with int in the test. Both lists must be non-null
    // and there must be at least as many arguments as parameters, since the argument index is not
    // checked.
    for (size_t i = 0; i < params.size(); ++i) map->emplace(params[i], (*type.getGenericArgs())[i]);
    return map;
  }
  GenericArgsMapPtr buildGenericArgsMapFromInheritance(symbol_table::Struct*) const override { return nullptr; }
  std::vector<GenericArgsMapPtr> buildGenericArgsMapsFromAncestor(const symbol_table::Struct*,
                                                                  const symbol_table::Struct*) const override {
    return {};
  }
  ZorvType getThisType(const std::shared_ptr<symbol_table::Struct>&) const override { return {}; }
  ZorvType getSuperType(ClassDeclaration*) const override { return {}; }
  // Replaces the return type only, which is all the test looks at.
  ZorvType substituteGenericParamsByMap(const ZorvType& type, const GenericArgsMapPtr& map) const override {
    // The return type is itself the key. For T id<T>(T x) the map holds T, so the result returns
    // int, while the parameter list is passed on with T still in it.
    auto it = map->find(type.getReturnType());
    return it == map->end() ? type
                            : TypeCreator::createFunctionType(it->second.type, type.getParamTypes(-1),
                                                              type.getParamNames(), type.getVariadicParamIndx());
  }
  ZorvType substituteGenericParamsOfStruct(const ZorvType& type, const symbol_table::Struct*) const override {
    return type;
  }
  ZorvType instantiateWithUnmappedGenericParams(const ZorvType& type, FunctionDeclaration*) const override {
    return type;
  }
  ZorvType instantiateWithGenericArgNodes(const ZorvType& type, GenericInstantiation*) const override { return type; }
  std::shared_ptr<GenericParamsVarianceMap> buildGenericParamsVarianceMap(const ZorvType&) const override {
    return nullptr;
  }
  GenericParamSet collectGenericParams(const ZorvType&) const override { return {}; }
  bool isIndexableContainer(const ZorvType&) const override { return false; }
  bool isIterableContainer(const ZorvType&) const override { return false; }

  // Mutable because the interface's methods are const and the map builder has to write to it.
  mutable ZorvType asked;
};

TEST(GenericInstantiation, OnlyGenericCallablesAreInstantiated) {
  Compilation program({"T id<T>(T x) { return x; }"}, false);
  auto* parameter = (*program.node<FunctionDeclaration>("id")->genericParams)[0].get();
  const ZorvType t = TypeCreator::createGenericParameter(parameter->symbol);
  auto generics = std::make_shared<const ZorvType::TypeList>(ZorvType::TypeList{t});
  auto params = std::make_shared<const ZorvType::TypeList>(ZorvType::TypeList{t});
  const ZorvType id = TypeCreator::createGenericFunctionType(t, params, {"x"}, -1, generics);
  auto args = std::make_shared<const ZorvType::GenericArgList>(
      ZorvType::GenericArgList{GenericArgType(Types::INT(), VarianceKind::NONE)});

  RecordingTypeUtils utils;
  EXPECT_EQ(TypeCreator::instantiateGenericFunction(id, args, utils).getReturnType(), Types::INT());
  // Pointer comparison again: the very argument list handed in reaches the map builder, next to
  // the generic parameters and names of the original function.
  EXPECT_EQ(utils.asked.getGenericArgs(), args);
  EXPECT_EQ(utils.asked.getCallbackGenericParams(), generics);
  EXPECT_EQ(utils.asked.getParamNames(), (std::vector<std::string>{"x"}));

  // Cleared so that a kind of NONE at the end proves the calls in between never reached the map
  // builder.
  utils.asked = ZorvType();
  const ZorvType instantiated =
      TypeCreator::createInstantiatedGenericFunctionType(t, params, {"x"}, -1, generics, args);
  // An already instantiated function, a callable without generic parameters and a type that is no
  // callable all come back unchanged.
  EXPECT_EQ(TypeCreator::instantiateGenericFunction(instantiated, args, utils), instantiated);
  EXPECT_EQ(TypeCreator::instantiateGenericFunction(Types::VOID_NO_ARG_CB(), args, utils), Types::VOID_NO_ARG_CB());
  EXPECT_EQ(TypeCreator::instantiateGenericFunction(Types::INT(), args, utils), Types::INT());
  EXPECT_EQ(utils.asked.getKind(), Kind::NONE);
}

}  // namespace
}  // namespace zorv::compiler
