/*
 * Builds typed, scoped syntax tree nodes for code that rewrites a program. The usual path through
 * a factory method is to read the scope and type from the operands, move the operands into a bare
 * node made by the SyntaxTreeDelegate base, and then record scope, type and, where the node refers
 * to a declaration, symbol on the result. Reading comes first because a moved-from operand pointer
 * is null. Small methods feed larger ones: identifiers go into member expressions, these into
 * calls, and calls or new expressions into statements. The methods share one generator of
 * placeholder names, and a type argument of NONE often asks the method to derive the type from its
 * operands.
 */
#include "compiler/astedit/AstNodeCreator.h"

#include <iterator>
#include <optional>
#include <stdexcept>

#include "common/InternalError.h"
#include "common/StringUtils.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/NodeUtils.h"
#include "symbol_table/Pooled.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

using namespace parser;
using symbol_table::Symbol;

namespace {

// Serves both as the name on made type annotation nodes and as the file name of an empty program.
// Since annotations of different types share this text, the type must be read from a node's
// records and not from its name.
const char* const FAKE_NAME = "<FAKE>";

// The digits of the one-digit magnitudes (loop starts, steps, default values), each
// interned once for the process: their literals take the name with no text made and
// no lookup in the compilation's table.
using DigitEntry = common::Name::Entry;
// The index into this table is the digit's value, so the entries must stay in ascending order from
// 0. createNumericLiteral compares a magnitude with the table's size: 9 takes the last entry,
// while 10 is turned into text.
const DigitEntry ONE_DIGIT[] = {
    {common::hashName("0"), "0"}, {common::hashName("1"), "1"}, {common::hashName("2"), "2"},
    {common::hashName("3"), "3"}, {common::hashName("4"), "4"}, {common::hashName("5"), "5"},
    {common::hashName("6"), "6"}, {common::hashName("7"), "7"}, {common::hashName("8"), "8"},
    {common::hashName("9"), "9"},
};
// The key under which createNoArgConstructorDecl and createEmptyUniqNameClassDecl enter a
// constructor into the member scope of its class. Both must use the same text, or a lookup by this
// name would find the constructor of one kind of class and not of the other.
const char* const CONSTRUCTOR_NAME = "<this>";

// The scope a symbol is entered into or a child scope is made in must be live.
std::shared_ptr<symbol_table::Scope> requireLive(const std::shared_ptr<symbol_table::Scope>& scope) {
  // An empty pointer is treated as an internal error here because callers go on to dereference the
  // scope. Methods that can do without one use liveOr instead.
  if (!scope) common::internalError("node factory: a live scope is required");
  return scope;
}

// The part of a qualified name after its last ".".
std::string_view lastPart(std::string_view fqn) {
  // For "a.b.c" the last dot is at index 3 and the result is "c"; "main" has no dot and comes back
  // whole; "a." gives an empty view. The result points into the caller's text, so it must not
  // outlive that string.
  auto dot = fqn.rfind('.');
  return dot == std::string_view::npos ? fqn : fqn.substr(dot + 1);
}

// The interned last part of a symbol's qualified name. A variable's, parameter's or
// function's declaring node names it with that text already interned; any other
// symbol's part is interned here.
common::Name lastPartName(const Symbol& symbol) {
  // A view into the symbol's own string, so nothing is copied unless the name has to be interned
  // at the end.
  const std::string_view part = lastPart(symbol.fqn);
  if (part.empty()) return common::Name();
  const auto* node = static_cast<const Node*>(symbol.node);
  const Identifier* id = nullptr;
  if (const auto* declarator = parser::dyn_cast<VariableDeclarator>(node)) {
    id = declarator->id.get();
  } else if (const auto* param = parser::dyn_cast<FormalParameter>(node)) {
    id = param->id.get();
  } else if (const auto* function = parser::dyn_cast<FunctionDeclaration>(node)) {
    id = function->id.get();
  }
  // The declaring node's name is reused only when its text equals the wanted part. For a qualified
  // name "A.count" declared by an identifier "count" the interned name is shared; if the
  // identifier has meanwhile been given another text, "count" is interned instead, so the
  // qualified name decides.
  if (id != nullptr && id->name.view() == part) return id->name;
  return common::Name(part);
}

}  // namespace

// The wrapper manager is accepted but not kept. The name for type annotations is stored once here,
// so makeFakeTypeAnnotation can reuse it for node after node. Parents are asked for through the
// base's option, yet a node pushed into an existing body later, as in createField, still gets its
// parent set by hand.
AstNodeCreator::AstNodeCreator(GlobalSymbolFinder* finder, const WrapperManager& /*wrappers*/,
                               const NodeModifiersManager& modifiers, const ITypeUtils& typeUtils,
                               const AstTransformUtils& transformUtils)
    : SyntaxTreeDelegate(common::EnumBitSet<Options>{Options::LINK_PARENTS}),
      finder(finder),
      modifiers(modifiers),
      typeUtils(typeUtils),
      transformUtils(transformUtils),
      fakeIdGen(std::make_unique<FakeIdGen>()),
      fakeTypeName(FAKE_NAME) {}

// Defined here, where FakeIdGen.h is included: deleting the generator through its unique_ptr needs
// the complete type.
AstNodeCreator::~AstNodeCreator() = default;

// Prefers the caller's scope and otherwise takes the one the fallback node links to; with neither,
// the result is null. The raw pointer holds no share, so something else must keep the scope alive
// while it is used. Callers must ask before they move the fallback node's owner.
symbol_table::Scope* AstNodeCreator::liveOr(const ScopePtr& scope, const Node* fallback) {
  if (scope) return scope.get();
  return fallback != nullptr ? fallback->scope.get() : nullptr;
}

// ---- Identifiers and type annotations ----

std::unique_ptr<Identifier> AstNodeCreator::createIdentifier(std::string_view name, bool isReference,
                                                             const ScopePtr& scope, const ZorvType& type,
                                                             const SymbolPtr& symbol) {
  // A symbol that no scope named yet gives the empty name, which needs no lookup.
  return createNamedIdentifier(name.empty() ? common::Name() : common::Name(name), isReference, scope, type, symbol);
}

// Entry point for callers that already have an interned name, which saves the lookup that
// createIdentifier makes from text. An empty scope pointer is passed on as null.
std::unique_ptr<Identifier> AstNodeCreator::createNamedIdentifier(const common::Name& name, bool isReference,
                                                                  const ScopePtr& scope, const ZorvType& type,
                                                                  const SymbolPtr& symbol) {
  return makeIdentifier(name, isReference, scope.get(), type, symbol);
}

// For a single node: the type is wrapped for this one identifier. Code that makes several nodes of
// one type wraps it once itself and calls the other overload. A null symbol leaves the identifier
// without a symbol record.
std::unique_ptr<Identifier> AstNodeCreator::makeIdentifier(const common::Name& name, bool isReference,
                                                           symbol_table::Scope* scope, const ZorvType& type,
                                                           const SymbolPtr& symbol) {
  auto id = makeIdentifier(name, isReference, scope, global_annotation::TypeForNewNodes(type));
  if (symbol) global_annotation::setSymbolNodeRefersTo(id.get(), symbol);
  return id;
}

// Leaves the symbol record unset on purpose of its contract: createTemporary and
// createUniqNamedVarStmtAndId attach theirs afterwards with makeAnnotation, which relies on the
// node having none yet.
std::unique_ptr<Identifier> AstNodeCreator::makeIdentifier(const common::Name& name, bool isReference,
                                                           symbol_table::Scope* scope,
                                                           const global_annotation::TypeForNewNodes& type) {
  auto id = SyntaxTreeDelegate::createIdentifier(name, isReference);
  // The link takes no share of the scope, so a node does not keep its scope alive; the symbol
  // table or another owner must.
  id->scope = ScopeLink(scope);
  type.giveTo(id.get());
  return id;
}

// Names the identifier with the next placeholder. The name is not entered into the scope, so later
// code reaches the declaration through the symbol and not by a lookup of the text.
std::unique_ptr<Identifier> AstNodeCreator::createIdentifier(bool isReference, const ScopePtr& scope,
                                                             const ZorvType& type, const SymbolPtr& symbol) {
  return createNamedIdentifier(fakeIdGen->nextName(), isReference, scope, type, symbol);
}

// Makes a reference to a declared symbol, which must not be null. The name is the last part of the
// qualified name, so a symbol "pkg.Util.max" gives the identifier "max" with the type derived from
// the symbol. A symbol without a qualified name gives an empty name; the recorded symbol is then
// what ties the reference to its declaration.
std::unique_ptr<Identifier> AstNodeCreator::createIdentifier(const SymbolPtr& symbol, const ScopePtr& scope) {
  return createNamedIdentifier(lastPartName(*symbol), true, scope, TypeCreator::createFromSymbol(symbol), symbol);
}

// Wraps the type for one node. Code that builds a whole statement of one type calls
// makeFakeTypeAnnotation directly and shares the wrapper.
std::unique_ptr<Type> AstNodeCreator::createFakeTypeAnnotation(const ZorvType& type, const ScopePtr& scope) {
  return makeFakeTypeAnnotation(global_annotation::TypeForNewNodes(type), scope.get());
}

// Makes a type node whose name is the shared placeholder; what it denotes lies in the recorded
// type. For a class type the struct symbol is recorded too, so code that asks the node for its
// symbol finds the class without going through the type.
std::unique_ptr<Type> AstNodeCreator::makeFakeTypeAnnotation(const global_annotation::TypeForNewNodes& type,
                                                             symbol_table::Scope* scope) {
  auto node = createIdentifierType(fakeTypeName, true, false);
  node->scope = ScopeLink(scope);
  type.giveTo(node.get());
  if (type.get().getKind() == ZorvType::Kind::STRUCT) {
    // The new node has no symbol record: it is made holding one share of the struct.
    node->makeAnnotation<global_annotation::SymbolInfo>(SymbolPtr(type.get().getStructSymbol()));
  }
  return node;
}

// ---- Variables ----

std::pair<std::unique_ptr<VariableStatement>, AstNodeCreator::SymbolPtr> AstNodeCreator::createVarStmtAndSym(
    std::unique_ptr<Expression> init, const ZorvType& type, const ScopePtr& scope) {
  // Must be read before init is moved into the statement. A null init is allowed, as createField
  // passes one for a field without initial value; with an empty scope as well, the nodes get a
  // null scope.
  symbol_table::Scope* s = liveOr(scope, init.get());
  return makeVarStmtAndSym(std::move(init), global_annotation::TypeForNewNodes(type), s);
}

// The five nodes of a variable statement take one type, looked up once; without a
// type node the statement has four.
std::pair<std::unique_ptr<VariableStatement>, AstNodeCreator::SymbolPtr> AstNodeCreator::makeVarStmtAndSym(
    std::unique_ptr<Expression> init, const global_annotation::TypeForNewNodes& type, symbol_table::Scope* s,
    bool withTypeNode) {
  // Without a type node the type still lies on the identifier, the declarator and the declaration,
  // so a variable of a type other than a class loses nothing by it.
  std::unique_ptr<Type> typeNode = withTypeNode ? makeFakeTypeAnnotation(type, s) : nullptr;
  // Taken with nextName and not nextListedName, because this variable is not entered into a scope.
  // The listed form goes with an insertion under the same name, as in createFormalParam.
  auto id = makeIdentifier(fakeIdGen->nextName(), false, s, type);
  auto declarator = createVariableDeclarator(std::move(id), std::move(init));
  declarator->scope = ScopeLink(s);
  type.giveTo(declarator.get());
  // The symbol points back at the declarator by raw pointer. The moves below pass on ownership but
  // leave the node at its address, so the pointer stays valid as long as the statement lives. No
  // qualified name is given, which is why references made from this symbol alone have an empty
  // name.
  auto symbol = symbol_table::makePooled<Symbol>(Symbol::Kind::TYPED, declarator.get());
  declarator->setSymbol(symbol);
  std::vector<std::unique_ptr<VariableDeclarator>> declarators;
  declarators.push_back(std::move(declarator));
  auto declaration = createVariableDeclaration(std::move(declarators), std::move(typeNode));
  declaration->scope = ScopeLink(s);
  type.giveTo(declaration.get());
  auto statement = createVariableStatement(std::move(declaration));
  statement->scope = ScopeLink(s);
  return {std::move(statement), std::move(symbol)};
}

// Returns a declaration of a placeholder variable and a reference to it, both not yet placed in
// the tree. The reference carries an empty name and is tied to the variable by its symbol record;
// createTemporary differs in giving the reference the declared name.
std::pair<std::unique_ptr<VariableStatement>, std::unique_ptr<Identifier>> AstNodeCreator::createUniqNamedVarStmtAndId(
    std::unique_ptr<Expression> init, const ZorvType& type, const ScopePtr& scope) {
  symbol_table::Scope* s = liveOr(scope, init.get());
  const global_annotation::TypeForNewNodes held(type);
  auto [statement, symbol] = makeVarStmtAndSym(std::move(init), held, s);
  // A reference to the new symbol (createIdentifier(symbol, s) made directly): a fresh
  // symbol has no qualified name, so the name is empty, and its type is the one just
  // recorded on its declarator unless that is NONE.
  auto id = type.getKind() != ZorvType::Kind::NONE
                ? makeIdentifier(common::Name(), true, s, held)
                : makeIdentifier(common::Name(), true, s, TypeCreator::createFromSymbol(symbol), nullptr);
  // The new reference has no symbol record: it takes the caller's share of the symbol.
  id->makeAnnotation<global_annotation::SymbolInfo>(std::move(symbol));
  return {std::move(statement), std::move(id)};
}

// Takes both type and scope from the value: the type is copied out before the value is moved, and
// the null scope makes the other overload fall back to the scope that the value links to.
std::pair<std::unique_ptr<VariableStatement>, std::unique_ptr<Identifier>> AstNodeCreator::createUniqNamedVarStmtAndId(
    std::unique_ptr<Expression> init) {
  ZorvType type = global_annotation::getZorvType(init.get());
  return createUniqNamedVarStmtAndId(std::move(init), type, nullptr);
}

// Stores a value in a fresh variable and returns the declaration with a reference to it. When type
// is NONE and there is a value, the value's own type is used; without a value NONE stays and the
// reference takes the type derived from the symbol. The caller must place the statement so that it
// runs ahead of the use of the reference.
std::pair<std::unique_ptr<VariableStatement>, std::unique_ptr<Identifier>> AstNodeCreator::createTemporary(
    std::unique_ptr<Expression> init, const ZorvType& type) {
  // With no scope argument, the value's scope is the one source; a null value leaves the nodes
  // without a scope.
  symbol_table::Scope* s = liveOr(nullptr, init.get());
  // The value's own type is read where the value holds it: making the declaration
  // moves the value and changes none of its records.
  const ZorvType& t =
      type.getKind() != ZorvType::Kind::NONE || !init ? type : global_annotation::getZorvType(init.get());
  // One wrapper serves the declaration and the reference, so the type is looked up a single time
  // for them.
  const global_annotation::TypeForNewNodes held(t);
  // Only a type node of a class type holds more than the type the declarator holds
  // (its class's symbol, which dead-code elimination and the inlining read): a
  // declaration of any other type goes without one.
  const bool withTypeNode = t.getKind() == ZorvType::Kind::STRUCT;
  auto [statement, symbol] = makeVarStmtAndSym(std::move(init), held, s, withTypeNode);
  // The reference repeats the declared placeholder name, so declaration and use agree in text as
  // well as in symbol. It refers into the statement, which stays owned by this function until the
  // return below, after the identifier has been made.
  const common::Name& name = statement->declaration->declarators.front()->id->name;
  auto id = t.getKind() != ZorvType::Kind::NONE
                ? makeIdentifier(name, true, s, held)
                : makeIdentifier(name, true, s, TypeCreator::createFromSymbol(symbol), nullptr);
  // The new reference has no symbol record: it takes the caller's share of the symbol.
  id->makeAnnotation<global_annotation::SymbolInfo>(std::move(symbol));
  return {std::move(statement), std::move(id)};
}

// Unlike makeVarStmtAndSym, this declares the variable in its scope, so a later lookup by name
// finds it. That is why a missing scope is an error here and not a null link.
std::unique_ptr<VariableDeclarator> AstNodeCreator::createUniqIdVarDeclarator(std::unique_ptr<Expression> init,
                                                                              const ZorvType& type,
                                                                              const ScopePtr& scope) {
  symbol_table::Scope* s = liveOr(scope, init.get());
  if (s == nullptr) common::internalError("node factory: a live scope is required");
  // A task ahead of its turn enters the deferred name into the scope later.
  FakeIdGen::Lister* lister = fakeIdGen->listerWhileDeferring();
  // The two ways to name the variable match the two ways to enter it below: a listed name is
  // inserted at once, while a deferred one is handed to the lister. Changing one choice without
  // the other would break the pairing of name and scope entry.
  const common::Name name = lister != nullptr ? fakeIdGen->nextName() : fakeIdGen->nextListedName();
  auto id = makeIdentifier(name, false, s, type, nullptr);
  auto declarator = createVariableDeclarator(std::move(id), std::move(init));
  declarator->scope = ScopeLink(s);
  global_annotation::insertType(declarator.get(), type);
  if (lister != nullptr) {
    // While names are deferred the scope cannot make the symbol yet, so it is made here. The
    // lister receives the same symbol that the declarator gets, so the later entry and the node
    // share one object.
    auto symbol = symbol_table::makePooled<Symbol>(Symbol::Kind::TYPED, declarator.get());
    lister->list(*s, name, symbol);
    declarator->setSymbol(symbol);
  } else {
    // Here the scope makes the symbol under the listed name and returns it, and the declarator
    // keeps that same object.
    declarator->setSymbol(s->insertSymbol(name, Symbol::Kind::TYPED, declarator.get()));
  }
  return declarator;
}

// Gives an existing symbol a new declaration, so references that hold the symbol now lead to this
// declarator. It changes the symbol that the caller passed in and does not enter it into the
// scope; the symbol must not be null.
std::unique_ptr<VariableDeclarator> AstNodeCreator::createVarDeclaratorWithSymbol(const SymbolPtr& symbol,
                                                                                  const ZorvType& type,
                                                                                  std::unique_ptr<Expression> init,
                                                                                  const ScopePtr& scope) {
  // A symbol "Foo.bar" gives the variable the name "bar"; one without a qualified name gets a
  // generated placeholder. The symbol's own qualified name is left as it is in both cases.
  std::string name = symbol->fqn.empty() ? fakeIdGen->genUniqFakeName() : std::string(lastPart(symbol->fqn));
  auto id = createIdentifier(name, true, scope, type, nullptr);
  auto declarator = createVariableDeclarator(std::move(id), std::move(init));
  declarator->setSymbol(symbol);
  global_annotation::insertType(declarator.get(), type);
  declarator->scope = scope;
  // The symbol's node is a raw pointer, so it must be turned to the new declarator before the old
  // declaration can go away. From here on, walks that start at the symbol, such as the one in
  // createRefToField, climb from the new place in the tree.
  symbol->node = declarator.get();
  symbol->kind = Symbol::Kind::TYPED;
  // The two answers are set back to zero together with the node and kind, so that nothing recorded
  // for the former declaration is taken for the new one.
  symbol->propertyAnswer = 0;
  symbol->globalObjectAnswer = 0;
  return declarator;
}

// The declaration takes the scope of its first declarator, so the declarators are expected to
// belong to one scope. No type is recorded on the declaration itself here, unlike in
// makeVarStmtAndSym. The list must hold at least one declarator.
std::unique_ptr<VariableDeclaration> AstNodeCreator::createVarDeclaration(
    std::vector<std::unique_ptr<VariableDeclarator>> declarators, std::unique_ptr<Type> typeNode) {
  if (declarators.empty()) common::internalError("node factory: a variable declaration needs a declarator");
  // Taken before the list is moved, since the first declarator can no longer be reached through it
  // afterwards.
  ScopePtr s = declarators.front()->scope.lock();
  auto declaration = createVariableDeclaration(std::move(declarators), std::move(typeNode));
  declaration->scope = ScopeLink(s);
  return declaration;
}

// Builds the type node from a type and hands over to the overload above. The check for an empty
// list is repeated because front() is called here, before that overload could make its own.
std::unique_ptr<VariableDeclaration> AstNodeCreator::createVarDeclaration(
    std::vector<std::unique_ptr<VariableDeclarator>> declarators, const ZorvType& type) {
  if (declarators.empty()) common::internalError("node factory: a variable declaration needs a declarator");
  auto typeNode = createFakeTypeAnnotation(type, declarators.front()->scope.lock());
  return createVarDeclaration(std::move(declarators), std::move(typeNode));
}

// The statement shares the declaration's scope, read before the move; the declaration must not be
// null.
std::unique_ptr<VariableStatement> AstNodeCreator::createVarStmt(std::unique_ptr<VariableDeclaration> declaration) {
  ScopePtr s = declaration->scope.lock();
  auto statement = createVariableStatement(std::move(declaration));
  statement->scope = ScopeLink(s);
  return statement;
}

// ---- Functions and parameters ----

std::unique_ptr<FormalParameter> AstNodeCreator::createFormalParam(const ZorvType& type, bool isVariadic,
                                                                   const ScopePtr& scope) {
  // A parameter is entered into the scope below, so the scope must be live. For a function with a
  // body, createFuncDecl passes the body's scope, which lets statements in the body find the
  // parameter by name.
  requireLive(scope);
  // The placeholder name as it is made: interning its text again would only find it.
  const common::Name name = fakeIdGen->nextListedName();
  auto typeNode = createFakeTypeAnnotation(type, scope);
  auto id = createNamedIdentifier(name, false, scope, type, nullptr);
  auto parameter = createParameter(std::move(typeNode), std::move(id), isVariadic);
  parameter->scope = scope;
  // The symbol is given the placeholder as its qualified name. lastPartName then finds the same
  // text on the parameter's identifier and reuses its interned name, so references made from the
  // symbol carry a real name and not an empty one.
  auto symbol = std::make_shared<Symbol>(Symbol::Kind::TYPED, parameter.get(), name.str());
  // Comes after the parameter and its symbol exist, because the scope entry has to be the very
  // symbol that the parameter node holds.
  scope->insertSymbol(name, symbol);
  parameter->setSymbol(symbol);
  return parameter;
}

// Makes one fresh parameter for each parameter type of a function type, in declaration order, and
// enters each into the scope. A type without parameter types gives an empty list, in which case
// the scope is not looked at.
std::vector<std::unique_ptr<Parameter>> AstNodeCreator::createParamsWithUniqIdsForFuncType(const ZorvType& type,
                                                                                           const ScopePtr& scope) {
  std::vector<std::unique_ptr<Parameter>> params;
  // The declared list is read in place; only a type that declares none builds one.
  ZorvType::TypeListPtr built;
  // Points to a list owned by the type, or to the one in built. That is why built is declared
  // outside the condition: it must keep a list made on demand alive until the loop is done.
  const ZorvType::TypeList* types = type.declaredParamTypes();
  if (types == nullptr && (built = type.getParamTypes(-1)) != nullptr) types = built.get();
  if (types != nullptr && !types->empty()) {
    params.reserve(type.getFormalParamsNumber());
    // The position of the variadic parameter. With three types and position 2, the indexes 0 and 1
    // give ordinary parameters and the last one is variadic; a position that no parameter has
    // makes none of them variadic.
    int variadic = type.getVariadicParamIndx();
    int index = 0;
    for (const ZorvType& paramType : *types) {
      params.push_back(createFormalParam(paramType, index == variadic, scope));
      ++index;
    }
  }
  return params;
}

// Assembles a function declaration from parts already made, under a placeholder name. With listed
// set, the name is also entered into the scope; otherwise the function can be reached through its
// symbol but not by name. The scope must be live in both cases.
std::unique_ptr<FunctionDeclaration> AstNodeCreator::createFuncDecl(const ZorvType& type,
                                                                    std::unique_ptr<Type> returnTypeNode,
                                                                    std::vector<std::unique_ptr<Parameter>> params,
                                                                    std::unique_ptr<BlockStatement> body,
                                                                    const ScopePtr& scope, bool listed) {
  requireLive(scope);
  bool bodiless = body == nullptr;
  // The base factory is given an empty block in place of a missing body, and the block is taken
  // out again after the node is made. The result then has a null body, which tells a bodiless
  // function from one with an empty body.
  if (bodiless) body = createBlockStatement({});
  const common::Name name = listed ? fakeIdGen->nextListedName() : fakeIdGen->nextName();
  auto id = createNamedIdentifier(name, false, scope, type, nullptr);
  auto function =
      createFunctionDeclaration(std::move(returnTypeNode), std::move(id), std::move(params), std::move(body), nullptr);
  if (bodiless) function->body.reset();
  global_annotation::insertType(function.get(), type);
  // A listed function gets the symbol that the scope makes under the listed name. The other kind
  // gets one of its own, without a qualified name, so a reference made from it by createIdentifier
  // has an empty name.
  function->setSymbol(listed ? scope->insertSymbol(name, Symbol::Kind::TYPED, function.get())
                             : symbol_table::makePooled<Symbol>(Symbol::Kind::TYPED, function.get()));
  function->scope = scope;
  return function;
}

// Derives the return type node and the parameters from the function type, then assembles the
// declaration with the overload above.
std::unique_ptr<FunctionDeclaration> AstNodeCreator::createFuncDecl(const ZorvType& type,
                                                                    std::unique_ptr<BlockStatement> body,
                                                                    const ScopePtr& scope, bool listed) {
  auto returnTypeNode = createFakeTypeAnnotation(type.getReturnType(), scope);
  // The parameters belong to the body's scope if there is a body, and to the surrounding scope
  // otherwise. This is read before the body is moved; the return type node stays in the
  // surrounding scope.
  ScopePtr paramScope = body ? body->scope.lock() : scope;
  auto params = createParamsWithUniqIdsForFuncType(type, paramScope);
  return createFuncDecl(type, std::move(returnTypeNode), std::move(params), std::move(body), scope, listed);
}

// Makes a function expression with no name and no symbol. Its parameters are entered into the
// given scope itself and not into the body's scope as in createFuncDecl, so the caller must pass
// one that the body can see. If the type has parameters, that scope must be live, since
// createFormalParam demands it.
std::unique_ptr<FunctionExpression> AstNodeCreator::createAnonymousFuncExpr(const ZorvType& type,
                                                                            std::unique_ptr<BlockStatement> body,
                                                                            const ScopePtr& scope) {
  bool bodiless = body == nullptr;
  if (bodiless) body = createBlockStatement({});
  auto returnTypeNode = createFakeTypeAnnotation(type.getReturnType(), scope);
  auto params = createParamsWithUniqIdsForFuncType(type, scope);
  auto function = createFunctionExpression(std::move(returnTypeNode), nullptr, std::move(params), std::move(body));
  if (bodiless) function->body.reset();
  global_annotation::insertType(function.get(), type);
  function->scope = scope;
  return function;
}

// Refers to a function that is declared elsewhere and does not own it. The declaration must
// therefore stay in the tree for as long as the link is used.
std::unique_ptr<FunctionDeclarationLink> AstNodeCreator::createFuncDeclLink(FunctionDeclaration* function,
                                                                            const ScopePtr& scope) {
  auto link = std::make_unique<FunctionDeclarationLink>();
  link->target = function;
  link->scope = scope;
  return link;
}

// ---- Classes, members, modules and programs ----

AstNodeCreator::SymbolPtr AstNodeCreator::createField(const ZorvType& type, Structure* structure, FieldOpts options) {
  // Appends a placeholder-named field to a class-like structure and returns its symbol, which is
  // the caller's handle for making references later, for instance through createRefToField. The
  // name is not entered into the structure's scope.
  Node* owner = structure->node();
  std::unique_ptr<Expression> init;
  // The illegal expression holds the place of an initial value with the right type. It links to
  // the owner's outer scope, while the field itself lies in the structure's internal scope.
  if (options.test(FieldOpt::PLACEHOLDER_INIT)) init = createIllegalExpr(type, owner->scope.lock());
  ScopePtr s = transformUtils.getInternalScopeOf(structure);
  auto [variable, symbol] = createVarStmtAndSym(std::move(init), type, s);
  std::unique_ptr<Statement> statement = std::move(variable);
  // When both options are set, the static modifier is the inner node and the prototype modifier
  // wraps it. Code that unwraps the statement meets them in the opposite order to the one in which
  // they are applied here.
  if (options.test(FieldOpt::STATIC)) statement = createStatementModifier(Modifiers::STATIC, std::move(statement));
  if (options.test(FieldOpt::PROTOTYPE_FIELD)) {
    statement = createStatementModifier(Modifiers::PROTOTYPE, std::move(statement));
  }
  // The statement joins a body that already exists, so no factory call links it to its owner.
  // Without this line, a walk up from the field, such as the one in createRefToField, would end
  // before it reached the class.
  statement->parent = owner;
  structure->body.push_back(std::move(statement));
  return symbol;
}

// The modifier takes the scope of the statement it wraps, read before the move, so wrapping a
// statement twice gives nodes that share one scope. The statement must not be null.
std::unique_ptr<StatementModifier> AstNodeCreator::createStatementModifier(Modifiers modifier,
                                                                           std::unique_ptr<Statement> statement) {
  ScopePtr s = statement->scope.lock();
  auto node = createModifier<StatementModifier>(modifier, std::move(statement));
  node->scope = ScopeLink(s);
  return node;
}

// A placeholder that carries a type and a scope but no value. Having a recorded type, it can be an
// operand of the factories that call storedType.
std::unique_ptr<IllegalExpression> AstNodeCreator::createIllegalExpr(const ZorvType& type, const ScopePtr& scope) {
  auto node = createIllegalExpression();
  node->scope = scope;
  global_annotation::insertType(node.get(), type);
  return node;
}

// Makes a constructor without parameters around a given body and enters it into the class's scope.
// It does not add the constructor to the body of the class declaration; the caller must do that.
// The scope argument is what the node links to, while the symbol goes into the scope of the class
// symbol.
std::unique_ptr<ConstructorDeclaration> AstNodeCreator::createNoArgConstructorDecl(
    std::unique_ptr<BlockStatement> body, const std::shared_ptr<symbol_table::Class>& classSymbol,
    const ScopePtr& scope) {
  auto constructor = createConstructorDeclaration({}, std::move(body));
  constructor->scope = scope;
  std::shared_ptr<symbol_table::Struct> structSymbol = classSymbol;
  // createNewExpr finds the class through this record on the constructor's declaration and reports
  // an internal error when it is missing.
  global_annotation::setStructSymbol(constructor.get(), structSymbol);
  auto symbol = std::make_shared<Symbol>(Symbol::Kind::TYPED, constructor.get());
  requireLive(classSymbol->scope)->insertSymbol(CONSTRUCTOR_NAME, symbol);
  constructor->setSymbol(symbol);
  // The constructor's type is a function without parameters that returns the class. That return
  // type is what the first createNewExpr records as the type of the new expression.
  global_annotation::insertType(constructor.get(), TypeCreator::createFunctionTypeParamsByValue(
                                                       TypeCreator::createStruct(structSymbol), {}, {}, -1));
  return constructor;
}

// Makes a class under a placeholder name with a single constructor that does nothing. Two scopes
// are nested under the given one: the first holds the members, the second belongs to the
// constructor's body. The class symbol is set on the declaration but not entered into the
// surrounding scope, unlike the module symbol in createEmptyModule.
std::unique_ptr<ClassDeclaration> AstNodeCreator::createEmptyUniqNameClassDecl(const ScopePtr& scope) {
  requireLive(scope);
  std::string name = fakeIdGen->genUniqFakeName();
  auto id = SyntaxTreeDelegate::createIdentifier(name, false);
  id->scope = scope;
  auto declaration = createClassDeclaration(std::move(id), {}, {}, nullptr);
  declaration->scope = scope;
  ScopePtr members = scope->createChildScope(name);
  auto classSymbol = std::make_shared<symbol_table::Class>(declaration.get(), members);
  declaration->setSymbol(classSymbol);

  auto body = createBlockStatement({});
  // The body's scope is a child of the member scope, so names used in the constructor can be
  // resolved to members of the class and beyond it.
  body->scope = members->createChildScope("");
  auto constructor = createConstructorDeclaration({}, std::move(body));
  constructor->setSymbol(members->insertSymbol(CONSTRUCTOR_NAME, Symbol::Kind::TYPED, constructor.get()));
  constructor->scope = members;
  // Kept because the owner is moved into the class body just below; the node stays at the same
  // address, and the annotations further down still need it.
  ConstructorDeclaration* constructorNode = constructor.get();
  constructor->parent = declaration.get();
  declaration->body.push_back(std::move(constructor));

  // The returned type is not used. The call stands after the constructor hangs under its class and
  // both have their symbols, so that whatever it reads from the tree is in place.
  TypeCreator::getTypeOfNode(constructorNode);
  annotation::markAsFake(declaration.get());
  annotation::markAsFake(constructorNode);
  // Ties the constructor to its class, as createNoArgConstructorDecl does, so that createNewExpr
  // can find the owner from the constructor's symbol.
  global_annotation::setStructSymbol(constructorNode, std::shared_ptr<symbol_table::Struct>(classSymbol));
  return declaration;
}

// Makes a module under a placeholder name, with a child scope for its members, and enters it into
// the surrounding scope, which must be live.
std::unique_ptr<ModuleDeclaration> AstNodeCreator::createEmptyModule(const ScopePtr& scope) {
  requireLive(scope);
  std::string name = fakeIdGen->genUniqFakeName();
  auto id = createIdentifier(name, false, scope, Types::MODULE(), nullptr);
  auto module = createModuleDeclaration(false, std::move(id), {});
  ScopePtr members = scope->createChildScope(name);
  auto moduleSymbol = std::make_shared<symbol_table::Module>(module.get(), members);
  scope->insertSymbol(name, moduleSymbol);
  module->setSymbol(moduleSymbol);
  // The module is recorded as its own main declaration. References to its members look up the
  // module's symbol through the main declaration, in qualifierSymbol, so the record must be there
  // before such a reference is built.
  annotation::setMainModuleNode(module.get(), module.get());
  // Registered after the symbol and the main declaration are set, so the finder is handed a module
  // whose records are already there to be read.
  finder->addNewModuleInfo(module.get());
  // Like its class twin, the declaration gets the scope it is made in.
  module->scope = scope;
  return module;
}

// The program gets a symbol table of its own and links to that table's file scope. Since a link
// holds no share of a scope, the table kept on the program is what keeps the scope alive; a scope
// passed on to other nodes is good for as long as the table is.
std::unique_ptr<Program> AstNodeCreator::createEmptyProgramNode() {
  auto program = createProgram({}, std::make_shared<std::string>(FAKE_NAME), {});
  program->symbolTable = std::make_shared<symbol_table::SymbolTable>();
  program->scope = program->symbolTable->fileScope;
  return program;
}

}  // namespace zorv::compiler

namespace zorv::compiler {

namespace {

// The scope a node links to; the made node links to it too. A raw pointer: taking a
// share of the scope for a link that holds none would cost two atomic operations.
symbol_table::Scope* scopeOf(const Node* node) { return node != nullptr ? node->scope.get() : nullptr; }

// The recorded type of an operand that must carry one.
const ZorvType& storedType(Node* node) {
  // A null node and a node without a valid type end in the same internal error. The returned
  // reference lies in the node's records, not in the pointer that owns the node, so it stays valid
  // when the operand is moved into a new parent, and many callers below rely on that.
  const ZorvType* type = node != nullptr ? global_annotation::getValidZorvType(node) : nullptr;
  if (type == nullptr)
    common::internalError("Internal Error 40: Expected a recorded type on an operand of a transformed expression.");
  return *type;
}

// In the factories that test it, NONE as a type argument means that the type is to be worked out;
// it is not a type to record.
bool isNone(const ZorvType& type) { return type.getKind() == ZorvType::Kind::NONE; }

}  // namespace

// The scope goes to the block alone: the statements keep the links they came with, and no new
// scope is made for them.
std::unique_ptr<BlockStatement> AstNodeCreator::createBlockStmt(std::vector<std::unique_ptr<Statement>> statements,
                                                                const ScopePtr& scope) {
  auto block = createBlockStatement(std::move(statements));
  block->scope = scope;
  return block;
}

// Makes an if statement whose branches are blocks. A single statement is wrapped in a block that
// links to the test's scope; no child scope is made for it. A null alternate stays null, so a
// statement without an else part remains one.
std::unique_ptr<IfStatement> AstNodeCreator::createIfStmt(std::unique_ptr<Expression> test,
                                                          std::unique_ptr<Statement> consequent,
                                                          std::unique_ptr<Statement> alternate) {
  symbol_table::Scope* s = scopeOf(test.get());
  auto asBlock = [&](std::unique_ptr<Statement> branch) -> std::unique_ptr<Statement> {
    // Null and existing blocks pass through untouched, which avoids a block within a block.
    if (!branch || isa<BlockStatement>(branch)) return branch;
    std::vector<std::unique_ptr<Statement>> one;
    one.push_back(std::move(branch));
    auto block = createBlockStatement(std::move(one));
    block->scope = ScopeLink(s);
    return block;
  };
  consequent = asBlock(std::move(consequent));
  alternate = asBlock(std::move(alternate));
  auto statement = createIfStatement(std::move(test), std::move(consequent), std::move(alternate));
  statement->scope = ScopeLink(s);
  return statement;
}

// The statement takes its scope from the body, since init, test and update need not be there. If
// the body is a block with a scope of its own, the loop links to that inner scope.
std::unique_ptr<ForStatement> AstNodeCreator::createForStatement(std::unique_ptr<Statement> init,
                                                                 std::unique_ptr<Expression> test,
                                                                 std::unique_ptr<Expression> update,
                                                                 std::unique_ptr<Statement> body) {
  symbol_table::Scope* s = scopeOf(body.get());
  // The base class is named explicitly because this method has the same name and parameters; an
  // unqualified call would call itself without end.
  auto statement =
      SyntaxTreeDelegate::createForStatement(std::move(init), std::move(test), std::move(update), std::move(body));
  statement->scope = ScopeLink(s);
  return statement;
}

// As with the for statement, the scope is the body's, and the base factory must be called by its
// qualified name to avoid recursion.
std::unique_ptr<ForInStatement> AstNodeCreator::createForInStatement(std::unique_ptr<Statement> left,
                                                                     std::unique_ptr<Expression> right,
                                                                     std::unique_ptr<Statement> body) {
  symbol_table::Scope* s = scopeOf(body.get());
  auto statement = SyntaxTreeDelegate::createForInStatement(std::move(left), std::move(right), std::move(body));
  statement->scope = ScopeLink(s);
  return statement;
}

// The scope is a parameter because a break without a label has no child node to take one from; the
// same goes for createContinueStmt.
std::unique_ptr<BreakStatement> AstNodeCreator::createBreakStmt(std::unique_ptr<Identifier> label,
                                                                const ScopePtr& scope) {
  auto statement = createBreakStatement(std::move(label));
  statement->scope = scope;
  return statement;
}

std::unique_ptr<ContinueStatement> AstNodeCreator::createContinueStmt(std::unique_ptr<Identifier> label,
                                                                      const ScopePtr& scope) {
  auto statement = createContinueStatement(std::move(label));
  statement->scope = scope;
  return statement;
}

std::unique_ptr<CatchClause> AstNodeCreator::createCatchClause(std::unique_ptr<FormalParameter> parameter,
                                                               std::unique_ptr<BlockStatement> body,
                                                               const ScopePtr& scope) {
  auto clause = SyntaxTreeDelegate::createCatchClause(std::move(parameter), std::move(body));
  clause->scope = scope;
  return clause;
}

std::unique_ptr<EmptyStatement> AstNodeCreator::createEmptyStmt(const ScopePtr& scope) {
  auto statement = createEmptyStatement();
  statement->scope = scope;
  return statement;
}

// If scope is empty the test's scope is used. A default case has no test, so the caller must pass
// a scope for it, or the node ends up without one.
std::unique_ptr<SwitchCase> AstNodeCreator::createSwitchCase(std::unique_ptr<Expression> test,
                                                             std::vector<std::unique_ptr<Statement>> statements,
                                                             const ScopePtr& scope) {
  symbol_table::Scope* s = liveOr(scope, test.get());
  auto node = SyntaxTreeDelegate::createSwitchCase(std::move(test), std::move(statements));
  node->scope = ScopeLink(s);
  return node;
}

// The scope comes from the discriminant and not from the cases, so a switch with an empty list of
// cases still gets one.
std::unique_ptr<SwitchStatement> AstNodeCreator::createSwitchStmt(std::unique_ptr<Expression> discriminant,
                                                                  std::vector<std::unique_ptr<SwitchCase>> cases) {
  symbol_table::Scope* s = scopeOf(discriminant.get());
  auto statement = createSwitchStatement(std::move(discriminant), std::move(cases));
  statement->scope = ScopeLink(s);
  return statement;
}

// The statement gets the expression's scope but no type of its own; code that needs the type must
// ask the expression.
std::unique_ptr<ExpressionStatement> AstNodeCreator::createExprStmt(std::unique_ptr<Expression> expression) {
  symbol_table::Scope* s = scopeOf(expression.get());
  auto statement = createExpressionStatement(std::move(expression));
  statement->scope = ScopeLink(s);
  return statement;
}

// With type NONE the statement takes the recorded type of its argument. A return without an
// argument has none to offer, so the caller must name a type for it; otherwise storedType reports
// an internal error.
std::unique_ptr<ReturnStatement> AstNodeCreator::createReturnStmt(std::unique_ptr<Expression> argument,
                                                                  const ScopePtr& scope, const ZorvType& type) {
  const ZorvType& t = isNone(type) ? storedType(argument.get()) : type;
  auto statement = createReturnStatement(std::move(argument));
  statement->scope = scope;
  global_annotation::insertType(statement.get(), t);
  return statement;
}

std::unique_ptr<ThrowStatement> AstNodeCreator::createThrowStmt(std::unique_ptr<Expression> argument) {
  symbol_table::Scope* s = scopeOf(argument.get());
  auto statement = createThrowStatement(std::move(argument));
  statement->scope = ScopeLink(s);
  return statement;
}

// NONE makes the assignment take the target's recorded type, so the target must have one. The type
// of the value is not compared with it.
std::unique_ptr<ExpressionStatement> AstNodeCreator::createAssignStmt(std::unique_ptr<Expression> target,
                                                                      std::unique_ptr<Expression> value) {
  return createExprStmt(
      createAssignmentExpression(AssignmentExpression::Op::ASSIGN, std::move(target), std::move(value), Types::NONE()));
}

// ---- Operator and other expressions ----

std::unique_ptr<AssignmentExpression> AstNodeCreator::createAssignmentExpression(AssignmentExpression::Op op,
                                                                                 std::unique_ptr<Expression> target,
                                                                                 std::unique_ptr<Expression> value,
                                                                                 const ZorvType& type) {
  symbol_table::Scope* s = scopeOf(target.get());
  // An assignment is typed after its target, not its value: for a target recorded as CHAR the
  // whole expression is CHAR, whatever type the value has.
  const ZorvType& t = isNone(type) ? storedType(target.get()) : type;
  auto expression = SyntaxTreeDelegate::createAssignmentExpression(op, std::move(target), std::move(value));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), t);
  return expression;
}

// Builds "target = left op right". The type is settled once, from the argument or the target, and
// handed to both nodes. createBinaryExpression therefore does not derive one, and left and right
// need no recorded types for this.
std::unique_ptr<AssignmentExpression> AstNodeCreator::createAssignmentOfBinary(BinaryExpression::Op op,
                                                                               std::unique_ptr<Expression> target,
                                                                               std::unique_ptr<Expression> left,
                                                                               std::unique_ptr<Expression> right,
                                                                               const ZorvType& type) {
  const ZorvType& t = isNone(type) ? storedType(target.get()) : type;
  auto binary = createBinaryExpression(op, std::move(left), std::move(right), t);
  return createAssignmentExpression(AssignmentExpression::Op::ASSIGN, std::move(target), std::move(binary), t);
}

// Rewrites an increment or decrement as an assignment, with operand as the left side of the
// operation: "x++" becomes "x = x + 1". The result has the value after the update, as the prefix
// form does.
std::unique_ptr<AssignmentExpression> AstNodeCreator::createSimpleAssignFromUpdateExpr(
    BinaryExpression::Op op, std::unique_ptr<Expression> target, std::unique_ptr<Expression> operand,
    const ZorvType& type) {
  // With type NONE the literal is an INT, while the assignment and the operation take the target's
  // type. The scope is read here because the target is moved in the next statement.
  auto one = createNumericLiteral(1, target != nullptr ? target->scope.get() : nullptr, type);
  return createAssignmentOfBinary(op, std::move(target), std::move(operand), std::move(one), type);
}

std::unique_ptr<AssignmentExpression> AstNodeCreator::createSimpleAssignFromUpdateExpr(
    BinaryExpression::Op op, std::unique_ptr<Expression> target, const ZorvType& type) {
  // A node has a single owner, yet the target must stand on both sides of the assignment, hence
  // the copy. The target is then evaluated twice, including any side effects in it. The cast
  // restores the static type, since clone returns a more general pointer and the copy has the
  // class of the target.
  std::unique_ptr<Expression> copy(static_cast<Expression*>(target->clone().release()));
  return createSimpleAssignFromUpdateExpr(op, std::move(target), std::move(copy), type);
}

std::unique_ptr<BinaryExpression> AstNodeCreator::createBinaryExpression(BinaryExpression::Op op,
                                                                         std::unique_ptr<Expression> left,
                                                                         std::unique_ptr<Expression> right,
                                                                         const ZorvType& type) {
  // The given type is used in place; only a missing one is worked out, and only then
  // is there a value to release on return.
  std::optional<ZorvType> computed;
  // Both operands need a recorded type in this case alone; with a type given they may lack one.
  // The operand types are read before the operands are moved below.
  if (isNone(type))
    computed.emplace(transformUtils.getBinExprResType(op, storedType(left.get()), storedType(right.get())));
  const ZorvType& t = computed ? *computed : type;
  symbol_table::Scope* s = scopeOf(left.get());
  auto expression = SyntaxTreeDelegate::createBinaryExpression(op, std::move(left), std::move(right));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), t);
  // For arithmetic, the type of the result is recorded as that of both sides, not the types the
  // operands themselves carry. A reader of this annotation sees the type the operation is carried
  // out in, and an operand of another type shows up only in its own record.
  if (recordingOperandTypes && nodeutils::isArithmeticOperator(op)) {
    annotation::setLeftRightTypes(expression.get(), t, t);
  }
  return expression;
}

std::unique_ptr<LogicalExpression> AstNodeCreator::createLogicalExpression(LogicalExpression::Op op,
                                                                           std::unique_ptr<Expression> left,
                                                                           std::unique_ptr<Expression> right,
                                                                           const ZorvType& type) {
  // The scope is that of the left operand. Without a type the expression is BOOLEAN and the
  // operands are not consulted, so a caller that uses the expression for the value of one of its
  // sides must pass that type.
  symbol_table::Scope* s = scopeOf(left.get());
  auto expression = SyntaxTreeDelegate::createLogicalExpression(op, std::move(left), std::move(right));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), isNone(type) ? Types::BOOLEAN() : type);
  return expression;
}

// Without a type, the consequent's recorded type stands for the whole expression; the alternate is
// not compared with it. A caller whose branches differ in type must pass the common one.
std::unique_ptr<ConditionalExpression> AstNodeCreator::createConditionalExpression(
    std::unique_ptr<Expression> test, std::unique_ptr<Expression> consequent, std::unique_ptr<Expression> alternate,
    const ZorvType& type) {
  symbol_table::Scope* s = scopeOf(test.get());
  const ZorvType& t = isNone(type) ? storedType(consequent.get()) : type;
  auto expression =
      SyntaxTreeDelegate::createConditionalExpression(std::move(test), std::move(consequent), std::move(alternate));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), t);
  return expression;
}

std::unique_ptr<UnaryExpression> AstNodeCreator::createUnaryExpression(UnaryExpression::Op op,
                                                                       std::unique_ptr<Expression> operand) {
  symbol_table::Scope* s = scopeOf(operand.get());
  // The type is read in place, the operand's where it holds it: making the
  // expression changes none of the operand's records.
  const ZorvType* t = &Types::NONE();
  // Plus and minus keep the operand's type and so require one to be recorded. The other listed
  // operators have a fixed result type, and their operand may lack a type record.
  switch (op) {
    case UnaryExpression::Op::PLUS:
    case UnaryExpression::Op::MINUS:
      t = &storedType(operand.get());
      break;
    case UnaryExpression::Op::BIT_NOT:
      t = &Types::INT();
      break;
    case UnaryExpression::Op::NOT:
    case UnaryExpression::Op::DELETE:
      t = &Types::BOOLEAN();
      break;
    case UnaryExpression::Op::TYPEOF:
    case UnaryExpression::Op::TYPEID:
      t = &Types::STRING();
      break;
  }
  auto expression = SyntaxTreeDelegate::createUnaryExpression(op, std::move(operand));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), *t);
  return expression;
}

// The result has the operand's recorded type, which is required, for the prefix and the postfix
// form alike.
std::unique_ptr<UpdateExpression> AstNodeCreator::createUpdateExpression(UpdateExpression::Op op,
                                                                         std::unique_ptr<Expression> operand,
                                                                         bool prefix) {
  symbol_table::Scope* s = scopeOf(operand.get());
  const ZorvType& t = storedType(operand.get());
  auto expression = SyntaxTreeDelegate::createUpdateExpression(op, std::move(operand), prefix);
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), t);
  return expression;
}

// Wraps an expression in a cast to type without testing whether one is needed. The expression
// keeps its own recorded type, and the new type lies on the cast and on its type node.
std::unique_ptr<CastExpression> AstNodeCreator::createImplicitCastExpr(const ZorvType& type,
                                                                       std::unique_ptr<Expression> expression) {
  symbol_table::Scope* s = scopeOf(expression.get());
  auto cast =
      createCastExpression(makeFakeTypeAnnotation(global_annotation::TypeForNewNodes(type), s), std::move(expression));
  cast->scope = ScopeLink(s);
  global_annotation::insertType(cast.get(), type);
  return cast;
}

// The scope comes from the first expression and the type from the last, because the value of a
// sequence is that of its last member: "(a, b, c)" with c recorded as STRING is a STRING. An empty
// list has neither, so it is rejected before front() and back() are called.
std::unique_ptr<SequenceExpression> AstNodeCreator::createSequenceExpr(
    std::vector<std::unique_ptr<Expression>> expressions) {
  if (expressions.empty()) common::internalError("node factory: a sequence needs an expression");
  symbol_table::Scope* s = scopeOf(expressions.front().get());
  const ZorvType& t = storedType(expressions.back().get());
  auto sequence = createSequenceExpression(std::move(expressions));
  sequence->scope = ScopeLink(s);
  global_annotation::insertType(sequence.get(), t);
  return sequence;
}

std::unique_ptr<ObjectExpression> AstNodeCreator::createEmptyObjectExpression(const ScopePtr& scope) {
  auto object = createObjectExpression({});
  object->scope = scope;
  global_annotation::insertType(object.get(), Types::EXTERNAL());
  return object;
}

// A property has the type of its value, which must be recorded, and the scope of its key. The
// "init" kind marks a plain key and value pair, as against a getter or setter.
std::unique_ptr<Property> AstNodeCreator::createProperty(std::unique_ptr<Expression> key,
                                                         std::unique_ptr<Expression> value) {
  symbol_table::Scope* s = scopeOf(key.get());
  const ZorvType& t = storedType(value.get());
  auto property = SyntaxTreeDelegate::createProperty("init", std::move(key), std::move(value));
  property->scope = ScopeLink(s);
  global_annotation::insertType(property.get(), t);
  return property;
}

// The type is recorded as given. NONE is not replaced by a type derived from the elements, so the
// caller must pass the array's type.
std::unique_ptr<ArrayExpression> AstNodeCreator::createArrayExpr(std::vector<std::unique_ptr<Expression>> elements,
                                                                 const ZorvType& type, const ScopePtr& scope) {
  auto array = createArrayExpression(std::move(elements));
  array->scope = scope;
  global_annotation::insertType(array.get(), type);
  return array;
}

// No type is recorded on raw text. A factory that derives its type from this node will fail in
// storedType, so the caller must give that factory a type or record one on the node first.
std::unique_ptr<RawExpression> AstNodeCreator::createRawExpr(const std::string& text, const ScopePtr& scope) {
  auto raw = createRawExpression(text);
  raw->scope = scope;
  return raw;
}

// ---- Literals ----

std::unique_ptr<Expression> AstNodeCreator::createNumericLiteral(int64_t value, const ScopePtr& scope,
                                                                 const ZorvType& type) {
  return createNumericLiteral(value, scope.get(), type);
}

// A negative value becomes a unary minus over the literal of its magnitude: -12 gives "12" wrapped
// in MINUS, and -5 wraps the interned "5". Both nodes carry the same type and scope. Code that
// inspects the result must expect either shape, which is why the return type is a general
// expression.
std::unique_ptr<Expression> AstNodeCreator::createNumericLiteral(int64_t value, symbol_table::Scope* scope,
                                                                 const ZorvType& type) {
  const ZorvType& t = isNone(type) ? Types::INT() : type;
  // The magnitude is taken unsigned so that the lowest value has one too.
  uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Magnitudes 0 to 9 index the digit table. For the lowest 64-bit value, the unsigned subtraction
  // gives 9223372036854775808, which is written out by the second branch and which a signed
  // negation could not hold.
  std::unique_ptr<Expression> literal =
      magnitude < std::size(ONE_DIGIT)
          ? SyntaxTreeDelegate::createNumericLiteral(common::Name::onFixedEntry(ONE_DIGIT[magnitude]))
          : SyntaxTreeDelegate::createNumericLiteral(std::to_string(magnitude));
  literal->scope = ScopeLink(scope);
  global_annotation::insertType(literal.get(), t);
  if (value >= 0) return literal;
  auto negated = SyntaxTreeDelegate::createUnaryExpression(UnaryExpression::Op::MINUS, std::move(literal));
  negated->scope = ScopeLink(scope);
  global_annotation::insertType(negated.get(), t);
  return negated;
}

// Turns a string value into the source text of a literal in single quotes: it's becomes 'it\'s'.
// The value is handled byte by byte as UTF-8, and bytes without a case here are copied, so a tab
// stays a raw tab.
std::string AstNodeCreator::quoteString(const std::string& value) {
  std::string raw;
  // Room for the text and its two quotes; escapes lengthen the result beyond this and make the
  // string grow.
  raw.reserve(value.size() + 2);
  raw += '\'';
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    switch (c) {
      // The double quote is escaped too, although the literal is in single quotes; the escape does
      // not change the value.
      case '"':
      case '\\':
      case '\'':
        raw += '\\';
        raw += c;
        break;
      case '\n':
        raw += "\\n";
        break;
      case '\r':
        raw += "\\r";
        break;
      default:
        // U+2028 and U+2029 end a line in JavaScript source: E2 80 A8 / E2 80 A9.
        if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < value.size() &&
            static_cast<unsigned char>(value[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(value[i + 2]) == 0xA8 || static_cast<unsigned char>(value[i + 2]) == 0xA9)) {
          raw += static_cast<unsigned char>(value[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
          // Skips the last two bytes of the separator; the loop's own step skips the first.
          i += 2;
        } else {
          // This also takes an E2 byte that starts another character, such as E2 82 AC, and one
          // with fewer than two bytes after it. Those bytes go through one at a time and
          // unchanged.
          raw += c;
        }
    }
  }
  raw += '\'';
  return raw;
}

// The literal holds the value and its quoted text side by side. The two must agree, so later
// changes should go through assignNewStringValue or appendStringValue, which update both.
std::unique_ptr<StringLiteral> AstNodeCreator::createStringLiteral(const std::string& value, const ScopePtr& scope) {
  auto literal = SyntaxTreeDelegate::createStringLiteral(value, quoteString(value));
  literal->scope = scope;
  global_annotation::insertType(literal.get(), Types::STRING());
  return literal;
}

std::unique_ptr<StringLiteral> AstNodeCreator::createEmptyString(const ScopePtr& scope) {
  return createEmptyString(scope.get());
}

std::unique_ptr<StringLiteral> AstNodeCreator::createEmptyString(symbol_table::Scope* scope) {
  // The value and its quoted text made once, not quoted again for every literal.
  static const std::string empty;
  // Depends on the static above it, which is initialised first because it is declared first. Both
  // are shared by the factories of the process, and C++ runs their initialisation once even when
  // several threads arrive together.
  static const std::string quoted = quoteString(empty);
  auto literal = SyntaxTreeDelegate::createStringLiteral(empty, quoted);
  literal->scope = ScopeLink(scope);
  global_annotation::insertType(literal.get(), Types::STRING());
  return literal;
}

// The literal has the type CHAR and not STRING, so an operation that derives its type from its
// operands sees a character here.
std::unique_ptr<CharLiteral> AstNodeCreator::createCharLiteral(char character, const ScopePtr& scope) {
  auto literal = SyntaxTreeDelegate::createCharLiteral(character);
  literal->scope = scope;
  global_annotation::insertType(literal.get(), Types::CHAR());
  return literal;
}

std::unique_ptr<BooleanLiteral> AstNodeCreator::createBoolLiteral(bool value, const ScopePtr& scope) {
  auto literal = createBooleanLiteral(value);
  literal->scope = scope;
  global_annotation::insertType(literal.get(), Types::BOOLEAN());
  return literal;
}

std::unique_ptr<NullLiteral> AstNodeCreator::createNullLiteral(const ScopePtr& scope) {
  auto literal = SyntaxTreeDelegate::createNullLiteral();
  literal->scope = scope;
  global_annotation::insertType(literal.get(), Types::NULL_T());
  return literal;
}

std::unique_ptr<UndefinedLiteral> AstNodeCreator::createUndefinedLiteral(const ScopePtr& scope) {
  auto literal = SyntaxTreeDelegate::createUndefinedLiteral();
  literal->scope = scope;
  global_annotation::insertType(literal.get(), Types::VOID());
  return literal;
}

// Replaces value and quoted text in one step so that they cannot disagree. Scope, type and other
// records of the node are left as they are.
void AstNodeCreator::assignNewStringValue(StringLiteral* literal, const std::string& value) {
  literal->value = value;
  literal->raw = quoteString(value);
}

// Extends a literal by quoting just the new part, so that building a long string from pieces does
// not quote its beginning again and again. The existing text must be in the single-quoted form
// that quoteString makes, because the new closing quote is a single one.
void AstNodeCreator::appendStringValue(StringLiteral* literal, const std::string& more) {
  const size_t join = literal->value.size();
  literal->value += more;
  // A line separator (E2 80 A8 or E2 80 A9) that straddles the join is escaped whole.
  const auto lead = static_cast<char>(0xE2);
  if ((join >= 1 && literal->value[join - 1] == lead) || (join >= 2 && literal->value[join - 2] == lead)) {
    literal->raw = quoteString(literal->value);
    return;
  }
  // Appending c' to 'ab' gives 'c\'' here; with the old closing quote and the new opening one
  // dropped, the text becomes 'abc\''.
  const std::string quoted = quoteString(more);
  literal->raw.pop_back();                            // the closing quote
  literal->raw.append(quoted, 1, std::string::npos);  // without the opening one
}

}  // namespace zorv::compiler

// ---- Symbol references, member access and calls ----

namespace zorv::compiler {

namespace {

// The first argument's scope stands in for a missing scope argument.
std::shared_ptr<symbol_table::Scope> scopeOrFirstArg(const std::shared_ptr<symbol_table::Scope>& scope,
                                                     const std::vector<std::unique_ptr<Expression>>& arguments) {
  // Lets a caller that has arguments leave out the scope. It must run before the arguments are
  // moved into the call, since it reads the first of them, which must not be null.
  if (scope) return scope;
  if (arguments.empty()) common::internalError("node factory: a call without scope needs an argument");
  return arguments.front()->scope.lock();
}

// The symbol of the enclosing declaration that qualifies a member's name: a class,
// an interface or (through its main declaration) a module; null for any other.
std::shared_ptr<Symbol> qualifierSymbol(Node* declaration) {
  // The kind identifies the node's class, which is what permits the static casts below. A
  // declaration of another kind, such as a function, yields null and so ends the search for
  // qualifiers in createMemberExpression.
  switch (declaration->kindId) {
    case ClassDeclaration::ID:
      return astutils::node_symbols::getSymbolOfNode(static_cast<ClassDeclaration*>(declaration));
    case InterfaceDeclaration::ID:
      return astutils::node_symbols::getSymbolOfNode(static_cast<InterfaceDeclaration*>(declaration));
    case ModuleDeclaration::ID:
      return astutils::symbols::getMainModuleSymbolOfNode(static_cast<ModuleDeclaration*>(declaration));
    default:
      return nullptr;
  }
}

// Starts at the parent, so the node itself is not considered even if it is a declaration. Calling
// it again with its own result therefore climbs one declaration further; a null node gives null.
Node* nearestDeclarationAbove(Node* node) {
  for (Node* up = node != nullptr ? node->parent : nullptr; up != nullptr; up = up->parent) {
    if (parser::isa<Declaration>(up)) return up;
  }
  return nullptr;
}

}  // namespace

// Makes a reference to a symbol by its full path, such as "M.C.f", with a symbol and type on each
// step for which a declaration is found. The enclosing declarations are first collected from the
// symbol's node upwards, then the path is built from the outermost part inwards.
std::unique_ptr<Expression> AstNodeCreator::createMemberExpression(const SymbolPtr& symbol, const ScopePtr& scope) {
  // A symbol compiled as a global object is referred to by its simple name, without the
  // qualifiers.
  if (astutils::declarations::isCompiledAsGlobalObject(symbol.get(), modifiers)) return createIdentifier(symbol, scope);
  std::vector<std::string> parts = common::split(symbol->fqn, '.');
  if (parts.empty()) return createIdentifier(symbol, scope);

  // The enclosing declarations, outermost first. A declarator's own declaration
  // is no qualifier, so its walk starts at the variable statement.
  std::vector<SymbolPtr> chain{symbol};
  Node* walk = static_cast<Node*>(symbol->node);
  if (isa<VariableDeclarator>(walk)) {
    // Two steps up from a declarator: its variable declaration, then the statement that holds it.
    walk = walk->parent != nullptr ? walk->parent->parent : nullptr;
  }
  // Stops once there is a symbol for each part of the name, so the chain cannot grow longer than
  // the parts and the subtraction below cannot wrap around. It also stops at the first enclosing
  // declaration that is no qualifier.
  while (chain.size() < parts.size()) {
    walk = nearestDeclarationAbove(walk);
    if (walk == nullptr) break;
    SymbolPtr qualifier = qualifierSymbol(walk);
    if (!qualifier) break;
    chain.insert(chain.begin(), qualifier);
  }
  // Parts without an enclosing declaration (a malformed tree) are named without a symbol.
  size_t unresolved = parts.size() - chain.size();

  std::unique_ptr<Expression> expression;
  // For "M.C.f" with a chain of M, C and f, unresolved is 0 and the steps give M, then M.C, then
  // M.C.f. If just f was found, unresolved is 2: M and C are named without a symbol, and the third
  // step takes the chain's entry 0.
  for (size_t i = 0; i < parts.size(); ++i) {
    SymbolPtr partSymbol = i < unresolved ? nullptr : chain[i - unresolved];
    ZorvType type = partSymbol ? TypeCreator::createFromSymbol(partSymbol) : Types::NONE();
    // The first part alone is marked as a reference; the later ones are member names that have
    // meaning only through the object before them.
    auto id = createIdentifier(parts[i], i == 0, scope, type, nullptr);
    if (!expression) {
      expression = std::move(id);
    } else {
      expression =
          SyntaxTreeDelegate::createMemberExpression(MemExprAccessor::DOT, std::move(expression), std::move(id));
      expression->scope = scope;
    }
    // The symbol goes on the node that stands for the path so far: the identifier for the first
    // part, the member expression for the others.
    if (partSymbol) global_annotation::setSymbolNodeRefersTo(expression.get(), partSymbol);
    global_annotation::insertType(expression.get(), type);
  }
  return expression;
}

std::unique_ptr<MemberExpression> AstNodeCreator::createMemberExpression(std::unique_ptr<Expression> object,
                                                                         const SymbolPtr& memberSymbol,
                                                                         const ZorvType& type) {
  // The given type is used in place; only a missing one is worked out.
  std::optional<ZorvType> computed;
  // Starts from the member's declared type and replaces generic parameters by the arguments in the
  // object's type. A member declared as T, read on an object whose argument for T is INT, gets
  // INT. The object needs a recorded type in this case.
  if (isNone(type)) {
    computed.emplace(typeUtils.substituteGenericParamsByMap(TypeCreator::createFromSymbol(memberSymbol),
                                                            typeUtils.buildGenericArgsMap(storedType(object.get()))));
  }
  const ZorvType& t = computed ? *computed : type;
  // Symbols made by makeVarStmtAndSym and createField have no qualified name, so each reference
  // gets a fresh placeholder as its text. Such references agree through the symbol recorded below
  // and cannot be matched by name.
  const common::Name name = memberSymbol->fqn.empty() ? fakeIdGen->nextName() : lastPartName(*memberSymbol);
  symbol_table::Scope* s = scopeOf(object.get());
  auto id = makeIdentifier(name, false, s, t, nullptr);
  auto expression = SyntaxTreeDelegate::createMemberExpression(MemExprAccessor::DOT, std::move(object), std::move(id));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), t);
  // The symbol is recorded on the member expression, not on the identifier inside it, so code that
  // looks for the member must ask the outer node.
  global_annotation::setSymbolNodeRefersTo(expression.get(), memberSymbol);
  return expression;
}

// Accesses a member known by its text alone. No symbol is recorded, and the type is taken as
// given: NONE is not worked out here, as there is no member symbol to derive it from.
std::unique_ptr<MemberExpression> AstNodeCreator::createMemberExpression(std::unique_ptr<Expression> object,
                                                                         const std::string& name,
                                                                         const ZorvType& type) {
  symbol_table::Scope* s = scopeOf(object.get());
  auto id = makeIdentifier(name.empty() ? common::Name() : common::Name(name), false, s, type, nullptr);
  auto expression = SyntaxTreeDelegate::createMemberExpression(MemExprAccessor::DOT, std::move(object), std::move(id));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), type);
  return expression;
}

// The caller must supply the element type, since neither the object's nor the index's type is
// consulted. The scope is that of the object.
std::unique_ptr<MemberExpression> AstNodeCreator::createSubscriptExpression(std::unique_ptr<Expression> object,
                                                                            std::unique_ptr<Expression> index,
                                                                            const ZorvType& type) {
  symbol_table::Scope* s = scopeOf(object.get());
  auto expression =
      SyntaxTreeDelegate::createMemberExpression(MemExprAccessor::BRACKETS, std::move(object), std::move(index));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), type);
  return expression;
}

// Derives the type of "this" from the struct's symbol; the overload below is for callers that
// already have the type at hand.
std::unique_ptr<ThisExpression> AstNodeCreator::createThisExpr(const SymbolPtr& structSymbol, const ScopePtr& scope) {
  return createThisExpr(structSymbol, TypeCreator::createFromSymbol(structSymbol), scope);
}

std::unique_ptr<ThisExpression> AstNodeCreator::createThisExpr(const SymbolPtr& structSymbol,
                                                               const ZorvType& structType, const ScopePtr& scope) {
  auto expression = createThisExpression();
  expression->scope = scope;
  global_annotation::insertType(expression.get(), structType);
  global_annotation::setSymbolNodeRefersTo(expression.get(), structSymbol);
  return expression;
}

// A "this" that belongs to no known struct: it gets the type EXTERNAL and no symbol record, so
// code that asks it for its class finds none.
std::unique_ptr<ThisExpression> AstNodeCreator::createExternalThisExpr(const ScopePtr& scope) {
  auto expression = createThisExpression();
  expression->scope = scope;
  global_annotation::insertType(expression.get(), Types::EXTERNAL());
  return expression;
}

// Makes "this.field" by climbing from the field's declaration to the class around it. A field
// whose declaration has no class above it ends in an internal error, as does a symbol without a
// node. The parent links must therefore be in place, as createField sees to for new fields.
std::unique_ptr<MemberExpression> AstNodeCreator::createRefToField(const SymbolPtr& fieldSymbol,
                                                                   const ScopePtr& scope) {
  Node* up = static_cast<Node*>(fieldSymbol->node);
  while (up != nullptr && !isa<ClassDeclaration>(up)) up = up->parent;
  if (up == nullptr) common::internalError("node factory: the field is not declared in a class");
  SymbolPtr classSymbol = astutils::node_symbols::getSymbolOfNode(static_cast<ClassDeclaration*>(up));
  // NONE lets the member expression work out the field's type from the type of "this".
  return createMemberExpression(createThisExpr(classSymbol, scope), fieldSymbol, Types::NONE());
}

// Starts from the class and looks up its field, so it needs no walk up the tree as
// createRefToField does.
std::unique_ptr<MemberExpression> AstNodeCreator::createRefToSingleField(
    const std::shared_ptr<symbol_table::Class>& classSymbol, const ScopePtr& scope) {
  SymbolPtr field = astutils::symbols::getSingleField(classSymbol.get(), modifiers);
  return createMemberExpression(createThisExpr(classSymbol, scope), field, Types::NONE());
}

// Refers to the field by its simple name, with no class in front of it; createMemberExpression is
// the one that builds the qualified path.
std::unique_ptr<Identifier> AstNodeCreator::createRefToStaticField(const SymbolPtr& symbol, const ScopePtr& scope) {
  return createIdentifier(symbol, scope);
}

// Makes an expression that names a struct type. Without generic arguments it is the plain path;
// with them, the path is wrapped in an instantiation that has one type node for each argument, in
// their order.
std::unique_ptr<Expression> AstNodeCreator::createStructRefExpr(const ZorvType& type, const ScopePtr& scope) {
  SymbolPtr structSymbol = type.getStructSymbol();
  auto reference = createMemberExpression(structSymbol, scope);
  if (!type.hasGenericArgs()) return reference;
  std::vector<std::unique_ptr<Type>> typeNodes;
  for (const auto& argument : *type.getGenericArgs())
    typeNodes.push_back(createFakeTypeAnnotation(argument.type, scope));
  auto instantiation = SyntaxTreeDelegate::createGenericInstantiation(std::move(reference), std::move(typeNodes));
  instantiation->scope = scope;
  // Symbol and type are recorded again on the wrapper, because it is the node that a surrounding
  // expression will ask for them.
  global_annotation::setSymbolNodeRefersTo(instantiation.get(), structSymbol);
  global_annotation::insertType(instantiation.get(), type);
  return instantiation;
}

std::unique_ptr<GenericInstantiation> AstNodeCreator::createGenericInstantiation(
    std::unique_ptr<Expression> expression, std::vector<std::unique_ptr<Type>> typeArguments, const ZorvType& type) {
  // Taken before the expression is moved, so that the instantiation refers to the same declaration
  // as the expression it wraps. An expression without a symbol gives an instantiation without one.
  SymbolPtr symbol = global_annotation::getSymbolOfDecl(expression.get());
  symbol_table::Scope* s = scopeOf(expression.get());
  auto instantiation = SyntaxTreeDelegate::createGenericInstantiation(std::move(expression), std::move(typeArguments));
  instantiation->scope = ScopeLink(s);
  global_annotation::insertType(instantiation.get(), type);
  if (symbol) global_annotation::setSymbolNodeRefersTo(instantiation.get(), symbol);
  return instantiation;
}

// Without a type, a callee of a CALLABLE type gives the call its return type, and a callee of
// another type passes on that type itself. The callee must then have a recorded type; the
// arguments are not checked against its parameters.
std::unique_ptr<CallExpression> AstNodeCreator::createCallExpression(std::unique_ptr<Expression> callee,
                                                                     std::vector<std::unique_ptr<Expression>> arguments,
                                                                     const ZorvType& type) {
  // A missing type is read where the callee holds it, with no copy: making the call
  // changes none of the callee's records.
  const ZorvType* t = &type;
  if (isNone(type)) {
    const ZorvType& calleeType = storedType(callee.get());
    t = calleeType.getKind() == ZorvType::Kind::CALLABLE ? &calleeType.getReturnType() : &calleeType;
  }
  symbol_table::Scope* s = scopeOf(callee.get());
  auto call = SyntaxTreeDelegate::createCallExpression(std::move(callee), std::move(arguments));
  call->scope = ScopeLink(s);
  global_annotation::insertType(call.get(), *t);
  return call;
}

std::unique_ptr<CallExpression> AstNodeCreator::createCallExpressionOfSym(
    const SymbolPtr& symbol, std::vector<std::unique_ptr<Expression>> arguments, const ScopePtr& scope,
    const ZorvType& type) {
  // Must come before the arguments are moved into the call. With an empty scope and no arguments
  // there is nothing to take one from, and that is an internal error.
  ScopePtr s = scopeOrFirstArg(scope, arguments);
  auto callee = createMemberExpression(symbol, s);
  return createCallExpression(std::move(callee), std::move(arguments), type);
}

std::unique_ptr<CallExpression> AstNodeCreator::createCallExpressionOfMemberSymViaThis(
    const SymbolPtr& memberSymbol, std::vector<std::unique_ptr<Expression>> arguments, const ScopePtr& scope,
    const ZorvType& type) {
  ScopePtr s = scopeOrFirstArg(scope, arguments);
  // The owner is read from the struct record on the member's declaration, not found by climbing
  // the tree as in createRefToField. Both a missing record and an empty one are rejected, since
  // createThisExpr needs the struct's symbol.
  const auto* owner = global_annotation::getStructSymbol(parser::dyn_cast<Declaration>(memberSymbol->node));
  if (owner == nullptr || !*owner) common::internalError("node factory: the member has no owning struct");
  auto callee = createMemberExpression(createThisExpr(*owner, s), memberSymbol, Types::NONE());
  return createCallExpression(std::move(callee), std::move(arguments), type);
}

// Lets both types be worked out. For a method that returns T, called on an object whose argument
// for T is INT, the member expression gets the callable type with INT put in, and the call then
// takes its return type INT.
std::unique_ptr<CallExpression> AstNodeCreator::createMethodCall(std::unique_ptr<Expression> object,
                                                                 const SymbolPtr& methodSymbol,
                                                                 std::vector<std::unique_ptr<Expression>> arguments) {
  auto callee = createMemberExpression(std::move(object), methodSymbol, Types::NONE());
  return createCallExpression(std::move(callee), std::move(arguments), Types::NONE());
}

// Makes a new expression from the constructor's symbol alone. The constructor's declaration must
// carry a struct record, as the two constructor factories above set it; without one this is an
// internal error. The callee is named after the last part of the constructor's qualified name.
std::unique_ptr<NewExpression> AstNodeCreator::createNewExpr(const SymbolPtr& constructorSymbol,
                                                             std::vector<std::unique_ptr<Expression>> arguments,
                                                             const ScopePtr& scope) {
  ZorvType constructorType = TypeCreator::createFromSymbol(constructorSymbol);
  const auto* owner = global_annotation::getStructSymbol(parser::dyn_cast<Declaration>(constructorSymbol->node));
  if (owner == nullptr || !*owner) common::internalError("node factory: the constructor has no owning class");
  ZorvType classType = TypeCreator::createFromSymbol(SymbolPtr(*owner));
  auto callee = createIdentifier(lastPart(constructorSymbol->fqn), true, scope, classType, nullptr);
  // Kept because the callee is moved into the expression next, while its records are completed
  // after that.
  Identifier* calleeNode = callee.get();
  auto expression = createNewExpression(std::move(callee), std::move(arguments));
  expression->scope = scope;
  // The constructor's return type is the class, and that is the type of the created object.
  global_annotation::insertType(expression.get(), constructorType.getReturnType());
  global_annotation::setSymbolNodeRefersTo(calleeNode, constructorSymbol);
  global_annotation::insertType(calleeNode, constructorType);
  return expression;
}

// For callers that already know both types: neither the constructor's declaration nor its owner is
// looked at, so a constructor without a struct record is accepted here.
std::unique_ptr<NewExpression> AstNodeCreator::createNewExpr(const SymbolPtr& constructorSymbol,
                                                             const ZorvType& calleeType, const ZorvType& type,
                                                             std::vector<std::unique_ptr<Expression>> arguments,
                                                             const ScopePtr& scope) {
  return createNewExpr(constructorSymbol, calleeNameOf(*constructorSymbol), calleeType, type, std::move(arguments),
                       scope);
}

// Interns the name that a new expression for this constructor uses. A caller that makes many of
// them can ask once and pass the name to the overload below, which then needs no lookup; an empty
// last part gives the empty name.
common::Name AstNodeCreator::calleeNameOf(const Symbol& symbol) {
  const std::string_view part = lastPart(symbol.fqn);
  return part.empty() ? common::Name() : common::Name(part);
}

// Both types are recorded as given, and the symbol goes on the callee and not on the new
// expression, as in the first overload.
std::unique_ptr<NewExpression> AstNodeCreator::createNewExpr(const SymbolPtr& constructorSymbol,
                                                             const common::Name& calleeName, const ZorvType& calleeType,
                                                             const ZorvType& type,
                                                             std::vector<std::unique_ptr<Expression>> arguments,
                                                             const ScopePtr& scope) {
  auto callee = createNamedIdentifier(calleeName, true, scope, calleeType, nullptr);
  Identifier* calleeNode = callee.get();
  auto expression = createNewExpression(std::move(callee), std::move(arguments));
  expression->scope = scope;
  global_annotation::insertType(expression.get(), type);
  global_annotation::setSymbolNodeRefersTo(calleeNode, constructorSymbol);
  return expression;
}

// For a callee that is already built, such as the result of createStructRefExpr. No symbol is
// added: the callee keeps whatever records it came with, and the type must be given by the caller.
std::unique_ptr<NewExpression> AstNodeCreator::createNewExpr(std::unique_ptr<Expression> callee,
                                                             std::vector<std::unique_ptr<Expression>> arguments,
                                                             const ZorvType& type) {
  symbol_table::Scope* s = scopeOf(callee.get());
  auto expression = createNewExpression(std::move(callee), std::move(arguments));
  expression->scope = ScopeLink(s);
  global_annotation::insertType(expression.get(), type);
  return expression;
}

std::unique_ptr<ThrowStatement> AstNodeCreator::createThrowZorvExcStmt(const SymbolPtr& constructorSymbol,
                                                                       std::unique_ptr<Expression> message) {
  // Read before the message is moved into the argument list. The new expression is given this
  // scope, and createThrowStmt then takes it over from that expression.
  ScopePtr s = message != nullptr ? message->scope.lock() : nullptr;
  std::vector<std::unique_ptr<Expression>> arguments;
  arguments.push_back(std::move(message));
  return createThrowStmt(createNewExpr(constructorSymbol, std::move(arguments), s));
}

}  // namespace zorv::compiler
