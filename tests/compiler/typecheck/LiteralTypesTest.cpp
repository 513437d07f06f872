/*
 * Tests how the type checker types numeric literals, range-checks them as initialisers and marks
 * postponed generic checks. The literal tests build parser nodes by hand, without source text, and
 * pass them to TcUtils through a LiteralToolbox made once per test. Resulting types are compared
 * as texts, so a failing row prints readable lists. The last test uses no toolbox, because the
 * mark it follows is stored as an annotation on the node itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TcToolbox.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/TcAnnotations.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "support/FrontEnd.h"

namespace zorv::compiler {
namespace {

using LiteralToolbox = testing::TcToolbox;

// The value stays text, so a row can hold digits that no built-in integer could carry. The node
// has no sign: a negative number is expressed by a separate flag or by a surrounding unary node.
std::unique_ptr<parser::NumericLiteral> literal(const std::string& value, const std::string& suffix = "") {
  auto node = std::make_unique<parser::NumericLiteral>();
  node->value = value;
  node->suffix = suffix;
  return node;
}

// The forms an initialiser takes in the rows below.
enum class Form { PLAIN, MINUS, PLUS, GROUP };

// Builds the literal first and then moves it into the wrapper that the form asks for. MINUS with
// "129" gives a unary node over the literal 129, not a literal with the text "-129".
std::unique_ptr<parser::Expression> initialiser(Form form, const std::string& value, const std::string& suffix) {
  std::unique_ptr<parser::Expression> number = literal(value, suffix);
  switch (form) {
    case Form::PLAIN:
      return number;
    case Form::MINUS:
    case Form::PLUS: {
      auto unary = std::make_unique<parser::UnaryExpression>();
      unary->op = form == Form::MINUS ? parser::UnaryExpression::Op::MINUS : parser::UnaryExpression::Op::PLUS;
      unary->argument = std::move(number);
      // The parent link is a raw pointer to the heap node, so it stays valid when the unique_ptr
      // is returned. It is set through the wrapper's own field because number is empty after the
      // move.
      unary->argument->parent = unary.get();
      return unary;
    }
    case Form::GROUP: {
      auto group = std::make_unique<parser::GroupExpression>();
      group->expression = std::move(number);
      group->expression->parent = group.get();
      return group;
    }
  }
  // Each enumerator returns inside the switch, so this only gives the function a result for a
  // value outside the enumeration.
  return number;
}

// The alternatives of a multi-choice type, or the type itself, as texts.
std::vector<std::string> alternatives(const ZorvType& type) {
  std::vector<std::string> texts;
  // A single type becomes a list of one text, which lets rows such as 1.5, expected as just
  // double, share the comparison used for multi-choice types.
  if (type.getKind() != ZorvType::Kind::AMBIGUOUS_INTEGRAL) return {type.toString()};
  for (const ZorvType& alternative : type.splitMultiChoiceTypes()) texts.push_back(alternative.toString());
  return texts;
}

using Texts = std::vector<std::string>;

// The lists are compared as vectors, so the order of the alternatives counts as well as their
// presence. For 200 the signed byte drops out because its maximum is 127, while byte stays because
// it reaches 255.
TEST(LiteralTypes, NumericLiteralsListEveryTypeThatHoldsTheirValue) {
  const std::string twoPow63 = "9223372036854775808";
  // A one followed by 400 zeros is far above the largest finite double, about 1.8e308. The rows
  // still expect double as the only type for it, with either sign.
  const std::string beyondDouble = "1" + std::string(400, '0');
  struct Case {
    std::string value;
    // A suffix settles the type alone: 5 with "L" gives only long, where a bare 5 offers nine
    // types.
    std::string suffix;
    // Stands for a minus sign in front of the unsigned text. The value 128 with this flag means
    // -128 and still offers signed byte, while 129 means -129 and loses it.
    bool negative;
    Texts expected;
  } cases[] = {
      {"5",
       "",
       false,
       {"int", "unsigned int", "double", "long", "unsigned long", "byte", "signed byte", "short", "unsigned short"}},
      {"0",
       "",
       false,
       {"int", "unsigned int", "double", "long", "unsigned long", "byte", "signed byte", "short", "unsigned short"}},
      {"127",
       "",
       false,
       {"int", "unsigned int", "double", "long", "unsigned long", "byte", "signed byte", "short", "unsigned short"}},
      {"0",
       "",
       true,
       {"int", "unsigned int", "double", "long", "unsigned long", "byte", "signed byte", "short", "unsigned short"}},
      {"128", "", false, {"int", "unsigned int", "double", "long", "unsigned long", "byte", "short", "unsigned short"}},
      {"200", "", false, {"int", "unsigned int", "double", "long", "unsigned long", "byte", "short", "unsigned short"}},
      {"5", "", true, {"int", "double", "long", "signed byte", "short"}},
      {"128", "", true, {"int", "double", "long", "signed byte", "short"}},
      {"129", "", true, {"int", "double", "long", "short"}},
      {"3000000000", "", false, {"unsigned int", "double", "long", "unsigned long"}},
      {"999999999999999", "", false, {"double", "long", "unsigned long"}},
      {"9007199254740991", "", true, {"double", "long"}},
      {"9007199254740993", "", false, {"long", "unsigned long"}},
      {"2147483648", "", true, {"int", "double", "long"}},
      {"4294967296", "", false, {"double", "long", "unsigned long"}},
      {"007",
       "",
       false,
       {"int", "unsigned int", "double", "long", "unsigned long", "byte", "signed byte", "short", "unsigned short"}},
      {"1e3", "", false, {"int", "unsigned int", "double", "long", "unsigned long", "short", "unsigned short"}},
      {twoPow63, "", false, {"long", "unsigned long"}},
      {twoPow63, "", true, {"long"}},
      {"18446744073709551616", "", false, {"unsigned long"}},
      {"100000000000000000000", "", false, {"double"}},
      {"1.5", "", false, {"double"}},
      {"1000", "", false, {"int", "unsigned int", "double", "long", "unsigned long", "short", "unsigned short"}},
      {beyondDouble, "", false, {"double"}},
      {beyondDouble, "", true, {"double"}},
      {"5", "L", false, {"long"}},
      {"5", "UL", true, {"unsigned long"}},
      {"5", "f", false, {"float"}},
      {"5", "F", true, {"float"}},
      {"5", "d", false, {"double"}},
      {"1.5", "D", false, {"double"}},
  };
  LiteralToolbox box;
  for (const auto& c : cases) {
    // Cutting the value to 24 characters keeps the 401-digit rows from flooding the failure
    // output.
    SCOPED_TRACE(c.value.substr(0, 24) + c.suffix + (c.negative ? " negative" : ""));
    auto node = literal(c.value, c.suffix);
    EXPECT_EQ(alternatives(box.tcUtils.getAllIntegralTypes(node.get(), c.negative)), c.expected);
    // Both entry points must give the same alternatives in the same order for each row.
    EXPECT_EQ(alternatives(box.tcUtils.getIntegralType(node.get(), c.negative)), c.expected);
  }
}

TEST(LiteralTypes, InitialiserLiteralsAreCheckedAgainstTheTargetRange) {
  // In range, reported, not applicable.
  const uint32_t IN = 0, OUT = 1, NA = 2;
  struct Case {
    ZorvType target;
    // Only a bare literal or one under a minus gets a range verdict here. The value 300 for byte
    // is not applicable under a plus or in parentheses, although it would not fit.
    Form form;
    std::string value;
    std::string suffix;
    // The number checkInitExpression must return. For a byte target, 255 gives 0, 256 gives 1, and
    // 300 with the suffix "L" gives 2, since a suffixed literal is left out of this check.
    uint32_t verdict;
    std::string message;  // the 5013 text when reported
  } cases[] = {
      {Types::BYTE(), Form::PLAIN, "255", "", IN, ""},
      {Types::BYTE(), Form::PLAIN, "256", "", OUT, "Computed value `256' is out of range for type `byte'"},
      {Types::BYTE(), Form::MINUS, "1", "", OUT, "Computed value `-1' is out of range for type `byte'"},
      {Types::SIGNED_BYTE(), Form::MINUS, "128", "", IN, ""},
      {Types::SIGNED_BYTE(), Form::MINUS, "129", "", OUT,
       "Computed value `-129' is out of range for type `signed byte'"},
      {Types::SHORT(), Form::PLAIN, "32768", "", OUT, "Computed value `32768' is out of range for type `short'"},
      {Types::CHAR(), Form::PLAIN, "65535", "", IN, ""},
      {Types::CHAR(), Form::PLAIN, "65536", "", OUT, "Computed value `65536' is out of range for type `char'"},
      {Types::INT(), Form::PLAIN, "2147483647", "", IN, ""},
      {Types::INT(), Form::PLAIN, "2147483648", "", OUT, "Computed value `2147483648' is out of range for type `int'"},
      {Types::INT(), Form::MINUS, "2147483648", "", IN, ""},
      {Types::INT(), Form::MINUS, "2147483649", "", OUT, "Computed value `-2147483649' is out of range for type `int'"},
      {Types::INT(), Form::PLAIN, "1000", "", IN, ""},
      {Types::UNSIGNED_INT(), Form::PLAIN, "4294967296", "", OUT,
       "Computed value `4294967296' is out of range for type `unsigned int'"},
      {Types::UNSIGNED_INT(), Form::MINUS, "1", "", OUT, "Computed value `-1' is out of range for type `unsigned int'"},
      {Types::LONG(), Form::PLAIN, "5", "", IN, ""},
      {Types::LONG(), Form::MINUS, "9223372036854775808", "", IN, ""},
      {Types::LONG(), Form::PLAIN, "100000000000000000000", "", OUT,
       "Computed value `100000000000000000000' is out of range for type `long'"},
      {Types::UNSIGNED_LONG(), Form::PLAIN, "18446744073709551615", "", IN, ""},
      {Types::UNSIGNED_LONG(), Form::MINUS, "1", "", OUT,
       "Computed value `-1' is out of range for type `unsigned long'"},
      {Types::BYTE(), Form::PLUS, "300", "", NA, ""},
      {Types::BYTE(), Form::GROUP, "300", "", NA, ""},
      {Types::BYTE(), Form::PLAIN, "300", "L", NA, ""},
      {Types::INT(), Form::PLAIN, "1.5", "", NA, ""},
      {Types::INT(), Form::PLAIN, "1" + std::string(400, '0'), "", NA, ""},
      {Types::FLOAT(), Form::PLAIN, "5", "", NA, ""},
      {Types::DOUBLE(), Form::PLAIN, "5", "", NA, ""},
      {Types::STRING(), Form::PLAIN, "5", "", NA, ""},
      {Types::EXTERNAL(), Form::PLAIN, "5", "", NA, ""},
  };
  LiteralToolbox box;
  for (const auto& c : cases) {
    // The form's number is part of the trace because some rows differ in nothing else, such as 300
    // for byte under a plus and in parentheses.
    SCOPED_TRACE(c.target.toString() + " from " + c.value.substr(0, 24) + c.suffix + " form " +
                 std::to_string(static_cast<int>(c.form)));
    // A new log for each row makes the count of exactly one error below refer to this row alone.
    ErrorLog log;
    const auto init = initialiser(c.form, c.value, c.suffix);
    EXPECT_EQ(box.tcUtils.checkInitExpression(c.target, init.get(), log), c.verdict);
    if (c.verdict == OUT) {
      // A fatal assertion, because the next checks read element 0, which does not exist in an
      // empty list.
      ASSERT_EQ(log.getErrors().size(), 1u);
      EXPECT_EQ(log.getErrors()[0].id, 5013u);
      EXPECT_EQ(log.getErrors()[0].message, c.message);
    } else {
      // Not applicable must be as silent as in range; only the returned number tells the two
      // apart.
      EXPECT_FALSE(log.hasErrors());
    }
    ErrorLog again;
    // The result is true whenever the range check applied, whether the value fitted or not, and
    // false only for the not applicable rows. The separate log keeps a repeated report out of the
    // first one.
    EXPECT_EQ(box.tcUtils.skipOnIntegralRangeCheck(c.target, init.get(), again), c.verdict != NA);
  }
}

// Types with a definite form need the cast code, including int[] and a function type. External,
// nullable, mixed array and empty array types do not, so being an array does not decide the
// answer.
TEST(LiteralTypes, DeclaredTypesRecordedBeforeInitialiserChecks) {
  LiteralToolbox box;
  const ZorvType intArray = TypeCreator::createArrayType(Types::INT(), 1, parser::VarianceKind::NONE);
  const ZorvType callback = TypeCreator::createFunctionType(
      Types::VOID(), std::make_shared<const ZorvType::TypeList>(ZorvType::TypeList{Types::INT()}), {"x"}, -1);
  struct Case {
    ZorvType type;
    bool required;
  } cases[] = {
      {Types::STRING(), true},
      {Types::BOOLEAN(), true},
      {Types::INT(), true},
      {Types::CHAR(), true},
      {intArray, true},
      {callback, true},
      {Types::EXTERNAL(), false},
      {TypeCreator::createNullable(Types::INT()), false},
      {Types::MIXED_ARRAY(), false},
      {ZorvType::createEmptyArray(1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type.toString());
    EXPECT_EQ(box.tcUtils.isImplicitCastCodeRequired(c.type), c.required);
  }
}

TEST(PostponedGenericCheckMark, MarkLivesInTheExpressionRecord) {
  // One node is never marked, one is marked and then cleared, and one is only cleared, so no case
  // inherits annotations from another.
  parser::GenericInstantiation never, marked, removedOnly;
  EXPECT_FALSE(tc_annotation::isGenericCheckPostponed(&never));
  // Asking about the mark must not create a record on a node that has none.
  EXPECT_EQ(never.annotationCount(), 0u);

  tc_annotation::markAsPostponedGenericCheck(&marked);
  // Marking twice is deliberate: the single removal below must clear the mark, so it behaves as a
  // flag and not as a counter.
  tc_annotation::markAsPostponedGenericCheck(&marked);
  EXPECT_TRUE(tc_annotation::isGenericCheckPostponed(&marked));
  // A copy of the node carries the mark.
  const std::unique_ptr<parser::Node> copy = marked.clone();
  EXPECT_TRUE(tc_annotation::isGenericCheckPostponed(static_cast<parser::Expression*>(copy.get())));

  tc_annotation::removePostponedGenericCheckMark(&marked);
  EXPECT_FALSE(tc_annotation::isGenericCheckPostponed(&marked));
  // Removal resets the flag but leaves the record on the node, hence one annotation and not zero.
  EXPECT_EQ(marked.annotationCount(), 1u);

  // Removing an absent mark leaves a record that reads as not postponed.
  tc_annotation::removePostponedGenericCheckMark(&removedOnly);
  EXPECT_FALSE(tc_annotation::isGenericCheckPostponed(&removedOnly));
  const auto* record = removedOnly.getAnnotation<tc_annotation::ExpressionInfo>();
  // Clearing a node that had no record creates one, and this must hold before the record is
  // dereferenced.
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->genericCheckPostponed);
  EXPECT_EQ(tc_annotation::ExpressionInfo::KEY, "tc_expression_info");
}

}  // namespace
}  // namespace zorv::compiler
