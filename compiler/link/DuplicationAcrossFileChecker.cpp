/*
 * Registers the parts of each module, compares the members of a new part with those of earlier
 * parts and finally joins the parts. Control enters through checkSymbolTable, one program at a
 * time; checkModule first compares a module and then registers it with its nested modules and
 * classes. The module table and the listing of names by part are kept between calls, so the order
 * of programs sets the part numbers and the order of diagnostics. Errors gather in the checker's
 * own log until takeErrors. addInfoAboutModulesInOtherFiles comes last, as it gives the module
 * table away.
 */
#include "compiler/link/DuplicationAcrossFileChecker.h"

#include <algorithm>

#include "common/StrictLookup.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/NodeAnnotations.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

namespace {

using symbol_table::Symbol;

// A symbol without a declaring node still gets its error reported, with the fake location in place
// of a real one.
parser::SourceLocation locationOf(parser::Node* node) {
  return node != nullptr ? node->getLoc() : parser::SourceLocation::FAKE_LOCATION;
}

parser::Node* declaringNode(const std::shared_ptr<Symbol>& symbol) {
  return symbol ? parser::dyn_cast<parser::Node>(symbol->node) : nullptr;
}

// The symbol must not be null. An overload set counts by its kind alone, a single symbol only when
// a function declaration declares it.
bool countsAsFunction(const std::shared_ptr<Symbol>& symbol) {
  if (symbol->kind == Symbol::Kind::OVERLOAD) return true;
  parser::Node* node = declaringNode(symbol);
  return parser::isa<parser::FunctionDeclaration>(node);
}

}  // namespace

DuplicationAcrossFileChecker::DuplicationAcrossFileChecker()
    : classSymbolsDict(std::make_shared<linker_annotation::ClassSymbolsDict>()) {}

DuplicationAcrossFileChecker::~DuplicationAcrossFileChecker() = default;

void DuplicationAcrossFileChecker::checkSymbolTable(parser::Program* program) {
  for (const auto& entry : program->body) {
    parser::Statement* statement = astutils::declarations::getModified(entry.get());
    if (parser::isa<parser::ModuleDeclaration>(statement)) {
      checkModule(static_cast<parser::ModuleDeclaration*>(statement));
    }
  }
}

void DuplicationAcrossFileChecker::checkModule(parser::ModuleDeclaration* declaration) {
  if (!declaration->symbol || declaration->symbol->kind != Symbol::Kind::MODULE) return;
  auto* module = static_cast<symbol_table::Module*>(declaration->symbol.get());
  auto found = modules.find(module->fqn);
  auto declaring = partsDeclaring.end();
  if (found != modules.end()) {
    // The member names of the parts so far are listed once a second part comes.
    auto [listed, added] = partsDeclaring.try_emplace(module->fqn);
    // True only when the second part arrives; for later parts the listing exists and
    // addModuleToPerFileInfoMap has kept it up to date.
    if (added) {
      const auto& parts = found->second.fileParts;
      for (uint32_t part = 0; part < parts.size(); ++part) listMembers(listed->second, *parts[part].module, part);
    }
    declaring = listed;
  }
  if (found != modules.end() && declaring != partsDeclaring.end() && module->scope) {
    // The parts before it that share a name with it, part by part and in each part
    // the names in this module's order, as comparing with every part in turn meets them.
    const std::vector<ModuleInfo::FilePart>& parts = found->second.fileParts;
    std::vector<std::string> names;
    std::vector<std::pair<uint32_t, uint32_t>> meetings;  // part, name
    for (const auto& entry : *module->scope->symbols) {
      const auto sharing = declaring->second.find(entry.first.str());
      if (sharing == declaring->second.end()) continue;
      for (uint32_t part : sharing->second) meetings.emplace_back(part, static_cast<uint32_t>(names.size()));
      names.push_back(entry.first.str());
    }
    // Sorting the pairs puts the part before the name. If part 0 declares f and g, part 1 declares
    // g, and this module lists g then f, the pairs (0,0), (1,0), (0,1) become (0,0), (0,1), (1,0):
    // g and f against part 0, then g against part 1.
    std::sort(meetings.begin(), meetings.end());
    for (const auto& [part, name] : meetings) {
      symbol_table::Module* first = parts[part].module.get();
      if (first == module || !first->scope) continue;
      // Read now: an earlier meeting may have made the member an overload set.
      if (const std::shared_ptr<Symbol> member = module->scope->lookupLocally(names[name])) {
        checkMember(first, module, names[name], member);
      }
    }
  }
  // Registered only after the comparison, so that the module meets just the parts before it.
  // Nested modules are registered here without a comparison of their own, as checkMember descends
  // into them from their enclosing modules.
  collectInfoAboutSubModules(declaration);
}

void DuplicationAcrossFileChecker::checkForDuplication(symbol_table::Module* first, symbol_table::Module* second) {
  if (first == second || !first->scope || !second->scope) return;
  // Copy of the entries: turning functions into overload sets reassigns entries.
  std::vector<std::pair<std::string, std::shared_ptr<Symbol>>> members(second->scope->symbols->begin(),
                                                                       second->scope->symbols->end());
  for (const auto& [name, secondSymbol] : members) checkMember(first, second, name, secondSymbol);
}

// Two modules of one name are compared member by member, two functions become overloads, and any
// other pair, such as a class and a function, is an error. Finding the very same symbol on both
// sides is no duplicate.
void DuplicationAcrossFileChecker::checkMember(symbol_table::Module* first, symbol_table::Module* second,
                                               const std::string& name, const std::shared_ptr<Symbol>& secondSymbol) {
  std::shared_ptr<Symbol> firstSymbol = first->scope->lookupLocally(name);
  if (!firstSymbol || firstSymbol == secondSymbol) return;
  const bool firstIsModule = firstSymbol->kind == Symbol::Kind::MODULE;
  const bool secondIsModule = secondSymbol->kind == Symbol::Kind::MODULE;
  if (firstIsModule && secondIsModule) {
    checkForDuplication(static_cast<symbol_table::Module*>(firstSymbol.get()),
                        static_cast<symbol_table::Module*>(secondSymbol.get()));
    return;
  }
  if (firstIsModule || secondIsModule || !countsAsFunction(firstSymbol) || !countsAsFunction(secondSymbol)) {
    duplicationError(firstSymbol, secondSymbol);
    return;
  }
  // Functions of one name in different parts of a module overload each other.
  for (auto [scope, symbol] :
       {std::pair{first->scope.get(), firstSymbol}, std::pair{second->scope.get(), secondSymbol}}) {
    // A part with several functions of this name has its set already; only a lone function is
    // wrapped, in a set of its own part. The sets stay separate until
    // addInfoAboutModulesInOtherFiles links them.
    if (symbol->kind == Symbol::Kind::OVERLOAD) continue;
    auto set = std::make_shared<symbol_table::Overloaded>(symbol->fqn);
    set->localFuncs.insert_back(symbol);
    scope->reinsertSymbol(name, set);
  }
}

void DuplicationAcrossFileChecker::collectInfoAboutSubModules(parser::ModuleDeclaration* declaration) {
  if (!declaration->symbol || declaration->symbol->kind != Symbol::Kind::MODULE) return;
  // Comes before the walk of the body, because registering a nested module looks up the entry of
  // its enclosing module.
  addModuleToPerFileInfoMap(declaration->symbol->asModuleShared());
  for (const auto& entry : declaration->body) {
    parser::Statement* statement = astutils::declarations::getModified(entry.get());
    if (statement == nullptr) continue;
    if (parser::isa<parser::ClassDeclaration>(statement)) {
      auto* classDeclaration = static_cast<parser::ClassDeclaration*>(statement);
      if (classDeclaration->symbol && classDeclaration->symbol->kind == Symbol::Kind::CLASS) {
        collectInfoAboutClass(classDeclaration->symbol->asClassShared());
      }
    } else if (parser::isa<parser::ModuleDeclaration>(statement)) {
      collectInfoAboutSubModules(static_cast<parser::ModuleDeclaration*>(statement));
    }
  }
}

void DuplicationAcrossFileChecker::addModuleToPerFileInfoMap(const std::shared_ptr<symbol_table::Module>& module) {
  const std::string& name = module->fqn;
  auto [entry, added] = modules.try_emplace(name);
  if (added) moduleOrder.push_back(name);
  // The index the module is about to get in fileParts, so it must be read before addFilePart.
  const auto part = static_cast<uint32_t>(entry->second.fileParts.size());
  entry->second.addFilePart(module);
  // A module of one part so far has its names listed only when a second part comes.
  if (auto declaring = partsDeclaring.find(name); declaring != partsDeclaring.end()) {
    listMembers(declaring->second, *module, part);
  } else if (part > 0) {
    // Reached by nested modules at their second part, since checkModule starts the listing for
    // top-level ones only. The loop includes the new part itself: at part 1 it lists parts 0 and
    // 1.
    auto& listed = partsDeclaring[name];
    for (uint32_t earlier = 0; earlier <= part; ++earlier) {
      listMembers(listed, *entry->second.fileParts[earlier].module, earlier);
    }
  }
  if (name.find('.') != std::string::npos) {
    // The entry of the enclosing module must exist by now; the strict lookup does not create it.
    common::strictAt(modules, astutils::expressions::getScopeName(name)).addSubmodule(name);
  }
}

// Callers pass rising part numbers, which keeps each list of parts ascending. A module without a
// scope adds no names.
void DuplicationAcrossFileChecker::listMembers(std::unordered_map<std::string, std::vector<uint32_t>>& declaring,
                                               const symbol_table::Module& module, uint32_t part) {
  if (!module.scope) return;
  for (const auto& member : *module.scope->symbols) declaring[member.first.str()].push_back(part);
}

void DuplicationAcrossFileChecker::collectInfoAboutMainFileScopeClasses(symbol_table::SymbolTable& table) {
  if (table.fileScope) collectInfoAboutClasses(*table.fileScope);
}

void DuplicationAcrossFileChecker::collectInfoAboutClasses(const symbol_table::Scope& scope) {
  // Walked in place: recording a class enters no name into any scope, and the map's
  // walk goes by position, so it would stay valid even then.
  for (const auto& entry : *scope.symbols) {
    const std::shared_ptr<Symbol>& symbol = entry.second;
    if (symbol && symbol->kind == Symbol::Kind::CLASS) collectInfoAboutClass(symbol->asClassShared());
  }
}

void DuplicationAcrossFileChecker::collectInfoAboutClass(const std::shared_ptr<symbol_table::Class>& symbol) {
  // The first class of a name stays in the dictionary. A later one does not replace it, though the
  // classes nested in that later one are still entered below.
  classSymbolsDict->try_emplace(symbol->fqn, symbol);
  if (symbol->scope) collectInfoAboutClasses(*symbol->scope);
}

void DuplicationAcrossFileChecker::saveClassesInfoIntoAsts(const Programs& programs) {
  // The programs get the same dictionary object, not copies; DefaultConstructorAdder compares its
  // address to walk it only once.
  for (const auto& program : programs) linker_annotation::setClassSymbolsDict(program.get(), classSymbolsDict);
}

ErrorLog DuplicationAcrossFileChecker::takeErrors() {
  ErrorLog taken = std::move(errorLog);
  // A move alone does not promise an empty source, so the log is cleared before further use.
  errorLog.clear();
  return taken;
}

ModuleTable DuplicationAcrossFileChecker::addInfoAboutModulesInOtherFiles() {
  for (const std::string& name : moduleOrder) {
    const ModuleInfo& info = modules.at(name);
    const auto& parts = info.fileParts;
    // A module of one part needs no new scope: its own scope serves as the merged one, and its own
    // node as the main node.
    if (parts.size() == 1) {
      parts.front().module->mergedScope = parts.front().module->scope;
      if (parts.front().node != nullptr) annotation::setMainModuleNode(parts.front().node, parts.front().node);
      continue;
    }
    auto merged = symbol_table::Scope::createLonelyScope();
    for (const auto& part : parts) {
      part.module->mergedScope = merged;
      if (part.module->scope) merged->addSymbolsFrom(*part.module->scope);
      // The first registered part supplies the main node for all parts.
      if (part.node != nullptr) annotation::setMainModuleNode(part.node, parts.front().node);
    }
    for (const auto& [memberName, symbol] : *merged->symbols) {
      if (symbol->kind != Symbol::Kind::OVERLOAD) continue;
      // One set is shared by the parts. If part 0 has f1 and f2 under a name and part 1 has f3,
      // allFuncs of both ends up as f1, f2, f3, while localFuncs of each keeps only its own
      // functions.
      auto complete = std::make_shared<Symbol::FuncSet>();
      for (const auto& part : parts) {
        auto own = part.module->scope ? part.module->scope->lookupLocally(memberName) : nullptr;
        if (!own || own->kind != Symbol::Kind::OVERLOAD) continue;
        auto* set = own->asOverloaded();
        // Assigned while still being filled: the parts share the object, so an earlier part also
        // sees the functions added by later ones.
        set->allFuncs = complete;
        for (const auto& function : set->localFuncs) complete->insert_back(function);
      }
    }
  }
  moduleOrder.clear();
  // The table is a member, so without the move it would be copied. Afterwards the checker holds no
  // usable module table.
  return std::move(modules);
}

void DuplicationAcrossFileChecker::duplicationError(parser::Node* first, parser::Node* second,
                                                    const std::string& member) {
  errorLog.error(ErrorCode::DuplicateModuleMember, {locationOf(first), locationOf(second)}, {{"member", member}});
}

void DuplicationAcrossFileChecker::duplicationError(const std::shared_ptr<Symbol>& first,
                                                    const std::shared_ptr<Symbol>& second) {
  // The earlier part's symbol comes first and also gives the member name in the message.
  duplicationError(declaringNode(first), declaringNode(second), first->fqn);
}

}  // namespace zorv::compiler
