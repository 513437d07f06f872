/*
 * Pins what ZorvType's query methods answer for the different kinds of type: multi-choices,
 * arrays, function types, keyword types and optionals. The tests build values with the fixture
 * helpers and compare them by value; where sharing matters they compare addresses instead. A query
 * put to a kind it does not fit has one of several fixed results: a neutral value such as null, 0
 * or NONE, the ERROR type, the type itself, or an InternalError. Callers can depend on which of
 * these they get, so the tests cover the misfits as well as the matches. Most tables run through a
 * loop that names the failing row.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "common/InternalError.h"
#include "compiler/types/Alternatives.h"
#include "support/TypeFixtures.h"

namespace zorv::compiler::testing {
namespace {

// The result depends on the size of the set: no alternative gives NONE, one gives that alternative
// itself, and two give a real AMBIGUOUS_INTEGRAL. A multi-choice with a single alternative
// therefore does not come out of this factory.
TEST(MultiChoiceTest, CreationCollapsesOneAlternativeAndEmptiesTheSet) {
  ZorvType::MultiChoiceSet one{Types::DOUBLE()};
  EXPECT_EQ(ZorvType::createAmbiguousIntegral(std::move(one)), Types::DOUBLE());
  // std::move alone is just a cast, so the set is empty here because the factory took its
  // contents, even on the path that returns a plain type.
  EXPECT_TRUE(one.empty());

  ZorvType::MultiChoiceSet none;
  EXPECT_EQ(ZorvType::createAmbiguousIntegral(std::move(none)).getKind(), Kind::NONE);

  ZorvType::MultiChoiceSet two{Types::INT(), Types::LONG()};
  const auto both = ZorvType::createAmbiguousIntegral(std::move(two));
  EXPECT_TRUE(two.empty());
  EXPECT_EQ(both.getKind(), Kind::AMBIGUOUS_INTEGRAL);
  EXPECT_EQ(both.splitMultiChoiceTypes().size(), 2u);
  // INT was listed before LONG, and reducing picks the first alternative, so the order of
  // insertion decides the outcome.
  EXPECT_EQ(both.reduceToSingleType(), Types::INT());
}

TEST(MultiChoiceTest, ArrayQueriesAnswerForTheFirstAlternative) {
  const auto ints = arrayOf(Types::INT(), 2, VarianceKind::COVARIANCE);
  // The alternatives differ in depth, element and variance, so each answer below shows which of
  // them was read: a depth of 2 can come only from the first.
  const auto choice = multi({ints, arrayOf(Types::LONG(), 1)});
  EXPECT_TRUE(choice.isNonEmptyTypedArray());
  EXPECT_EQ(choice.countArrayDepth(), 2u);
  // Taking the element removes one dimension and keeps the variance: a covariant int[][] gives a
  // covariant int[], while getMultiArrayElementType goes straight down to int.
  EXPECT_EQ(choice.getArrayElementType(), arrayOf(Types::INT(), 1, VarianceKind::COVARIANCE));
  EXPECT_EQ(choice.getArrayVariance(), VarianceKind::COVARIANCE);
  EXPECT_EQ(choice.getMultiArrayElementType(), Types::INT());
  EXPECT_EQ(choice.toString(), "descend int[][]");

  // The second alternative is a typed array of depth 2, so both the false and the 3 must come from
  // the empty array in front.
  const auto emptyFirst = multi({ZorvType::createEmptyArray(3), ints});
  EXPECT_FALSE(emptyFirst.isNonEmptyTypedArray());
  EXPECT_EQ(emptyFirst.countArrayDepth(), 3u);
}

TEST(MultiChoiceTest, MembershipLooksAtEveryAlternative) {
  // DOUBLE stands first, so external and the mixed array are found only if the search goes past
  // the front.
  const auto choice = multi({Types::DOUBLE(), Types::EXTERNAL(), Types::MIXED_ARRAY()});
  EXPECT_TRUE(choice.hasTypeAsMultiChoice(Types::EXTERNAL()));
  EXPECT_FALSE(choice.hasTypeAsMultiChoice(Types::INT()));
  EXPECT_TRUE(choice.hasMixedArrayAsMultiChoice());
  EXPECT_FALSE(choice.hasMixedDictAsMultiChoice());
  EXPECT_TRUE(choice.hasExternalLikeAsMultiChoice());
  // isExternalLike asks about the type as a whole, so an external alternative does not make the
  // choice external-like; callers that want that need hasExternalLikeAsMultiChoice.
  EXPECT_FALSE(choice.isExternalLike());
  EXPECT_FALSE(choice.hasAnyIntegerTypeAsMultiChoice());
  // CHAR counts as an integer type here, and it is found in second place.
  EXPECT_TRUE(multi({Types::DOUBLE(), Types::CHAR()}).hasAnyIntegerTypeAsMultiChoice());
  // Other kinds are no multi-choice.
  EXPECT_FALSE(Types::EXTERNAL().hasTypeAsMultiChoice(Types::EXTERNAL()));
  EXPECT_FALSE(Types::MIXED_ARRAY().hasMixedArrayAsMultiChoice());
  // A single type splits into an empty set, not into a set holding itself, so a caller looping
  // over the result sees nothing for plain types.
  EXPECT_TRUE(Types::INT().splitMultiChoiceTypes().empty());
}

// The type check's resolver takes a context equal to the first alternative
// without a membership lookup: the first alternative of every form, listed or
// described, must be a member and come first in the walk.
TEST(MultiChoiceTest, FirstAlternativeIsAMemberOfEveryForm) {
  using Form = type::Alternatives::Form;
  const std::shared_ptr<symbol_table::Struct> dictionary = makeClass("System.Dictionary");
  const std::shared_ptr<symbol_table::Struct> arrayClass = makeClass("System.Array");
  // Builds a multi-choice from a rule instead of a list: the form is applied to the alternatives
  // of inner. The flag's effect depends on the form; the row names below tell it apart, as the
  // mixed kind for arrays and dictionaries and as existent forms for ancestors.
  const auto described = [](Form form, const ZorvType& inner, std::shared_ptr<symbol_table::Struct> container,
                            bool flag) {
    return ZorvType::createDescribedMultiChoice(
        std::make_shared<type::Alternatives>(form, inner, std::move(container), flag));
  };
  const ZorvType ints = multi({Types::INT(), Types::LONG()});
  // Described choices can be nested: arrays is built over the listed ints, ancestors over arrays,
  // and the nullables row over ancestors, so finding the first alternative has to work through
  // several layers.
  const ZorvType arrays = described(Form::ARRAYS, ints, nullptr, false);
  const ZorvType ancestors = described(Form::ANCESTORS, arrays, arrayClass, false);
  // The rows mostly vary the first inner alternative, because the first alternative of the outer
  // form is derived from it. External, mixed, empty, covariant and nullable elements are the cases
  // where wrapping may not simply add a layer.
  const struct {
    const char* name;
    ZorvType type;
  } cases[] = {
      {"listed", ints},
      {"listed, external first", multi({Types::EXTERNAL(), Types::INT()})},
      {"arrays", arrays},
      {"arrays with the mixed kind", described(Form::ARRAYS, ints, nullptr, true)},
      {"arrays of external first", described(Form::ARRAYS, multi({Types::EXTERNAL(), Types::INT()}), nullptr, false)},
      {"arrays of the mixed array first",
       described(Form::ARRAYS, multi({Types::MIXED_ARRAY(), Types::INT()}), nullptr, false)},
      {"arrays of the mixed dictionary first",
       described(Form::ARRAYS, multi({Types::MIXED_DICT(), Types::INT()}), nullptr, false)},
      {"arrays of empty arrays first",
       described(Form::ARRAYS, multi({ZorvType::createEmptyArray(2), Types::INT()}), nullptr, false)},
      {"arrays of covariant arrays first",
       described(Form::ARRAYS, multi({arrayOf(Types::INT(), 1, VarianceKind::COVARIANCE), Types::INT()}), nullptr,
                 false)},
      {"arrays of nullables first",
       described(Form::ARRAYS, multi({optionalOf(Types::INT(), OptionalKind::NULLABLE), Types::INT()}), nullptr,
                 false)},
      {"dictionaries", described(Form::DICTIONARIES, ints, dictionary, false)},
      {"dictionaries with the mixed kind", described(Form::DICTIONARIES, ints, dictionary, true)},
      {"dictionaries of the mixed dictionary first",
       described(Form::DICTIONARIES, multi({Types::MIXED_DICT(), Types::INT()}), dictionary, false)},
      {"dictionaries of external first",
       described(Form::DICTIONARIES, multi({Types::EXTERNAL(), Types::INT()}), dictionary, false)},
      {"ancestors", ancestors},
      {"ancestors with existent forms", described(Form::ANCESTORS, arrays, arrayClass, true)},
      {"ancestors of dictionaries",
       described(Form::ANCESTORS, described(Form::DICTIONARIES, ints, dictionary, false), arrayClass, false)},
      {"nullables", described(Form::NULLABLES, ancestors, nullptr, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const type::Alternatives* alternatives = c.type.getAlternatives();
    // Both listed and described choices must expose their alternatives. This is an ASSERT because
    // the pointer is dereferenced on the next line.
    ASSERT_NE(alternatives, nullptr);
    const ZorvType& first = alternatives->front();
    EXPECT_EQ(first, c.type.reduceToSingleType());
    EXPECT_TRUE(c.type.hasTypeAsMultiChoice(first));
    // NONE is the starting value, so a walk that visits nothing fails the comparison below instead
    // of passing by accident.
    ZorvType walked = Types::NONE();
    // Returning false ends the walk after one visit. If it went on, walked would be overwritten by
    // a later alternative.
    alternatives->walk([&](const ZorvType& alternative) {
      walked = alternative;
      return false;
    });
    EXPECT_EQ(walked, first);
  }
}

// The element type is one dimension down: depth 3 gives depth 2 with the same variance, and depth
// 1 gives the bare element. External and a callable returning external answer external, whereas
// int and an empty array of depth 0 answer ERROR.
TEST(ArrayQueriesTest, ElementTypes) {
  const struct {
    const char* what;
    ZorvType type;
    ZorvType element;
  } cases[] = {
      {"array of depth 3", arrayOf(Types::INT(), 3, VarianceKind::COVARIANCE),
       arrayOf(Types::INT(), 2, VarianceKind::COVARIANCE)},
      {"array of depth 1", arrayOf(Types::INT(), 1, VarianceKind::COVARIANCE), Types::INT()},
      {"EMPTY_ARRAY 1", ZorvType::createEmptyArray(1), ZorvType::createEmptyArray(0)},
      {"EMPTY_ARRAY 0 is no array", ZorvType::createEmptyArray(0), Types::ERROR()},
      {"MIXED_ARRAY", Types::MIXED_ARRAY(), Types::EXTERNAL()},
      {"external", Types::EXTERNAL(), Types::EXTERNAL()},
      {"external callable", callable(Types::EXTERNAL(), {}), Types::EXTERNAL()},
      {"int is no array", Types::INT(), Types::ERROR()},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type.getArrayElementType(), c.element) << c.what;
  // An empty array of depth 1 prints as "[]"; its element has depth 0 and no brackets left, so its
  // text is empty.
  EXPECT_EQ(ZorvType::createEmptyArray(1).getArrayElementType().toString(), "");
  EXPECT_EQ(Types::EXTERNAL().getMultiArrayElementType(), Types::EXTERNAL());
  // Depth and variance have neutral answers for a type that is no array, unlike the element query,
  // which answers ERROR.
  EXPECT_EQ(Types::INT().countArrayDepth(), 0u);
  EXPECT_EQ(Types::INT().getArrayVariance(), VarianceKind::NONE);
}

TEST(FunctionQueriesTest, ReturnTypesThroughClassTypesAndExternal) {
  auto function = makeClass("System.Function");
  // A class type stands for a function type through its generic argument: the queries on wrapped
  // are answered by the callable inside it.
  const auto wrapped = structOf(function, args({{callable(Types::VOID(), {Types::INT()}), VarianceKind::NONE}}));
  EXPECT_EQ(wrapped.getReturnType(), Types::VOID());
  // A count of -1 asks for the list as declared, not fitted to a number of call arguments.
  EXPECT_EQ(*wrapped.getParamTypes(-1), Types_{Types::INT()});
  // The argument is itself a class type here, so the lookup has to repeat until it reaches the
  // callable.
  const auto twice = structOf(function, args({{wrapped, VarianceKind::NONE}}));
  EXPECT_EQ(twice.getReturnType(), Types::VOID());

  // A type that is no function is its own return type, so a result equal to the input does not
  // prove that the input could be called.
  EXPECT_EQ(Types::INT().getReturnType(), Types::INT());
  EXPECT_EQ(Types::EXTERNAL().getReturnType(), Types::EXTERNAL());
  EXPECT_EQ(callable(Types::STRING(), {}).getReturnType(), Types::STRING());
}

TEST(FunctionQueriesTest, ClassTypeWithoutArgumentsHasNoFunctionType) {
  auto function = makeClass("System.Function");
  // The first type has no argument list and the second has a present but empty one. Both must
  // throw, so a null check on the list is not enough before reading its first element.
  for (const auto& type : {structOf(function), structOf(function, args({}))}) {
    EXPECT_THROW(type.getReturnType(), common::InternalError) << type.toString();
    EXPECT_THROW(type.getParamTypes(1), common::InternalError) << type.toString();
  }
}

TEST(FunctionQueriesTest, ParameterTypesOfExternalAndOtherKinds) {
  // External has no declared parameters, so the list is made to fit the call: a count of 3 gives
  // three externals.
  EXPECT_EQ(*Types::EXTERNAL().getParamTypes(3), Types_(3, Types::EXTERNAL()));
  EXPECT_TRUE(Types::EXTERNAL().getParamTypes(0)->empty());
  // For external, -1 gives an empty list and not null. Null is kept for types such as int and
  // ERROR that have no parameters at all.
  EXPECT_TRUE(Types::EXTERNAL().getParamTypes(-1)->empty());
  EXPECT_EQ(Types::INT().getParamTypes(3), nullptr);
  EXPECT_EQ(Types::ERROR().getParamTypes(-1), nullptr);
}

// The lists read in place give what getParamTypes gives for every kind and count;
// a list held by the function type is read where it lives, with nothing built.
TEST(FunctionQueriesTest, ParameterTypesReadInPlaceAgreeWithTheSharedList) {
  auto function = makeClass("System.Function");
  // The last argument is the index of the variadic parameter, here the string at position 1.
  const auto variadic = callable(Types::VOID(), {Types::INT(), Types::STRING()}, {"a", "b"}, 1);
  const auto plain = callable(Types::VOID(), {Types::INT(), Types::BOOLEAN()});
  const auto wrapped = structOf(function, args({{variadic, VarianceKind::NONE}}));
  const ZorvType kinds[] = {variadic, plain, wrapped, Types::EXTERNAL(), Types::INT(), Types::ERROR()};
  for (const ZorvType& type : kinds) {
    // Both callables declare two parameters, so the counts cover the declared list (-1), too few
    // arguments, an exact match and more than were declared.
    for (int count : {-1, 0, 1, 2, 3, 5}) {
      const ZorvType::TypeListPtr shared = type.getParamTypes(count);
      // Declared anew for each count, so a list built in an earlier round cannot be mistaken for
      // one built in this round.
      ZorvType::TypeListPtr built;
      const ZorvType::TypeList* read = type.paramTypesFor(count, &built);
      // The two ways of asking must agree on null before either list is read. The message carries
      // the type and the count because the loops give no other trace.
      ASSERT_EQ(read == nullptr, shared == nullptr) << type.toString() << " " << count;
      if (read == nullptr) continue;
      EXPECT_EQ(*read, *shared) << type.toString() << " " << count;
      // In place exactly when getParamTypes answers with the function type's own list.
      const bool ownList = shared == type.getParamTypes(-1);
      // ownList compares shared pointers, that is, the identity of the list and not its contents:
      // two equal lists at different addresses do not count as the same one.
      EXPECT_EQ(built == nullptr, ownList) << type.toString() << " " << count;
      EXPECT_EQ(read == shared.get(), ownList) << type.toString() << " " << count;
      // When a list had to be built, read points into built, so the caller must keep built alive
      // for as long as it uses read.
      if (!ownList) {
        EXPECT_EQ(read, built.get()) << type.toString() << " " << count;
      }
    }
    const ZorvType::TypeListPtr declared = type.getParamTypes(-1);
    // A raw pointer into the type's own data, with no out parameter to own a list, so the type
    // must outlive its use.
    const ZorvType::TypeList* inPlace = type.declaredParamTypes();
    ASSERT_EQ(inPlace == nullptr, declared == nullptr) << type.toString();
    if (inPlace != nullptr) {
      EXPECT_EQ(*inPlace, *declared) << type.toString();
    }
  }
  EXPECT_EQ(variadic.declaredParamTypes(), variadic.getParamTypes(-1).get());
  // The class type holds a copy of variadic, and copies share their payload, so the list found
  // through the wrapper has the very same address.
  EXPECT_EQ(wrapped.declaredParamTypes(), variadic.getParamTypes(-1).get());

  ZorvType::TypeListPtr built;
  // Reading in place keeps the failure of getParamTypes: a class type without arguments throws and
  // does not answer null.
  EXPECT_THROW(structOf(function).paramTypesFor(1, &built), common::InternalError);
  EXPECT_THROW(structOf(function).declaredParamTypes(), common::InternalError);
}

TEST(FunctionQueriesTest, ExternalFunctionsFollowNestedReturnTypes) {
  const auto external = callable(Types::EXTERNAL(), {});
  // A function returning a function that returns external: the test follows the return types to
  // the end, so this counts as an external function, while returnsVoid ends in void and does not.
  const auto returnsExternal = callable(external, {Types::INT()});
  const auto returnsVoid = callable(callable(Types::VOID(), {}), {});
  EXPECT_TRUE(returnsExternal.isExternalFunc());
  EXPECT_TRUE(returnsExternal.isExternalLike());
  EXPECT_TRUE(returnsExternal.isExternalOrExternalFunc());
  // isExternal is the narrow test and holds for the keyword type itself, not for functions that
  // end in it.
  EXPECT_FALSE(returnsExternal.isExternal());
  EXPECT_FALSE(returnsVoid.isExternalFunc());
  EXPECT_FALSE(returnsVoid.isExternalLike());
  // Even with external as its first alternative a multi-choice is not external-like, unlike the
  // array queries, which answer for the first one.
  EXPECT_FALSE(multi({Types::EXTERNAL(), Types::INT()}).isExternalLike());
  for (const auto& type : {Types::EXTERNAL(), Types::MIXED_ARRAY(), Types::MIXED_DICT()}) {
    EXPECT_TRUE(type.isExternalLike()) << type.toDebugString();
  }
  // The mixed array is external-like but neither external nor an external function, so the two
  // tests cannot be swapped.
  EXPECT_FALSE(Types::MIXED_ARRAY().isExternalOrExternalFunc());
}

// The names of the keyword singletons for which the test holds.
std::vector<std::string> holding(const std::function<bool(const ZorvType&)>& test) {
  // The order here is the order of the returned names, and the tests below compare whole lists, so
  // moving an entry breaks them.
  const ZorvType* all[] = {
      &Types::EXTERNAL(),       &Types::VOID(),  &Types::NULL_T(),         &Types::STRING(),
      &Types::BOOLEAN(),        &Types::BYTE(),  &Types::SIGNED_BYTE(),    &Types::SHORT(),
      &Types::UNSIGNED_SHORT(), &Types::INT(),   &Types::UNSIGNED_INT(),   &Types::LONG(),
      &Types::UNSIGNED_LONG(),  &Types::FLOAT(), &Types::DOUBLE(),         &Types::CHAR(),
      &Types::AUTO(),           &Types::ANY(),   &Types::CONSTRAINT_ANY(),
  };
  std::vector<std::string> names;
  for (const auto* type : all) {
    if (test(*type)) names.push_back(type->toString());
  }
  // These two keywords are built by the fixture and appended last, which brings the number of
  // types tried to 19 + 2 = 21.
  for (const auto* keyword : {"enum", "function"}) {
    if (test(base(keyword))) names.push_back(keyword);
  }
  return names;
}

using Names = std::vector<std::string>;

TEST(KeywordTypeTest, TestsOnKeywordTypes) {
  // void, null and string count as primitive; external, auto, the two wildcards and the two
  // constraint keywords do not.
  EXPECT_EQ(holding(&ZorvType::isPrimitive),
            (Names{"void", "null", "string", "bool", "byte", "signed byte", "short", "unsigned short", "int",
                   "unsigned int", "long", "unsigned long", "float", "double", "char"}));
  // char is in the list, while bool, float and double are not.
  EXPECT_EQ(holding(&ZorvType::isAnySizeInteger), (Names{"byte", "signed byte", "short", "unsigned short", "int",
                                                         "unsigned int", "long", "unsigned long", "char"}));
  EXPECT_EQ(holding(&ZorvType::isPrimitiveOrExternal).front(), "external");
  // The 15 primitives above plus external make 16; with external first in the table, it is also
  // the first name returned.
  EXPECT_EQ(holding(&ZorvType::isPrimitiveOrExternal).size(), 16u);
  EXPECT_EQ(holding(&ZorvType::isExternal), Names{"external"});
  EXPECT_EQ(holding(&ZorvType::isVoid), Names{"void"});
  EXPECT_EQ(holding(&ZorvType::isNull), Names{"null"});
  EXPECT_EQ(holding(&ZorvType::isAuto), Names{"auto"});
  EXPECT_EQ(holding(&ZorvType::isAny), Names{"?"});
  EXPECT_EQ(holding(&ZorvType::isConstraintAny), Names{"*"});
  EXPECT_EQ(holding(&ZorvType::isConstraintEnum), Names{"enum"});
  EXPECT_EQ(holding(&ZorvType::isConstraintFunction), Names{"function"});
  // Each of the 21 keyword types tried is a regular single type, auto and the wildcards included.
  EXPECT_EQ(holding(&ZorvType::isRegularSingleType).size(), 21u);
  // Only BASE values are keyword types, whatever else they hold.
  EXPECT_FALSE(ZorvType::createEmptyArray(10).isPrimitive());
  EXPECT_FALSE(ZorvType::createEmptyDict(1).isExternal());
}

// NONE, the ERROR, MODULE, OVERLOAD and LABEL markers and a multi-choice are not regular; the
// mixed and empty containers are. canBeSubType must give the same answer for each row, so a change
// to one of the two tests shows up here.
TEST(KindTestsTest, RegularSingleTypesAreTheKindsOfOneConcreteType) {
  const struct {
    ZorvType type;
    bool regular;
  } cases[] = {
      {Types::NONE(), false},
      {arrayOf(Types::INT(), 1), true},
      {callable(Types::VOID(), {}), true},
      {structOf(makeClass("C")), true},
      {enumOf(makeEnum("E")), true},
      {genericParamOf(makeGenericParam("T")), true},
      {optionalOf(Types::INT(), OptionalKind::NULLABLE), true},
      {Types::ERROR(), false},
      {Types::MODULE(), false},
      {Types::OVERLOAD(), false},
      {Types::LABEL(), false},
      {Types::MIXED_ARRAY(), true},
      {ZorvType::createEmptyArray(1), true},
      {ZorvType::createEmptyDict(1), true},
      {Types::MIXED_DICT(), true},
      {multi({Types::INT(), Types::BYTE()}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.isRegularSingleType(), c.regular) << c.type.getKind();
    EXPECT_EQ(c.type.canBeSubType(), c.regular) << c.type.getKind();
  }
}

TEST(OptionalTest, KindsAndBaseType) {
  const struct {
    OptionalKind kind;
    // The combined kind answers true to all three tests, so isNullable does not mean "nullable and
    // nothing else"; getOptionalKind tells the kinds apart.
    bool nullable, existent, both;
  } cases[] = {
      {OptionalKind::NULLABLE, true, false, false},
      {OptionalKind::EXISTENT, false, true, false},
      {OptionalKind::NULLABLE_AND_EXISTENT, true, true, true},
  };
  for (const auto& c : cases) {
    const auto type = optionalOf(Types::INT(), c.kind);
    EXPECT_EQ(type.isNullable(), c.nullable) << type.toString();
    EXPECT_EQ(type.isExistent(), c.existent) << type.toString();
    EXPECT_EQ(type.isNullableAndExistent(), c.both) << type.toString();
    EXPECT_EQ(type.getOptionalKind(), c.kind);
    EXPECT_EQ(type.getOptionalBaseType(), Types::INT());
    EXPECT_EQ(type.toNonOptionalIfOptional(), Types::INT());
  }
  EXPECT_FALSE(Types::INT().isNullable());
  // The addresses are compared: a type that is not optional comes back as a reference to itself,
  // without a copy.
  EXPECT_EQ(&Types::INT().toNonOptionalIfOptional(), &Types::INT());
}

TEST(OptionalTest, CombinedKinds) {
  using type::Optional;
  const struct {
    OptionalKind a, b, combined;
  } cases[] = {
      {OptionalKind::NULLABLE, OptionalKind::EXISTENT, OptionalKind::NULLABLE_AND_EXISTENT},
      {OptionalKind::EXISTENT, OptionalKind::NULLABLE_AND_EXISTENT, OptionalKind::NULLABLE_AND_EXISTENT},
      {OptionalKind::EXISTENT, OptionalKind::EXISTENT, OptionalKind::EXISTENT},
      {OptionalKind::NULLABLE, OptionalKind::NULLABLE, OptionalKind::NULLABLE},
  };
  for (const auto& c : cases) {
    // Combining works like a union: equal kinds stay as they are and different ones give the
    // combined kind. Both orders are checked because the result must not depend on which side
    // comes first.
    EXPECT_EQ(Optional::combineKinds(c.a, c.b), c.combined);
    EXPECT_EQ(Optional::combineKinds(c.b, c.a), c.combined);
  }
}

// Each accessor can be called without checking the kind first: pointers come back null, lists
// empty, numbers 0 and types NONE.
TEST(AccessorsTest, OtherKindsGetEmptyAnswers) {
  const auto type = Types::INT();
  EXPECT_EQ(type.getGenericArgs(), nullptr);
  EXPECT_EQ(type.getCallbackGenericParams(), nullptr);
  EXPECT_EQ(type.getStructSymbol(), nullptr);
  EXPECT_EQ(type.getEnumObjSymbol(), nullptr);
  EXPECT_EQ(type.getGenericParameterSymbol(), nullptr);
  EXPECT_EQ(type.getEnumUnderlyingType(), Types::NONE());
  EXPECT_TRUE(type.getParamNames().empty());
  EXPECT_EQ(type.getFormalParamsNumber(), 0u);
  EXPECT_FALSE(type.hasVariadicParam());
  // int has 0 formal parameters and still does not match a call with 0 arguments, since it is no
  // function.
  EXPECT_FALSE(type.matchArity(0));
  EXPECT_EQ(type.getEmptyDictDepth(), 0u);
  EXPECT_FALSE(type.hasGenericArgs());
  EXPECT_FALSE(type.isGeneric());
  EXPECT_FALSE(type.isBaseOf(structOf(makeClass("C"))));
  EXPECT_EQ(ZorvType::createEmptyDict(4).getEmptyDictDepth(), 4u);
}

}  // namespace
}  // namespace zorv::compiler::testing
