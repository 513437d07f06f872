/*
 * Answers questions about structs, their members and variable declarations by moving between
 * symbols, tree nodes and recorded annotations. nodeOf leads from a symbol to its declaration;
 * from there the code reads node fields, climbs parent links or asks global_annotation for what
 * was recorded on the node, so those records must exist before the queries that need them. The
 * inheritance queries build on getInheritNodesBlock and getOfClassInheritIdNode, and the
 * instance-field queries share hasMemberTable and isNonStaticField, which keeps their answers
 * consistent. No function here writes to the nodes or symbols it is given.
 */
#include <stdexcept>

#include "common/InternalError.h"
#include "compiler/services/AstUtils.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/TypeFactory.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "symbol_table/Scope.h"

namespace zorv::compiler::astutils::symbols {

using namespace zorv::parser;
using namespace zorv::compiler::tree_steps;
using symbol_table::Symbol;

namespace {

// The symbol a declaration node carries; empty for a node without one.
const std::shared_ptr<Symbol>* symbolOf(const Node* node) {
  // The result is the address of the node's own pointer, so no share is taken; it is valid only
  // while the node lives, and the pointer it leads to may itself be empty.
  const auto* symboled = node != nullptr ? node->asSymboled() : nullptr;
  return symboled != nullptr ? &symboled->symbol : nullptr;
}

const Structure* structureOf(const symbol_table::Struct* symbol) {
  const Node* node = nodeOf(symbol);
  return node != nullptr ? node->asStructure() : nullptr;
}

}  // namespace

// ---- Symbols of declarations ----

std::shared_ptr<symbol_table::Module> getMainModuleSymbolOfNode(const ModuleDeclaration* declaration) {
  const ModuleDeclaration* main = declaration != nullptr ? annotation::getMainModuleNode(declaration) : nullptr;
  // static_pointer_cast checks nothing at run time, so the kind has to be tested before the
  // downcast.
  if (main == nullptr || !main->symbol || main->symbol->kind != Symbol::Kind::MODULE) return nullptr;
  return std::static_pointer_cast<symbol_table::Module>(main->symbol);
}

std::shared_ptr<symbol_table::Struct> getStructSymbolOfMember(Symbol* symbol) {
  // A getter-and-setter pair is resolved through its getter alone; the setter is not consulted.
  if (symbol != nullptr && symbol->kind == Symbol::Kind::GETTER_AND_SETTER) {
    symbol = symbol->asGetterAndSetter()->getter.get();
  }
  Node* node = nodeOf(symbol);
  if (node == nullptr) return nullptr;
  switch (node->kindId) {
    case ConstructorDeclaration::ID:
    case FunctionDeclaration::ID:
    case ConversionRule::ID: {
      // For these three kinds the recorded owner is final: without a record the answer is null,
      // and the parents are not climbed.
      const auto* owner = global_annotation::getStructSymbol(static_cast<Declaration*>(node));
      return owner != nullptr ? *owner : nullptr;
    }
    default:
      break;
  }
  // The climb starts at the parent, so the symbol of a nested class yields the class around it,
  // not itself. The first class or interface met ends the search: if its symbol is missing or of
  // another kind, the answer is null and no outer one is tried.
  for (Node* p = node->parent; p != nullptr; p = p->parent) {
    if (isa<ClassDeclaration>(p) || isa<InterfaceDeclaration>(p)) {
      const auto& owner = p->asStructure()->symbol;
      const bool isStruct = owner && (owner->kind == Symbol::Kind::CLASS || owner->kind == Symbol::Kind::INTERFACE);
      return isStruct ? std::static_pointer_cast<symbol_table::Struct>(owner) : nullptr;
    }
  }
  return nullptr;
}

Structure* getStructNode(symbol_table::Struct* symbol) {
  Node* node = nodeOf(symbol);
  return node != nullptr ? node->asStructure() : nullptr;
}

std::shared_ptr<Symbol> getGenericParamOwnerSym(const ZorvType& type) {
  const auto parameter = type.getGenericParameterSymbol();
  const Node* declaration = nodeOf(parameter.get());
  // Only the direct parent is considered, and a parent of a kind not listed below gives null.
  const Node* owner = declaration != nullptr ? declaration->parent : nullptr;
  if (owner == nullptr) return nullptr;
  switch (owner->kindId) {
    case InterfaceDeclaration::ID:
    case ClassDeclaration::ID:
    case ConstructorDeclaration::ID:
    case FunctionDeclaration::ID: {
      const auto* symbol = symbolOf(owner);
      return symbol != nullptr ? *symbol : nullptr;
    }
    default:
      return nullptr;
  }
}

// ---- Inheritance lists ----

const std::vector<std::unique_ptr<Type>>& getInheritNodesBlock(const symbol_table::Struct* symbol) {
  // The function returns a reference, so the empty answer needs an object that outlives the call;
  // all structs without a declaration share this one.
  static const std::vector<std::unique_ptr<Type>> none;
  const Structure* structure = structureOf(symbol);
  return structure != nullptr ? structure->inherits : none;
}

std::vector<Type*> getInheritNodesList(const symbol_table::Struct* a, const symbol_table::Struct* b) {
  std::vector<Type*> entries;
  // Entries match by symbol identity, not by spelling, and duplicates are kept: for a list A, B, A
  // and the symbol of A, the first and third nodes are returned.
  for (const auto& type : getInheritNodesBlock(b)) {
    if (type && global_annotation::getSymbolOfDecl(type.get()).get() == a) entries.push_back(type.get());
  }
  return entries;
}

Type* getOfClassInheritIdNode(ClassDeclaration* declaration) {
  if (declaration == nullptr) return nullptr;
  for (const auto& type : declaration->inherits) {
    if (!type) continue;
    const auto symbol = global_annotation::getSymbolOfDecl(type.get());
    if (symbol && symbol->kind == Symbol::Kind::CLASS) return type.get();
  }
  return nullptr;
}

SourceLocation getLocationOfClassInheritId(ClassDeclaration* declaration) {
  const Type* base = getOfClassInheritIdNode(declaration);
  return base != nullptr ? base->getLoc() : SourceLocation::FAKE_LOCATION;
}

SourceLocation getLocationOfClassInheritId(ConstructorDeclaration* constructor) {
  // If no class is found, the null passes through the null check of getOfClassInheritIdNode and
  // ends as FAKE_LOCATION.
  return getLocationOfClassInheritId(nearestAncestor<ClassDeclaration>(constructor));
}

// ---- Generic parameters ----

bool hasGenericParams(const Symbol* symbol) { return getGenericParameterNodesBlock(symbol) != nullptr; }

std::vector<std::unique_ptr<GenericParameter>>* getGenericParameterNodesBlock(const Symbol* symbol) {
  return genericParameterBlock(symbol);
}

std::vector<ZorvType> getGenericParametersAsTypes(const Symbol* symbol) {
  std::vector<ZorvType> types;
  const auto* block = getGenericParameterNodesBlock(symbol);
  if (block == nullptr) return types;
  types.reserve(block->size());
  // Entries are dereferenced unchecked, so the block must hold no null, unlike the inheritance
  // lists, where empty entries are skipped.
  for (const auto& parameter : *block) types.push_back(TypeFactory::createGenericParameter(parameter->symbol));
  return types;
}

// ---- Instance fields ----

namespace {

// Must hold before scope->symbols is dereferenced. The order of the tests matters, since each
// pointer is checked before it is followed; an interface is refused even if it has a scope.
bool hasMemberTable(const symbol_table::Struct* symbol) {
  return symbol != nullptr && symbol->kind != Symbol::Kind::INTERFACE && symbol->scope && symbol->scope->symbols;
}

// The declaration node decides, not the symbol's kind: members declared by anything but a
// VariableDeclarator, such as methods, are rejected by the cast.
bool isNonStaticField(const Symbol* member) {
  auto* declarator = dyn_cast<VariableDeclarator>(nodeOf(member));
  return declarator != nullptr && !nodeutils::hasStaticModifier(declarator);
}

// The first instance field in declaration order, or null. It stops there: methods
// made during the lowering are appended to a class's member table, so a class
// that gains many of them is not scanned whole for each one.
std::shared_ptr<Symbol> firstNonStaticField(symbol_table::Struct* symbol) {
  if (!hasMemberTable(symbol)) return nullptr;
  for (const auto& [name, member] : *symbol->scope->symbols) {
    if (isNonStaticField(member.get())) return member;
  }
  return nullptr;
}

}  // namespace

std::vector<std::shared_ptr<Symbol>> getNonStaticFieldsList(symbol_table::Struct* symbol,
                                                            const NodeModifiersManager& /*modifiers*/) {
  std::vector<std::shared_ptr<Symbol>> fields;
  if (!hasMemberTable(symbol)) return fields;
  // Uses the same order and test as firstNonStaticField, so the first element here is the symbol
  // getSingleField returns.
  for (const auto& [name, member] : *symbol->scope->symbols) {
    if (isNonStaticField(member.get())) fields.push_back(member);
  }
  return fields;
}

bool hasNonStaticFields(symbol_table::Struct* symbol, const NodeModifiersManager& /*modifiers*/) {
  return firstNonStaticField(symbol) != nullptr;
}

std::shared_ptr<Symbol> getSingleField(symbol_table::Class* symbol, const NodeModifiersManager& /*modifiers*/) {
  // That the field is the only one is not checked: for a class with instance fields x and y, in
  // that order, x is returned.
  std::shared_ptr<Symbol> field = firstNonStaticField(symbol);
  if (!field) common::internalError("getSingleField: the class has no instance field");
  return field;
}

// The initial value is not looked at here, so the caller has to know that there is none. The
// declaration must sit directly in a VariableStatement; under any other parent the answer is
// false.
bool isDefaultInitRequired(VariableDeclarator* declarator) {
  auto* declaration = declarator != nullptr ? dyn_cast<VariableDeclaration>(declarator->parent) : nullptr;
  if (declaration == nullptr || !isa<VariableStatement>(declaration->parent)) return false;
  // Without a recorded type no default value can be made.
  const ZorvType* type = recordedDeclaredType(*declaration, *declarator);
  if (type == nullptr) return false;
  const auto kind = type->getKind();
  if (kind == ZorvType::Kind::CALLABLE || kind == ZorvType::Kind::GENERIC_PARAMETER) return false;
  // A type that is not external gets a default wherever the variable stands, an external one only
  // in a class field: a local of external type answers false, a field of the same type true.
  if (!type->isExternal()) return true;
  return declarations::ifClassField(declarator);
}

const ZorvType* recordedDeclaredType(const VariableDeclaration& declaration, const VariableDeclarator& declarator) {
  // A type node takes precedence and is shared by all declarators of the declaration, so each of
  // them gets the same type. The cast gives both branches of the conditional a common pointer
  // type.
  return global_annotation::getValidZorvType(declaration.type ? static_cast<const Node*>(declaration.type.get())
                                                              : &declarator);
}

}  // namespace zorv::compiler::astutils::symbols
