/*
 * Checks the expression helpers: splitting dotted names, turning name chains into text, reading
 * numeric literals, telling read from written positions, and questions about casts, constructors,
 * optionals and dictionaries. Most tests are tables whose rows hold a piece of source or text and
 * the expected answers. The rows with source are parsed anew, and the node in question is found by
 * type or name. Where an answer depends on types or symbols, the test records them on the nodes
 * first, often after asking once without them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/InternalError.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/Optional.h"
#include "compiler/types/StructObj.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/Compilation.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {
namespace {

using namespace zorv::parser;
using symbol_table::Symbol;
using testing::Compilation;

// ---- Dotted names ----

TEST(AstUtilsNames, Components) {
  // The root ends at the first dot, while scope and member part at the last one, so the scope of a
  // name with three components keeps two of them.
  EXPECT_EQ(astutils::expressions::getRootName("System.Exceptions.CastException"), "System");
  EXPECT_EQ(astutils::expressions::getScopeName("System.Exceptions.CastException"), "System.Exceptions");
  EXPECT_EQ(astutils::expressions::getMemberName("System.Exceptions.CastException"), "CastException");
  // A name without a dot is its own root and its own member, and its scope is the empty string.
  EXPECT_EQ(astutils::expressions::getRootName("System"), "System");
  EXPECT_EQ(astutils::expressions::getScopeName("System"), "");
  EXPECT_EQ(astutils::expressions::getMemberName("System"), "System");
}

TEST(AstUtilsNames, CommonPrefixEndsAtAComponentBoundaryInBoth) {
  // System.Exception and System.Exceptions agree on 16 characters, but the match ends inside a
  // component of the second name, so the prefix falls back to System. System and Systems share no
  // whole component, and nothing is left.
  const struct {
    const char* a;
    const char* b;
    const char* prefix;
  } cases[] = {
      {"System.Exceptions.CastException", "System.Exceptions.KeyUnavailableException", "System.Exceptions"},
      {"System.Array", "System.Object", "System"},
      {"System.Exception", "System.Exceptions", "System"},
      {"System", "System.Array", "System"},
      {"System", "Systems", ""},
      {"System.Array", "System.Array", "System.Array"},
      {"Alpha", "Beta", ""},
      {"", "System", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(astutils::expressions::getCommonFqnPrefix(c.a, c.b), c.prefix) << c.a << " / " << c.b;
    // Asks again with the names swapped, because the result must not depend on which one comes
    // first.
    EXPECT_EQ(astutils::expressions::getCommonFqnPrefix(c.b, c.a), c.prefix) << c.b << " / " << c.a;
  }
}

TEST(AstUtilsNames, SuperModule) {
  EXPECT_TRUE(astutils::expressions::isSuperModuleOf("System", "System.Exceptions"));
  EXPECT_TRUE(astutils::expressions::isSuperModuleOf("System", "System.Exceptions.CastException"));
  // The relation is strict: a module is not a super module of itself.
  EXPECT_FALSE(astutils::expressions::isSuperModuleOf("System", "System"));
  // A dot with nothing after it names no submodule, so comparing the text up to the dot is not
  // enough.
  EXPECT_FALSE(astutils::expressions::isSuperModuleOf("System", "System."));
  // The first name is a textual prefix of the second, but the next character is an s and not a
  // dot.
  EXPECT_FALSE(astutils::expressions::isSuperModuleOf("System.Exception", "System.Exceptions"));
  EXPECT_FALSE(astutils::expressions::isSuperModuleOf("System.Exceptions", "System"));
}

// ---- Identifier expressions ----

// The expressions of the expression statements of a method body, in order.
class Chains : public ::testing::Test {
 protected:
  // The tests address these statements by index, from 0 for this.a.b to 5 for the lone x.
  // Inserting or moving one shifts the indices used below.
  Chains() : program({"class C : B { void m() { this.a.b; a.b.c; a[b].c; super.x.y; super[x].y; x; } }"}, false) {}

  // Uses at(), so an index past the last statement throws instead of reading out of range.
  Expression* statement(size_t index) const { return program.nodes<ExpressionStatement>().at(index)->expression.get(); }

  Compilation program;
};

TEST_F(Chains, StringsOfNameChains) {
  // A chain that begins with this can be turned into text, but it is no identifier expression, so
  // the stricter conversion has to throw.
  Expression* thisChain = statement(0);
  EXPECT_EQ(astutils::expressions::identifierExpressionWithThisSuperToString(thisChain), "this.a.b");
  EXPECT_EQ(astutils::expressions::identifierNodeToStr(thisChain), "this.a.b");
  EXPECT_FALSE(astutils::expressions::isIdentifierExpression(thisChain));
  // The try block gives access to the message, which is compared as well as the exception type.
  // FAIL() covers the case where nothing is thrown.
  try {
    astutils::expressions::identifierExpressionToString(thisChain);
    FAIL() << "no exception";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(),
                 "Internal Error 1: Tried to convert identifier to string but received invalid identifier expression.");
  }

  EXPECT_EQ(astutils::expressions::identifierExpressionToString(statement(1)), "a.b.c");
  EXPECT_EQ(astutils::expressions::identifierExpressionToString(statement(5)), "x");

  // The part a[b] is computed and has no fixed name, so even the conversion that accepts this and
  // super throws, with error number 4 instead of 1.
  Expression* computed = statement(2);
  EXPECT_FALSE(astutils::expressions::isStringifiableExpression(computed));
  EXPECT_FALSE(astutils::expressions::isIdentifierExpression(computed));
  try {
    astutils::expressions::identifierExpressionWithThisSuperToString(computed);
    FAIL() << "no exception";
  } catch (const common::InternalError& e) {
    EXPECT_STREQ(e.what(),
                 "Internal Error 4: Tried to convert MemberExpression to string but received invalid expression.");
  }
}

TEST_F(Chains, MembersOfSuper) {
  // In statement 3 the member x is named after super, and the further .y does not matter.
  // Statement 4 computes the member as super[x], and the other two do not start at super.
  EXPECT_TRUE(astutils::expressions::isSuperMemberNonComputeExpression(statement(3)));
  EXPECT_FALSE(astutils::expressions::isSuperMemberNonComputeExpression(statement(4)));
  EXPECT_FALSE(astutils::expressions::isSuperMemberNonComputeExpression(statement(1)));
  EXPECT_FALSE(astutils::expressions::isSuperMemberNonComputeExpression(statement(5)));
}

// ---- Literals ----

// The value assigned in "v = <text>;".
class Value {
 public:
  explicit Value(const std::string& text) : program({"v = " + text + ";"}, false) {}
  // The pointer leads into the tree of program, so the Value has to stay alive while the
  // expression is used.
  Expression* get() const { return program.node<AssignmentExpression>()->right.get(); }

  // Public, so that a test can also search for nodes inside the value, such as the x within a
  // cast.
  Compilation program;
};

TEST(AstUtilsLiterals, NumericValues) {
  // Results are clamped to the int64_t range. The digits 9223372036854775808 are one above the
  // maximum, so clamping them before applying the minus would give a result one above the minimum,
  // and the row expects the minimum itself. Negating that again would overflow, so the maximum is
  // expected. The fraction of 1.5 is dropped, and x, which is no number, gives 0.
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"5", 5},
      {"-5", -5},
      {"+5", 5},
      {"~5", 5},  // other unary operators leave the value
      {"-(5)", -5},
      {"- -5", 5},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"- -9223372036854775808", std::numeric_limits<int64_t>::max()},
      {"1.5", 1},
      {"0x10", 16},
      {"x", 0},
  };
  for (const auto& c : cases) {
    Value value(c.text);
    EXPECT_EQ(astutils::expressions::getNumericLiteralValue(value.get()), c.value) << c.text;
  }
}

TEST(AstUtilsLiterals, TextsTheFactoryMayKeep) {
  // Reading stops at the first character that does not fit, so 12abc gives 12 and abc gives 0. A
  // hexadecimal text without digits also gives 0, and one too large for int64_t gives the maximum.
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"0x10", 16}, {"0XfF", 255}, {"0x", 0},  {"0xFFFFFFFFFFFFFFFFFF", std::numeric_limits<int64_t>::max()},
      {"  42", 42}, {"-7", -7},    {"1.9", 1}, {"", 0},
      {"abc", 0},   {"12abc", 12},
  };
  Value value("1");
  // One literal node is reused and its text overwritten for each row, which reaches texts such as
  // the empty string without going through the parser. The cast relies on the source 1 being
  // parsed as a NumericLiteral.
  auto* literal = static_cast<NumericLiteral*>(value.get());
  for (const auto& c : cases) {
    literal->value = c.text;
    EXPECT_EQ(astutils::expressions::getNumericLiteralValue(literal), c.value) << '"' << c.text << '"';
  }
}

TEST(AstUtilsLiterals, Kinds) {
  Value suffixed("5L");
  Value negativeSuffixed("-5L");
  Value negative("-5");
  Value plain("5");
  Value character("`c`");
  Value array("[1]");
  // The sign does not take away the unsuffixed property, so -5 still counts as an unsuffixed
  // numeric expression. The suffix does: neither 5L nor -5L counts.
  EXPECT_TRUE(astutils::expressions::isUnsuffixedPositiveNumber(plain.get()));
  EXPECT_TRUE(astutils::expressions::isUnsuffixedNumericExpression(negative.get()));
  EXPECT_TRUE(astutils::expressions::isUnsuffixedNegativeNumber(negative.get()));
  EXPECT_FALSE(astutils::expressions::isUnsuffixedNegativeNumber(plain.get()));
  EXPECT_FALSE(astutils::expressions::isUnsuffixedNumericExpression(suffixed.get()));
  EXPECT_FALSE(astutils::expressions::isUnsuffixedNumericExpression(negativeSuffixed.get()));
  EXPECT_TRUE(astutils::expressions::isNonNullLiteral(array.get()));
  EXPECT_TRUE(astutils::expressions::isNonNullLiteral(plain.get()));
  EXPECT_FALSE(astutils::expressions::isNonNullLiteral(character.get()));
  // A signed number is an operator applied to a literal, not a literal, so -5 is refused where 5
  // is accepted.
  EXPECT_FALSE(astutils::expressions::isNonNullLiteral(negative.get()));
}

// ---- Positions ----

TEST(AstUtilsPositions, ReadAndWritten) {
  // The flags stand in the order of the five checks below. In x += y the target is written and
  // also read, so everything but pure holds. In x++ there is no assignment, so assignTarget is
  // false although x is written. A loop variable counts as a pure target and still as a right-hand
  // side.
  const struct {
    const char* source;
    const char* name;
    bool assignTarget, leftHandSide, pure, leftAndRight, rightHandSide;
  } cases[] = {
      {"x = y;", "x", true, true, true, false, false},
      {"x = y;", "y", false, false, false, false, true},
      {"x += y;", "x", true, true, false, true, true},
      {"x = (y);", "y", false, false, false, false, true},
      {"x++;", "x", false, true, false, true, true},
      {"--x;", "x", false, true, false, true, true},
      {"for (x in y) {}", "x", false, true, true, false, true},
      // Only the loop's own target is written, not what its container or body holds.
      {"for (x in y) z;", "z", false, false, false, false, true},
      {"foreach (x in f(z)) {}", "z", false, false, false, false, true},
      {"foreach (x in y.z) {}", "y", false, false, false, false, true},
      {"foreach (x in y) {}", "x", false, true, true, false, true},
      {"for (k in o) x;", "x", false, false, false, false, true},
      {"foreach (k in o) x;", "x", false, false, false, false, true},
      {"f(x);", "x", false, false, false, false, true},
  };
  for (const auto& c : cases) {
    Compilation program({c.source}, false);
    Expression* e = program.node<Identifier>(c.name);
    EXPECT_EQ(astutils::expressions::isLeftHandSideOfAssignExpr(e), c.assignTarget) << c.source << " " << c.name;
    EXPECT_EQ(astutils::expressions::isLeftHandSide(e), c.leftHandSide) << c.source << " " << c.name;
    EXPECT_EQ(astutils::expressions::isPureLeftHandSide(e), c.pure) << c.source << " " << c.name;
    EXPECT_EQ(astutils::expressions::isLeftAndRightHandSide(e), c.leftAndRight) << c.source << " " << c.name;
    EXPECT_EQ(astutils::expressions::isRightHandSide(e), c.rightHandSide) << c.source << " " << c.name;
  }
}

// The parser refuses "(x) = y", a pass may still make it: x is then neither the
// target nor read.
TEST(AstUtilsPositions, ParenthesisedTarget) {
  Compilation program({"x = y;"}, false);
  auto* assignment = program.node<AssignmentExpression>();
  auto group = std::make_unique<GroupExpression>();
  // Moving the pointers does not update the parent links, so both are set by hand: x points to the
  // group and the group to the assignment. The old target has to be moved out before the group
  // takes its place in left.
  group->expression = std::move(assignment->left);
  group->expression->parent = group.get();
  group->parent = assignment;
  assignment->left = std::move(group);

  Expression* x = program.node<Identifier>("x");
  EXPECT_FALSE(astutils::expressions::isLeftHandSideOfAssignExpr(x));
  EXPECT_FALSE(astutils::expressions::isLeftHandSide(x));
  EXPECT_FALSE(astutils::expressions::isRightHandSide(x));
  // The other side of the assignment was not touched and must still count as read.
  EXPECT_TRUE(astutils::expressions::isRightHandSide(program.node<Identifier>("y")));
}

TEST(AstUtilsPositions, Callee) {
  // Type arguments between name and parentheses do not matter, so f<int>(a) still has f as its
  // callee. As an argument, a type argument, the class of a new or the object in f.g, it is not
  // the callee.
  const struct {
    const char* source;
    bool callee;
  } cases[] = {
      {"f(a);", true},     {"f<int>(a);", true}, {"g(f);", false},
      {"g<f>(a);", false}, {"new f(a);", false}, {"f.g(a);", false},
  };
  for (const auto& c : cases) {
    Compilation program({c.source}, false);
    EXPECT_EQ(astutils::expressions::isCallExprCallee(program.node<Identifier>("f")), c.callee) << c.source;
  }
}

TEST(AstUtilsPositions, ResultUsed) {
  // The two for loops with i++ differ by the place of one semicolon: in the last part of the
  // header the value is dropped, while in the condition it decides whether the loop goes on.
  const struct {
    const char* source;
    bool used;
  } cases[] = {
      {"i++;", false},
      {"for (;; i++) {}", false},
      {"for (; i++;) {}", true},
      {"x = i++;", true},
  };
  for (const auto& c : cases) {
    Compilation program({c.source}, false);
    EXPECT_EQ(astutils::expressions::isResultUsed(program.node<UpdateExpression>()), c.used) << c.source;
  }
}

// ---- Other expression queries ----

TEST(AstUtilsExpressions, UnwrapNoOpWrappers) {
  Value cast("(int) ((x))");
  Value call("f(y, (x))");
  Expression* x = cast.program.node<Identifier>("x");
  // Without the CAST option the cast is kept, and the parentheses beneath it are not reached. With
  // it, the cast and both pairs of parentheses fall away, down to x.
  EXPECT_EQ(astutils::expressions::unwrapNopExpr(cast.get(), {}), cast.get());
  EXPECT_EQ(astutils::expressions::unwrapNopExpr(cast.get(), {astutils::expressions::UnwrapNopExprOpt::CAST}), x);
  EXPECT_EQ(astutils::expressions::unpackGroupExpressions(static_cast<CastExpression*>(cast.get())->expression.get()),
            x);

  auto* transparent = static_cast<CallExpression*>(call.get());
  EXPECT_EQ(astutils::expressions::unwrapNopExpr(transparent, {}), transparent);
  // Once marked, the call f(y, (x)) stands for its last argument, and the parentheses around that
  // are removed too. Before the mark the same call must come back unchanged.
  global_annotation::markAsTransparentCall(transparent);
  EXPECT_EQ(astutils::expressions::unwrapNopExpr(transparent, {}), call.program.node<Identifier>("x"));
}

TEST(AstUtilsExpressions, KindOfWhatANodeNames) {
  Compilation program({"x; this;"}, false);
  Expression* x = program.node<Identifier>("x");
  // Nothing is recorded on x yet. The code 0 therefore covers a missing symbol as well as a symbol
  // of a kind without a code, such as TYPED below.
  EXPECT_EQ(astutils::expressions::getKindOfNodeDecl(x), 0u);
  const std::pair<Symbol::Kind, uint32_t> cases[] = {
      {Symbol::Kind::CLASS, 1},  {Symbol::Kind::INTERFACE, 1},     {Symbol::Kind::ENUM, 2},
      {Symbol::Kind::MODULE, 3}, {Symbol::Kind::GENERIC_PARAM, 4}, {Symbol::Kind::TYPED, 0},
  };
  for (const auto& [kind, code] : cases) {
    global_annotation::setSymbolNodeRefersTo(x, std::make_shared<Symbol>(kind, nullptr));
    EXPECT_EQ(astutils::expressions::getKindOfNodeDecl(x), code) << kind;
  }
  auto* self = program.node<ThisExpression>();
  // A CLASS symbol gives code 1 on the identifier x but 0 here, so the form of the node counts as
  // well as the symbol it refers to.
  global_annotation::setSymbolNodeRefersTo(self, std::make_shared<Symbol>(Symbol::Kind::CLASS, nullptr));
  EXPECT_EQ(astutils::expressions::getKindOfNodeDecl(self), 0u);
}

TEST(AstUtilsExpressions, CallOfAnotherConstructor) {
  Compilation program({"class C : B {\n"
                       "  C() { this(1); }\n"
                       "  C(int a) { super(a); x(); }\n"
                       "  C(string s) { x(); this(1); }\n"
                       "  C(bool b) {}\n"
                       "}"},
                      false);
  auto constructors = program.nodes<ConstructorDeclaration>();
  ASSERT_EQ(constructors.size(), 4u);
  // The first call expression in the program is the this(1) of the first constructor, hence index
  // 0 on both sides.
  EXPECT_EQ(astutils::expressions::getAnotherConstrCall(constructors[0]), program.nodes<CallExpression>()[0]);
  // A call of super counts as well, and the index is its position among the statements of the
  // body.
  EXPECT_EQ(astutils::expressions::getAnotherConstrCallStmtIndex(constructors[1]), 0);
  // Here this(1) comes second, after x(), and is not reported: just a call in first place counts.
  EXPECT_EQ(astutils::expressions::getAnotherConstrCall(constructors[2]), nullptr);
  // An empty body has no first statement to look at, and -1 stands for no such call.
  EXPECT_EQ(astutils::expressions::getAnotherConstrCallStmtIndex(constructors[3]), -1);
  EXPECT_TRUE(astutils::expressions::isFunctionLikeNode(constructors[0]));
  EXPECT_FALSE(astutils::expressions::isFunctionLikeNode(program.node<ClassDeclaration>()));
}

TEST(AstUtilsExpressions, OptionalUnwrap) {
  auto optional = [](ZorvType::OptionalKind kind) {
    return ZorvType(std::make_shared<type::Optional>(Types::INT(), kind));
  };
  const ZorvType nullableInt = optional(ZorvType::OptionalKind::NULLABLE);
  // The first type is the one converted from, the second the target. Going from NULLABLE to INT or
  // to EXISTENT drops the nullable part and counts; NULLABLE_AND_EXISTENT keeps it and does not.
  EXPECT_TRUE(astutils::expressions::isOptionalUnwrap(nullableInt, Types::INT()));
  EXPECT_FALSE(astutils::expressions::isOptionalUnwrap(nullableInt, nullableInt));
  EXPECT_TRUE(astutils::expressions::isOptionalUnwrap(nullableInt, optional(ZorvType::OptionalKind::EXISTENT)));
  EXPECT_FALSE(
      astutils::expressions::isOptionalUnwrap(nullableInt, optional(ZorvType::OptionalKind::NULLABLE_AND_EXISTENT)));
  // EXTERNAL is not an optional type either, but converting to it is no unwrapping.
  EXPECT_FALSE(astutils::expressions::isOptionalUnwrap(nullableInt, Types::EXTERNAL()));
  EXPECT_FALSE(astutils::expressions::isOptionalUnwrap(Types::INT(), Types::INT()));
}

// Casts between the types of "class A {} class B : A {} interface I {}".
TEST(AstUtilsExpressions, DownCasts) {
  Compilation program({"class A {} class B : A {} interface I {}\n"
                       "v = (B) a; v = (A) b; v = (I) a; v = (int) a; v = (B) b;"},
                      false);
  auto typeOf = [&](const char* name) {
    // Classes are tried first, and a name without a class is looked up as an interface. The casts
    // to Node* give both branches of the conditional one common type.
    auto* declaration = program.nodes<ClassDeclaration>(name).empty()
                            ? static_cast<Node*>(program.node<InterfaceDeclaration>(name))
                            : static_cast<Node*>(program.node<ClassDeclaration>(name));
    return TypeCreator::createStruct(declaration->asStructure()->symbol->asStructShared());
  };
  const struct {
    const char* target;
    const char* source;
    bool down;
  } cases[] = {{"B", "A", true}, {"A", "B", false}, {"I", "A", true}, {"int", "A", false}, {"B", "B", false}};
  auto casts = program.nodes<CastExpression>();
  // Casts and rows are paired by position, so the counts must match before cases is indexed in the
  // loop; the assertion is fatal for that reason.
  ASSERT_EQ(casts.size(), std::size(cases));
  for (size_t i = 0; i < casts.size(); ++i) {
    const auto& c = cases[i];
    global_annotation::insertType(casts[i]->type.get(),
                                  std::string(c.target) == "int" ? Types::INT() : typeOf(c.target));
    // The variables a and b are not declared in the source, so the type of the operand has to be
    // recorded by hand, like that of the target.
    global_annotation::insertType(casts[i]->expression.get(), typeOf(c.source));
    EXPECT_EQ(astutils::expressions::isDownCast(casts[i]), c.down) << c.target << " from " << c.source;
  }
  // No types are recorded in this tree, and the answer must then be false.
  Value unchecked("(B) a");
  EXPECT_FALSE(astutils::expressions::isDownCast(unchecked.program.node<CastExpression>()));
}

TEST(AstUtilsExpressions, DictionaryIndexing) {
  // This program keeps the default second argument of Compilation, and its finder is asked for the
  // system dictionary symbol below.
  Compilation program({"d[k]; d.k;"});
  auto members = program.nodes<MemberExpression>();
  ASSERT_EQ(members.size(), 2u);
  const auto& finder = program.finder();
  EXPECT_FALSE(astutils::expressions::isDictIndexOp(members[0], finder));  // nothing recorded on d
  auto args = std::make_shared<const ZorvType::GenericArgList>(
      ZorvType::GenericArgList{GenericArgType(Types::INT(), VarianceKind::NONE)});
  const ZorvType dict(ZorvType::Kind::STRUCT,
                      std::make_shared<type::StructObj>(finder.getSystemDictionarySymbol(), args));
  // Both objects get the same dictionary type, so the two answers can differ only through the form
  // of access: d[k] is an index operation, d.k is not.
  for (auto* member : members) global_annotation::insertType(member->object.get(), dict);
  EXPECT_TRUE(astutils::expressions::isDictIndexOp(members[0], finder));
  EXPECT_FALSE(astutils::expressions::isDictIndexOp(members[1], finder));
}

}  // namespace
}  // namespace zorv::compiler
