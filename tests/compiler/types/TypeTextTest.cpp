/*
 * Pins the texts that types print as, and the names that kinds stream as. Each type has a plain
 * text and a debug text, which differ for the mixed containers and for multi-choices, where the
 * debug text lists the alternatives. A table of cases checks both texts together, and a separate
 * test shows that nested arrays merge into one node, which explains how they print.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/TypeFixtures.h"

namespace zorv::compiler::testing {
namespace {

// One row of the table. An empty debugText stands for "same as text", so a row cannot ask for a
// debug text that is empty while the plain one is not.
struct TextCase {
  const char* what;
  ZorvType type;
  std::string text;
  std::string debugText;  // when it differs from text
};

TEST(TypeTextTest, PlainAndDebugTexts) {
  auto foo = makeClass("Foo");
  auto systemArray = makeClass("System.Array");
  // Read again in the table after the move: a moved-from type is a valid NONE and prints as one.
  ZorvType movedFrom = Types::INT();
  ZorvType taken = std::move(movedFrom);
  // The same value serves as a parameter type and as an entry of the generic parameter list, so
  // the generic rows show both places in one text.
  const auto T = genericParamOf(makeGenericParam("f.T"));

  // In an empty dictionary each level above the first wraps the text once: depth 1 is "{}", depth
  // 2 "{_: {}}" and depth 3 "{_: {_: {}}}". Variance is a prefix to the whole array or argument,
  // "descend" for covariance and "ascend" for contravariance. For callables a variadic index of -1
  // means none, and type arguments replace the names between the angle brackets, while the
  // parameter list still shows f.T.
  const TextCase cases[] = {
      {"NONE", Types::NONE(), "<NONE>", ""},
      {"moved-from value", movedFrom, "<NONE>", ""},
      {"ERROR", Types::ERROR(), "<ERROR>", ""},
      {"MODULE", Types::MODULE(), "module", ""},
      {"OVERLOAD", Types::OVERLOAD(), "<OVERLOAD>", ""},
      {"LABEL", Types::LABEL(), "<LABEL>", ""},
      {"MIXED_ARRAY", Types::MIXED_ARRAY(), "external[]", "<MIXED_ARRAY>"},
      {"MIXED_DICT", Types::MIXED_DICT(), "System.Dictionary<external>", "<MIXED_DICT>"},
      {"EMPTY_ARRAY 0", ZorvType::createEmptyArray(0), "", ""},
      {"EMPTY_ARRAY 2", ZorvType::createEmptyArray(2), "[][]", ""},
      {"EMPTY_DICT 0", ZorvType::createEmptyDict(0), "{", ""},
      {"EMPTY_DICT 1", ZorvType::createEmptyDict(1), "{}", ""},
      {"EMPTY_DICT 2", ZorvType::createEmptyDict(2), "{_: {}}", ""},
      {"EMPTY_DICT 3", ZorvType::createEmptyDict(3), "{_: {_: {}}}", ""},
      {"BASE 7", ZorvType(type::Base(type::Base::Kind::SIGNED_BYTE)), "signed byte", ""},
      {"BASE 0", ZorvType(type::Base(type::Base::Kind::NONE)), "<NONE>", ""},
      {"nullable", optionalOf(Types::INT(), OptionalKind::NULLABLE), "int?", ""},
      {"existent", optionalOf(Types::INT(), OptionalKind::EXISTENT), "int+", ""},
      {"nullable and existent", optionalOf(Types::INT(), OptionalKind::NULLABLE_AND_EXISTENT), "int?+", ""},
      {"array over an array", arrayOf(arrayOf(Types::INT(), 1), 2), "int[][][]", ""},
      {"covariant array", arrayOf(structOf(foo), 1, VarianceKind::COVARIANCE), "descend Foo[]", ""},
      {"contravariant array", arrayOf(Types::INT(), 2, VarianceKind::CONTRAVARIANCE), "ascend int[][]", ""},
      {"class with a covariant argument", structOf(systemArray, args({{Types::INT(), VarianceKind::COVARIANCE}})),
       "System.Array<descend int>", ""},
      {"class with two arguments",
       structOf(foo, args({{Types::INT(), VarianceKind::NONE}, {Types::STRING(), VarianceKind::CONTRAVARIANCE}})),
       "Foo<int,ascend string>", ""},
      {"class with a present empty list", structOf(foo, args({})), "Foo<>", ""},
      {"class without a list", structOf(foo), "Foo", ""},
      {"nodes print nested types plainly", structOf(foo, args({{Types::MIXED_DICT(), VarianceKind::NONE}})),
       "Foo<System.Dictionary<external>>", ""},
      {"external callable", callable(Types::EXTERNAL(), {Types::INT()}), "function(int)", ""},
      {"VOID_NO_ARG_CB", Types::VOID_NO_ARG_CB(), "void()", ""},
      {"STRING_NO_ARG_CB", Types::STRING_NO_ARG_CB(), "string()", ""},
      {"variadic parameter", callable(Types::VOID(), {Types::INT(), Types::STRING()}, {"a", "rest"}, 1),
       "void(int a, ...string rest)", ""},
      {"missing names count as empty", callable(Types::INT(), {Types::INT(), Types::BOOLEAN()}, {"x"}),
       "int(int x, bool)", ""},
      {"generic callable", callable(Types::VOID(), {T}, {"x"}, -1, list({T})), "void<f.T>(f.T x)", ""},
      {"instantiated callable",
       callable(Types::VOID(), {T}, {"x"}, -1, list({T}), args({{Types::INT(), VarianceKind::NONE}})),
       "void<int>(f.T x)", ""},
      {"unmapped generic parameter", genericParamOf(makeGenericParam("f.T"), type::GenericParameter::Type::UNMAPPED),
       "f.T", ""},
      {"enumeration", enumOf(makeEnum("M.Color")), "M.Color", ""},
      {"multi-choice", multi({Types::INT(), Types::BYTE()}), "int", "int,byte"},
      {"multi-choice with an empty debug text", multi({ZorvType::createEmptyArray(0), Types::INT()}), "", "int"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type.toString(), c.text) << c.what;
    // Falls back to the plain text when the row gives no debug text. The last row depends on a
    // detail of joining: its first alternative prints as nothing, and the debug text is "int"
    // without a leading comma.
    EXPECT_EQ(c.type.toDebugString(), c.debugText.empty() ? c.text : c.debugText) << c.what;
  }
}

TEST(TypeTextTest, ArrayOfArrayIsOneNodeOfTheInnermostElement) {
  // The inner depth 1 and the outer depth 2 add up to 3, and the outer covariance replaces the
  // inner contravariance.
  const auto type = arrayOf(arrayOf(Types::INT(), 1, VarianceKind::CONTRAVARIANCE), 2, VarianceKind::COVARIANCE);
  EXPECT_EQ(type.countArrayDepth(), 3u);
  EXPECT_EQ(type.getMultiArrayElementType(), Types::INT());
  EXPECT_EQ(type.getArrayVariance(), VarianceKind::COVARIANCE);
  // Built in one step, the array is equal to the nested one, so equality cannot depend on how an
  // array was put together.
  EXPECT_EQ(type, arrayOf(Types::INT(), 3, VarianceKind::COVARIANCE));
}

// Ties each numeric value to its name, so reordering the kinds or inserting one in the middle
// fails here. Values past the last kind, starting at 17, stream as "<ERROR>", which differs from
// "ERROR", the name of the real kind 8.
TEST(TypeTextTest, KindsStreamTheirNames) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "NONE"},
      {1, "ARRAY"},
      {2, "BASE"},
      {3, "CALLABLE"},
      {4, "STRUCT"},
      {5, "ENUM"},
      {6, "GENERIC_PARAMETER"},
      {7, "OPTIONAL"},
      {8, "ERROR"},
      {9, "MODULE"},
      {10, "OVERLOAD"},
      {11, "LABEL"},
      {12, "MIXED_ARRAY"},
      {13, "EMPTY_ARRAY"},
      {14, "EMPTY_DICT"},
      {15, "MIXED_DICT"},
      {16, "AMBIGUOUS_INTEGRAL"},
      {17, "<ERROR>"},
      {0xFFFFFFFFu, "<ERROR>"},
  };
  for (const auto& [value, name] : cases) {
    std::ostringstream out;
    out << static_cast<Kind>(value);
    // The number is added to the message because two rows expect the same name.
    EXPECT_EQ(out.str(), name) << value;
  }
}

}  // namespace
}  // namespace zorv::compiler::testing
