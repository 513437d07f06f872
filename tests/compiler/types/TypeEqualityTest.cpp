/*
 * Checks which types are equal and that their hashes agree with that. One large table covers
 * equality for the kinds of ZorvType in both directions, and the smaller tests cover what it can't
 * show: printed text, generic arguments on their own, exact hash numbers and the hash a
 * multi-choice keeps. Symbols compare by identity and most other parts by value, so types built
 * separately over one symbol are equal.
 */
#include <gtest/gtest.h>

#include "support/TypeFixtures.h"

namespace zorv::compiler::testing {
namespace {

struct EqualityCase {
  // Printed when a row fails, to tell which pair it was.
  const char* what;
  ZorvType a;
  ZorvType b;
  bool equal;
};

TEST(TypeEqualityTest, PairsCompareByValueAndEqualValuesHashAlike) {
  auto foo = makeClass("Foo");
  auto color = makeEnum("Color");
  auto T = makeGenericParam("T");
  // Made once and used in several rows, since a second makeGenericParam("T") would give another
  // symbol.
  const auto genericT = genericParamOf(T);
  const auto intArg = args({{Types::INT(), VarianceKind::NONE}});

  // Some rows are easy to get wrong. Two symbols of one name are different types. Parameter names
  // don't count, but the variadic index does. A missing argument list differs from an empty one.
  // An array of depth 1 whose element is an array of depth 1 equals a flat array of depth 2, and
  // alternatives in another order make another multi-choice.
  const EqualityCase cases[] = {
      {"two ERROR", ZorvType(Kind::ERROR), Types::ERROR(), true},
      {"two MIXED_ARRAY", ZorvType(Kind::MIXED_ARRAY), Types::MIXED_ARRAY(), true},
      {"ERROR and MODULE", Types::ERROR(), Types::MODULE(), false},
      {"int and unsigned int", Types::INT(), Types::UNSIGNED_INT(), false},
      {"int singleton and int by name", Types::INT(), base("int"), true},
      {"EMPTY_ARRAY 1 and 2", ZorvType::createEmptyArray(1), ZorvType::createEmptyArray(2), false},
      {"EMPTY_ARRAY and EMPTY_DICT of one depth", ZorvType::createEmptyArray(1), ZorvType::createEmptyDict(1), false},
      {"ENUM nodes over one symbol", enumOf(color), enumOf(color), true},
      {"ENUM over two symbols of one name", enumOf(color), enumOf(makeEnum("Color")), false},
      {"multi-choices in one order", multi({Types::INT(), Types::BYTE()}), multi({Types::INT(), Types::BYTE()}), true},
      {"multi-choices in two orders", multi({Types::INT(), Types::BYTE()}), multi({Types::BYTE(), Types::INT()}),
       false},
      {"multi-choice and its first alternative", multi({Types::INT(), Types::BYTE()}), Types::INT(), false},
      {"REGULAR and UNMAPPED over one symbol", genericT, genericParamOf(T, type::GenericParameter::Type::UNMAPPED),
       false},
      {"generic parameters over one symbol", genericT, genericParamOf(T), true},
      {"class without and with an empty list", structOf(foo), structOf(foo, args({})), false},
      {"class with separately built equal lists", structOf(foo, intArg),
       structOf(foo, args({{Types::INT(), VarianceKind::NONE}})), true},
      {"class with arguments of two variances", structOf(foo, intArg),
       structOf(foo, args({{Types::INT(), VarianceKind::COVARIANCE}})), false},
      {"classes of two symbols of one name", structOf(foo), structOf(makeClass("Foo")), false},
      {"arrays differing only in variance", arrayOf(Types::INT(), 1),
       arrayOf(Types::INT(), 1, VarianceKind::COVARIANCE), false},
      {"arrays differing only in depth", arrayOf(Types::INT(), 1), arrayOf(Types::INT(), 2), false},
      {"nested and flat array", arrayOf(arrayOf(Types::INT(), 1), 1), arrayOf(Types::INT(), 2), true},
      {"nullable and existent", optionalOf(Types::INT(), OptionalKind::NULLABLE),
       optionalOf(Types::INT(), OptionalKind::EXISTENT), false},
      {"two nullable int", optionalOf(Types::INT(), OptionalKind::NULLABLE),
       optionalOf(Types::INT(), OptionalKind::NULLABLE), true},
      {"callables differing only in names", callable(Types::VOID(), {Types::INT()}, {"a"}),
       callable(Types::VOID(), {Types::INT()}, {"b"}), true},
      {"callables differing in the variadic index", callable(Types::VOID(), {Types::INT()}),
       callable(Types::VOID(), {Types::INT()}, {}, 0), false},
      {"callables differing in a parameter", callable(Types::VOID(), {Types::INT()}),
       callable(Types::VOID(), {Types::LONG()}), false},
      {"callables differing in the return type", callable(Types::VOID(), {}), callable(Types::INT(), {}), false},
      {"generic callable without and with arguments", callable(Types::VOID(), {genericT}, {}, -1, list({genericT})),
       callable(Types::VOID(), {genericT}, {}, -1, list({genericT}), intArg), false},
      {"generic parameter lists built separately", callable(Types::VOID(), {}, {}, -1, list({genericT})),
       callable(Types::VOID(), {}, {}, -1, list({genericParamOf(T)})), true},
      {"generic and plain callable", callable(Types::VOID(), {}, {}, -1, list({genericT})), callable(Types::VOID(), {}),
       false},
      {"VOID_NO_ARG_CB and a new void()", Types::VOID_NO_ARG_CB(), callable(Types::VOID(), {}), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    // Swapped as well, so a comparison that looks at only one side's kind or lists is caught.
    EXPECT_EQ(c.b == c.a, c.equal) << c.what << " (swapped)";
    // Hashes are compared only for equal pairs. Unequal types may collide, so the reverse is not
    // required here.
    if (c.equal) {
      EXPECT_EQ(c.a.hashCode(), c.b.hashCode()) << c.what;
    }
  }
}

TEST(TypeEqualityTest, UnmappedAndRegularParametersPrintAlike) {
  auto T = makeGenericParam("T");
  // The table above holds these two to be unequal, so their text can't be used as a key to tell
  // them apart.
  EXPECT_EQ(genericParamOf(T).toString(), genericParamOf(T, type::GenericParameter::Type::UNMAPPED).toString());
}

TEST(TypeEqualityTest, GenericArgumentsOfTwoVariancesDifferInValueAndHash) {
  const GenericArgType descend(Types::INT(), VarianceKind::COVARIANCE);
  const GenericArgType ascend(Types::INT(), VarianceKind::CONTRAVARIANCE);
  EXPECT_FALSE(descend == ascend);
  // Both sides hold int, so the variance alone has to change the hash.
  EXPECT_NE(descend.hashCode(), ascend.hashCode());
  EXPECT_TRUE(descend == GenericArgType(Types::INT(), VarianceKind::COVARIANCE));
  // The variance word comes before the type, and NONE adds no word. A multi-choice lists all its
  // alternatives here, not just the first.
  EXPECT_EQ(descend.toDebugString(), "descend int");
  EXPECT_EQ(GenericArgType(multi({Types::INT(), Types::LONG()}), VarianceKind::NONE).toDebugString(), "int,long");
}

TEST(TypeEqualityTest, HashesFollowTheSeedAndTheKind) {
  // An exact number, because comparing hashes only with each other would not notice a change that
  // shifts them all alike.
  EXPECT_EQ(Types::NONE().hashCode(), 0x9E37819Fu);
  EXPECT_NE(Types::ERROR().hashCode(), Types::MODULE().hashCode());
  // Agrees with the table, where the two orders are unequal.
  EXPECT_NE(multi({Types::INT(), Types::BYTE()}).hashCode(), multi({Types::BYTE(), Types::INT()}).hashCode());
}

// A listed multi-choice keeps its hash after the first use: the kept value is the one
// the alternatives give (hash tables order by it), and asking again answers the same.
TEST(TypeEqualityTest, ListedMultiChoicesKeepTheHashOfTheirAlternatives) {
  const ZorvType ints = multi({Types::INT(), Types::BYTE()});
  // The first call has to compute the value and the second may answer from the kept one; both must
  // give this exact number.
  EXPECT_EQ(ints.hashCode(), 3842067164u);
  EXPECT_EQ(ints.hashCode(), 3842067164u);
  // A copy shares the kept hash; an equal set built separately computes the same one.
  const ZorvType copy = ints;
  EXPECT_EQ(copy.hashCode(), ints.hashCode());
  // The alternatives are compound types here, so their own hashes feed into the result.
  const ZorvType nested = multi({arrayOf(Types::INT(), 1), optionalOf(Types::INT(), OptionalKind::NULLABLE)});
  const uint32_t first = nested.hashCode();
  // Built anew, so it has no kept value and must arrive at first from its alternatives.
  EXPECT_EQ(multi({arrayOf(Types::INT(), 1), optionalOf(Types::INT(), OptionalKind::NULLABLE)}).hashCode(), first);
  EXPECT_EQ(nested.hashCode(), first);
  // A further alternative must change the hash, even though the first two are the same as in ints.
  EXPECT_NE(multi({Types::INT(), Types::BYTE(), Types::LONG()}).hashCode(), ints.hashCode());
}

}  // namespace
}  // namespace zorv::compiler::testing
