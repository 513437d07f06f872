// The typing rules of statements, declarations, this, super, literals and
// function expressions, run over whole snippets; and the context they set up.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "CheckerFixture.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/Parser.h"
#include "parser/ast/NodeUtils.h"
#include "support/Sanitizers.h"

namespace zorv::compiler {
namespace {

using testing::CheckerFixture;

// The diagnostics of type checking the snippet, as FrontEnd prints them.
std::vector<std::string> checkedDiagnostics(const std::string& source, bool withStdLib = true) {
  // A new fixture per call keeps the messages of one snippet out of the next. The messages exist
  // only once check() has run.
  CheckerFixture f(source, withStdLib);
  f.check();
  return f.diagnostics();
}

// For a node whose type is still open, the debug text lists the alternatives separated by commas,
// preferred one first, so comparing it checks their order as well. An error type prints as
// <ERROR>.
std::string recordedType(const parser::Node* node) { return global_annotation::getZorvType(node).toDebugString(); }

struct DiagnosticsRow {
  const char* source;
  // Each message ends with the file name t, a line counted from 1 and a column counted from 0. In
  // class A { A() { return this; } } sixteen characters stand before the return, hence t 1:16. A
  // message about two places lists both.
  std::vector<std::string> expected;
};

// The whole list is compared, so an additional, missing or reordered message fails the row, and an
// empty list demands that the snippet is accepted without any message.
void expectDiagnostics(const std::vector<DiagnosticsRow>& rows, bool withStdLib = true) {
  for (const DiagnosticsRow& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(checkedDiagnostics(row.source, withStdLib), row.expected);
  }
}

// A constructor may leave with a bare return but may not return a value. A function expression is
// judged by its own return type, wherever it stands. The throw in function f() passes because this
// has type external there. A type parameter can be caught only when its bound makes it an
// exception: T : Exception is accepted, a plain T is not.
TEST(StatementRules, ReturnThrowAndCatchAreCheckedAgainstTheirContext) {
  expectDiagnostics({
      {"class A { A() { return this; } }", {"E0135 Class constructors cannot return a value @ t 1:16"}},
      {"class A { A() { return; } }", {}},
      // A function nested in a constructor returns to its own caller.
      {"class A { A() { (void () { return this; }); } }", {"E5000 Cannot convert `A' to `void' @ t 1:34"}},
      {"class A { A() { (A () { return this; }); } }", {}},
      {"class A { int f() { return this; } }", {"E5000 Cannot convert `A' to `int' @ t 1:27"}},
      {"class A { A f() { return this; } void g() { return; } }", {}},
      {"class NotExc { void f() { throw this; } }",
       {"E5049 'throw' expects 'external', 'System.Exception', or a subclass of 'System.Exception' @ t 1:26"}},
      {"import System;\nclass Failure : Exception { void f() { throw this; } }", {}},
      {"function f() { throw this; }", {}},
      {"void g() { try { } catch (int e) { } }",
       {"E5050 Cannot catch `int', only exceptions and externals can be used in catch clause @ t 1:26"}},
      {"void g() { try { } catch (e) { } try { } catch (external e) { } finally { } }", {}},
      {"import System;\nclass Failure : Exception { }\nvoid g() { try { } catch (Failure e) { } }", {}},
      {"import System;\nvoid g<T : Exception>() { try { } catch (T e) { } }", {}},
      {"void g<T>() { try { } catch (T e) { } }",
       {"E5050 Cannot catch `T', only exceptions and externals can be used in catch clause @ t 1:29"}},
  });
}

TEST(StatementRules, ARefusedCatchTypeIsRecordedAsError) {
  CheckerFixture f("void g() { try { } catch (int e) { } }");
  f.check();
  // The written int is no longer on record after the refusal: the type node of the catch variable
  // itself holds ERROR.
  EXPECT_EQ(global_annotation::getZorvType(f.node<parser::CatchClause>()->param->type.get()), Types::ERROR());
}

// The record on a return is the type of the function around it. The constructor's bare return
// gives void, f gives A, and g gives ERROR because A does not convert to int.
TEST(StatementRules, AReturnRecordsTheTypeItReturnsTo) {
  CheckerFixture f("class A {\nA() { return; }\nA f() { return this; }\nint g() { return this; }\n}");
  f.check();
  std::vector<std::string> types;
  for (auto* statement : f.nodes<parser::ReturnStatement>()) types.push_back(recordedType(statement));
  EXPECT_EQ(types, (std::vector<std::string>{"void", "A", "<ERROR>"}));
}

TEST(StatementRules, AReturnWithoutEnclosingFunctionBodyIsRefused) {
  // check() is left out on purpose. It would enter the functions and supply the return types whose
  // absence is tested here.
  CheckerFixture f("class A { void f() { return; } void g() { return; } }");
  const std::vector<parser::ReturnStatement*> statements = f.nodes<parser::ReturnStatement>();
  // Reached on its own: outside any function body, then directly in a class body.
  f.peer.visit(statements[0]);
  EXPECT_EQ(f.peer.result(), Types::ERROR());
  {
    // NONE on top of the return type stack stands for a class body. The guard takes it off again
    // at the closing brace, so the block limits how long it counts.
    common::Guard classBody = f.peer.pushReturnType(Types::NONE());
    f.peer.visit(statements[1]);
    EXPECT_EQ(f.peer.result(), Types::ERROR());
  }
  // Both visits give the same message, so an empty stack and a NONE on top are refused alike.
  EXPECT_EQ(f.diagnostics(), (std::vector<std::string>{
                                 "E0130 'return' statements are only allowed inside functions @ t 1:21",
                                 "E0130 'return' statements are only allowed inside functions @ t 1:42",
                             }));
}

// Every statement kind leads the visitor to its parts: each this below is typed.
TEST(StatementRules, EveryStatementKindTypesTheExpressionsInside) {
  CheckerFixture f(
      "class A { void m() {\n"
      "if (this) { this; } else { this; }\n"
      "while (this) this;\n"
      "do { this; } while (this);\n"
      "for (this; this; this) { this; }\n"
      "label: { this; break label; }\n"
      "with (this) { this; }\n"
      "try { this; } catch (e) { this; } finally { this; }\n"
      "switch (this) { case this: this; default: this; }\n"
      "for (this.k in this) { this; }\n"
      "foreach (this.v in this) { this; }\n"
      "(this, this);\n"
      "(function() { this; });\n"
      "} }");
  // Only the recorded types are compared afterwards. Diagnostics are not looked at, so the snippet
  // may use this in places where its type does not suit the statement.
  f.check();
  const std::vector<parser::ThisExpression*> uses = f.nodes<parser::ThisExpression>();
  // The count keeps a use from dropping out unnoticed. In the order of the snippet the statements
  // hold 3, 2, 2, 4, 1, 2, 3, 4, 3, 3, 2 and 1 uses, which makes 30. Adding a statement to the
  // snippet means adjusting this number.
  ASSERT_EQ(uses.size(), 30u);
  // The last use stands in a function expression inside the method, and it still has type A. The
  // line number printed on failure tells which statement was not reached.
  for (auto* use : uses) EXPECT_EQ(recordedType(use), "A") << use->getLoc().start.line;
}

TEST(StatementRules, SwitchCasesMatchTheSwitchTypeExactly) {
  // The first position in a message is the case expression and the second the switch expression.
  // In the first row the refused [] stands at column 60 and the switch's this at column 29. A case
  // that is accepted adds nothing, so the matching case this is not mentioned.
  expectDiagnostics({
      {"class A { void m() { switch (this) { case this: break; case []: break; default: } } }",
       {"E5053 Case clause types in 'switch' statement must be exactly the same type as its expression @ t 1:60, "
        "t 1:29"}},
      // The inner switch leaves the outer type in place for the later cases.
      {"class A { void m() { switch (this) { case this: switch ([]) { case []: } case {}: } } }",
       {"E5053 Case clause types in 'switch' statement must be exactly the same type as its expression @ t 1:78, "
        "t 1:29"}},
      // An empty array literal converts to the array switch type.
      {"class A { void m() { switch ([this]) { case []: case [this]: } } }", {}},
      {"function f() { switch (this) { case this: case []: } }", {}},
      // Over an external value a case must convert to external and be no class.
      {"external x;\nclass P { }\nswitch (x) { case \"a\": break; case new P(): break; case 1: break; }",
       {"E5054 Case expressions must be convertible to 'external' for 'switch' statements with 'external' "
        "expression type @ t 3:35, t 3:8"}},
  });
}

TEST(StatementRules, AMultiChoiceSwitchTypeIsReducedToItsFirstAlternative) {
  // The literal [this] starts with several possible array types, among them arrays of the base
  // class and of nullable elements.
  CheckerFixture f("class A { void m() { switch ([this]) { } } }");
  f.check();
  auto* discriminant = f.node<parser::SwitchStatement>()->discriminant.get();
  // With no cases to narrow it, the switch expression ends with its preferred type alone.
  EXPECT_EQ(recordedType(discriminant), "A[]");
}

// The acceptance rule is called directly here, which allows pairs of types that are awkward to
// write as a snippet. A case is accepted when one of its alternatives is the switch type itself,
// or is an empty array while the switch type is an array.
TEST(StatementRules, CaseTypeAcceptanceTable) {
  CheckerFixture f("class A { }");
  const ZorvType a = TypeCreator::createStruct(f.node<parser::ClassDeclaration>("A")->symbol->asStructShared());
  const ZorvType aArray = TypeCreator::createArrayType(a, 1, parser::VarianceKind::NONE);
  const ZorvType mixed(ZorvType::Kind::MIXED_ARRAY);
  const ZorvType empty = TypeCreator::createEmptyArray(1);
  // BYTE stands first, so acceptance under an int switch proves that later alternatives are tried
  // too. Under a short switch neither is the same type, and the pair is refused although a byte
  // would fit into a short.
  const ZorvType byteOrInt = TypeCreator::createMultiChoice({Types::BYTE(), Types::INT()});
  // This one is accepted for A[] through its empty array. A mixed array alone gives no such match.
  const ZorvType emptyOrMixed = TypeCreator::createMultiChoice({empty, mixed});
  struct Row {
    ZorvType caseType;
    ZorvType switchType;
    bool accepted;
  };
  const std::vector<Row> rows{
      {Types::INT(), Types::INT(), true},
      {Types::BYTE(), Types::INT(), false},
      {byteOrInt, Types::INT(), true},
      {byteOrInt, Types::SHORT(), false},
      {a, a, true},
      {empty, aArray, true},
      {aArray, mixed, false},
      {emptyOrMixed, aArray, true},
      {byteOrInt, aArray, false},
      {Types::STRING(), Types::STRING(), true},
      {empty, Types::STRING(), false},
  };
  for (const Row& row : rows) {
    // The case type goes first and the switch type second. The order matters, since an empty array
    // case is accepted for A[] by a rule that is not symmetric.
    EXPECT_EQ(f.peer.isCaseTypeAccepted(row.caseType, row.switchType), row.accepted)
        << row.caseType.toDebugString() << " in " << row.switchType.toDebugString();
  }
}

TEST(DeclarationRules, DeclarationShapesAreReported) {
  // For overloads the message goes to the generic members of the set. With h<T> and a plain h only
  // the first is reported, while k<T> and k<U> are both generic and both reported. The last row
  // applies the variadic rule to a function expression, whose message shows its type without a
  // name.
  expectDiagnostics({
      {"class Outer { class Inner { } }",
       {"E7000 Nested and inner classes are not allowed. Try declaring a 'private' or 'protected' class inside a "
        "'module' instead @ t 1:14"}},
      {"enum E { A }\nclass C : E { }",
       {"E5009 `E' is not a class or interface. Only classes and interfaces can be inherited from @ t 2:10"}},
      {"class K<T : function> { }\nclass L<U : enum> { }",
       {"E0000 ''function' parameter constraint' is not supported yet @ t 1:8",
        "E0000 ''enum' parameter constraint' is not supported yet @ t 2:8"}},
      {"class P {\npublic property int q<T>() { return 1; }\npublic virtual void v<T>() { }\nvirtual void w() { }\n}",
       {"E0320 Properties cannot be generic @ t 2:16", "E0321 'virtual' methods cannot be generic @ t 3:15"}},
      {"void h<T>(T a) { }\nvoid h(int a, int b) { }\nvoid k<T>() { }\nvoid k<U>(U u) { }",
       {"E0000 Generic overloaded functions are not supported yet @ t 1:0",
        "E0000 Generic overloaded functions are not supported yet @ t 3:0",
        "E0000 Generic overloaded functions are not supported yet @ t 4:0"}},
      {"class Box<T> { void f() where T : int { } }", {"E0001 `T' has not been declared @ t 1:30"}},
      {"void f(...int a, ...int b, ...int c) { }\nclass A {\nA(...int a, ...int b) { }\n}",
       {"E5047 `void f(...int a, ...int b, ...int c)' cannot have more than one variadic parameter @ t 1:0",
        "E5047 `A(...int a, ...int b)' cannot have more than one variadic parameter @ t 3:0"}},
      {"(void (...int a, ...int b) { });",
       {"E5047 `void(...int a, ...int b)' cannot have more than one variadic parameter @ t 1:1"}},
  });
}

TEST(DeclarationRules, LibraryCodeMayUseUnsupportedGenericForms) {
  // The program t is empty and the forms stand in lib, whose third field is true, so a message
  // could come only from the library side. The same constraints, generic overload and where clause
  // are reported when they stand in an ordinary program, as the test above shows.
  testing::FrontEnd front({{"t", ""},
                           {"lib",
                            "module Lib {\nclass F<T : function> { }\nclass G<T : enum> { }\n"
                            "void h<T>(T a) { }\nvoid h(int a, int b) { }\n"
                            "class Box<T> { void f() where T : int { } }\n}",
                            true}},
                          true, false, true);
  EXPECT_EQ(front.diagnostics(), std::vector<std::string>{});
}

// The mark belongs to every member of a set with two or more entries, the first declared one
// included. A lone constructor or function stays unmarked.
TEST(DeclarationRules, OnlyConstructorsAndFunctionsOfAnOverloadSetAreMarkedOverloaded) {
  CheckerFixture f(
      "class One { One() { } }\nclass Two { Two() { } Two(int a) { } }\n"
      "void single() { }\nvoid twice() { }\nvoid twice(int a) { }");
  f.check();
  std::vector<bool> constructors;
  for (auto* constructor : f.nodes<parser::ConstructorDeclaration>()) {
    constructors.push_back(annotation::isMarkedAsOverloaded(constructor));
  }
  // One has a single constructor and Two has a pair, which gives false, true, true in source
  // order. Both classes declare constructors of their own, so no default one appears in the list.
  EXPECT_EQ(constructors, (std::vector<bool>{false, true, true}));
  std::vector<bool> functions;
  for (auto* function : f.nodes<parser::FunctionDeclaration>()) {
    functions.push_back(annotation::isMarkedAsOverloaded(function));
  }
  EXPECT_EQ(functions, (std::vector<bool>{false, true, true}));
}

// Whether the constructor's body starts with an inserted super() call, and how
// many statements it has.
std::pair<bool, size_t> bodyShape(parser::ConstructorDeclaration* constructor) {
  // An inserted call is told from a written one by its missing source locations: the statement,
  // the call and the super node all lack one, and there are no arguments. A super() typed by the
  // user has locations and therefore counts as not implicit.
  const auto& body = constructor->body->body;
  // front() on an empty vector is undefined, so an empty body has to be answered before it is
  // looked at.
  if (body.empty()) return {false, 0};
  // The first statement may be of any kind. A failed cast gives null, which carries on into call,
  // and the test for call comes first below, so statement is not dereferenced when it is null.
  auto* statement = dynamic_cast<parser::ExpressionStatement*>(body.front().get());
  auto* call = statement ? dynamic_cast<parser::CallExpression*>(statement->expression.get()) : nullptr;
  const bool implicit = call != nullptr && !statement->loc && !call->loc && call->arguments.empty() && call->callee &&
                        parser::isa<parser::SuperExpression>(call->callee) && !call->callee->loc;
  // The size includes an inserted statement: B() { } gives true and 1, and a body with two written
  // statements gives true and 3 after the insertion.
  return {implicit, body.size()};
}

TEST(DeclarationRules, ConstructorsOfDerivedClassesGetAnImplicitSuperCall) {
  struct Row {
    const char* source;
    // Default constructors are nodes of the tree as well and have their own entries, which is why
    // class A { } contributes one. In the second row a body that starts with this(1) or super()
    // gets nothing added. In the third the written super() comes second, so a call is still put in
    // front.
    std::vector<std::pair<bool, size_t>> constructors;  // in source order
  };
  // The first constructor is A's default one, which derives from System.Object.
  const std::vector<Row> rows{
      {"class A { }\nclass B : A { B() { } }", {{true, 1}, {true, 1}}},
      {"class A { }\nclass B : A { B() { this(1); } B(int x) { super(); } }", {{true, 1}, {false, 1}, {false, 1}}},
      {"class A { }\nclass B : A { B() { var x = 1; super(); } }", {{true, 1}, {true, 3}}},
      // B also gets a default constructor besides its static one.
      {"class A { }\nclass B : A { static B() { } }", {{true, 1}, {false, 0}, {true, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    // The constructors are changed during checking, so the shapes can be read only after check().
    CheckerFixture f(row.source);
    f.check();
    std::vector<std::pair<bool, size_t>> shapes;
    for (auto* constructor : f.nodes<parser::ConstructorDeclaration>()) shapes.push_back(bodyShape(constructor));
    EXPECT_EQ(shapes, row.constructors);
    // The inserted call must not cause a message of its own, not even in the row where a written
    // super() follows it.
    EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  }
}

// Nodes added during checking need the same links as parsed ones, or a walk up the parents or a
// scope lookup that starts from them would go wrong.
TEST(DeclarationRules, TheImplicitSuperCallIsLinkedIntoTheConstructor) {
  CheckerFixture f("class A { }\nclass B : A { B() { } }");
  f.check();
  // Both the default constructor of A and the written one of B get the call, so the unchecked
  // casts below hold whichever of the two is found.
  auto* constructor = f.node<parser::ConstructorDeclaration>();
  auto* statement = static_cast<parser::ExpressionStatement*>(constructor->body->body.front().get());
  auto* call = static_cast<parser::CallExpression*>(statement->expression.get());
  // The chain of parents is followed from the statement inwards: body, statement, call, super
  // node.
  EXPECT_EQ(statement->parent, constructor->body.get());
  EXPECT_EQ(call->parent, statement);
  EXPECT_EQ(call->callee->parent, call);
  for (parser::Node* node : std::vector<parser::Node*>{statement, call, call->callee.get()}) {
    // The scope is held weakly, so it is locked first, and then the comparison tells whether both
    // nodes share one scope object rather than two equal ones.
    EXPECT_EQ(node->scope.lock(), constructor->scope.lock());
  }
}

TEST(DeclarationRules, NoImplicitSuperCallWithoutABaseClass) {
  // Without the library a class without a declared base has none.
  CheckerFixture own("class A { A() { } }", false);
  own.check();
  // The body stays empty: no call found and no statement counted.
  EXPECT_EQ(bodyShape(own.node<parser::ConstructorDeclaration>()), (std::pair<bool, size_t>{false, 0}));
  // System.Object is the root of the library's classes.
  CheckerFixture f("");
  // The empty snippet is there only to have the library checked.
  f.check();
  auto object = f.front.finder().getSystemObjectSymbol();
  // The loop below reads object->node, so the test stops here if the library class was not found.
  ASSERT_NE(object, nullptr);
  for (parser::Node* node : testing::allNodes(dynamic_cast<parser::Node*>(object->node))) {
    if (parser::isa<parser::ConstructorDeclaration>(node)) {
      // Only the first half of the shape is compared, as the library's constructors may have
      // statements of their own.
      EXPECT_FALSE(bodyShape(static_cast<parser::ConstructorDeclaration*>(node)).first);
    }
  }
}

// The flags follow a few rules. Entering a function from a class body sets method, and from a
// method or constructor it keeps that flag and adds nested. A function expression in a class body
// sets method and nested at once, since it belongs to a field initialiser. At the top level
// nothing is set. In all rows classBody is false inside.
TEST(FunctionContext, FlagsOnEntryToAFunctionBodyAndBack) {
  struct Flags {
    bool classBody, constructor, method, nested;
    // The defaulted comparison covers all four members, so one wrong flag fails a row.
    bool operator==(const Flags&) const = default;
  };
  struct Row {
    const char* what;
    // Chooses between the two entry functions, which differ for a class body: a declaration there
    // is a method, an expression there counts as nested as well.
    bool expression;
    Flags before;
    Flags inside;
  };
  // classBody, constructor, method, nested
  const std::vector<Row> rows{
      {"function at the top level", false, {false, false, false, false}, {false, false, false, false}},
      {"method", false, {true, false, false, false}, {false, false, true, false}},
      {"function in a method", false, {false, false, true, false}, {false, false, true, true}},
      {"function in a constructor", false, {false, true, false, false}, {false, true, false, true}},
      {"function in a nested function", false, {false, false, false, true}, {false, false, false, true}},
      {"function expression in a field initialiser", true, {true, false, false, false}, {false, false, true, true}},
      {"function expression in a method", true, {false, false, true, false}, {false, false, true, true}},
      {"function expression in a constructor", true, {false, true, false, false}, {false, true, false, true}},
      {"function expression at the top level", true, {false, false, false, false}, {false, false, false, false}},
  };
  // The program is empty because the rows set the flags themselves; the fixture only supplies the
  // checker behind the peer.
  CheckerFixture f("", false);
  // The lambda reads the checker's current flags at each call, so it serves for the state inside
  // and for the state after leaving.
  auto flags = [&] {
    return Flags{f.peer.inClassBody(), f.peer.inConstructor(), f.peer.inMethod(), f.peer.inNestedFunction()};
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The peer hands out references to the checker's own flags. All four are written for every
    // row, so nothing is left over from the row before.
    f.peer.inClassBody() = row.before.classBody;
    f.peer.inConstructor() = row.before.constructor;
    f.peer.inMethod() = row.before.method;
    f.peer.inNestedFunction() = row.before.nested;
    {
      // Entering returns a guard that undoes the change at the end of the block. It must have a
      // name: a temporary would restore the flags before they could be compared.
      common::Guard restore =
          row.expression ? f.peer.enterFunctionExpressionContext() : f.peer.enterFunctionDeclarationContext();
      EXPECT_EQ(flags(), row.inside);
    }
    // The row's starting flags have to be back in full, including those that entering cleared.
    EXPECT_EQ(flags(), row.before);
  }
}

TEST(FunctionContext, NestedFunctionsKeepTheClassContextAndAreLeftBehindCleanly) {
  CheckerFixture f(
      "class A {\n"
      "void() field = void () { this; };\n"
      "void m() { void inner() { this; } (function() { this; }); }\n"
      "A() { void inner() { this; } }\n"
      "}");
  f.check();
  // The field initialiser, both functions in the method and the one in the constructor see the
  // instance of A.
  for (auto* use : f.nodes<parser::ThisExpression>()) EXPECT_EQ(recordedType(use), "A") << use->getLoc().start.line;
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  // After the walk the checker must hold no context: no flag set, no return type on the stack and
  // no current class. Anything left here would affect what is visited next.
  EXPECT_FALSE(f.peer.inClassBody() || f.peer.inConstructor() || f.peer.inMethod() || f.peer.inNestedFunction());
  EXPECT_TRUE(f.peer.returnTypes().empty());
  EXPECT_EQ(f.peer.currentStruct(), nullptr);
}

TEST(ContextExpressions, ThisAndSuperDependOnTheEnclosingClass) {
  // These rows run with the library, so class A has System.Object as its base and may use super. A
  // function declared with the function keyword may use this but not super.
  expectDiagnostics({
      {"this;",
       {"E0115 'this' can only be used in external functions and class instance fields, methods, and constructors "
        "@ t 1:0"}},
      {"void f() { this; }",
       {"E0115 'this' can only be used in external functions and class instance fields, methods, and constructors "
        "@ t 1:11"}},
      {"function f() { this; }\nclass A { A a = this; A() { this; } void m() { this; } }", {}},
      {"super;", {"E0120 'super' can only be used inside a subclass instance field, method, or constructor @ t 1:0"}},
      {"function f() { super; }",
       {"E0120 'super' can only be used inside a subclass instance field, method, or constructor @ t 1:15"}},
      {"class A { void m() { super; } }", {}},
  });
  // The same class A is refused without the library, because it then has no base class at all. A
  // class with a declared base is still accepted.
  expectDiagnostics({{"class A { void m() { super; } }",
                      {"E0118 'super' cannot be used on base classes. Class `A' must inherit from another class first "
                       "@ t 1:21"}},
                     {"class A { }\nclass B : A { void m() { super; } }", {}}},
                    false);
}

TEST(ContextExpressions, TypesOfThisAndSuper) {
  CheckerFixture f(
      "class Base<T> { void b() { this; } }\n"
      "class Derived : Base<int> { void d() { this; super; } }\n"
      "class Plain { void p() { super; } }\n"
      "function e() { this; }");
  f.check();
  // Those written in the source, not the calls super() of the default constructors.
  std::vector<parser::Node*> written;
  for (auto* node : testing::allNodes(f.program())) {
    // Calls inserted by the checker have no location, so the test on loc leaves only what the
    // snippet spells out.
    if ((parser::isa<parser::ThisExpression>(node) || parser::isa<parser::SuperExpression>(node)) && node->loc) {
      written.push_back(node);
    }
  }
  std::vector<std::string> types;
  for (auto* node : written) types.push_back(recordedType(node));
  // In order these are this in Base, this and super in Derived, super in Plain, and this in e. In
  // a generic class this carries the class's own parameter, and super shows the argument the
  // subclass gave, hence Base<int>.
  EXPECT_EQ(types, (std::vector<std::string>{"Base<Base.T>", "Derived", "Base<int>", "System.Object", "external"}));
  // Both refer to the class they stand in.
  auto derived = f.node<parser::ClassDeclaration>("Derived")->symbol;
  // The symbol and the type part ways for super: its type is Base<int>, yet the symbol it refers
  // to is Derived. The casts hold because the filter above lets through only this and super
  // expressions.
  EXPECT_EQ(global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(written[1])), derived);
  EXPECT_EQ(global_annotation::getSymbolOfDecl(static_cast<parser::Expression*>(written[2])), derived);
}

// The type of this in a generic class is made once for the class: the uses of each
// class, in walk order, see that class however the classes alternate.
TEST(ContextExpressions, ThisInEachGenericClassNamesThatClass) {
  CheckerFixture f(
      "class A<T> { void a() { this; } }\n"
      "class B<U> { void b() { this; this; } }\n"
      "class C { void c() { this; } }\n"
      "module M { class A<V> { void a() { this; } } }\n"
      "class D<W> : A<W> { void d() { this; } }\n"
      "class E<X> { void e() { this; } }");
  f.check();
  // With no messages, the types below are not the leftovers of a reported error.
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  std::vector<std::string> types;
  for (auto* use : f.nodes<parser::ThisExpression>()) types.push_back(recordedType(use));
  // Two classes are called A, and the module's one must print as M.A with its own parameter V. For
  // D<W>, which derives from A<W>, this is D and not the base. The two uses in B must agree with
  // each other.
  EXPECT_EQ(types, (std::vector<std::string>{"A<A.T>", "B<B.U>", "B<B.U>", "C", "M.A<M.A.V>", "D<D.W>", "E<E.X>"}));
}

TEST(ContextExpressions, ArrayAndDictionaryLiteralTypes) {
  struct Row {
    const char* literal;
    std::string type;
  };
  // The element's own class comes first, then its base, then the nullable forms of both. The first
  // entry is the one taken when nothing else decides.
  const std::string objects = "A[],System.Object[],A?[],System.Object?[]";
  const std::vector<Row> rows{
      {"[]", "[]"},
      {"[[], []]", "[][]"},
      {"[,]", "<MIXED_ARRAY>"},
      // The common type of objects is every ancestor, the preferred one first.
      {"[this]", objects},
      {"[this, this]", objects},
      {"([this])", objects},
      {"(this, [])", "[]"},
      // Callables also fit an external[] reading.
      {"[void () { }]", "void()[],System.Function<void()>[],void()?[],System.Function<void()>?[],<MIXED_ARRAY>"},
      {"{}", "{}"},
      {"{a: this}",
       "System.Dictionary<A>,System.Dictionary<System.Object>,System.Dictionary<A?>,System.Dictionary<System.Object?>"},
      {"{a: [,]}", "System.Dictionary<external>,System.Dictionary<external[]?>,<MIXED_DICT>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.literal);
    // The parentheses give the test one node by which to find the literal, whatever kind it is.
    CheckerFixture f(std::string("class A { void m() { (") + row.literal + "); } }");
    // The check without resolving leaves the alternatives on the literal; resolving would reduce
    // them to a single type.
    f.checkUnresolved();
    EXPECT_EQ(recordedType(f.node<parser::GroupExpression>()->expression.get()), row.type);
    EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
  }
}

// The deepest nesting of the literal in the snippet that the parser accepts.
int deepestAccepted(const std::function<std::string(int)>& snippet) {
  // The search goes down from 500, so the first depth that parses is the deepest one, and a parser
  // that accepted more would still give 500. If no depth parses, the result is 0, which the
  // callers' assertions reject.
  for (int depth = 500; depth > 0; --depth) {
    try {
      // Only success or failure of the parse counts. The tree is thrown away, and the option
      // spares building a symbol table. Exceptions other than ParseError pass through and fail the
      // test.
      parser::parse(snippet(depth), "t", parser::ParserOptions{parser::ParserOpt::NO_SYMBOL_TABLE});
      return depth;
    } catch (const parser::ParseError&) {
    }
  }
  return 0;
}

// Each level of nested literals adds the wrapper and nullable forms of every
// alternative of the level below (fourfold per level for integers). At the depths
// of the first column every alternative is kept, as many as the second column
// says; a literal nested as deep as the parser accepts is typed at once, with the
// same preferred alternative and a bounded number of others.
TEST(ContextExpressions, NestedLiteralsKeepTheirPreferredTypeToTheNestingLimit) {
  const auto nested = [](const std::string& open, const std::string& inner, const std::string& close) {
    // The strings are captured by copy because the returned function outlives this call. With
    // depth 2, nested("[", "1", "]") gives [[1]] and nested("", "int", "[]") gives int[][], so one
    // helper makes both literals and type names.
    return [=](int depth) {
      std::string text = inner;
      for (int i = 0; i < depth; ++i) text = open + text + close;
      return text;
    };
  };
  struct Row {
    const char* what;
    std::function<std::string(int)> literal;
    std::function<std::string(int)> preferred;
    int completeDepth;
    size_t completeAlternatives;
  };
  const std::vector<Row> rows{
      {"integers", nested("[", "1", "]"), nested("", "int", "[]"), 4, 2070},
      {"strings", nested("[", "\"a\"", "]"), nested("", "string", "[]"), 5, 1110},
      {"dictionaries", nested("{a: ", "1", "}"), nested("System.Dictionary<", "int", ">"), 6, 1087},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The row is captured by reference, which is sound because the lambda is used only within this
    // round of the loop.
    const auto snippet = [&](int depth) { return "class A { void m() { (" + row.literal(depth) + "); } }"; };
    const int deepest = deepestAccepted(snippet);
    // This makes sure the deep case really is deep; with a small parser limit the time check below
    // would say little.
    ASSERT_GT(deepest, 400);
    for (const int depth : {row.completeDepth, deepest}) {
      CheckerFixture f(snippet(depth));
      // The clock starts after the fixture is built, so its construction is not counted against
      // the budget.
      const auto start = std::chrono::steady_clock::now();
      f.checkUnresolved();
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      EXPECT_LT(took.count(), zorv::testing::timeBudget(15.0)) << depth;
      // The reference goes to the record on the node and stays valid as long as the fixture does.
      const ZorvType& type = global_annotation::getZorvType(f.node<parser::GroupExpression>()->expression.get());
      // toString gives the preferred type alone, so the same comparison works for both depths: at
      // depth 4 the integer literal reads int[][][][].
      EXPECT_EQ(type.toString(), row.preferred(depth));
      if (depth == row.completeDepth) {
        EXPECT_EQ(type.splitMultiChoiceTypes().size(), row.completeAlternatives);
      } else {
        // Every alternative stays, the nullable forms of each level included.
        if (row.what == std::string("integers")) {
          // Builds the type that is nullable at each inner level. The loop runs depth - 1 times
          // and the last array is added outside it without a question mark, so depth 3 gives
          // int?[]?[]?[].
          ZorvType nullable = TypeCreator::createNullable(Types::INT());
          for (int i = 1; i < depth; ++i) {
            nullable =
                TypeCreator::createNullable(TypeCreator::createArrayType(nullable, 1, parser::VarianceKind::NONE));
          }
          EXPECT_TRUE(type.hasTypeAsMultiChoice(TypeCreator::createArrayType(nullable, 1, parser::VarianceKind::NONE)));
        }
      }
      EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
    }
  }
}

// A literal whose alternatives are too many to list keeps them described; its
// walk lists them in the order, and without the repeats, of the listing built
// level by level from the listed ancestor sets, and it holds each of them.
TEST(ContextExpressions, DescribedLiteralAlternativesWalkAsTheirListing) {
  struct Row {
    const char* what;
    std::string open, inner, close;
    int listedDepth;  // the deepest literal still listed
    int depth;        // compared up to this depth
    bool dictionary;
  };
  // In each row depth is greater than listedDepth, so the loop over the levels runs at least once:
  // for integers it compares depths 5 and 6.
  const std::vector<Row> rows{
      {"integers", "[", "1", "]", 4, 6, false},
      {"strings", "[", "\"a\"", "]", 5, 6, false},
      {"dictionaries", "{a: ", "1", "}", 7, 8, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string literal = row.inner;
    for (int i = 0; i < row.depth; ++i) literal = row.open + literal + row.close;
    CheckerFixture f("import System; class A { void m() { (" + literal + "); } }");
    f.checkUnresolved();
    ASSERT_EQ(f.diagnostics(), std::vector<std::string>{});
    // The test needs a cast checker of its own to work out ancestors; it shares the fixture's
    // wrappers, finder and type utilities, so both judge by the same types.
    const CastChecker cast(f.wrappers, f.front.finder(), f.typeUtils);
    const auto dictOf = [&](const ZorvType& value) {
      return TypeCreator::createStructWithSingleGenericArg(f.front.finder().getSystemDictionarySymbol(), value,
                                                           parser::VarianceKind::NONE);
    };
    // The literals from the outermost in.
    std::vector<const parser::Expression*> levels;
    // The walk follows the first element or property at each step. The loop header has no step of
    // its own, because each branch sets e, and null ends the walk at the innermost value.
    for (const parser::Expression* e = f.node<parser::GroupExpression>()->expression.get(); e != nullptr;) {
      levels.push_back(e);
      if (const auto* array = dynamic_cast<const parser::ArrayExpression*>(e)) {
        e = array->elements.empty() ? nullptr : array->elements.front().get();
      } else if (const auto* object = dynamic_cast<const parser::ObjectExpression*>(e)) {
        e = object->properties.empty() ? nullptr : object->properties.front()->value.get();
      } else {
        e = nullptr;
      }
    }
    // One entry per nesting level plus the number or string in the middle. From here on
    // levels[row.depth - n] is the literal that has n levels.
    ASSERT_EQ(levels.size(), static_cast<size_t>(row.depth + 1));
    // The starting point is the deepest literal that still has a real list. For integers that is
    // depth 4 of 6, so levels[2].
    ZorvType expected = global_annotation::getZorvType(levels[row.depth - row.listedDepth]);
    ASSERT_FALSE(expected.isDescribedMultiChoice());
    // A single type would make the comparison empty of meaning, so there must be several
    // alternatives to build on.
    ASSERT_EQ(expected.splitMultiChoiceTypes().size() > 1, true);
    for (int depth = row.listedDepth + 1; depth <= row.depth; ++depth) {
      SCOPED_TRACE(depth);
      // The listing of this level: containers of the listed ancestors of the one below.
      const ZorvType ancestors = cast.toFullMultiChoiceAncestors(expected, {CastChecker::CommonTypeOpt::NO_EXISTENT});
      // The set keeps the order of insertion and takes no repeats, so the order of the insert_back
      // calls below is part of what is expected.
      ZorvType::MultiChoiceSet listing;
      for (const ZorvType& alternative : ancestors.splitMultiChoiceTypes()) {
        if (row.dictionary) {
          if (alternative.getKind() == ZorvType::Kind::MIXED_DICT) {
            // A mixed dictionary contributes two entries, and the dictionary of dictionaries of
            // external has to come before the mixed one.
            listing.insert_back(dictOf(dictOf(Types::EXTERNAL())));
            listing.insert_back(alternative);
          } else {
            // Alternatives that count as external are all replaced by external itself. Several of
            // them therefore give one entry, placed where the first of them stood.
            listing.insert_back(dictOf(alternative.isExternalLike() ? Types::EXTERNAL() : alternative));
          }
        } else {
          listing.insert_back(TypeCreator::createArrayType(alternative, 1, parser::VarianceKind::NONE));
        }
      }
      const ZorvType mixed = row.dictionary ? Types::MIXED_DICT() : Types::MIXED_ARRAY();
      // The mixed form goes in last, and only if the literal one level down converts to external.
      if (cast.isImplicit(expected, Types::EXTERNAL())) listing.insert_back(mixed);
      const ZorvType& typed = global_annotation::getZorvType(levels[row.depth - depth]);
      ASSERT_TRUE(typed.isDescribedMultiChoice());
      const ZorvType::MultiChoiceSet& walked = typed.splitMultiChoiceTypes();
      // An assertion and not an expectation: std::equal below is given no end for the second range
      // and would read past it if the listing were shorter.
      ASSERT_EQ(walked.size(), listing.size());
      EXPECT_TRUE(std::equal(walked.begin(), walked.end(), listing.begin()));
      // Reducing the described type must give the same preferred alternative as the list would.
      EXPECT_EQ(typed.reduceToSingleType(), listing.front());
      size_t held = 0;
      // Membership is asked separately from the walk, since a type can list its alternatives
      // correctly and still answer wrongly when asked about one of them.
      for (const ZorvType& alternative : listing) held += typed.hasTypeAsMultiChoice(alternative) ? 1 : 0;
      EXPECT_EQ(held, listing.size());
      // Nor does it hold what the level below holds, nor that level's optional forms.
      size_t strays = 0;
      for (const ZorvType& alternative : ancestors.splitMultiChoiceTypes()) {
        // An alternative of the level below is a stray if this level claims to hold it although
        // the listing does not have it.
        if (!listing.contains(alternative) && typed.hasTypeAsMultiChoice(alternative)) ++strays;
      }
      EXPECT_EQ(strays, 0u);
      // The listing becomes the level below for the next round. It is moved from here, so the
      // comparisons that use it have to come first.
      expected = TypeCreator::createMultiChoice(std::move(listing));
    }
  }
}

// Typed declarations, calls and casts of nested literals answer as when every
// alternative of the literal was listed (the answers of each row are those of
// that listing where it finishes, up to nine levels); thirty levels deep they
// answer the same at once.
TEST(ContextExpressions, NestedLiteralsAnswerAsTheirWholeSetOfAlternatives) {
  // Wraps inner depth times. With depth 2 the dictionary helper below gives {a: {a: 1}}, and its
  // type helper gives System.Dictionary<System.Dictionary<int>>.
  const auto nest = [](int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text = inner;
    for (int i = 0; i < depth; ++i) text = open + text + close;
    return text;
  };
  const auto list = [&](int depth, const std::string& inner) { return nest(depth, "[", inner, "]"); };
  const auto dict = [&](int depth, const std::string& inner) { return nest(depth, "{a: ", inner, "}"); };
  const auto arrayType = [&](int depth, const std::string& element, const std::string& dimension) {
    return nest(depth, "", element, dimension);
  };
  const auto dictType = [&](int depth, const std::string& value) {
    return nest(depth, "System.Dictionary<", value, ">");
  };
  struct Row {
    std::string what;
    std::string body;
    // The columns include the text import System; and the space after it, 15 characters. For the
    // string row, string a = and its space add 11, which puts the literal at 26. In the row with
    // the wrong element the type takes 18 and the name with its equals sign 5, giving 38.
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows{
      {"nullable levels, 5", arrayType(5, "int?", "[]?") + " a = " + list(5, "1") + ";", {}},
      {"nullable levels, 7", arrayType(7, "int?", "[]?") + " a = " + list(7, "1") + ";", {}},
      {"nullable levels, 9", arrayType(9, "int?", "[]?") + " a = " + list(9, "1") + ";", {}},
      {"nullable levels, 30", arrayType(30, "int?", "[]?") + " a = " + list(30, "1") + ";", {}},
      {"byte elements, 8", arrayType(8, "byte", "[]") + " a = " + list(8, "1") + ";", {}},
      {"nullable strings, 7", arrayType(7, "string?", "[]") + " a = " + list(7, "\"s\"") + ";", {}},
      {"wrapper level, 6", "System.Array<int[][][][]>[] a = " + list(6, "1") + ";", {}},
      {"dictionaries, 6", dictType(6, "int") + " a = " + dict(6, "1") + ";", {}},
      {"nullable dictionaries, 6", dictType(6, "int?") + " a = " + dict(6, "1") + ";", {}},
      {"nullable dictionaries, 30", dictType(30, "int?") + " a = " + dict(30, "1") + ";", {}},
      {"dictionaries of external, 6", dictType(5, "external") + " a = " + dict(6, "1") + ";", {}},
      {"two elements, 6", "var a = [" + list(5, "1") + ", " + list(5, "2") + "];", {}},
      {"two elements, 30", "var a = [" + list(29, "1") + ", " + list(29, "2") + "];", {}},
      {"null element, 6", "var a = [" + list(5, "1") + ", null];", {}},
      {"number and string elements, 6", "var a = [" + list(5, "1") + ", " + list(5, "\"a\"") + "];", {}},
      {"integer and double elements, 6",
       arrayType(6, "double", "[]") + " a = [" + list(5, "1") + ", " + list(5, "1.5") + "];",
       {}},
      {"into external, 6", "external e = " + list(6, "1") + ";", {}},
      {"overloads, 6", "void f(string s) {} void f(int?[][][][][][] a) {} void g() { f(" + list(6, "1") + "); }", {}},
      {"wrong element, 6",
       arrayType(6, "string", "[]") + " a = " + list(6, "1") + ";",
       {"E5000 Cannot convert `int[][][][][][]' to `string[][][][][][]' @ t 1:38"}},
      {"too shallow, 6",
       arrayType(5, "int", "[]") + " a = " + list(6, "1") + ";",
       {"E5000 Cannot convert `int[][][][][][]' to `int[][][][][]' @ t 1:33"}},
      {"into a string, 7",
       "string a = " + list(7, "1") + ";",
       {"E5000 Cannot convert `int[][][][][][][]' to `string' @ t 1:26"}},
      {"into a string, 30",
       "string a = " + list(30, "1") + ";",
       {"E5000 Cannot convert `" + arrayType(30, "int", "[]") + "' to `string' @ t 1:26"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto start = std::chrono::steady_clock::now();
    // The message names the literal by its preferred type only, even at thirty levels, and not by
    // its list of alternatives.
    EXPECT_EQ(checkedDiagnostics("import System; " + row.body), row.expected);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // The budget covers building the program as well as checking it, since the clock starts before
    // the fixture exists.
    EXPECT_LT(took.count(), zorv::testing::timeBudget(20.0));
  }
}

// The overload whose parameter type comes first among the alternatives of a
// nested literal is chosen, as with the whole listed set, also when both come
// after the nullable forms of a level.
TEST(ContextExpressions, NestedLiteralChoosesTheOverloadOfItsEarlierAlternative) {
  // Seven levels is beyond the depth at which integer literals are listed in the tests above, and
  // thirty is far beyond it.
  for (const int depth : {7, 30}) {
    SCOPED_TRACE(depth);
    std::string literal = "1";
    for (int i = 0; i < depth; ++i) literal = "[" + literal + "]";
    std::string dims;
    // For depth 7 the loop adds five pairs of brackets and the next line adds []?[], seven
    // dimensions in total, with the question mark just inside the outermost one.
    for (int i = 2; i < depth; ++i) dims += "[]";
    dims += "[]?[]";
    CheckerFixture f("import System; class A { static void f(byte" + dims + " a) {} static void f(int" + dims +
                     " a) {} void m() { f(" + literal + "); } }");
    f.check();
    EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
    const auto* call = f.node<parser::CallExpression>();
    ASSERT_NE(call, nullptr);
    // The byte overload is declared first, so the result shows that the order of the literal's
    // alternatives decides, where int comes before byte, and not the order of the declarations.
    EXPECT_EQ(global_annotation::getZorvType(call->arguments.front().get()).toString(), "int" + dims);
  }
}

// Conversions, common types and overloads of literals nested as deep as the
// parser accepts are answered at once, failing ones included.
TEST(ContextExpressions, NestedLiteralQuestionsAreBoundedToTheNestingLimit) {
  const auto list = [](int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
  };
  const auto dims = [](int depth, const std::string& element, const std::string& dimension) {
    std::string text = element;
    for (int i = 0; i < depth; ++i) text += dimension;
    return text;
  };
  // The limit is measured for a plain literal in parentheses. The rows stay a few levels below it,
  // since an array or a declaration around the literal takes up room too.
  const int deepest = deepestAccepted([&](int depth) { return "(" + list(depth, "1") + ");"; });
  ASSERT_GT(deepest, 400);
  // Type annotations count toward the limit too.
  const int typed = deepest / 2 - 10;
  struct Row {
    std::string what;
    std::string body;
    // The column in the wrong element row is computed because the type's length depends on the
    // limit: 15 for the import, 6 for string, 2 for each pair of brackets and 5 for the name and
    // equals sign.
    std::vector<std::string> expected;
  };
  const std::vector<Row> rows{
      {"into a string",
       "string a = " + list(deepest - 2, "1") + ";",
       {"E5000 Cannot convert `" + dims(deepest - 2, "int", "[]") + "' to `string' @ t 1:26"}},
      {"into an object", "Object o = " + list(deepest - 2, "1") + ";", {}},
      {"with null", "var a = [" + list(deepest - 3, "1") + ", null];", {}},
      {"with another", "var a = [" + list(deepest - 3, "1") + ", " + list(deepest - 3, "2") + "];", {}},
      {"nullable levels", dims(typed, "int?", "[]?") + " a = " + list(typed, "1") + ";", {}},
      {"wrong element",
       dims(typed, "string", "[]") + " a = " + list(typed, "1") + ";",
       {"E5000 Cannot convert `" + dims(typed, "int", "[]") + "' to `" + dims(typed, "string", "[]") +
        "' @ t 1:" + std::to_string(15 + 6 + 2 * typed + 5)}},
      {"overloads",
       "void f(string s) {} void f(int?" + dims(typed, "", "[]") + " a) {} void g() { f(" + list(typed, "1") + "); }",
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto start = std::chrono::steady_clock::now();
    // A refused conversion has to be as quick as an accepted one, although it can succeed with no
    // alternative.
    EXPECT_EQ(checkedDiagnostics("import System; " + row.body), row.expected);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), zorv::testing::timeBudget(15.0));
  }
}

TEST(ContextExpressions, LiteralsWithoutCommonTypeAndWithoutLibrary) {
  // An object does not convert to the external of an elision.
  CheckerFixture mixed("class A { void m() { ([, this]); ({a: this, b: [,]}); } }");
  mixed.check();
  // The snippet has two groups, the array literal first and the dictionary literal second.
  const auto values = mixed.nodes<parser::GroupExpression>();
  EXPECT_EQ(recordedType(values[0]->expression.get()), "<ERROR>");
  EXPECT_EQ(recordedType(values[1]->expression.get()), "<ERROR>");
  EXPECT_EQ(mixed.diagnostics(),
            (std::vector<std::string>{
                "E5034 Could not determine type for array literal. All elements in array literal must be the same, a "
                "mixture of primitive types, or descendants of the same base class @ t 1:22",
                "E5058 Could not determine type for dictionary literal. All values in dictionary literal must be the "
                "same, a mixture of primitive types, or descendants of the same base class @ t 1:34"}));
  // An element in error has been reported by its own rule.
  EXPECT_EQ(checkedDiagnostics("class A { void m() { ([this, [, this]]); ({a: [, this]}); } }"),
            (std::vector<std::string>{
                "E5034 Could not determine type for array literal. All elements in array literal must be the same, a "
                "mixture of primitive types, or descendants of the same base class @ t 1:29",
                "E5034 Could not determine type for array literal. All elements in array literal must be the same, a "
                "mixture of primitive types, or descendants of the same base class @ t 1:46"}));

  // Without the library there is no System.Dictionary to name. An empty literal then falls back to
  // the mixed dictionary, and one that holds an object finds no type and is reported.
  CheckerFixture f("class A { void m() { ({}); ({a: this}); } }", false);
  f.check();
  const auto groups = f.nodes<parser::GroupExpression>();
  EXPECT_EQ(recordedType(groups[0]->expression.get()), "<MIXED_DICT>");
  EXPECT_EQ(recordedType(groups[1]->expression.get()), "<ERROR>");
  EXPECT_EQ(f.diagnostics(),
            std::vector<std::string>{
                "E5058 Could not determine type for dictionary literal. All values in dictionary literal must be the "
                "same, a mixture of primitive types, or descendants of the same base class @ t 1:28"});
}

// Rules of other topics that depend on the class context set up here; they
// hold once identifiers and casts are typed.
TEST(ContextExpressions, InheritedGenericFieldsAndExternalThisCasts) {
  CheckerFixture f(
      "class A<T> { T value; void a() { value; } }\n"
      "class B : A<int> { void b() { value; } }\n"
      "class C { void m() { (function () { return (external) this; }); } }");
  f.check();
  std::vector<std::string> types;
  for (auto* use : f.nodes<parser::Identifier>("value")) {
    // The search by name also finds the identifier in the field's declaration, which is not a use
    // and has to be skipped.
    if (use->isReference()) types.push_back(recordedType(use));
  }
  // Inside A the field has the class's own parameter type. In B, which derives from A<int>, the
  // same field reads as int.
  EXPECT_EQ(types, (std::vector<std::string>{"A.T", "int"}));
  auto* cast = f.node<parser::CastExpression>();
  EXPECT_EQ(recordedType(cast), "external");
  // Without the cast, this in a function expression inside a method would have type C. The cast
  // changes the record of the operand too, not only its own.
  EXPECT_EQ(recordedType(cast->expression.get()), "external");
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
}

// The cast that makes this the JavaScript this of an external function reaches
// the this through any parentheses.
TEST(ContextExpressions, AnExternalCastOfThisLeavesExternalOnEveryNodeDownToTheThis) {
  CheckerFixture f("class C { void m() { (function () { return (external) ((this)); }); } }");
  f.check();
  std::vector<std::string> types;
  // The walk goes from the cast through two groups to this, four nodes in all. Each branch sets
  // the next node, and reaching this sets it to null, which ends the loop.
  for (parser::Node* node = f.node<parser::CastExpression>(); node != nullptr;) {
    types.push_back(recordedType(node));
    if (auto* cast = dynamic_cast<parser::CastExpression*>(node)) {
      node = cast->expression.get();
    } else if (auto* group = dynamic_cast<parser::GroupExpression*>(node)) {
      node = group->expression.get();
    } else {
      // The walk must end at the this expression; another kind of node here would mean that the
      // chain was cut short.
      EXPECT_EQ(node->kindId, parser::ThisExpression::ID);
      node = nullptr;
    }
  }
  EXPECT_EQ(types, (std::vector<std::string>{"external", "external", "external", "external"}));
  EXPECT_EQ(f.diagnostics(), std::vector<std::string>{});
}

TEST(EnumerationRules, EnumeratorsAreNumberedAndValidatedThroughTheEnumUtilities) {
  CheckerFixture f("enum E { A, B }\nenum F { A = 1 + 2 }");
  f.check();
  // A sum of two constants is refused as well: the value has to be a literal number, and 1 + 2 is
  // an expression.
  EXPECT_EQ(f.diagnostics(), (std::vector<std::string>{
                                 "E0123 'enum' members can only be initialized to a constant numeric value @ t 2:13",
                             }));
  const auto enumerators = f.nodes<parser::Enumerator>();
  ASSERT_EQ(enumerators.size(), 3u);
  std::vector<std::string> types;
  for (auto* enumerator : enumerators) types.push_back(recordedType(enumerator));
  // The refused enumerator gets ERROR in place of its enum type, while the two in E are
  // unaffected.
  EXPECT_EQ(types, (std::vector<std::string>{"E", "E", "<ERROR>"}));
  // B has no value in the source. Numbering adds a literal node to the tree, and its value is 1 as
  // the one after A.
  auto* b = dynamic_cast<parser::NumericLiteral*>(enumerators[1]->value.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->value, "1");
  // An enumerator reached on its own is in error.
  f.peer.visit(enumerators[0]);
  EXPECT_EQ(f.peer.result(), Types::ERROR());
}

}  // namespace
}  // namespace zorv::compiler
