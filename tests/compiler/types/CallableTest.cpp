/*
 * Checks callable types: how a variadic parameter changes the parameter list and arity, when a
 * callable counts as generic, and what the builder and moves do to a node. Most tests make a
 * ZorvType through the callable helper and question it; those on sharing and moving use
 * type::Callable::Builder directly, because they need the node itself. getParamTypes returns a
 * pointer, so comparing two results tests identity, and comparing the dereferenced lists tests
 * contents.
 */
#include <gtest/gtest.h>

#include <limits>

#include "support/TypeFixtures.h"

namespace zorv::compiler::testing {
namespace {

// Upper arity bound reported when a variadic parameter is present.
constexpr uint32_t ANY_NUMBER = std::numeric_limits<uint32_t>::max();

// (int a, ...string b, bool c)
ZorvType variadicInTheMiddle() {
  // The last argument is the index of the variadic parameter, here b. Placing it in the middle
  // shows that the parameters after it keep their place when the list expands.
  return callable(Types::VOID(), {Types::INT(), Types::STRING(), Types::BOOLEAN()}, {"a", "b", "c"}, 1);
}

TEST(CallableTest, VariadicParameterExpandsToTheArgumentCount) {
  const auto f = variadicInTheMiddle();
  // A count of -1 asks for the list as declared.
  const auto declared = f.getParamTypes(-1);
  // Two of the three parameters are required, so a count n of at least 2 gives n - 2 strings: 4
  // gives two and 2 gives none. Counts 1 and 0 can't cover the required ones and fall back to the
  // declared list.
  const struct {
    int count;
    Types_ expected;
  } cases[] = {
      {4, {Types::INT(), Types::STRING(), Types::STRING(), Types::BOOLEAN()}},
      {3, {Types::INT(), Types::STRING(), Types::BOOLEAN()}},
      {2, {Types::INT(), Types::BOOLEAN()}},
      {1, {Types::INT(), Types::STRING(), Types::BOOLEAN()}},
      {0, {Types::INT(), Types::STRING(), Types::BOOLEAN()}},
  };
  for (const auto& c : cases) EXPECT_EQ(*f.getParamTypes(c.count), c.expected) << c.count;
  EXPECT_EQ(f.getParamTypes(1), declared);  // the declared list itself, not a copy
  EXPECT_EQ(f.getParamTypes(-1), declared);
  // Three arguments give the same contents as the declaration, yet in a separately built list.
  EXPECT_NE(f.getParamTypes(3), declared);
}

TEST(CallableTest, ArityCountsTheVariadicParameterAsAnyNumber) {
  const auto f = variadicInTheMiddle();
  // The minimum is the three parameters less the variadic one.
  EXPECT_EQ(f.getMinMaxArity(), std::make_pair(2u, ANY_NUMBER));
  EXPECT_TRUE(f.hasVariadicParam());
  EXPECT_FALSE(f.matchArity(1));
  EXPECT_TRUE(f.matchArity(2));
  EXPECT_TRUE(f.matchArity(100));

  const auto plain = callable(Types::VOID(), {Types::INT(), Types::INT(), Types::INT()});
  EXPECT_EQ(plain.getMinMaxArity(), std::make_pair(3u, 3u));
  EXPECT_FALSE(plain.matchArity(2));
  EXPECT_FALSE(plain.matchArity(4));
  // Without a variadic parameter the count is ignored, even one that matchArity would refuse.
  EXPECT_EQ(plain.getParamTypes(5), plain.getParamTypes(-1));
  EXPECT_EQ(Types::VOID_NO_ARG_CB().getMinMaxArity(), std::make_pair(0u, 0u));

  // A lone variadic parameter may receive nothing.
  const auto rest = callable(Types::VOID(), {Types::STRING()}, {"rest"}, 0);
  EXPECT_EQ(rest.getMinMaxArity(), std::make_pair(0u, ANY_NUMBER));
  EXPECT_TRUE(rest.getParamTypes(0)->empty());
}

TEST(CallableTest, VariadicIndexOutsideTheParametersIsNeverReadThrough) {
  // Index 5 with a single parameter is treated as no variadic parameter: nothing expands, the
  // arity is exactly 1, and the text has no "..." in it.
  const auto f = callable(Types::VOID(), {Types::INT()}, {"a"}, 5);
  EXPECT_EQ(f.getParamTypes(3), f.getParamTypes(-1));
  EXPECT_EQ(f.getMinMaxArity(), std::make_pair(1u, 1u));
  EXPECT_EQ(f.toString(), "void(int a)");
}

TEST(CallableTest, GenericOnlyWithParametersAndWithoutArguments) {
  const auto T = genericParamOf(makeGenericParam("T"));
  const auto generic = callable(Types::VOID(), {T}, {}, -1, list({T}));
  EXPECT_TRUE(generic.isGeneric());
  EXPECT_TRUE(generic.isCallbackWithGenericParams());
  EXPECT_FALSE(generic.hasGenericArgs());

  // An empty argument list is not the same as a missing one. It counts as having arguments, so the
  // callable is no longer generic.
  const auto emptyArgs = callable(Types::VOID(), {T}, {}, -1, list({T}), args({}));
  EXPECT_FALSE(emptyArgs.isGeneric());
  EXPECT_TRUE(emptyArgs.hasGenericArgs());
  EXPECT_TRUE(emptyArgs.getGenericArgs()->empty());

  EXPECT_FALSE(callable(Types::VOID(), {}).isGeneric());
  EXPECT_FALSE(callable(Types::VOID(), {}).isCallbackWithGenericParams());
}

TEST(CallableTest, BuilderVariantSharesTheListsOfItsSource) {
  auto source = type::Callable::Builder()
                    .setReturnType(Types::VOID())
                    .setParamTypes(list({Types::INT(), Types::STRING(), Types::BOOLEAN()}))
                    .setParamNames({"a", "b", "c"})
                    .setVariadicParamIndx(1)
                    .build();
  const auto variant = ZorvType(type::Callable::Builder().copyFrom(*source).setReturnType(Types::INT()).build());
  EXPECT_EQ(variant.toString(), "int(int a, ...string b, bool c)");
  // Equal pointers: the variant refers to the same parameter list as its source, although its
  // return type differs.
  EXPECT_EQ(variant.getParamTypes(-1), source->getParamTypes(-1));
  // This moves source away, so it has to stay the last use of it.
  EXPECT_NE(variant, ZorvType(std::move(source)));
}

// The generic arguments live in the part of the node that ZorvType reads inline:
// moving a node must carry them along with the other members.
TEST(CallableTest, MovingANodeKeepsItsGenericArguments) {
  const auto T = genericParamOf(makeGenericParam("T"));
  // Gives a fresh, equal node on each call, so one can be moved from while original stays as the
  // reference.
  auto made = [&] {
    return type::Callable::Builder()
        .setReturnType(T)
        .setParamTypes(list({T}))
        .setGenericParams(list({T}))
        .setGenericArgs(args({GenericArgType(Types::INT(), VarianceKind::NONE)}))
        .build();
  };
  const ZorvType original(made());

  auto source = made();
  auto moved = std::make_shared<type::Callable>(std::move(*source));
  EXPECT_EQ(source->getGenericArgs(), nullptr);
  const ZorvType constructed(std::move(moved));
  EXPECT_EQ(constructed, original);
  EXPECT_TRUE(constructed.hasGenericArgs());
  EXPECT_FALSE(constructed.isGeneric());
  EXPECT_EQ(constructed.toString(), original.toString());

  // The target starts as a plain void() with no generic parts, so what matches original afterwards
  // must have come from the assignment.
  auto assigned = type::Callable::Builder().setReturnType(Types::VOID()).build();
  *assigned = std::move(*made());
  const ZorvType assignedType(std::move(assigned));
  EXPECT_EQ(assignedType, original);
  ASSERT_TRUE(assignedType.hasGenericArgs());
  EXPECT_EQ(assignedType.getGenericArgs()->front().type, Types::INT());
}

TEST(CallableTest, BuilderWithoutParameterListGivesAnEmptyOne) {
  const auto f = ZorvType(type::Callable::Builder().setReturnType(Types::VOID()).build());
  // A caller may dereference the list without a null check even if the builder was never given
  // one.
  ASSERT_NE(f.getParamTypes(-1), nullptr);
  EXPECT_TRUE(f.getParamTypes(-1)->empty());
  EXPECT_EQ(f, Types::VOID_NO_ARG_CB());
}

TEST(CallableTest, AccessorsReadTheNode) {
  const auto f = variadicInTheMiddle();
  EXPECT_EQ(f.getFormalParamsNumber(), 3u);
  EXPECT_EQ(f.getVariadicParamIndx(), 1);
  EXPECT_EQ(f.getParamNames(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(f.getReturnType(), Types::VOID());
  // Unlike the parameter list, the generic parameter list is null when there is none.
  EXPECT_EQ(f.getCallbackGenericParams(), nullptr);
}

}  // namespace
}  // namespace zorv::compiler::testing
