// Expressions that name symbols, member access with generic arguments put in,
// calls and `new`, as the node factory makes them.

#include <gtest/gtest.h>

#include "NodeFactoryFixture.h"
#include "common/InternalError.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/TreePrinter.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;
namespace records = compiler::global_annotation;

using Factory = NodeFactoryTest;

// The symbol of the class's first constructor declaration.
std::shared_ptr<symbol_table::Symbol> constructorOf(const std::shared_ptr<symbol_table::Symbol>& classSymbol) {
  // Both casts are unchecked, so the symbol must belong to a class declaration. For a symbol whose
  // node is a function or a variable, reading the body would be undefined behaviour.
  auto* declaration = static_cast<ClassDeclaration*>(static_cast<Node*>(classSymbol->node));
  for (const auto& member : declaration->body) {
    // The search stops at the first match in body order, so in a class with several constructors
    // the later ones are ignored. What comes back is the constructor's own symbol, which differs
    // from the class symbol passed in.
    if (isa<ConstructorDeclaration>(member)) return static_cast<ConstructorDeclaration*>(member.get())->symbol;
  }
  // Throwing ends the calling test with a clear cause, where a null symbol would go on into the
  // factory.
  throw std::out_of_range("no constructor");
}

// Builds the type of a generic struct with concrete arguments, given in the order of its type
// parameters: instance(pair, {INT, STRING}) is the type that prints as Pair<int, string>. The
// arguments get no variance.
ZorvType instance(const std::shared_ptr<symbol_table::Symbol>& structSymbol, std::vector<ZorvType> arguments) {
  std::vector<compiler::GenericArgType> list;
  for (const auto& argument : arguments) list.emplace_back(argument, VarianceKind::NONE);
  return TypeCreator::createStruct(structSymbol->asStructShared(), list);
}

TEST_F(Factory, AStaticMethodIsOneIdentifier) {
  auto s = symbol("s");
  auto expression = creator.createMemberExpression(s, scope);
  // The kind is asserted first because the cast after it is unchecked. ASSERT leaves the test on
  // another kind, while EXPECT would go on to read the wrong node type.
  ASSERT_EQ(expression->kindId, Identifier::ID);
  auto* id = static_cast<Identifier*>(expression.get());
  EXPECT_EQ(id->name, "s");
  EXPECT_TRUE(id->isReference());
  EXPECT_EQ(records::getSymbolOfDecl(id), s);
}

// The path nests to the left: the outer member expression has M.N as its object and f as its
// property, and the inner one has M as its object and N as its property.
TEST_F(Factory, AFunctionInNestedModulesIsItsQualifiedPath) {
  auto f = symbol("f");
  auto expression = creator.createMemberExpression(f, scope);
  // With the third flag set, the printer adds the recorded symbol in braces. What follows N and f
  // in the text comes from the member expressions, since the checks below find no symbol on those
  // two identifiers.
  TreePrintOpts withSymbols{false, false, true};
  EXPECT_EQ(printTree(expression.get(), withSymbols), "M{-> M}.N{-> M.N}.f{-> M.N.f}");
  ASSERT_EQ(expression->kindId, MemberExpression::ID);
  auto* outer = static_cast<MemberExpression*>(expression.get());
  auto* inner = static_cast<MemberExpression*>(outer->object.get());
  auto* m = static_cast<Identifier*>(inner->object.get());
  auto* n = static_cast<Identifier*>(inner->property.get());
  auto* fId = static_cast<Identifier*>(outer->property.get());
  // M is the one name looked up in a scope. N and f are found through the object to their left, so
  // they are not references and their symbols sit on the member expressions around them.
  EXPECT_TRUE(m->isReference());
  EXPECT_FALSE(n->isReference());
  EXPECT_FALSE(fId->isReference());
  EXPECT_EQ(records::getSymbolOfDecl(n), nullptr);
  EXPECT_EQ(records::getSymbolOfDecl(fId), nullptr);
  // The type at each step of the path is the one made from the symbol at that step, not the type
  // of the whole path.
  EXPECT_EQ(records::getZorvType(m), TypeCreator::createFromSymbol(records::getSymbolOfDecl(m)));
  EXPECT_EQ(records::getZorvType(inner), TypeCreator::createFromSymbol(records::getSymbolOfDecl(inner)));
  EXPECT_EQ(records::getZorvType(outer), TypeCreator::createFromSymbol(f));
  expectFactoryMade(expression.get());
}

TEST_F(Factory, AMemberTypedAsAGenericParameterTakesTheObjectsArgument) {
  auto box = symbol("Box");
  auto v = symbol("v");
  // A lambda, since the two member expressions below each take an object node of their own.
  auto object = [&] { return creator.createIdentifier("b", true, scope, instance(box, {Types::STRING()}), nullptr); };
  // NONE asks the factory to work out the type. With b typed as Box<string>, the type parameter
  // that v is declared with is replaced by string.
  auto member = creator.createMemberExpression(object(), v, Types::NONE());
  EXPECT_EQ(records::getZorvType(member.get()), Types::STRING());
  EXPECT_EQ(records::getSymbolOfDecl(member.get()), v);
  EXPECT_EQ(printTree(member.get()), "b.v");
  // A given type wins over the one worked out: the member is int although b is still a
  // Box<string>. The property identifier must get the same type as the member expression around
  // it.
  auto typed = creator.createMemberExpression(object(), v, Types::INT());
  EXPECT_EQ(records::getZorvType(typed.get()), Types::INT());
  EXPECT_EQ(records::getZorvType(typed->property.get()), Types::INT());
}

TEST_F(Factory, CallTypes) {
  auto callee = [&](const ZorvType& type) { return creator.createIdentifier("g", true, scope, type, nullptr); };
  ZorvType function = TypeCreator::createFunctionTypeParamsByValue(Types::STRING(), {}, {}, -1);
  struct Case {
    ZorvType calleeType;
    ZorvType given;
    ZorvType expected;
  };
  // With NONE, an external callee gives an external result and a function type gives its return
  // type, here string. In the last row the given int replaces that string.
  const Case cases[] = {
      {Types::EXTERNAL(), Types::NONE(), Types::EXTERNAL()},
      {function, Types::NONE(), Types::STRING()},
      {function, Types::INT(), Types::INT()},
  };
  for (const Case& c : cases) {
    auto call = creator.createCallExpression(callee(c.calleeType), {}, c.given);
    EXPECT_EQ(records::getZorvType(call.get()), c.expected) << c.calleeType.toString();
  }
}

TEST_F(Factory, NewOfAConstructorIsTypedAsTheClass) {
  auto c = symbol("C");
  auto constructor = constructorOf(c);
  std::vector<std::unique_ptr<Expression>> arguments;
  arguments.push_back(creator.createStringLiteral("m", scope));
  auto expression = creator.createNewExpr(constructor, std::move(arguments), scope);
  // The new expression has the type of the class, while its callee keeps the constructor's symbol
  // and callable type. Code that reads the type must therefore pick the right one of the two
  // nodes.
  EXPECT_EQ(records::getZorvType(expression.get()), TypeCreator::createStruct(c->asStructShared()));
  EXPECT_EQ(records::getSymbolOfDecl(expression->callee.get()), constructor);
  EXPECT_EQ(records::getZorvType(expression->callee.get()), TypeCreator::createFromSymbol(constructor));
  EXPECT_EQ(records::getZorvType(expression->callee.get()).getKind(), ZorvType::Kind::CALLABLE);
  expectFactoryMade(expression.get());
}

TEST_F(Factory, ThrowOfANewExceptionIsInTheMessagesScope) {
  auto constructor = constructorOf(symbol("C"));
  // A child scope, so that it differs from the fixture's scope. The factory call below gets no
  // scope argument, and the checks show that the statement, the new expression and its callee take
  // the scope of the message.
  auto messageScope = scope->createChildScope("");
  auto statement = creator.createThrowZorvExcStmt(constructor, creator.createStringLiteral("oops", messageScope));
  auto* expression = static_cast<NewExpression*>(statement->argument.get());
  // The expected text takes the callee's name from the tree, so the test fixes the shape of the
  // statement but not how a constructor is named.
  EXPECT_EQ(printTree(statement.get()),
            "throw new " + static_cast<Identifier*>(expression->callee.get())->name + "('oops');");
  EXPECT_EQ(statement->scope.lock(), messageScope);
  EXPECT_EQ(expression->scope.lock(), messageScope);
  EXPECT_EQ(expression->callee->scope.lock(), messageScope);
}

TEST_F(Factory, StructReferences) {
  auto c = symbol("C");
  // A struct type without arguments gives a plain name; one with arguments gives a
  // GenericInstantiation with a node for each argument.
  auto plain = creator.createStructRefExpr(TypeCreator::createStruct(c->asStructShared()), scope);
  EXPECT_EQ(printTree(plain.get()), "C");
  auto pair = symbol("Pair");
  ZorvType pairType = instance(pair, {Types::INT(), Types::STRING()});
  auto generic = creator.createStructRefExpr(pairType, scope);
  ASSERT_EQ(generic->kindId, GenericInstantiation::ID);
  auto* instantiation = static_cast<GenericInstantiation*>(generic.get());
  ASSERT_EQ(instantiation->arguments.size(), 2u);
  // The argument nodes are named <FAKE>, yet the whole prints as Pair<int, string>, so the printed
  // arguments do not come from these names.
  for (const auto& argument : instantiation->arguments) {
    EXPECT_EQ(static_cast<IdentifierType*>(argument.get())->name, "<FAKE>");
  }
  EXPECT_EQ(printTree(generic.get()), "Pair<int, string>");
  EXPECT_EQ(records::getSymbolOfDecl(generic.get()), pair);
  EXPECT_EQ(records::getZorvType(generic.get()), pairType);
}

// A reference takes the last part of the symbol's qualified name, also where the
// declaring node is named otherwise (a renamed or placeholder symbol).
TEST_F(Factory, AReferenceIsNamedByTheQualifiedName) {
  auto x = symbol("x");
  auto a = symbol("a");
  // Shares the node of x but has the qualified name C.y, so the reference must be named y. Taking
  // the name from the node would give x.
  auto renamed = std::make_shared<symbol_table::Symbol>(symbol_table::Symbol::Kind::TYPED, x->node, "C.y");
  // Made without a qualified name, so the reference gets an empty name although the node declares
  // a.
  auto unnamed = std::make_shared<symbol_table::Symbol>(symbol_table::Symbol::Kind::TYPED, a->node);
  const struct {
    std::shared_ptr<symbol_table::Symbol> symbol;
    const char* name;
  } rows[] = {{x, "x"}, {a, "a"}, {renamed, "y"}, {unnamed, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto id = creator.createIdentifier(row.symbol, scope);
    EXPECT_EQ(id->name, std::string_view(row.name));
    EXPECT_TRUE(id->isReference());
    EXPECT_EQ(records::getSymbolOfDecl(id.get()), row.symbol);
  }
}

TEST_F(Factory, ThisAndFieldReferences) {
  auto c = symbol("C");
  auto x = symbol("x");
  // The object is a `this` that carries the symbol of the class declaring x, and the whole
  // expression has the type of the field.
  auto field = creator.createRefToField(x, scope);
  EXPECT_EQ(printTree(field.get()), "this.x");
  EXPECT_EQ(records::getSymbolOfDecl(field->object.get()), c);
  EXPECT_EQ(records::getZorvType(field.get()), Types::INT());
  // No field is passed: the factory finds x from the class itself. For Pair it throws instead of
  // returning null.
  auto single = creator.createRefToSingleField(c->asClassShared(), scope);
  EXPECT_EQ(records::getSymbolOfDecl(single.get()), x);
  EXPECT_THROW(creator.createRefToSingleField(symbol("Pair")->asClassShared(), scope), common::InternalError);
  EXPECT_EQ(records::getZorvType(creator.createExternalThisExpr(scope).get()), Types::EXTERNAL());
}

TEST_F(Factory, CallsOfSymbolsNeedAScopeOrAnArgument) {
  auto f = symbol("f");
  std::vector<std::unique_ptr<Expression>> arguments;
  arguments.push_back(creator.createNumericLiteral(2, scope, Types::NONE()));
  // The scope is null, so the call takes the scope of its first argument, the literal 2. The NONE
  // type becomes the return type of f, string.
  auto call = creator.createCallExpressionOfSym(f, std::move(arguments), nullptr, Types::NONE());
  EXPECT_EQ(printTree(call.get()), "M.N.f(2)");
  EXPECT_EQ(call->scope.lock(), scope);
  EXPECT_EQ(records::getZorvType(call.get()), Types::STRING());
  // With neither a scope nor an argument there is nothing to take a scope from, and the factory
  // refuses.
  EXPECT_THROW(creator.createCallExpressionOfSym(f, {}, nullptr, Types::NONE()), common::InternalError);
}

}  // namespace
}  // namespace zorv::testing
