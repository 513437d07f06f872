// Method references used as values become function expressions: which accesses
// need one, and the closures made for `this`, `super` and other receivers.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/DirectedGraph.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/TransformFixture.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/LoweringHarness.h"
#include "support/TreePrinter.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::Types;
using compiler::ZorvType;
namespace records = compiler::global_annotation;

// Tests find an access by its printed text and take the first match, so a line added here that
// repeats an access can change which node a test works on. The two uses of obj.convert are
// deliberate: one is called, the other is stored as a value. b.get stands at the top level,
// outside any function, which is why its closure is made without an owner.
const char* const kSource =
    "class Item {\n"
    "  int n;\n"
    "  void print(int x) { }\n"
    "  int get() { return n; }\n"
    "  int convert<T>(T x) { return 1; }\n"
    "  static int make() { return 1; }\n"
    "  property int size() { return 1; }\n"
    "  property int v() { return n; }\n"
    "  property void v(int a) { n = a; }\n"
    "  void log(...int xs) { }\n"
    "}\n"
    "module M { void f(int x) { } }\n"
    "class Base { void print(int x) { } }\n"
    "class User : Base {\n"
    "  Item items = new Item();\n"
    "  void each(void(int) f) { }\n"
    "  void run(Item obj) {\n"
    "    each(this.print);\n"
    "    each(super.print);\n"
    "    each(this.items.print);\n"
    "    each(((Base) this).print);\n"
    "    obj.print(1);\n"
    "    obj.convert<int>(1);\n"
    "    auto c = obj.convert<int>;\n"
    "    auto s = Item.make;\n"
    "    int z = obj.size;\n"
    "    int w = obj.v;\n"
    "    auto mf = M.f;\n"
    "    auto l = obj.log;\n"
    "  }\n"
    "}\n"
    "Item b = new Item();\n"
    "int() f = b.get;\n";

class Closures : public ::testing::Test {
 protected:
  Closures()
      : fixture(kSource),
        typeUtils(compiler::ITypeUtils::create(fixture.front.finder(), fixture.wrappers)),
        helper(&fixture.front.finder(), fixture.modifiers, fixture.wrappers, *typeUtils, fixture.utils, &graph),
        generator(compiler::IClosureGenerator::create(fixture.front.finder(), fixture.modifiers, *typeUtils, helper)) {}

  // The member access of the user file that prints as the text.
  MemberExpression* access(const std::string& text) {
    // The text must be spelled as the tree printer writes it, not as in the source: ((Base)
    // this).print is found as ((Base)(this)).print.
    for (Node* node : allNodes(fixture.program())) {
      if (isa<MemberExpression>(node) && printTree(node) == text) return static_cast<MemberExpression*>(node);
    }
    throw std::out_of_range("no member access " + text);
  }

  // The owning slot of an argument or an initialiser.
  static std::unique_ptr<Expression>* slotOf(Expression* expression) {
    // Replacing a node needs the unique_ptr that owns it, not just the node. For a call the
    // arguments are compared by address, so an access that is the callee matches none of them and
    // ends in the exception below. A declarator has one candidate, its initialiser.
    if (auto* call = dynamic_cast<CallExpression*>(expression->parent)) {
      for (auto& argument : call->arguments) {
        if (argument.get() == expression) return &argument;
      }
    }
    if (auto* declarator = dynamic_cast<VariableDeclarator*>(expression->parent)) return &declarator->init;
    throw std::out_of_range("no slot");
  }

  // The method that contains the accesses under test except b.get; it is passed as the owner of
  // their closures.
  FunctionDeclaration* run() { return firstNodeOf<FunctionDeclaration>(fixture.program(), "run"); }

  // Replaces the access by its closure and returns the closure.
  Expression* close(const std::string& text, Declaration* owner) {
    MemberExpression* member = access(text);
    EXPECT_TRUE(generator->isClosureRequired(member)) << text;
    // Parent and type are read before generateClosure, because afterwards the slot holds a
    // different node and the access is no longer in its old place. The closure must take over
    // both: the parent link, so that walks up the tree still work, and the type, so that the
    // surrounding code sees a value of the same type as before.
    Node* parent = member->parent;
    const ZorvType type = records::getZorvType(member);
    auto* slot = slotOf(member);
    generator->generateClosure(member, owner, slot);
    EXPECT_EQ((*slot)->parent, parent) << text;
    EXPECT_EQ(records::getZorvType(slot->get()), type) << text;
    return slot->get();
  }

  // The dump numbers generated names afresh by their first appearance in the printed node. The
  // same variable can therefore be t2 in one expected string and t3 in another, and identity has
  // to be checked by symbol.
  static std::string show(const Node* node) { return LoweringHarness::dump(node); }

  // Members are built in this order, whatever the order of the initialiser list: typeUtils needs
  // the fixture, the helper needs typeUtils and the address of graph, and the generator needs the
  // helper. Moving one up would hand out a reference to an object not yet constructed.
  TransformFixture fixture;
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::AstModifyHelper::Graph graph;
  compiler::AstModifyHelper helper;
  std::unique_ptr<compiler::IClosureGenerator> generator;
};

TEST_F(Closures, WhichAccessesNeedAClosure) {
  struct Row {
    const char* access;
    bool required;
  };
  // A method taken as a value from an instance needs a closure, since a plain JavaScript function
  // value loses its receiver. Calling the method at once (obj.print), a static method, a property
  // or a module function needs none.
  for (const Row& row : {Row{"this.print", true}, Row{"super.print", true}, Row{"this.items.print", true},
                         Row{"b.get", true}, Row{"obj.log", true}, Row{"obj.print", false}, Row{"Item.make", false},
                         Row{"obj.size", false}, Row{"obj.v", false}, Row{"M.f", false}}) {
    EXPECT_EQ(generator->isClosureRequired(access(row.access)), row.required) << row.access;
  }
  // obj.convert<int>(1): the callee through a generic instantiation.
  int direct = 0;
  int value = 0;
  // Both uses print as obj.convert, so they are told apart by the answer: the call
  // obj.convert<int>(1) counts as direct, the initialiser of c as value.
  for (Node* node : allNodes(fixture.program())) {
    if (!isa<MemberExpression>(node) || printTree(node) != "obj.convert") continue;
    (generator->isClosureRequired(static_cast<MemberExpression*>(node)) ? value : direct)++;
  }
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(value, 1);
  // obj[name] with the method's symbol recorded is still no closure.
  auto& creator = helper.getNodeCreator();
  MemberExpression* print = access("obj.print");
  auto computed = creator.createSubscriptExpression(
      std::unique_ptr<Expression>(static_cast<Expression*>(print->object->clone().release())),
      creator.createStringLiteral("print", print->scope.lock()), records::getZorvType(print));
  // Type and symbol come from obj.print, but the subscript is not placed under a call, so the
  // expected false cannot come from its being a callee.
  records::setSymbolNodeRefersTo(computed.get(), records::getSymbolOfDecl(print));
  EXPECT_FALSE(generator->isClosureRequired(computed.get()));
}

TEST_F(Closures, ThisReceiverBecomesTheVariableKeepingThis) {
  FunctionDeclaration* method = run();
  // A function expression has its own `this`, so the method's receiver must be kept in a variable
  // for the closures to use. It is added before a reference to it is requested and before any
  // closure is made.
  helper.addVariableKeepingThisForClosure(method);
  // A temporary reference is created just to learn the variable's symbol, which the receivers are
  // compared with below.
  const auto keeper = records::getSymbolOfDecl(helper.createRefToThisForClosure(method).get());
  ASSERT_NE(keeper, nullptr);
  for (const char* text : {"this.print", "super.print"}) {
    Expression* closure = close(text, method);
    ASSERT_EQ(closure->kindId, FunctionExpression::ID) << text;
    EXPECT_EQ(show(closure), "function(t1: int): void { return t2.print(t1); }") << text;
    // These casts rely on the shape checked above: a body with one return statement whose argument
    // is a call on a member access.
    auto* body = static_cast<FunctionExpression*>(closure)->body.get();
    auto* call = static_cast<CallExpression*>(static_cast<ReturnStatement*>(body->body.front().get())->argument.get());
    auto* receiver = static_cast<MemberExpression*>(call->callee.get())->object.get();
    EXPECT_EQ(records::getSymbolOfDecl(receiver), keeper) << text;
    EXPECT_FALSE(records::isVariadicParamPassing(call));
  }
  // Under a cast the receiver is still `this`: no binding.
  Expression* cast = close("((Base)(this)).print", method);
  ASSERT_EQ(cast->kindId, FunctionExpression::ID);
  EXPECT_EQ(show(cast), "function(t1: int): void { return ((Base)(t2)).print(t1); }");
}

TEST_F(Closures, OtherReceiversAreBoundWhenTheClosureIsMade) {
  FunctionDeclaration* method = run();
  helper.addVariableKeepingThisForClosure(method);
  Expression* items = close("this.items.print", method);
  // The outer function is called at once with the receiver as its argument, so this.items is read
  // when the closure is made; a later assignment to items does not change the object used. The
  // argument itself reads items from the variable keeping `this`, shown here as t3.
  EXPECT_EQ(show(items),
            "function(t1: Item): void(int x) { return function(t2: int): void { return t1.print(t2); }; }(t3.items)");
  Expression* bound = close("b.get", nullptr);
  ASSERT_EQ(bound->kindId, CallExpression::ID);
  // No owner is needed, as the receiver b does not involve `this`. get has no parameters, so the
  // inner function has none either.
  EXPECT_EQ(show(bound), "function(t1: Item): int() { return function(): int { return t1.get(); }; }(b)");
  auto* call = static_cast<CallExpression*>(bound);
  EXPECT_EQ(call->arguments.front()->parent, call);
  EXPECT_EQ(records::getZorvType(call->callee.get()).getKind(), ZorvType::Kind::CALLABLE);
}

TEST_F(Closures, VariadicMethodPassesItsArgumentsOn) {
  // The receiver obj is an ordinary parameter, so no variable keeping `this` is added first. The
  // result is again a call of an outer function that returns the inner one, and the casts below
  // unwrap it in that order.
  Expression* logged = close("obj.log", run());
  auto* outer = static_cast<FunctionExpression*>(static_cast<CallExpression*>(logged)->callee.get());
  auto* inner =
      static_cast<FunctionExpression*>(static_cast<ReturnStatement*>(outer->body->body.front().get())->argument.get());
  auto* call =
      static_cast<CallExpression*>(static_cast<ReturnStatement*>(inner->body->body.front().get())->argument.get());
  // The mark belongs on the innermost call, the one to log with its variadic xs; for print, whose
  // parameter is fixed, it is expected to be unset.
  EXPECT_TRUE(records::isVariadicParamPassing(call));
}

}  // namespace
}  // namespace zorv::testing
