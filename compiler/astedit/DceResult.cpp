/*
 * Answers usage questions from a set of used nodes and a graph of symbols linked by casts. Queries
 * about modules, variables and constructors come down to looking up single nodes in that set.
 * Casts between types are first reduced to symbols, then joined in the graph, where `hasCast`
 * later asks for a connection. `clear` empties this state so that the object can be filled again.
 */
#include "compiler/astedit/DceResult.h"

#include <ostream>

#include "compiler/services/NodeAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/DeclarationNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

// The mark is looked up on the main module node if there is one, otherwise on the given node. The
// casts to `Node` select the general overload; without them the call would come back to this
// method.
bool DceResult::isUsed(const parser::ModuleDeclaration* module) const {
  parser::ModuleDeclaration* main = annotation::getMainModuleNode(module);
  return isUsed(main != nullptr ? static_cast<const parser::Node*>(main) : static_cast<const parser::Node*>(module));
}

// One used declarator makes the whole declaration used: in `var a, b` a mark on `b` is enough. An
// empty list counts as unused.
bool DceResult::isUsed(const parser::VariableDeclaration* declaration) const {
  for (const auto& declarator : declaration->declarators) {
    if (isUsed(static_cast<const parser::Node*>(declarator.get()))) {
      return true;
    }
  }
  return false;
}

bool DceResult::isUsed(const parser::VariableStatement* statement) const {
  return statement->declaration != nullptr && isUsed(statement->declaration.get());
}

// Null means either that the class itself declares no constructor or that none is marked as used.
// Among overloads the first used one in list order is returned, even if several are used.
parser::Node* DceResult::getUsedConstructor(symbol_table::Class* classSymbol) const {
  auto constructor = classSymbol->lookupPropertyLocally("<this>");
  if (constructor == nullptr) {
    return nullptr;
  }
  if (constructor->kind != symbol_table::Symbol::Kind::OVERLOAD) {
    auto* node = parser::dyn_cast<parser::Node>(constructor->node);
    return node != nullptr && usedNodes.contains(node) ? node : nullptr;
  }
  for (const auto& function : constructor->getLocalOverloadedFuncs()) {
    auto* node = parser::dyn_cast<parser::Node>(function->node);
    if (node != nullptr && usedNodes.contains(node)) {
      return node;
    }
  }
  return nullptr;
}

void DceResult::addCast(symbol_table::Symbol* first, symbol_table::Symbol* second) {
  const auto firstId = structCasts.addNodeIfNotExist(first);
  const auto secondId = structCasts.addNodeIfNotExist(second);
  structCasts.join(firstId, secondId);
}

void DceResult::addCast(const ZorvType& first, const ZorvType& second) {
  symbol_table::Symbol* firstSymbol = getSymbol(first);
  symbol_table::Symbol* secondSymbol = getSymbol(second);
  // Only classes, interfaces and generic parameters take part in kept casts.
  if (firstSymbol != nullptr && secondSymbol != nullptr) {
    addCast(firstSymbol, secondSymbol);
  }
}

symbol_table::Symbol* DceResult::getSymbol(const ZorvType& type) {
  switch (type.getKind()) {
    case ZorvType::Kind::GENERIC_PARAMETER:
      return type.getGenericParameterSymbol().get();
    // An optional type stands for its base, so a cast from an optional class links the same symbol
    // as one from the class itself.
    case ZorvType::Kind::OPTIONAL:
      return getSymbol(type.getOptionalBaseType());
    case ZorvType::Kind::STRUCT:
      return type.getStructSymbol().get();
    default:
      return nullptr;
  }
}

bool DceResult::hasCast(symbol_table::Struct* first, symbol_table::Struct* second) const {
  // A symbol without an id never took part in a recorded cast. The lookup does not add it, so a
  // query leaves the graph unchanged.
  const auto* firstId = structCasts.findId(first);
  if (firstId == nullptr) {
    return false;
  }
  const auto* secondId = structCasts.findId(second);
  return secondId != nullptr && structCasts.connected(*firstId, *secondId);
}

// A field left out here would carry its old value into the next use of the object.
void DceResult::clear() {
  inheritanceCount = 0;
  hasOwnPropertyUsed = false;
  dictionaryMakerUsed = false;
  usedNodes.clear();
  hostNamesRead.clear();
  structCasts.clear();
  editedBodies.clear();
  movedInitialisers.clear();
  appendedMembers.clear();
  frontEdits.clear();
  allBodiesEdited = false;
  markedBy = 0;
}

std::ostream& operator<<(std::ostream& os, const DceResult& result) {
  // `std::dec` stays set on a stream, so the caller's flags are saved and put back. On a stream
  // set to hexadecimal a count of 26 still prints as 26, not 1a.
  const auto flags = os.flags();
  os << std::dec << "inheritanceCount:" << result.inheritanceCount;
  os.flags(flags);
  return os;
}

}  // namespace zorv::compiler
