/*
 * Parses test sources with or without a symbol table and reads back what the builder recorded. The
 * record readers turn annotations on the program into lists of names, while entry() walks the
 * scopes themselves. enterBases() adds the inheritance links that a lone parse leaves to a later
 * stage, so run it on a built program before testing anything that depends on bases.
 */
#include "support/SymbolTableFixtures.h"

#include "common/StringUtils.h"
#include "parser/Parser.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/ParserAnnotations.h"
#include "parser/ast/Visitor.h"

namespace zorv::symbol_table::testing {

std::unique_ptr<Program> build(const std::string& source) { return parse(source, "test.zorv", ParserOptions{}); }

std::unique_ptr<Program> parseOnly(const std::string& source) {
  return parse(source, "test.zorv", ParserOptions{ParserOpt::NO_SYMBOL_TABLE});
}

void enterBases(Program* program) {
  for (Node* node : allNodes(program)) {
    if (!isa<ClassDeclaration>(node) && !isa<InterfaceDeclaration>(node)) continue;
    auto* structure = node->asStructure();
    auto* self = structure->symbol.get();
    for (const auto& type : structure->inherits) {
      // A plain name is its own head; for a dotted type the helper supplies the identifier to
      // resolve. A type without such a head is skipped.
      IdentifierType* head = isa<IdentifierType>(type) ? static_cast<IdentifierType*>(type.get())
                                                       : nodeutils::getBaseIdOfMemberedType(type.get());
      if (head == nullptr) continue;
      auto base = nodeutils::lookups::foundLastProperty(head, {});
      // An inherited name that resolves to nothing, or to something other than a class or
      // interface, adds no base.
      if (base && (base->kind == Symbol::Kind::CLASS || base->kind == Symbol::Kind::INTERFACE)) {
        self->asStruct()->addBaseSymbol(base->asStruct());
      }
    }
  }
}

template <class Set>
std::vector<std::string> namesIn(const Set& set) {
  std::vector<std::string> result;
  for (const auto* node : set) result.push_back(node->name);
  return result;
}

std::vector<std::string> relocatedIds(Program* program) {
  auto* record = program->getAnnotation<annotation::RelocateInfo>();
  // A missing record gives an empty list, just as an empty record does.
  return record ? namesIn(record->identifiersToRelocate) : std::vector<std::string>{};
}

std::vector<std::string> relocatedTypes(Program* program) {
  auto* record = program->getAnnotation<annotation::RelocateInfo>();
  return record ? namesIn(record->identifierTypesToRelocate) : std::vector<std::string>{};
}

std::vector<std::string> conflictNames(Program* program) {
  auto* record = program->getAnnotation<annotation::NodeToCheckForConflict>();
  return record ? namesIn(record->identifiers) : std::vector<std::string>{};
}

std::vector<std::string> inheritanceList(Program* program) {
  std::vector<std::string> result;
  if (auto* list = annotation::getClassesToLookupInheritance(program)) {
    for (Declaration* d : *list) result.push_back(nameOf(d));
  }
  return result;
}

// For "a.b", finds a in the given scope, moves into a's own scope and finds b there. A part that
// is not found ends the walk with null.
std::shared_ptr<Symbol> entry(const std::shared_ptr<Scope>& scope, const std::string& dotted) {
  std::shared_ptr<Symbol> found;
  auto current = scope;
  for (const auto& part : common::split(dotted, '.')) {
    if (!current) return nullptr;
    found = current->lookupLocally(part);
    if (!found) return nullptr;
    const auto k = found->kind;
    // Relies on the enumerators from MODULE to ENUM being contiguous kinds that have members.
    // Other kinds have no scope to enter: they can end a path, but a further part gives null.
    current = k >= Symbol::Kind::MODULE && k <= Symbol::Kind::ENUM ? found->asMembered()->scope : nullptr;
  }
  return found;
}

}  // namespace zorv::symbol_table::testing
