// Base lists of classes and interfaces: each base name is resolved like an open
// name and the struct it denotes is recorded on the class's symbol.

#include <algorithm>
#include <string_view>

#include "compiler/link/Linker.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/ParserAnnotations.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

using symbol_table::Symbol;

namespace {

parser::Structure* structureOf(parser::Declaration* declaration) {
  return declaration != nullptr ? declaration->asStructure() : nullptr;
}

// Whether a lookup from a base name's scope outwards reads the scopes' own maps only
// while the struct `self` has no base: no scope on the way belongs to a class,
// interface or enum, whose lookups also read its bases, except the scope of `self`.
bool readsOwnMapsOnly(const symbol_table::Scope* scope, const Symbol* self) {
  for (; scope != nullptr; scope = scope->parent.get()) {
    const symbol_table::MemberedSymbol* owner = scope->memberedSymbol;
    if (owner != nullptr && owner->kind != Symbol::Kind::MODULE && owner != self) return false;
  }
  return true;
}

}  // namespace

void Linker::lookUpBasesAhead(const std::vector<parser::Program*>& programs, const common::TaskRunner& runTasks) {
  struct Run {
    const std::vector<parser::Declaration*>* classes;
    const symbol_table::Scope* importScope;
    BasesAhead* ahead;
    size_t begin;
    size_t end;
  };
  constexpr size_t CLASSES_PER_RUN = 512;
  // The slots are made here: the tasks only fill their own.
  std::vector<Run> runs;
  for (parser::Program* program : programs) {
    const std::vector<parser::Declaration*>* classes = parser::annotation::getClassesToLookupInheritance(program);
    const symbol_table::Scope* importScope = program->symbolTable ? program->symbolTable->importScope.get() : nullptr;
    if (classes == nullptr || classes->empty() || importScope == nullptr) continue;
    BasesAhead& ahead = basesAhead[program];
    ahead.first.reserve(classes->size());
    size_t bases = 0;
    for (parser::Declaration* declaration : *classes) {
      ahead.first.push_back(bases);
      if (parser::Structure* structure = structureOf(declaration)) bases += structure->inherits.size();
    }
    ahead.answers.resize(bases);
    for (size_t begin = 0; begin < classes->size(); begin += CLASSES_PER_RUN) {
      runs.push_back({classes, importScope, &ahead, begin, std::min(classes->size(), begin + CLASSES_PER_RUN)});
    }
  }
  runTasks(runs.size(), [&](size_t index) {
    const Run& run = runs[index];
    for (size_t i = run.begin; i < run.end; ++i) {
      parser::Structure* structure = structureOf((*run.classes)[i]);
      if (structure == nullptr || structure->inherits.empty()) continue;
      BaseLookup* answer = run.ahead->answers.data() + run.ahead->first[i];
      for (const auto& base : structure->inherits) {
        BaseLookup& lookup = *answer++;
        parser::IdentifierType* head = parser::nodeutils::getBaseIdOfMemberedType(base.get());
        if (head == nullptr || head->isBuiltIn() || parser::nodeutils::lookups::hasMemberPath(head) ||
            head->name.view().find('.') != std::string_view::npos) {
          continue;
        }
        const auto scope = head->scope.lock();
        if (!scope || !leadsOnlyTo(scope.get(), run.importScope) ||
            !readsOwnMapsOnly(scope.get(), structure->symbol.get())) {
          continue;
        }
        lookup.head = head;
        lookup.own.valid = true;
        lookup.found = scope->lookupSymbol(head->name, {symbol_table::Scope::LookupOpt::SKIP_IMPORT_SCOPE});
        lookup.own.complete = lookup.found && parser::nodeutils::lookups::canFoundAllMembers(head, lookup.found, {});
        if (!lookup.own.complete) lookup.own.found = lookup.found;
      }
    }
  });
}

void Linker::saveInheritInfoIntoSymbolsOfAllClasses(parser::Program* program) {
  std::vector<parser::Declaration*>* classes = parser::annotation::getClassesToLookupInheritance(program);
  if (classes == nullptr) return;
  KeptLookups kept(*this);
  BasesAhead ahead;
  if (auto found = basesAhead.find(program); found != basesAhead.end()) {
    ahead = std::move(found->second);
    basesAhead.erase(found);
  }
  // Answers made for another list than this are not taken.
  if (ahead.first.size() != classes->size()) ahead.first.clear();
  // The recursion into bases never adds to this list, so indexing stays valid.
  for (size_t i = 0; i < classes->size(); ++i) {
    parser::Declaration* declaration = (*classes)[i];
    if (parser::Structure* structure = structureOf(declaration)) {
      saveInheritInfoIntoClassSymbol(program, declaration, structure,
                                     ahead.first.empty() ? nullptr : ahead.answers.data() + ahead.first[i]);
    }
  }
  parser::annotation::clearClassesToLookupInheritance(program);
}

bool Linker::saveInheritInfoIntoClassSymbol(parser::Program* program, parser::Declaration* /*declaration*/,
                                            parser::Structure* structure, const BaseLookup* ahead) {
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
  for (size_t at = 0; at < structure->inherits.size(); ++at) {
    parser::IdentifierType* head = parser::nodeutils::getBaseIdOfMemberedType(structure->inherits[at].get());
    if (head == nullptr || head->isBuiltIn() || !importScope) {
      result = false;
      continue;
    }
    // The answer holds while the struct has no base: its scope's lookups read its bases.
    const BaseLookup* answer =
        ahead != nullptr && ahead[at].head == head && target->bases.empty() ? &ahead[at] : nullptr;
    // Resolved here once: the open-name pass must not resolve (and report) it again.
    if (record != nullptr) record->identifierTypesToRelocate.erase(head);
    if (!resolveRelocate(head, importScope, importList, answer != nullptr ? &answer->own : nullptr)) {
      result = false;
      continue;
    }
    // A one-word name found in its own scopes is what the lookup from its scope finds.
    const SymbolPtr found = answer != nullptr && answer->own.complete
                                ? answer->found
                                : parser::nodeutils::lookups::foundLastProperty(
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
