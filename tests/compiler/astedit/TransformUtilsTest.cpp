// The transformation queries over type-checked snippets.

#include <gtest/gtest.h>

#include <string>

#include "TransformFixture.h"
#include "common/InternalError.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler {
namespace {

using testing::TransformFixture;

// Put in front of each row's snippet. Its names cover the kinds of operand the queries tell apart:
// built-in types, nullable ones, System wrappers, arrays, a dictionary, a class with a field and a
// property, and external values.
const char* const DECLARATIONS = R"(import System;
int x; int i; unsigned int n; bool t; string? s; string u;
System.Integer32 wi; System.Integer32 wj; System.Array<int> sa; int[] ia; int[]? ian;
System.Dictionary<int> dict;
class Obj { public int f; public property int q() { return 1; } public int m() { return q; } }
Obj obj;
external a, b, ext;
)";

// One expression with the types its operands are coerced to and the type of its result, all
// compared as text.
struct CoercionRow {
  const char* expression;
  const char* left;
  const char* right;
  const char* result;  // of getBinExprResType over the operands' recorded types; "" to skip
};

class CoercionTypes : public ::testing::TestWithParam<CoercionRow> {};

TEST_P(CoercionTypes, OfBinaryExpression) {
  const CoercionRow& row = GetParam();
  TransformFixture fixture(std::string(DECLARATIONS) + row.expression + ";\n");
  // The row's expression is the last thing in the source, so the last binary expression in walk
  // order is the one under test.
  auto* expression = fixture.nodes<parser::BinaryExpression>().back();
  auto [left, right] = fixture.utils.getLeftRightCoercionTypes(expression);
  EXPECT_EQ(left.toString(), row.left);
  EXPECT_EQ(right.toString(), row.right);
  if (*row.result) {
    // The result is computed from the operands' own recorded types, not from the coerced ones
    // above. For "wi < wj" it is given System.Integer32 twice, although both sides are coerced to
    // int.
    const ZorvType& l = global_annotation::getZorvType(expression->left.get());
    const ZorvType& r = global_annotation::getZorvType(expression->right.get());
    EXPECT_EQ(fixture.utils.getBinExprResType(expression->op, l, r).toString(), row.result);
  }
}

// Coercion and result can differ: "true & false" is computed on int but gives bool, and "a >>> b"
// keeps external operands but gives unsigned int. In a shift the right side becomes unsigned,
// while the left one does so only for ">>>", as "x << n" and "x >>> n" show.
INSTANTIATE_TEST_SUITE_P(Queries, CoercionTypes,
                         ::testing::Values(CoercionRow{"a >>> b", "external", "external", "unsigned int"},
                                           CoercionRow{"true & false", "int", "int", "bool"},
                                           CoercionRow{"ext & 5", "int", "int", "int"},
                                           CoercionRow{"x << n", "int", "unsigned int", "int"},
                                           CoercionRow{"x >>> n", "unsigned int", "unsigned int", "unsigned int"},
                                           CoercionRow{"s ?? u", "string?", "string", ""},
                                           CoercionRow{"obj instanceof Obj", "Obj", "Obj", "bool"},
                                           CoercionRow{"wi < wj", "int", "int", "bool"},
                                           CoercionRow{"wi + i", "int", "int", "int"},
                                           CoercionRow{"wi + ext", "external", "external", "external"}));

TEST(CoercionTypesFailure, MissingOperandRecordsAreInternalErrors) {
  // The fixture only supplies the query object; the expression below is not part of its program,
  // so the front end has recorded nothing for it.
  TransformFixture fixture(DECLARATIONS);
  // Made by hand: no recorded type, no operand-type record.
  parser::BinaryExpression shift;
  // One node is reused with three operators. Each call must throw instead of falling back to some
  // default type.
  shift.op = parser::BinaryExpression::Op::SHL;
  shift.left = std::make_unique<parser::NumericLiteral>();
  shift.right = std::make_unique<parser::NumericLiteral>();
  EXPECT_THROW(fixture.utils.getLeftRightCoercionTypes(&shift), common::InternalError);
  shift.op = parser::BinaryExpression::Op::ADD;
  EXPECT_THROW(fixture.utils.getLeftRightCoercionTypes(&shift), common::InternalError);
  shift.op = parser::BinaryExpression::Op::COALESCE;
  EXPECT_THROW(fixture.utils.getLeftRightCoercionTypes(&shift), common::InternalError);
}

struct ArrayAssignRow {
  const char* statement;
  bool expected;
};

// Gives the rows a suite of their own; the parameter is the statement and the expected answer.
class PlainAssignToArray : public ::testing::TestWithParam<ArrayAssignRow> {};

TEST_P(PlainAssignToArray, Decides) {
  const ArrayAssignRow& row = GetParam();
  TransformFixture fixture(std::string(DECLARATIONS) + row.statement + "\n");
  // The declarations contain no assignment expression of their own, and the row's statement comes
  // last.
  auto* assignment = fixture.nodes<parser::AssignmentExpression>().back();
  EXPECT_EQ(fixture.utils.isPlainAssignToArray(assignment), row.expected) << row.statement;
}

INSTANTIATE_TEST_SUITE_P(Queries, PlainAssignToArray,
                         ::testing::Values(ArrayAssignRow{"ian[i] = 1;", true}, ArrayAssignRow{"sa[i] = 1;", true},
                                           ArrayAssignRow{"ia[i] = 1;", true}, ArrayAssignRow{"ia[i] += 1;", false},
                                           ArrayAssignRow{"dict[\"k\"] = 1;", false},
                                           ArrayAssignRow{"obj.f = 1;", false}));

// A property named bare inside its class is no plain id; a member expression never
// is, not even of a plain field; a variable is.
TEST(NonPropertyId, PropertiesAndMemberAccessesAreNot) {
  TransformFixture fixture(std::string(DECLARATIONS) + "x;\nobj.f;\n");
  parser::Identifier* property = nullptr;
  // The name q also belongs to the property's declaration. The return statement as parent picks
  // out the bare use inside m().
  for (auto* id : fixture.nodes<parser::Identifier>("q")) {
    if (id->parent && parser::isa<parser::ReturnStatement>(id->parent)) property = id;
  }
  ASSERT_NE(property, nullptr);
  EXPECT_FALSE(fixture.utils.isNonPropertyId(property));
  auto members = fixture.nodes<parser::MemberExpression>();
  ASSERT_FALSE(members.empty());
  // The last member expression is the appended "obj.f", a plain field.
  EXPECT_FALSE(fixture.utils.isNonPropertyId(members.back()));
  parser::Identifier* variable = nullptr;
  // The declaration of x carries the same name, so only the identifier standing alone as a
  // statement is taken.
  for (auto* id : fixture.nodes<parser::Identifier>("x")) {
    if (id->parent && parser::isa<parser::ExpressionStatement>(id->parent)) variable = id;
  }
  ASSERT_NE(variable, nullptr);
  EXPECT_TRUE(fixture.utils.isNonPropertyId(variable));
}

TEST(InternalScope, EachRequestForAnEmptyBlockMakesANewChildScope) {
  TransformFixture fixture(std::string(DECLARATIONS) + "if (t) { }\nif (t) { x; }\n");
  auto blocks = fixture.nodes<parser::BlockStatement>();
  parser::BlockStatement* empty = nullptr;
  parser::BlockStatement* filled = nullptr;
  // Only blocks directly under an if are considered, which keeps the bodies inside the class Obj
  // out. The two ifs then differ in whether their block has statements.
  for (auto* block : blocks) {
    if (block->parent && parser::isa<parser::IfStatement>(block->parent))
      (block->body.empty() ? empty : filled) = block;
  }
  ASSERT_TRUE(empty && filled);
  auto first = fixture.utils.getInternalScopeOf(empty);
  auto second = fixture.utils.getInternalScopeOf(empty);
  ASSERT_TRUE(first && second);
  // Two requests give two scopes, so a caller that declares something in the scope must keep the
  // one it got and not ask again.
  EXPECT_NE(first, second);
  // The new scope hangs below the scope recorded on the block itself. Both links are weak and have
  // to be locked for the comparison.
  EXPECT_EQ(first->parent.lock(), empty->scope.lock());
  // Asking for a scope must not leave a helper statement behind in the block.
  EXPECT_TRUE(empty->body.empty());
  // A block with statements already has an inner scope, recorded on its first statement, and that
  // one is returned.
  EXPECT_EQ(fixture.utils.getInternalScopeOf(filled), filled->body.front()->scope.lock());
  auto* structure = static_cast<parser::Structure*>(fixture.node<parser::ClassDeclaration>("Obj"));
  // For a class the answer is the scope of its symbol, where its members are found.
  EXPECT_EQ(fixture.utils.getInternalScopeOf(structure), structure->symbol->asStruct()->scope);
}

}  // namespace
}  // namespace zorv::compiler
