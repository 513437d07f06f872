// Base lists of classes and interfaces: each base name is resolved like an open
// name and the struct it denotes is recorded on the class's symbol.

#include "compiler/link/Linker.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/ParserAnnotations.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

using symbol_table::Symbol;

void Linker::saveInheritInfoIntoSymbolsOfAllClasses(parser::Program* program) {
  std::vector<parser::Declaration*>* classes = parser::annotation::getClassesToLookupInheritance(program);
  if (classes == nullptr) return;
  KeptLookups kept(*this);
  // The recursion into bases never adds to this list, so indexing stays valid.
  for (size_t i = 0; i < classes->size(); ++i) {
    parser::Declaration* declaration = (*classes)[i];
    if (parser::Structure* structure = declaration != nullptr ? declaration->asStructure() : nullptr) {
      saveInheritInfoIntoClassSymbol(program, declaration, structure);
    }
  }
  parser::annotation::clearClassesToLookupInheritance(program);
}

bool Linker::saveInheritInfoIntoClassSymbol(parser::Program* program, parser::Declaration* /*declaration*/,
                                            parser::Structure* structure) {
  const ImportList& importList = getImportedModulesList(program);
  const auto& importScope = program->symbolTable ? program->symbolTable->importScope : nullptr;
  Symbol* symbol = structure->symbol.get();
  if (symbol == nullptr || (symbol->kind != Symbol::Kind::CLASS && symbol->kind != Symbol::Kind::INTERFACE)) {
    return false;
  }
  symbol_table::Struct* target = symbol->asStruct();
  if (!structsWithInheritInfo.insert(target).second) return true;

  auto* record = program->getAnnotation<parser::annotation::RelocateInfo>();
  bool result = true;
  for (const auto& base : structure->inherits) {
    parser::IdentifierType* head = parser::nodeutils::getBaseIdOfMemberedType(base.get());
    if (head == nullptr || head->isBuiltIn() || !importScope) {
      result = false;
      continue;
    }
    // Resolved here once: the open-name pass must not resolve (and report) it again.
    if (record != nullptr) record->identifierTypesToRelocate.erase(head);
    if (!resolveRelocate(head, importScope, importList)) {
      result = false;
      continue;
    }
    const SymbolPtr found = parser::nodeutils::lookups::foundLastProperty(
        head, {parser::nodeutils::lookups::MemLookupOpt::LOOKUP_MODULE_AS_MEMBERED});
    if (!found || (found->kind != Symbol::Kind::CLASS && found->kind != Symbol::Kind::INTERFACE)) {
      result = false;
      continue;
    }
    symbol_table::Struct* baseStruct = found->asStruct();
    target->addBaseSymbol(baseStruct);
    if (structsWithInheritInfo.contains(baseStruct)) continue;
    auto* baseNode = parser::dyn_cast<parser::Node>(baseStruct->node);
    parser::Structure* baseStructure = baseNode != nullptr ? baseNode->asStructure() : nullptr;
    parser::Program* baseProgram = baseNode != nullptr ? astutils::declarations::getProgramNode(baseNode) : nullptr;
    if (baseStructure != nullptr && baseProgram != nullptr) {
      saveInheritInfoIntoClassSymbol(baseProgram, parser::dyn_cast<parser::Declaration>(baseNode), baseStructure);
    }
  }

  if (systemObjectSymbol && symbol->kind == Symbol::Kind::CLASS && target != systemObjectSymbol.get() &&
      !target->hasBaseClass) {
    target->addBaseSymbol(systemObjectSymbol.get());
  }
  return result;
}

}  // namespace zorv::compiler
