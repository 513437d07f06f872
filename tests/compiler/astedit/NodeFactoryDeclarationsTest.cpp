// Declarations made by the node factory: placeholder names, symbols and the
// scopes they are entered into.

#include <gtest/gtest.h>

#include "NodeFactoryFixture.h"
#include "common/InternalError.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "support/TreePrinter.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::testing {
namespace {

using namespace parser;
using compiler::AstNodeCreator;
using compiler::TypeCreator;
using compiler::Types;
using compiler::ZorvType;
using symbol_table::Symbol;
namespace records = compiler::global_annotation;

using Factory = NodeFactoryTest;

// Builds the function type that the tests pass to the creator. The argument variadic is the
// zero-based index of the variadic parameter, and -1 stands for none: with three parameters, 1
// marks the second. The vector's elements are copied into the list type that TypeCreator takes,
// and that copy is moved on.
ZorvType callable(const ZorvType& returnType, std::vector<ZorvType> params, int variadic) {
  ZorvType::TypeList list(params.begin(), params.end());
  return TypeCreator::createFunctionTypeParamsByValue(returnType, std::move(list), {}, variadic);
}

// Each tree goes through expectFactoryMade, which checks every node it reaches. The unique
// pointers returned inside the calls are temporaries that live until the end of the full
// expression, so the raw pointer from get() stays valid for the whole walk.
TEST_F(Factory, EveryDeclarationCreatorLeavesNoLocationLiveScopesAndParentLinks) {
  auto [statement, variable] =
      creator.createVarStmtAndSym(creator.createNumericLiteral(3, scope, Types::NONE()), Types::INT(), scope);
  expectFactoryMade(statement.get());
  expectFactoryMade(creator.createUniqIdVarDeclarator(nullptr, Types::INT(), scope).get());
  expectFactoryMade(creator
                        .createFuncDecl(callable(Types::INT(), {Types::STRING()}, -1),
                                        creator.createBlockStmt({}, scope->createChildScope("")), scope)
                        .get());
  expectFactoryMade(creator.createAnonymousFuncExpr(callable(Types::VOID(), {Types::INT()}, -1), nullptr, scope).get());
  expectFactoryMade(creator.createEmptyUniqNameClassDecl(scope).get());
  // Nothing here takes the module's symbol out of the scope again, and that scope belongs to the
  // compilation shared by the suite. N is used here, while EmptyModuleIsEnteredAndRegistered works
  // in M and expects the name "<a" there.
  expectFactoryMade(creator.createEmptyModule(symbol("N")->asModule()->scope).get());
  expectFactoryMade(creator.createEmptyProgramNode().get());
}

// The function f is declared in N inside M, yet the identifier is the bare "f". The link to the
// declaration is held by the recorded symbol, not by a qualified name.
TEST_F(Factory, IdentifierOfASymbolIsItsLastNamePartReferringToIt) {
  auto f = symbol("f");
  auto id = creator.createIdentifier(f, scope);
  EXPECT_EQ(id->name, "f");
  EXPECT_TRUE(id->isReference());
  EXPECT_EQ(records::getSymbolOfDecl(id.get()), f);
  EXPECT_EQ(records::getZorvType(id.get()), TypeCreator::createFromSymbol(f));
}

// A struct type gives an identifier type node whose name is only a placeholder, so code that needs
// the struct has to read the recorded symbol. For a base type such as int there is no struct to
// refer to, and the symbol is null.
TEST_F(Factory, FakeTypeAnnotationRefersToTheStructOfAStructTypeOnly) {
  auto c = symbol("C");
  auto structNode = creator.createFakeTypeAnnotation(TypeCreator::createStruct(c->asStructShared()), scope);
  auto* identifierType = static_cast<IdentifierType*>(structNode.get());
  EXPECT_EQ(identifierType->name, "<FAKE>");
  EXPECT_TRUE(identifierType->isBuiltIn());
  EXPECT_FALSE(identifierType->isMemberName());
  EXPECT_EQ(records::getSymbolOfDecl(structNode.get()), c);
  EXPECT_EQ(records::getSymbolOfDecl(creator.createFakeTypeAnnotation(Types::INT(), scope).get()), nullptr);
}

// The new symbol is handed back to the caller and put on the declarator, but the scope does not
// know it and it has no qualified name. Code that wants the variable found by lookup has to enter
// the symbol itself.
TEST_F(Factory, VarStmtAndSymEntersNothing) {
  auto [statement, symbol] = creator.createVarStmtAndSym(nullptr, Types::INT(), scope);
  auto* declarator = statement->declaration->declarators.at(0).get();
  // Each test has its own creator, so the first generated name is "<a". The leading "<" cannot
  // begin an identifier in the sources the fixture compiles.
  EXPECT_EQ(declarator->id->name, "<a");
  EXPECT_FALSE(declarator->id->isReference());
  EXPECT_EQ(declarator->symbol, symbol);
  EXPECT_EQ(symbol->kind, Symbol::Kind::TYPED);
  EXPECT_EQ(symbol->node, declarator);
  EXPECT_TRUE(symbol->fqn.empty());
  EXPECT_EQ(scope->lookupLocally("<a"), nullptr);
  EXPECT_EQ(records::getZorvType(declarator), Types::INT());
  EXPECT_EQ(records::getZorvType(statement->declaration.get()), Types::INT());
  // Types are recorded on the declarator and the declaration; the statement around them carries
  // none, which getValidZorvType reports as null.
  EXPECT_EQ(records::getValidZorvType(statement.get()), nullptr);
  EXPECT_EQ(printTree(statement.get()), "var <a: int;");
}

// With a null scope argument the nodes are linked to the scope of the initialiser. A call that
// passes neither a scope nor an initialiser has nothing to fall back to.
TEST_F(Factory, VarStmtAndSymFallsBackToTheInitialisersScope) {
  auto init = creator.createNumericLiteral(1, scope, Types::NONE());
  auto [statement, symbol] = creator.createVarStmtAndSym(std::move(init), Types::INT(), nullptr);
  EXPECT_EQ(statement->scope.lock(), scope);
  EXPECT_EQ(statement->declaration->declarators.at(0)->id->scope.lock(), scope);
}

// The initialiser lives in a child scope and the argument is its parent, so the two sources of a
// scope can be told apart. The argument wins for each new node, including the type node and the
// returned reference.
TEST_F(Factory, UniqNamedVarStmtAndIdLinksEveryNodeToTheScopeArgumentOverTheInitialisers) {
  auto inner = scope->createChildScope("");
  auto init = creator.createNumericLiteral(1, inner, Types::NONE());
  auto [statement, id] = creator.createUniqNamedVarStmtAndId(std::move(init), Types::INT(), scope);
  auto* declaration = statement->declaration.get();
  auto* declarator = declaration->declarators.at(0).get();
  for (const Node* node : {static_cast<const Node*>(statement.get()), static_cast<const Node*>(declaration),
                           static_cast<const Node*>(declaration->type.get()), static_cast<const Node*>(declarator),
                           static_cast<const Node*>(declarator->id.get()), static_cast<const Node*>(id.get())}) {
    EXPECT_EQ(node->scope.lock(), scope) << printTree(node);
  }
  // The initialiser is moved into the declarator but keeps its own scope link; only newly made
  // nodes get the argument's scope.
  EXPECT_EQ(declarator->init->scope.lock(), inner);
}

// With neither type nor scope given, both come from the string literal. The returned identifier
// has an empty name although the variable is called "<a", so it can be resolved only through its
// recorded symbol. The reference from createTemporary differs in this: it repeats the declared
// name.
TEST_F(Factory, UniqNamedVarStmtAndIdGivesAnEmptyNamedReference) {
  auto init = creator.createStringLiteral("v", scope);
  auto [statement, id] = creator.createUniqNamedVarStmtAndId(std::move(init));
  auto* declarator = statement->declaration->declarators.at(0).get();
  EXPECT_EQ(declarator->id->name, "<a");
  EXPECT_EQ(id->name, "");
  EXPECT_TRUE(id->isReference());
  EXPECT_EQ(records::getSymbolOfDecl(id.get()), declarator->symbol);
  EXPECT_EQ(records::getZorvType(declarator), Types::STRING());
  EXPECT_EQ(id->scope.lock(), scope);
}

// A temporary takes the value's type unless given one, links to the value's scope,
// and its reference is named as the variable is declared.
TEST_F(Factory, TemporaryIsTypedAndScopedByItsValueAndReferencedByName) {
  auto inner = scope->createChildScope("");
  struct Case {
    const char* what;
    std::unique_ptr<Expression> value;
    // NONE means that no type is given and the value's own type decides.
    ZorvType given;
    ZorvType expected;
  };
  Case cases[] = {
      {"own type", creator.createStringLiteral("v", inner), Types::NONE(), Types::STRING()},
      {"given type", creator.createNumericLiteral(1, inner, Types::INT()), Types::DOUBLE(), Types::DOUBLE()},
  };
  for (Case& c : cases) {
    // The address is taken before the move, because c.value is null afterwards. The declarator
    // owns the same node from then on, so the pointer remains usable while the statement lives.
    Expression* value = c.value.get();
    auto [statement, id] = creator.createTemporary(std::move(c.value), c.given);
    auto* declarator = statement->declaration->declarators.at(0).get();
    EXPECT_EQ(declarator->init.get(), value) << c.what;
    EXPECT_FALSE(declarator->id->name.empty()) << c.what;
    EXPECT_EQ(id->name, declarator->id->name) << c.what;
    EXPECT_TRUE(id->isReference()) << c.what;
    EXPECT_EQ(records::getSymbolOfDecl(id.get()), declarator->symbol) << c.what;
    EXPECT_EQ(inner->lookupLocally(declarator->id->name), nullptr) << c.what;
    for (const Node* node : {static_cast<const Node*>(declarator), static_cast<const Node*>(id.get()),
                             static_cast<const Node*>(statement->declaration.get())}) {
      EXPECT_EQ(records::getZorvType(node), c.expected) << c.what << ": " << printTree(node);
      EXPECT_EQ(node->scope.lock(), inner) << c.what << ": " << printTree(node);
    }
    // Giving a type affects the variable and not the value. In the second case the literal was
    // made as int and the temporary is declared double: the declarator, declaration and reference
    // read double, while the literal still reads int.
    EXPECT_EQ(records::getZorvType(value), c.given.getKind() == ZorvType::Kind::NONE ? c.expected : Types::INT())
        << c.what;
  }
}

// The typed nodes of a temporary hold its type each, whether the type is one every
// node may share (a base type) or one that carries a payload (an array, a struct); a
// type changed in place on one node leaves the others as they were. Only a struct's
// declaration has a "<FAKE>" type node, which refers to the struct; the declarator
// holds the declared type of the others.
TEST_F(Factory, TemporaryNodesHoldTheirTypeEachAndTheTypeNodeNamesTheStruct) {
  auto c = symbol("C");
  const ZorvType structType = TypeCreator::createStruct(c->asStructShared());
  struct Row {
    const char* what;
    ZorvType type;
    // Null means that the row expects no type node at all, not a type node without a symbol.
    std::shared_ptr<Symbol> typeNodeSymbol;
  };
  const Row rows[] = {
      {"base", Types::INT(), nullptr},
      {"array", TypeCreator::createArrayType(Types::STRING(), 2, VarianceKind::NONE), nullptr},
      {"struct", structType, c},
  };
  for (const Row& row : rows) {
    auto [statement, id] = creator.createTemporary(creator.createStringLiteral("v", scope), row.type);
    auto* declaration = statement->declaration.get();
    auto* declarator = declaration->declarators.at(0).get();
    // These four nodes exist for each row. The type node is added below when there is one, so the
    // struct row checks five nodes and the other two rows four.
    std::vector<Node*> typed = {declarator->id.get(), declarator, declaration, id.get()};
    // Comparing the two null tests covers both directions: a type node that is missing for the
    // struct fails, and so does one that turns up for int or the array. The row's symbol is then
    // compared only where a node exists.
    ASSERT_EQ(declaration->type != nullptr, row.typeNodeSymbol != nullptr) << row.what;
    if (declaration->type) {
      typed.push_back(declaration->type.get());
      EXPECT_EQ(records::getSymbolOfDecl(declaration->type.get()), row.typeNodeSymbol) << row.what;
    }
    for (Node* node : typed) EXPECT_EQ(records::getZorvType(node), row.type) << row.what << ": " << printTree(node);
    // The pointer has to be non-null before the next line reads through it. For int and the array
    // there is no type node, so the answer has to come from the declarator.
    ASSERT_NE(compiler::astutils::symbols::recordedDeclaredType(*declaration, *declarator), nullptr) << row.what;
    EXPECT_EQ(*compiler::astutils::symbols::recordedDeclaredType(*declaration, *declarator), row.type) << row.what;
    EXPECT_EQ(records::getSymbolOfDecl(id.get()), declarator->symbol) << row.what;
    EXPECT_EQ(records::getValidZorvType(statement.get()), nullptr) << row.what;

    *records::getZorvTypeToChange(declarator) = Types::BOOLEAN();
    // Only the declarator's record was overwritten. In the array row it now reads boolean, while
    // the identifier, the declaration and the reference must still read the two-dimensional string
    // array. A payload shared between nodes would show up here as a second changed type.
    for (Node* node : typed) {
      EXPECT_EQ(records::getZorvType(node), node == declarator ? Types::BOOLEAN() : row.type)
          << row.what << " after a change: " << printTree(node);
    }
  }
}

// Unlike createVarStmtAndSym, this creator makes the variable visible to lookup in the given
// scope. The qualified name is built from the fixture's scope name "S", so a variable "<a" becomes
// "S.<a".
TEST_F(Factory, UniqIdVarDeclaratorEntersItsSymbol) {
  auto declarator = creator.createUniqIdVarDeclarator(nullptr, Types::DOUBLE(), scope);
  auto entered = scope->lookupLocally(declarator->id->name);
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(entered, declarator->symbol);
  EXPECT_EQ(entered->node, declarator.get());
  EXPECT_EQ(entered->fqn, "S." + declarator->id->name);
}

// The symbol passed in is reused, not copied: it becomes a typed symbol, its node is the new
// declarator and the answers remembered for the former node go back to 0. They start at 2 so that
// a real reset differs from the state of an untouched symbol.
TEST_F(Factory, VarDeclaratorWithSymbolTakesTheLastNamePartAndRedeclaresTheSymbol) {
  auto named = std::make_shared<Symbol>(Symbol::Kind::CLASS, nullptr, "M.C.x");
  named->propertyAnswer = 2;  // remembered for its former node
  named->globalObjectAnswer = 2;
  auto declarator = creator.createVarDeclaratorWithSymbol(named, Types::INT(), nullptr, scope);
  EXPECT_EQ(declarator->id->name, "x");
  EXPECT_TRUE(declarator->id->isReference());
  EXPECT_EQ(declarator->symbol, named);
  EXPECT_EQ(named->kind, Symbol::Kind::TYPED);
  EXPECT_EQ(named->node, declarator.get());
  EXPECT_EQ(named->propertyAnswer, 0);
  EXPECT_EQ(named->globalObjectAnswer, 0);

  // A symbol without a qualified name has no last part to take, so a generated name is used. It is
  // "<a" because the named symbol before it used up none.
  auto anonymous = std::make_shared<Symbol>(Symbol::Kind::TYPED, nullptr);
  EXPECT_EQ(creator.createVarDeclaratorWithSymbol(anonymous, Types::INT(), nullptr, scope)->id->name, "<a");
}

// createVarDeclaration has no scope parameter and reads the scope from the first declarator. An
// empty list leaves it without a source, so it throws instead of making a declaration with no
// scope.
TEST_F(Factory, VarDeclarationTakesTheFirstDeclaratorsScopeAndRefusesAnEmptyList) {
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  declarators.push_back(creator.createUniqIdVarDeclarator(nullptr, Types::INT(), scope));
  auto statement = creator.createVarStmt(creator.createVarDeclaration(std::move(declarators), Types::INT()));
  EXPECT_EQ(statement->scope.lock(), scope);
  EXPECT_EQ(statement->declaration->scope.lock(), scope);
  expectFactoryMade(statement.get());
  EXPECT_THROW(creator.createVarDeclaration({}, Types::INT()), common::InternalError);
}

// The index in the callable type becomes a flag on one parameter: 1 gives false, true, false, and
// -1 matches no parameter, so all three stay false.
TEST_F(Factory, OnlyTheVariadicParameterOfACallableTypeIsFlagged) {
  struct Case {
    int variadic;
    std::vector<bool> flags;
  };
  for (const Case& c : {Case{1, {false, true, false}}, Case{-1, {false, false, false}}}) {
    auto params = creator.createParamsWithUniqIdsForFuncType(
        callable(Types::VOID(), {Types::INT(), Types::STRING(), Types::BOOLEAN()}, c.variadic), scope);
    ASSERT_EQ(params.size(), 3u);
    for (size_t i = 0; i < params.size(); ++i) {
      auto* parameter = static_cast<FormalParameter*>(params[i].get());
      EXPECT_EQ(parameter->isVariadic, c.flags[i]) << "variadic " << c.variadic << ", parameter " << i;
      EXPECT_EQ(scope->lookupLocally(parameter->id->name), parameter->symbol);
      // A parameter is entered into the scope like a unique variable declarator, but its qualified
      // name is just its own name, without the "S." prefix.
      EXPECT_EQ(parameter->symbol->fqn, parameter->id->name);
    }
  }
}

// Two scopes are involved: the function's symbol goes into the scope argument, and its parameters
// go into the scope of the body block. Looking a parameter up locally in the outer scope therefore
// finds nothing.
TEST_F(Factory, FuncDeclPutsParametersIntoTheBodysScopeAndMayHaveNoBody) {
  auto type = callable(Types::INT(), {Types::STRING()}, -1);
  auto bodyScope = scope->createChildScope("");
  auto function = creator.createFuncDecl(type, creator.createBlockStmt({}, bodyScope), scope);
  auto* parameter = static_cast<FormalParameter*>(function->params.at(0).get());
  EXPECT_EQ(bodyScope->lookupLocally(parameter->id->name), parameter->symbol);
  EXPECT_EQ(scope->lookupLocally(parameter->id->name), nullptr);
  EXPECT_EQ(scope->lookupLocally(function->id->name), function->symbol);
  EXPECT_EQ(records::getZorvType(function.get()), type);
  EXPECT_EQ(records::getZorvType(function->returnType.get()), Types::INT());

  auto bodiless = creator.createFuncDecl(type, nullptr, scope);
  EXPECT_EQ(bodiless->body, nullptr);
  // The first function used up "<a" and "<b". Here the parameter is "<c" and the function "<d", so
  // parameters are named before the function, and changing that order changes the printed text.
  EXPECT_EQ(printTree(bodiless.get()), "function <d(<c: string): int;");
}

// The opposite of createFuncDecl: parameters are entered into the scope passed in, even when the
// body block has a different one. A caller that wants them in the body's scope has to pass that
// scope.
TEST_F(Factory, AnonymousFuncExprPutsParametersIntoTheScopeArgument) {
  auto bodyScope = scope->createChildScope("");
  auto function = creator.createAnonymousFuncExpr(callable(Types::VOID(), {Types::INT()}, -1),
                                                  creator.createBlockStmt({}, bodyScope), scope);
  auto* parameter = static_cast<FormalParameter*>(function->params.at(0).get());
  EXPECT_EQ(scope->lookupLocally(parameter->id->name), parameter->symbol);
  EXPECT_EQ(bodyScope->lookupLocally(parameter->id->name), nullptr);
  EXPECT_EQ(function->id, nullptr);
  EXPECT_EQ(function->symbol, nullptr);
  EXPECT_EQ(creator.createAnonymousFuncExpr(callable(Types::VOID(), {}, -1), nullptr, scope)->body, nullptr);
}

// The link refers to the function through a plain pointer and is not its owner, so the function
// has to outlive it. It has a scope but no recorded type.
TEST_F(Factory, FuncDeclLinkPointsAtItsTarget) {
  auto function = creator.createFuncDecl(callable(Types::VOID(), {}, -1), nullptr, scope);
  auto link = creator.createFuncDeclLink(function.get(), scope);
  // The kind is compared with a literal number, so renumbering the node kinds makes this test
  // fail.
  EXPECT_EQ(link->kindId, 43u);
  EXPECT_EQ(link->target, function.get());
  EXPECT_EQ(link->scope.lock(), scope);
  EXPECT_EQ(records::getValidZorvType(link.get()), nullptr);
}

TEST_F(Factory, FieldOptionsWrapTheFieldStatement) {
  struct Case {
    AstNodeCreator::FieldOpts options;
    std::string printed;
  };
  const Case cases[] = {
      {{}, "var <b: int;"},
      {{AstNodeCreator::FieldOpt::STATIC, AstNodeCreator::FieldOpt::PROTOTYPE_FIELD},
       "<prototype> static var <b: int;"},
      {{AstNodeCreator::FieldOpt::PLACEHOLDER_INIT}, "var <b = <illegal>: int;"},
  };
  for (const Case& c : cases) {
    // A new creator for each case restarts the generated names. The class then takes "<a" and the
    // field "<b", which the expected texts rely on; with the fixture's creator the names would
    // move on from case to case.
    AstNodeCreator fresh(&program->finder(), wrappers, modifiers, *typeUtils, transformUtils);
    auto holder = fresh.createEmptyUniqNameClassDecl(scope);
    auto* structure = holder->asStructure();
    auto memberScope = structure->symbol->asStruct()->scope;
    auto fieldSymbol = fresh.createField(Types::INT(), structure, c.options);
    // The class starts with its fake constructor, so the field is the second member, and back()
    // picks it.
    ASSERT_EQ(structure->body.size(), 2u);
    Statement* field = structure->body.back().get();
    EXPECT_EQ(printTree(field), c.printed);
    EXPECT_EQ(field->parent, holder.get());
    EXPECT_EQ(field->scope.lock(), memberScope);
    // createField puts the statement into the class body but leaves the symbol unentered and
    // without a qualified name. The returned symbol is what a caller uses to refer to the field.
    EXPECT_TRUE(fieldSymbol->fqn.empty());
    EXPECT_EQ(memberScope->lookupLocally("<b"), nullptr);
  }
}

// Constructors are entered under "<this>" in the class scope, and the empty class already has one
// there. The new constructor gets a symbol of its own, but the existing entry is not replaced, so
// lookup still gives the earlier one.
TEST_F(Factory, NoArgConstructorKeepsAnEarlierConstructorEntry) {
  auto holder = creator.createEmptyUniqNameClassDecl(scope);
  auto classSymbol = holder->symbol->asClassShared();
  auto earlier = classSymbol->scope->lookupLocally("<this>");
  ASSERT_NE(earlier, nullptr);
  auto constructor = creator.createNoArgConstructorDecl(creator.createBlockStmt({}, scope), classSymbol, scope);
  EXPECT_NE(constructor->symbol, nullptr);
  EXPECT_NE(constructor->symbol, earlier);
  EXPECT_EQ(constructor->symbol->node, constructor.get());
  EXPECT_EQ(classSymbol->scope->lookupLocally("<this>"), earlier);
  const auto* owner = records::getStructSymbol(constructor.get());
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(owner->get(), classSymbol.get());
  // A constructor's callable type returns the struct type of its class.
  EXPECT_EQ(records::getZorvType(constructor.get()).getReturnType(), TypeCreator::createStruct(classSymbol));
}

// The class symbol hangs on the declaration only, so the outer scope cannot find it by name. Its
// constructor, in contrast, is entered into the member scope, and that scope is also the one the
// constructor node links to.
TEST_F(Factory, EmptyUniqNameClassHasOneFakeConstructorAndIsInNoScope) {
  auto declaration = creator.createEmptyUniqNameClassDecl(scope);
  ASSERT_EQ(declaration->body.size(), 1u);
  // The kind is asserted first because the static_cast on the next line does no check of its own.
  ASSERT_EQ(declaration->body[0]->kindId, ConstructorDeclaration::ID);
  auto* constructor = static_cast<ConstructorDeclaration*>(declaration->body[0].get());
  EXPECT_TRUE(constructor->params.empty());
  ASSERT_NE(constructor->body, nullptr);
  EXPECT_TRUE(constructor->body->body.empty());
  EXPECT_TRUE(compiler::annotation::isMarkedAsFake(declaration.get()));
  EXPECT_TRUE(compiler::annotation::isMarkedAsFake(constructor));
  EXPECT_EQ(scope->lookupLocally(declaration->id->name), nullptr);
  auto memberScope = declaration->symbol->asStruct()->scope;
  EXPECT_EQ(memberScope->lookupLocally("<this>"), constructor->symbol);
  EXPECT_EQ(constructor->scope.lock(), memberScope);
  EXPECT_EQ(records::getZorvType(constructor).getKind(), ZorvType::Kind::CALLABLE);
  EXPECT_EQ(printTree(declaration.get()), "class <a { constructor() {} }");
}

// The module is reachable in two ways that must agree: by lookup in the outer scope and through
// the finder under its full name "M.<a". It is also recorded as its own main module node.
TEST_F(Factory, EmptyModuleIsEnteredAndRegistered) {
  auto outer = symbol("M")->asModule()->scope;
  auto module = creator.createEmptyModule(outer);
  EXPECT_EQ(module->id->name, "<a");
  auto entered = outer->lookupLocally("<a");
  ASSERT_NE(entered, nullptr);
  EXPECT_EQ(entered, module->symbol);
  EXPECT_EQ(entered->fqn, "M.<a");
  ASSERT_TRUE(program->finder().hasModule("M.<a"));
  EXPECT_EQ(program->finder().getMainModuleSymbol("M.<a"), entered);
  EXPECT_EQ(compiler::annotation::getMainModuleNode(module.get()), module.get());
  EXPECT_EQ(records::getZorvType(module->id.get()), Types::MODULE());
  EXPECT_EQ(module->scope.lock(), outer);
}

// The local variable program hides the fixture's shared compilation in this test. The new program
// brings its own symbol table, and its scope is that table's file scope, not one of the fixture's.
TEST_F(Factory, EmptyProgramHasTheFakePathAndItsOwnScope) {
  auto program = creator.createEmptyProgramNode();
  EXPECT_EQ(*program->path, "<FAKE>");
  EXPECT_TRUE(program->body.empty());
  ASSERT_NE(program->symbolTable, nullptr);
  EXPECT_EQ(program->scope.lock(), program->symbolTable->fileScope);
}

}  // namespace
}  // namespace zorv::testing
