/*
 * Checks the queries on class, interface, enum and generic parameter types. The class tests parse
 * SOURCE and look types up by name, because being generic or a base depends on the declaration;
 * the enum and generic parameter tests use hand-made symbols.
 */
#include <gtest/gtest.h>

#include "support/TypeFixtures.h"

namespace zorv::compiler::testing {
namespace {

const char* const SOURCE =
    "interface I {} class B : I {} class C : B {} class D {}"
    "class Box<T> {} interface List<T> {}";

// Even an empty argument list ends the generic state: Box alone is generic, Box with args({}) is
// not.
TEST(StructTypeTest, GenericOnlyForAGenericDeclarationWithoutArguments) {
  ParsedFile file(SOURCE);
  const auto intArg = args({{Types::INT(), VarianceKind::NONE}});
  EXPECT_TRUE(file.type("Box").isGeneric());
  EXPECT_TRUE(file.type("List").isGeneric());
  EXPECT_FALSE(structOf(file.symbol("Box"), intArg).isGeneric());
  EXPECT_FALSE(structOf(file.symbol("Box"), args({})).isGeneric());
  EXPECT_FALSE(file.type("D").isGeneric());
  EXPECT_FALSE(structOf(makeClass("Hand.Made")).isGeneric());  // no declaration node
}

TEST(StructTypeTest, BaseOfFollowsTheInheritanceTransitively) {
  ParsedFile file(SOURCE);
  const struct {
    const char* base;
    const char* derived;
    bool isBase;
  } cases[] = {
      {"I", "C", true},  {"I", "B", true},  {"B", "C", true},  {"C", "B", false},
      {"I", "D", false}, {"C", "C", false}, {"D", "C", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file.type(c.base).isBaseOf(file.type(c.derived)), c.isBase) << c.base << " of " << c.derived;
  }
  EXPECT_FALSE(file.type("I").isBaseOf(optionalOf(file.type("C"), OptionalKind::NULLABLE)));
}

TEST(StructTypeTest, ClassAndInterfaceObjects) {
  ParsedFile file(SOURCE);
  const auto c = file.type("C");
  const auto i = file.type("I");
  EXPECT_TRUE(c.isClassObject());
  EXPECT_FALSE(c.isInterfaceObject());
  EXPECT_TRUE(i.isInterfaceObject());
  EXPECT_FALSE(i.isClassObject());
  EXPECT_EQ(c.getStructSymbol(), file.symbol("C"));
  EXPECT_EQ(type::StructObj(file.symbol("C")).getFqn(), "C");

  // An optional class still gives the symbol of the class inside, but is not a class object
  // itself.
  const auto optional = optionalOf(c, OptionalKind::EXISTENT);
  EXPECT_TRUE(optional.isStructOrOptionalStruct());
  EXPECT_FALSE(optional.isClassObject());
  EXPECT_EQ(optional.getStructSymbol(), file.symbol("C"));
  EXPECT_FALSE(optionalOf(Types::INT(), OptionalKind::NULLABLE).isStructOrOptionalStruct());
}

TEST(EnumTypeTest, TextIsTheNameAndIdentityIsTheSymbol) {
  auto color = makeEnum("Paint.Color");
  const auto type = enumOf(color);
  EXPECT_EQ(type.toString(), "Paint.Color");
  EXPECT_EQ(type.getEnumObjSymbol(), color);
  // Two separately made types over one symbol must hash alike.
  EXPECT_EQ(type.hashCode(), enumOf(color).hashCode());
}

TEST(GenericParameterTypeTest, SymbolAndUnmappedFlag) {
  auto T = makeGenericParam("Box.T");
  EXPECT_EQ(genericParamOf(T).getGenericParameterSymbol(), T);
  EXPECT_FALSE(genericParamOf(T).isUnmappedFuncGenericParam());
  // The flag belongs to the type, not the symbol: both types here are made from the same T.
  EXPECT_TRUE(genericParamOf(T, type::GenericParameter::Type::UNMAPPED).isUnmappedFuncGenericParam());
}

}  // namespace
}  // namespace zorv::compiler::testing
