/*
 * Resolves the names the parser left open in each program: first in their own scopes, then through
 * the file's imports and the module around the name. A single hit is entered into the program's
 * import scope, so later lookups up the scope chain find it without asking the imports again; no
 * hit or several are logged. The program's declarations are then compared with what its imports
 * give. Lookups over all symbol tables are cached while a KeptLookups lives, and change counters
 * tell whether the cache still fits the scopes. Own-scope lookups may run ahead in tasks, before
 * the first program is resolved.
 */
#include "compiler/link/Linker.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "common/Name.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/SimplifierAfterLinker.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/DeclarationIdGetter.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/ParserAnnotations.h"
#include "parser/ast/SourceLocation.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolMap.h"
#include "symbol_table/SymbolTable.h"

namespace zorv::compiler {

namespace {

using symbol_table::Symbol;

// Where a symbol is declared: the identifier naming its declaration; an overload
// set stands for its first function.
parser::SourceLocation declarationLocation(const Linker::SymbolPtr& symbol) {
  Symbol* declared = symbol.get();
  if (declared != nullptr && declared->kind == Symbol::Kind::OVERLOAD) {
    const auto& functions = declared->getAllOverloadedFuncs();
    declared = functions.empty() ? nullptr : functions.begin()->get();
  }
  auto* node = declared != nullptr ? parser::dyn_cast<parser::Node>(declared->node) : nullptr;
  parser::Identifier* id = node != nullptr ? DeclarationIdGetter::get(node) : nullptr;
  // Reached for a null symbol, an empty overload set, a symbol without a node and a node without a
  // naming identifier, so a diagnostic can be built for each of them.
  return id != nullptr ? id->getLoc() : parser::SourceLocation::FAKE_LOCATION;
}

// The non-empty parts of a dotted name, as views into it.
void splitParts(std::string_view name, std::vector<std::string_view>& parts) {
  // The loop runs up to and including name.size(): at the end `dot` becomes the size and `start`
  // one more, which stops it. "a..b" gives "a" and "b", and an empty name gives no parts. The
  // views are valid as long as the text behind `name`.
  parts.clear();
  size_t start = 0;
  while (start <= name.size()) {
    const size_t dot = std::min(name.find('.', start), name.size());
    if (dot > start) parts.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
}

// Whether `part` is one of the non-empty parts of the dotted name.
bool hasPart(std::string_view name, std::string_view part) {
  // An empty `part` would match an empty run, so callers must rule it out; ImportAnswerers::usable
  // turns empty names away before it asks.
  size_t start = 0;
  while (start <= name.size()) {
    const size_t dot = std::min(name.find('.', start), name.size());
    if (name.substr(start, dot - start) == part) return true;
    start = dot + 1;
  }
  return false;
}

// The path of the node's location (null without one), read from its file number
// without building the whole location.
const std::string* pathOf(const parser::Node* node) {
  return node->loc ? parser::SourceFiles::path(node->loc.file()) : nullptr;
}

// Nodes hold their scope weakly. The result keeps the scope alive for the caller and is null for a
// null node, a node without a scope or a scope that is gone.
std::shared_ptr<symbol_table::Scope> scopeOf(const parser::Node* node) {
  return node != nullptr ? node->scope.lock() : nullptr;
}

}  // namespace

size_t Linker::NameHash::operator()(std::string_view name) const { return static_cast<size_t>(common::hashName(name)); }

// ---- Import lists ----

parser::ImportStatement* Linker::ImportList::find(const std::string& name) const {
  auto found = index.find(name);
  return found == index.end() ? nullptr : list[found->second].second;
}

// The first statement for a name wins: emplace fails for a known name and leaves the list as it
// is. `index` holds places in `list`, which stays in source order, and that order decides the
// order of the import candidates.
void Linker::ImportList::add(const std::string& name, parser::ImportStatement* statement) {
  if (index.emplace(name, list.size()).second) list.emplace_back(name, statement);
}

Linker::Linker(const std::vector<symbol_table::SymbolTable*>& symbolTables,
               const GlobalSymbolFinder& globalSymbolFinder, ErrorLog& errorLog, Opts options)
    : errorLog(errorLog), symbolTables(symbolTables), globalSymbolFinder(globalSymbolFinder), options(options) {
  // The finder must be able to give the system object already here, as it is asked during
  // construction; with NO_STD_LIB it is not asked.
  if (!this->options.test(Opt::NO_STD_LIB)) systemObjectSymbol = globalSymbolFinder.getSystemObjectSymbol();
}

Linker::~Linker() = default;

// Turns the lookup cache on for a stretch of code. These guards may nest: the outermost one has
// the cache compared with the tables, inner ones rely on that, and each puts back the flag it
// found. While one lives, entries into import scopes must go through enterImport, or cached
// answers go stale.
Linker::KeptLookups::KeptLookups(Linker& linker) : linker(linker), outer(linker.keepLookups) {
  linker.keepLookups = true;
  if (!outer) linker.importLookups.begin(linker.symbolTables);
}

Linker::KeptLookups::~KeptLookups() { linker.keepLookups = outer; }

// The order matters. Module heads are entered last: if they stood in the import scope earlier, an
// open name equal to a head could be found there and accepted before the hits of the other imports
// were weighed against it.
void Linker::resolveAndCheckRelocate(parser::Program* program) {
  KeptLookups kept(*this);
  const ImportList& importList = getImportedModulesList(program);
  resolveRelocates(program);
  checkForConflicts(program, importList);
  addTopImportedModulesIntoImportScope(program);
}

// The list is made once per program, so a bad import is logged once although several steps ask for
// the list. The lists are held by pointer, which keeps the returned reference good when the cache
// grows. Imports that fail are left out, and later steps act as if they were not written.
const Linker::ImportList& Linker::getImportedModulesList(parser::Program* program) {
  auto cached = importListCache.find(program);
  if (cached != importListCache.end()) return *cached->second;
  auto importList = std::make_unique<ImportList>();
  for (const auto& entry : program->body) {
    if (entry == nullptr || !parser::isa<parser::ImportStatement>(entry)) continue;
    auto* statement = static_cast<parser::ImportStatement*>(entry.get());
    if (statement->expression == nullptr) continue;
    const std::string name = astutils::expressions::identifierExpressionToString(statement->expression.get());
    if (!globalSymbolFinder.hasModule(name)) {
      // Tells two mistakes apart: a name some file scope can find, such as a class, is declared
      // but no module, while one that no table knows is reported as missing.
      bool declared = false;
      for (symbol_table::SymbolTable* table : symbolTables) {
        if (table != nullptr && table->fileScope && table->fileScope->lookupSymbol(name, {})) {
          declared = true;
          break;
        }
      }
      errorLog.error(declared ? ErrorCode::NotAModule : ErrorCode::ModuleNotFound, {statement->getLoc()},
                     {{"fqn", name}});
    } else if (parser::ImportStatement* earlier = importList->find(name)) {
      // Both places are reported and the earlier statement stays in the list, so the module yields
      // its candidates once.
      errorLog.error(ErrorCode::ModuleImportedTwice, {statement->getLoc(), earlier->getLoc()}, {{"module", name}});
    } else {
      setSymbolOfTypeForFirstObjectId(statement->expression.get());
      importList->add(name, statement);
    }
  }
  return *importListCache.emplace(program, std::move(importList)).first->second;
}

// Links the leftmost identifier of an import to its module: in `import a.b.c` that is `a`. Without
// such an identifier, or when `a` has no main module symbol, nothing is set.
void Linker::setSymbolOfTypeForFirstObjectId(parser::Expression* expression) {
  parser::Identifier* head = parser::nodeutils::getFirstObjectId(expression);
  if (head == nullptr) return;
  if (auto module = globalSymbolFinder.getMainModuleSymbolOrNull(head->name)) {
    global_annotation::setSymbolNodeRefersTo(head, std::static_pointer_cast<Symbol>(module));
  }
}

// Enters `a` for an imported `a.b.c`, because a dotted name is looked up from its first part. The
// entries go through enterImport so that cached lookups learn of them.
void Linker::addTopImportedModulesIntoImportScope(parser::Program* program) {
  const auto& importScope = program->symbolTable ? program->symbolTable->importScope : nullptr;
  if (!importScope) return;
  for (const auto& [name, statement] : getImportedModulesList(program).entries()) {
    parser::Identifier* head = parser::nodeutils::getFirstObjectId(statement->expression.get());
    if (head == nullptr) continue;
    if (auto module = globalSymbolFinder.getMainModuleSymbolOrNull(head->name)) {
      enterImport(importScope, head->name, std::static_pointer_cast<Symbol>(module));
    }
  }
}

// ---- Open names ----

void Linker::resolveRelocates(parser::Program* program) {
  const ImportList& importList = getImportedModulesList(program);
  auto* record = program->getAnnotation<parser::annotation::RelocateInfo>();
  const auto& importScope = program->symbolTable ? program->symbolTable->importScope : nullptr;
  if (record == nullptr || !importScope) return;
  // The same open names (library names, a class's static members) come back all
  // over a file: their candidates are made once.
  FileCandidates candidates;
  candidates.path = program->getLoc().path;
  if (program->loc && !parser::nodeutils::isStdLibNode(program)) {
    candidates.userFile = program->loc.file();
    candidates.hasUserFile = true;
  }
  ImportAnswerers answerers(*this, importList);
  if (answerers.active) candidates.answerers = &answerers;
  // fileCandidates points at a local object, so this guard clears it on the way out of the
  // function, also by an exception. A program without a path gets a null pointer, and openNameHits
  // then works without its memo.
  struct Kept {
    FileCandidates*& slot;
    Kept(FileCandidates*& slot, FileCandidates* kept) : slot(slot) { slot = kept; }
    ~Kept() { slot = nullptr; }
  } kept(fileCandidates, candidates.path != nullptr ? &candidates : nullptr);
  std::vector<OwnLookup> own;
  // Answers made ahead are moved out and erased, so they serve one resolution only; a later call
  // for the same program looks the names up itself.
  if (auto ahead = ownLookups.find(program); ahead != ownLookups.end()) {
    own = std::move(ahead->second);
    ownLookups.erase(ahead);
  }
  const auto& identifiers = record->identifiersToRelocate;
  const auto& types = record->identifierTypesToRelocate;
  // The answers lie at the names' places in the lists: answers made for lists that
  // took names since are not taken.
  if (own.size() != identifiers.positions() + types.positions()) own.clear();
  // Types follow identifiers in the answers. With 5 identifier places and 3 type places there are
  // 8 answers, and the type at position 2 reads own[5 + 2].
  const size_t firstType = identifiers.positions();
  const auto ownAt = [&](size_t place) -> const OwnLookup* { return own.empty() ? nullptr : &own[place]; };
  for (auto at = identifiers.begin(); at != identifiers.end(); ++at) {
    resolveRelocate(*at, importScope, importList, ownAt(at.position()));
  }
  for (auto at = types.begin(); at != types.end(); ++at) {
    resolveRelocate(*at, importScope, importList, ownAt(firstType + at.position()));
  }
  parser::annotation::clearNodesToRelocate(program);
}

// Tells whether the scope chain ends in this very import scope with no other import scope on the
// way. A chain such as block, file scope, import scope passes. If it ended in another file's
// import scope, a lookup that skips import scopes would leave out names that resolveRelocate,
// asking only its own program's import scope, could not make up for.
bool Linker::leadsOnlyTo(const symbol_table::Scope* scope, const symbol_table::Scope* importScope) {
  const symbol_table::Scope* root = scope;
  bool otherImports = false;
  for (const symbol_table::Scope* up; (up = root->parent.get()) != nullptr; root = up) {
    otherImports = otherImports || root->isImportScope;
  }
  return !otherImports && root == importScope;
}

void Linker::lookUpOwnScopesAhead(const std::vector<parser::Program*>& programs, const common::TaskRunner& runTasks) {
  // A program's answers lie at the places of its names in the identifiers' list, then
  // in the types' list. A task takes a run of those places, so that one large program
  // is shared out too; a program takes one task at least. The slots are made here: the
  // tasks only fill their own places.
  struct Run {
    const parser::annotation::RelocateInfo* record;
    const symbol_table::Scope* importScope;
    OwnLookup* answers;
    size_t begin;
    size_t end;
  };
  constexpr size_t PLACES_PER_RUN = 2048;
  std::vector<Run> runs;
  // A program must stand in the list once: twice would give two tasks the same answer slots to
  // write.
  for (parser::Program* program : programs) {
    const auto* record = program->getAnnotation<parser::annotation::RelocateInfo>();
    const symbol_table::Scope* importScope = program->symbolTable ? program->symbolTable->importScope.get() : nullptr;
    if (record == nullptr || importScope == nullptr) continue;
    const size_t places = record->identifiersToRelocate.positions() + record->identifierTypesToRelocate.positions();
    std::vector<OwnLookup>& answers = ownLookups[program];
    // Each run keeps the address of this buffer, which does not move when the map takes more
    // programs. The vector must keep its size until the tasks are done.
    answers.resize(places);
    size_t begin = 0;
    // 5000 places give the runs 0 to 2048, 2048 to 4096 and 4096 to 5000, with the end excluded. A
    // program with no open places still gets one empty run, as the test comes after the body.
    do {
      const size_t end = std::min(places, begin + PLACES_PER_RUN);
      runs.push_back({record, importScope, answers.data(), begin, end});
      begin = end;
    } while (begin < places);
  }
  // Each task keeps the module names of its answers in a list of its own.
  const size_t firstModules = aheadModules.size();
  // New lists go behind those of earlier calls, because answers not yet taken may still point into
  // the older ones.
  aheadModules.resize(firstModules + runs.size());
  runTasks(runs.size(), [&](size_t index) {
    const Run& run = runs[index];
    // Answers point at strings in this deque; adding at the end of a deque does not move its
    // elements, as it could in a vector.
    std::deque<std::string>& modules = aheadModules[firstModules + index];
    // Names of one scope mostly come in a row: its way to the import scope is walked,
    // and its module found, once.
    const symbol_table::Scope* lastScope = nullptr;
    bool lastLeads = false;
    const std::string* lastModule = nullptr;
    const auto lookUp = [&](parser::Named* named, OwnLookup& answer) {
      const auto scope = scopeOf(named->node());
      // Without a scope the answer stays not valid and without a module, and resolveRelocate does
      // the whole lookup itself.
      if (!scope) return;
      if (scope.get() != lastScope) {
        lastScope = scope.get();
        lastLeads = leadsOnlyTo(lastScope, run.importScope);
        lastModule = nullptr;
      }
      // The import scope is skipped because the resolution enters names into it later, which would
      // outdate an answer made now. A complete find ends the matter; a symbol whose members cannot
      // all be found is kept, since the imports are still asked. If the chain leads elsewhere the
      // answer stays not valid and carries the module name alone.
      if (lastLeads) {
        answer.valid = true;
        SymbolPtr found = scope->lookupSymbol(named->name, {symbol_table::Scope::LookupOpt::SKIP_IMPORT_SCOPE});
        answer.complete = found && parser::nodeutils::lookups::canFoundAllMembers(named, found, {});
        if (answer.complete) return;
        answer.found = std::move(found);
      }
      // The imports are asked for the name: they need the module around it.
      if (lastModule == nullptr) lastModule = &modules.emplace_back(getModuleScopeName(named->node()));
      answer.module = lastModule;
    };
    // The run's places in a list that starts at place `first`.
    const auto walk = [&](const auto& list, size_t first) {
      // A run may straddle both lists. With 3000 identifiers, the run 2048 to 4096 walks
      // identifiers from 2048 to their end, then types with first = 3000: from position 0 up to
      // 1096, writing from answers[3000] on. A run that ends before `first` has nothing in this
      // list.
      if (run.end <= first) return;
      const size_t end = run.end - first;
      for (auto at = list.fromPosition(run.begin > first ? run.begin - first : 0);
           at != list.end() && at.position() < end; ++at) {
        lookUp(*at, run.answers[first + at.position()]);
      }
    };
    const auto& identifiers = run.record->identifiersToRelocate;
    walk(identifiers, 0);
    walk(run.record->identifierTypesToRelocate, identifiers.positions());
  });
}

// Tries intrinsics, then the name's own scopes, then the imports and the module around it. The
// result is true when the name was settled without a diagnostic; a false result can still have
// entered an import, namely when one direct hit won with a warning. A symbol found in the own
// scopes whose members cannot all be found does not end the search.
bool Linker::resolveRelocate(parser::Named* named, const std::shared_ptr<symbol_table::Scope>& importScope,
                             const ImportList& importList, const OwnLookup* own) {
  parser::Node* node = named->node();
  // Only a name of the library can be an intrinsic: one in the user's file being
  // linked is passed by without the library's checks.
  const FileCandidates* kept = fileCandidates;
  const bool inUserFile = kept != nullptr && kept->hasUserFile && node->loc && node->loc.file() == kept->userFile;
  if (!inUserFile && Loader::StdLib::isFakeStdLibNode(named)) {
    auto* identifier = parser::dyn_cast<parser::Identifier>(node);
    if (identifier != nullptr && setFakeSymbol(identifier)) return true;
  }
  if (own != nullptr && own->valid && own->complete) return true;
  const auto scope = scopeOf(node);
  SymbolPtr found;
  if (own != nullptr && own->valid) {
    // The import scope ends the name's scopes: only there may the name be found anew.
    found = own->found;
    // A name in a nearer scope hides the import scope, so that is asked only when they gave
    // nothing. Imports entered for earlier open names of this file are there by now, though they
    // were not when the ahead lookup ran.
    if (!found) {
      found = importScope->lookupSymbol(named->name, {});
      if (found && parser::nodeutils::lookups::canFoundAllMembers(named, found, {})) return true;
    }
  } else {
    found = scope ? scope->lookupSymbol(named->name, {}) : nullptr;
    if (found && parser::nodeutils::lookups::canFoundAllMembers(named, found, {})) return true;
  }

  std::vector<Hit> scratch;
  const std::vector<Hit>& hits =
      openNameHits(named, scope.get(), importList, scratch, own != nullptr ? own->module : nullptr);
  // Entering the one hit under the short name is what resolves it: the next open name with the
  // same text whose scopes end here can be found by plain scope lookup.
  if (hits.size() == 1) {
    enterImport(importScope, named->name, hits.front().first);
    return true;
  }
  if (hits.empty()) {
    // A found symbol that is no module ends here without a diagnostic, although its members could
    // not all be found. A found module is marked as an error and reported like a name that was not
    // found.
    if (found && found->kind != Symbol::Kind::MODULE) return false;
    if (found) recordErrorSymbol(named, found);
    errorLog.raiseNotFoundError(named);
    return false;
  }
  // A direct hit is one whose candidate stood for the written name itself and not for a member
  // below a module, as flagged by getNamesToImportLookup. Pointers are kept so the chosen hit can
  // be told from the others by address.
  std::vector<const Hit*> direct;
  for (const Hit& hit : hits) {
    if (hit.second) direct.push_back(&hit);
  }
  if (direct.size() == 1) {
    const Hit& taken = *direct.front();
    // At least two hits exist here, so hits[1] is there when the taken one is hits[0]. With hits
    // `m.foo` and direct `foo`, `foo` is taken and the warning names `m.foo` as the other.
    const Hit& other = &hits[0] == &taken ? hits[1] : hits[0];
    errorLog.warn(WarningCode::SymbolConflict,
                  {named->getLoc(), declarationLocation(taken.first), declarationLocation(other.first)},
                  {{"fqn1", taken.first->fqn}, {"fqn2", other.first->fqn}});
    enterImport(importScope, named->name, taken.first);
    return false;
  }
  // Nothing is entered for an undecided name. The message shows two hits however many there are,
  // preferring direct ones as those are the real rivals.
  if (direct.size() >= 2) {
    raiseImportConflict(named, found, *direct[0], *direct[1]);
  } else {
    raiseImportConflict(named, found, hits[0], hits[1]);
  }
  return false;
}

// Gives all import hits of an open name, using the memo of the program being resolved where it
// can. The returned reference is to `scratch` or to a kept answer that a later call may refill, so
// it must be used before the next call.
const std::vector<Linker::Hit>& Linker::openNameHits(parser::Named* named, const symbol_table::Scope* scope,
                                                     const ImportList& importList, std::vector<Hit>& scratch,
                                                     const std::string* module) {
  FileCandidates* kept = fileCandidates;
  if (kept == nullptr) {
    scratch = resolveSymbolViaImport(
        getNamesToImportLookup(named, module != nullptr ? *module : getModuleScopeName(named->node()), importList,
                               false),
        nullptr);
    return scratch;
  }
  // Names of one scope mostly come in a row: the last scope's module is at hand.
  if (scope != kept->lastScope || kept->lastModule == nullptr) {
    auto [known, moduleAdded] = kept->moduleOfScope.try_emplace(scope);
    if (moduleAdded) {
      // Each module name is stored once in `modules`, and its address then stands for it: the
      // answer key below compares the pointer instead of the text. Copies of the string would
      // break that.
      known->second = &*kept->modules.insert(module != nullptr ? *module : getModuleScopeName(named->node())).first;
    }
    kept->lastScope = scope;
    kept->lastModule = known->second;
  }
  const std::string* modulePtr = kept->lastModule;
  const std::string& moduleName = *modulePtr;
  if (kept->answerers != nullptr) {
    auto [entry, added] = kept->answers.try_emplace(FileCandidates::AnswerKey{named->name.id(), modulePtr});
    FileCandidates::Answer& answer = entry->second;
    // Whether the short way fits depends on the name and the module alone, so it is decided once
    // for each key; the hits are renewed separately.
    if (added) answer.usable = kept->answerers->usable(named->name, moduleName, false);
    if (answer.usable) {
      // Only a changed scope changes what the candidates find.
      const uint64_t now = symbol_table::changesOnThisThread;
      if (!answer.filled || answer.at != now) {
        std::vector<Candidate>& candidates = kept->candidates;
        kept->answerers->candidates(named->name, moduleName, false, candidates);
        answer.hits = resolveSymbolViaImport(candidates, nullptr);
        answer.filled = true;
        answer.at = now;
      }
      return answer.hits;
    }
  }
  // The full list of a name that is a module depends on the name's own file: one
  // placed in another file has its list made anew.
  if (pathOf(named->node()) != kept->path) {
    scratch = resolveSymbolViaImport(getNamesToImportLookup(named, moduleName, importList, false), nullptr);
    return scratch;
  }
  const std::string fullName = parser::nodeutils::getFullMemberedNonComputedId(named);
  std::string& key = kept->key;
  // The zero characters keep the three texts apart: without them "ab" with "c" and "a" with "bc"
  // would give one key. All three are needed, as the candidates depend on the name, the dotted
  // name it heads and the module.
  key = named->name;
  key += '\0';
  key += fullName;
  key += '\0';
  key += moduleName;
  auto [entry, added] = kept->byKey.try_emplace(key);
  if (added) entry->second = getNamesToImportLookup(named, moduleName, importList, false);
  // Only the candidate names are kept here. The hits are made again each time, because names
  // entered in between can change them.
  scratch = resolveSymbolViaImport(entry->second, nullptr);
  return scratch;
}

void Linker::enterImport(const std::shared_ptr<symbol_table::Scope>& importScope, const std::string& name,
                         const SymbolPtr& symbol) {
  // Read before the insertion, so that entered() can tell whether this insertion was the only
  // change since the cache was last compared with the tables.
  const uint64_t changesBefore = symbol_table::changesOnThisThread;
  importScope->insertSymbol(name, symbol);
  if (!keepLookups) return;
  // Maps import scopes to table places on first use, so `symbolTables` must not be reordered
  // afterwards. If two tables shared an import scope, the lower place would be kept.
  if (tableOfImportScope.empty()) {
    for (uint32_t i = 0; i < symbolTables.size(); ++i) {
      if (symbolTables[i] != nullptr && symbolTables[i]->importScope) {
        tableOfImportScope.try_emplace(symbolTables[i]->importScope.get(), i);
      }
    }
  }
  const auto table = tableOfImportScope.find(importScope.get());
  if (table != tableOfImportScope.end()) importLookups.entered(symbolTables, table->second, name, changesBefore);
}

// The error symbol takes over node and fqn of what was found, so the name still leads to that
// declaration while its kind marks it as failed.
void Linker::recordErrorSymbol(parser::Named* named, const SymbolPtr& found) {
  auto error = std::make_shared<Symbol>(Symbol::Kind::ERROR, found->node, found->fqn);
  global_annotation::setSymbolNodeRefersTo(named, error);
}

void Linker::raiseImportConflict(parser::Named* named, const SymbolPtr& found, const Hit& first, const Hit& second) {
  if (found) recordErrorSymbol(named, found);
  errorLog.error(ErrorCode::ImportConflict,
                 {named->getLoc(), declarationLocation(first.first), declarationLocation(second.first)},
                 {{"fqn1", first.first->fqn}, {"fqn2", second.first->fqn}});
}

Linker::SymbolPtr Linker::findWithoutRelocate(parser::Named* named, parser::Program* program) {
  return findWithoutRelocate(named, program, scopeOf(named->node()));
}

// Answers the same question as resolveRelocate without entering an import or logging a missing or
// ambiguous name; making the import list can still log. It takes the first symbol found from
// `from` without checking its members, and gives null both for no import hit and for several.
Linker::SymbolPtr Linker::findWithoutRelocate(parser::Named* named, parser::Program* program,
                                              const std::shared_ptr<symbol_table::Scope>& from) {
  const ImportList& importList = getImportedModulesList(program);
  if (Loader::StdLib::isFakeStdLibNode(named)) return Loader::StdLib::getFakeSymbol(named->name);
  parser::Node* node = named->node();
  if (SymbolPtr found = from ? from->lookupSymbol(named->name, {}) : nullptr) return found;
  const std::vector<Hit> hits =
      resolveSymbolViaImport(getNamesToImportLookup(named, getModuleScopeName(node), importList, false), nullptr);
  return hits.size() == 1 ? hits.front().first : nullptr;
}

// A short way round getNamesToImportLookup: instead of one candidate for each import, it picks the
// imports whose module can declare the name. It needs the cache on and each table with a file
// scope covered by it, since the index says nothing of uncached tables.
Linker::ImportAnswerers::ImportAnswerers(Linker& linker, const ImportList& importList)
    : linker(linker), importList(importList) {
  active = linker.keepLookups && linker.importLookups.uncached().empty();
  if (!active) return;
  const auto& entries = importList.entries();
  headOfEntry.resize(entries.size());
  std::vector<std::string_view> moduleParts;
  for (uint32_t i = 0; i < entries.size(); ++i) {
    const std::string& module = entries[i].first;
    splitParts(module, moduleParts);
    // These are views into the import list's strings, so the list must outlive this object.
    parts.insert(moduleParts.begin(), moduleParts.end());
    // The index covers members of modules named by a single part. A dotted import such as `a.b`
    // keeps a null head, and refreshAlways therefore puts it among the imports that are looked up
    // for any name.
    if (module.find('.') != std::string::npos) continue;
    headOfEntry[i] = &linker.importLookups.head(linker.symbolTables, module);
    entryOfHead.emplace(headOfEntry[i], i);
  }
  alwaysAt = linker.importLookups.unindexedHeads() + 1;  // made on first use
}

bool Linker::ImportAnswerers::usable(std::string_view name, std::string_view moduleScopeName, bool onlyImports) const {
  // The full list holds more than `module.name` for each import only when the name
  // is itself a module or a part of a module's name.
  if (!active || name.empty() || name.find('.') != std::string_view::npos) return false;
  // With `a.b` imported, the name `b` can mean `a.b` itself and not only `a.b.b`. Such names need
  // the full list.
  if (parts.contains(name) || hasPart(moduleScopeName, name)) return false;
  // The name's own module enters the full list only when more than imports is asked for, so the
  // test is dropped for onlyImports.
  return onlyImports || !linker.globalSymbolFinder.hasModule(std::string(name));
}

// Collects the imports the index cannot rule out: dotted ones, and those whose first part is, in
// some table, a symbol without an indexed member map. The count goes up when a head gets its first
// such table, so an equal count means the list still holds.
void Linker::ImportAnswerers::refreshAlways() {
  const ImportLookups& lookups = linker.importLookups;
  if (alwaysAt == lookups.unindexedHeads()) return;
  alwaysAt = lookups.unindexedHeads();
  always.clear();
  for (uint32_t i = 0; i < headOfEntry.size(); ++i) {
    if (headOfEntry[i] == nullptr || ImportLookups::hasUnindexed(*headOfEntry[i])) always.push_back(i);
  }
}

// True means that no import can give the name. False only means that it has to be looked up, as
// when some import is outside the index.
bool Linker::ImportAnswerers::noneFor(std::string_view name) {
  refreshAlways();
  if (!always.empty()) return false;
  const auto* heads = linker.importLookups.headsDeclaring(name);
  return heads == nullptr || std::none_of(heads->begin(), heads->end(), [this](const ImportLookups::Head* head) {
           return entryOfHead.contains(head);
         });
}

void Linker::ImportAnswerers::candidates(std::string_view name, const std::string& moduleScopeName, bool onlyImports,
                                         std::vector<Candidate>& out) {
  ImportLookups& lookups = linker.importLookups;
  refreshAlways();
  // Starts from the imports that must be tried anyway and adds those that declare the name. With
  // `always` holding 2 and the index giving 3 and 0, the list 2, 3, 0 becomes 0, 2, 3: import
  // order again, because candidate order decides which hit comes first within a table.
  picked = always;
  if (const auto* heads = lookups.headsDeclaring(name)) {
    for (const ImportLookups::Head* head : *heads) {
      auto entry = entryOfHead.find(head);
      if (entry != entryOfHead.end()) picked.push_back(entry->second);
    }
  }
  if (picked.size() > 1) {
    std::sort(picked.begin(), picked.end());
    picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  }
  out.clear();
  const auto& entries = importList.entries();
  for (uint32_t i : picked) {
    std::string candidate = entries[i].first;
    candidate += '.';
    candidate += name;
    // The flag is false throughout: usable() has already turned away the names that could stand
    // for a module directly.
    out.emplace_back(std::move(candidate), false);
  }
  if (!onlyImports && !moduleScopeName.empty()) {
    std::string candidate = moduleScopeName;
    candidate += '.';
    candidate += name;
    out.emplace_back(std::move(candidate), false);
  }
}

// Finds the innermost module around a node. For the scope `a.b.C.f` in module `a.b` it tries
// `a.b.C.f`, `a.b.C` and then `a.b`. The result is empty when no prefix is a module or the node
// has no scope.
std::string Linker::getModuleScopeName(parser::Node* node) const {
  const auto scope = scopeOf(node);
  std::string name = scope ? scope->fqn : std::string();
  // The enclosing names are the prefixes before each dot, cut off in place.
  while (!name.empty()) {
    if (globalSymbolFinder.hasModule(name)) return name;
    const size_t dot = name.rfind('.');
    name.resize(dot == std::string::npos ? 0 : dot);
  }
  return name;
}

// Lists the full names an open name may stand for, in the order they are to be tried, each flagged
// when it is direct. A name that heads a longer dotted one is matched against the ends of module
// names; a name alone only against their last part. `found` stops further direct candidates after
// the first.
std::vector<Linker::Candidate> Linker::getNamesToImportLookup(parser::Named* named, const std::string& moduleScopeName,
                                                              const ImportList& importList, bool onlyImports) const {
  const std::string& name = named->name;
  const std::string fullName = parser::nodeutils::getFullMemberedNonComputedId(named);
  const bool headsLongerName = fullName.size() > name.size();
  std::vector<std::string_view> path;
  if (headsLongerName) splitParts(fullName, path);
  std::vector<std::string_view> components;
  std::vector<Candidate> candidates;
  bool found = false;

  if (!onlyImports && globalSymbolFinder.hasModule(name)) {
    const std::string* ownPath = named->getLoc().path;
    for (const auto& part : globalSymbolFinder.getModuleInfo(name).fileParts) {
      // Paths are compared as pointers, which relies on one shared string for each file path. The
      // name counts as direct if its module has a part in this same file.
      if (ownPath && part.sourcePath == ownPath) {
        candidates.emplace_back(name, true);
        found = true;
        break;
      }
    }
  }

  auto moduleStep = [&](const std::string& module) {
    if (!module.empty()) candidates.emplace_back(module + "." + name, false);
    if (!headsLongerName) {
      if (found) return;
      // With `a.b` imported, the name `b` alone stands for the module: `a.b` is added as direct,
      // besides the member candidate `a.b.b`.
      if (astutils::expressions::getMemberName(module) == name) {
        found = true;
        candidates.emplace_back(module, true);
      }
      return;
    }
    splitParts(module, components);
    // The last part of the written name is left out, as it is the member sought and not part of
    // the module. `path` is filled whenever this line is reached; names that head nothing have
    // returned above.
    const size_t limit = std::min(path.size() - 1, components.size());
    for (size_t i = 1; i <= limit; ++i) {
      // Looks for a start of the written name that equals the end of the module name. For `a.b.C`
      // and module `x.a.b`, i = 2 matches and leaves `x`, so the candidate is `x.a`. For module
      // `a.b` nothing is left, and the candidate is plain `a`, which is direct.
      if (!std::equal(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i),
                      components.end() - static_cast<std::ptrdiff_t>(i))) {
        continue;
      }
      std::string joined;
      for (size_t k = 0; k + i < components.size(); ++k) {
        if (k > 0) joined += '.';
        joined += components[k];
      }
      if (found && joined.empty()) return;
      if (joined.empty()) {
        found = true;
      } else {
        joined += ".";
      }
      const bool direct = joined.empty();
      candidates.emplace_back(joined + name, direct);
    }
  };

  // Imports come before the enclosing module, so within one table an imported symbol is the
  // earlier hit.
  for (const auto& entry : importList.entries()) moduleStep(entry.first);
  if (!onlyImports) moduleStep(moduleScopeName);
  return candidates;
}

Linker::ImportLookups::State Linker::ImportLookups::stateOf(const symbol_table::SymbolTable* table) const {
  State state;
  if (table == nullptr || !table->fileScope || !table->importScope) return state;
  // lookupSymbol from the file scope reads the file scope's own map, then the
  // import scope's, when neither is owned by a symbol other than a module.
  const auto& file = table->fileScope;
  const auto& imports = table->importScope;
  auto ownMap = [](const symbol_table::Scope& scope) {
    return scope.symbols != nullptr &&
           (scope.memberedSymbol == nullptr || scope.memberedSymbol->kind == Symbol::Kind::MODULE);
  };
  state.direct = ownMap(*file) && ownMap(*imports) && !file->isImportScope && imports->isImportScope &&
                 file->parent.lock() == imports && imports->parent.lock() == nullptr;
  // A table that fails these tests is not given up: begin() lists it as uncached if it has a file
  // scope, and it is searched by ordinary lookup.
  if (!state.direct) return state;
  // The map's address is recorded beside its change count, so that a scope given another map with
  // an equal count still compares as changed.
  state.fileMap = file->symbols.get();
  state.fileChanges = file->symbols->changeCount();
  state.importMap = imports->symbols.get();
  state.importChanges = imports->symbols->changeCount();
  return state;
}

void Linker::ImportLookups::begin(const std::vector<symbol_table::SymbolTable*>& tables) {
  // Nothing changed on this thread since the states were taken (the linker's own
  // entries are counted in by entered()): every table's state is the same.
  if (statesChecked && states.size() == tables.size() && checkedAt == symbol_table::changesOnThisThread) return;
  statesChecked = true;
  checkedAt = symbol_table::changesOnThisThread;
  // One changed table drops the whole cache, as each head holds slots for all tables. A different
  // number of tables does the same, since slots are addressed by table place.
  bool stale = states.size() != tables.size();
  if (stale) states.assign(tables.size(), {});
  for (size_t i = 0; i < tables.size(); ++i) {
    State state = stateOf(tables[i]);
    if (state == states[i]) continue;
    states[i] = state;
    stale = true;
  }
  if (!stale) return;
  // Candidates point at heads, and the keys of declaringHeads are views into names the heads own.
  // These must go together with the heads.
  candidates.clear();
  declaringHeads.clear();
  heads.clear();
  cachedTables.clear();
  uncachedTables.clear();
  // Tables that are null or have no file scope land in neither list, so they are not searched.
  for (uint32_t i = 0; i < tables.size(); ++i) {
    if (states[i].direct) {
      cachedTables.push_back(i);
    } else if (tables[i] != nullptr && tables[i]->fileScope) {
      uncachedTables.push_back(i);
    }
  }
}

Linker::ImportLookups::HeadSlot Linker::ImportLookups::lookupHead(const symbol_table::SymbolTable& table,
                                                                  std::string_view head) const {
  HeadSlot slot;
  // The file scope is asked before the import scope, in the order of the real chain, so a file's
  // own declaration hides an imported name here too.
  slot.symbol = table.fileScope->lookupLocally(head);
  if (!slot.symbol) slot.symbol = table.importScope->lookupLocally(head);
  if (slot.symbol && slot.symbol->kind == Symbol::Kind::MODULE) {
    const auto& own = slot.symbol->asModule()->scope;
    if (own && own->symbols) {
      slot.members = std::shared_ptr<symbol_table::SymbolMap>(own, own->symbols.get());  // keeps the scope
      slot.memberChanges = own->symbols->changeCount();
    }
  }
  return slot;
}

// Files one slot: no symbol leaves no trace, a symbol without a member map goes to `unindexed`,
// and a module's table joins a group. It is called again for a table when an entry changes its
// head.
void Linker::ImportLookups::indexSlot(Head& head, uint32_t table, const HeadSlot& slot) {
  auto enter = [table](std::vector<uint32_t>& tables) {
    // A member of an imported module is listed for its own file and the importing
    // one: room for two from the start.
    if (tables.empty()) tables.reserve(2);
    auto at = std::lower_bound(tables.begin(), tables.end(), table);
    if (at == tables.end() || *at != table) tables.insert(at, table);
  };
  if (!slot.members) {
    if (slot.symbol) {
      if (head.unindexed.empty()) ++unindexedHeadCount;
      enter(head.unindexed);
    }
    return;
  }
  // Tables that see the same module in the same state share a group, so the member names are read
  // once: 40 files importing one module make one group with 40 tables.
  for (Group& group : head.groups) {
    if (group.members == slot.members && group.changes == slot.memberChanges) {
      enter(group.tables);
      return;
    }
  }
  const auto id = static_cast<uint32_t>(head.groups.size());
  head.groups.push_back({slot.members, slot.memberChanges, {table}});
  for (const auto& entry : *slot.members) {
    auto found = head.declaredIn.find(std::string_view(entry.first));
    if (found == head.declaredIn.end()) {
      found = head.declaredIn.emplace(entry.first, std::vector<uint32_t>()).first;
      // Done only when the name is new to this head, so a head is listed once under a name. The
      // key is a view of the head's own copy of the name, which must stay in place.
      declaringHeads[std::string_view(found->first)].push_back(&head);
    }
    found->second.push_back(id);  // ascending: the new group comes last
  }
}

// With one group its own list is returned, otherwise the shared buffer `merged`, which the next
// such call overwrites. A table can be in two groups after its head changed, hence the removal of
// duplicates: 1, 4 and 2, 4 give 1, 2, 4.
const std::vector<uint32_t>& Linker::ImportLookups::tablesOf(const Head& head, const std::vector<uint32_t>& groups) {
  if (groups.size() == 1) return head.groups[groups.front()].tables;
  merged.clear();
  for (uint32_t group : groups) {
    const std::vector<uint32_t>& tables = head.groups[group].tables;
    merged.insert(merged.end(), tables.begin(), tables.end());
  }
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  return merged;
}

Linker::ImportLookups::Head& Linker::ImportLookups::headOf(const std::vector<symbol_table::SymbolTable*>& tables,
                                                           std::string_view first) {
  auto found = heads.find(first);
  if (found != heads.end()) return found->second;
  Head& fresh = heads.try_emplace(std::string(first)).first->second;
  // There is a slot for every table, so a table's place can be used directly; slots of uncached
  // tables stay empty. Candidates and ImportAnswerers keep the address of the head, which must
  // therefore not move while the cache lasts.
  fresh.slots.resize(tables.size());
  for (uint32_t table : cachedTables) {
    fresh.slots[table] = lookupHead(*tables[table], first);
    indexSlot(fresh, table, fresh.slots[table]);
  }
  return fresh;
}

// Knows only heads made so far, so null does not prove that no module declares the member.
// ImportAnswerers makes the heads of its undotted imports first.
const std::vector<const Linker::ImportLookups::Head*>* Linker::ImportLookups::headsDeclaring(
    std::string_view member) const {
  auto found = declaringHeads.find(member);
  return found == declaringHeads.end() ? nullptr : &found->second;
}

void Linker::ImportLookups::entered(const std::vector<symbol_table::SymbolTable*>& tables, uint32_t table,
                                    const std::string& name, uint64_t changesBefore) {
  // The entry is taken into the state below: only a change besides it makes begin() look again.
  if (statesChecked && checkedAt == changesBefore) checkedAt = symbol_table::changesOnThisThread;
  State& state = states[table];
  if (!state.direct) return;
  // Takes the new count into the state, so the next begin() does not see the linker's own entry as
  // a change and drop the cache.
  state.importChanges = tables[table]->importScope->symbols->changeCount();
  auto head = heads.find(std::string_view(name));
  // A head not made yet needs no care: headOf will read the import scope with this entry in it.
  if (head == heads.end()) return;
  HeadSlot slot = lookupHead(*tables[table], name);
  HeadSlot& kept = head->second.slots[table];
  // The symbol is the same when the file scope hides the entry or when it was entered before;
  // cached answers then still hold.
  if (slot.symbol == kept.symbol) return;
  // The names of the former module may stay listed: a table listed in vain is only looked up.
  indexSlot(head->second, table, slot);
  kept = std::move(slot);
  // A log of tables whose first part changed. Each candidate remembers how far it has read it and
  // catches up in find().
  head->second.changed.push_back(table);
}

Linker::SymbolPtr Linker::ImportLookups::lookupIn(uint32_t table, const std::string& name, const Candidate& candidate,
                                                  const std::vector<uint32_t>* declaring) {
  const HeadSlot& slot = candidate.head->slots[table];
  // Nothing lies below a first part the table does not know.
  if (candidate.headSize == name.size() || !slot.symbol) return slot.symbol;
  // Below a module the second part is looked up in the module's own member table
  // first; one that does not declare it has nothing there.
  if (!candidate.second.empty() && slot.members && slot.members->changeCount() == slot.memberChanges &&
      (declaring == nullptr || !std::binary_search(declaring->begin(), declaring->end(), table))) {
    const auto& own = slot.symbol->asModule()->scope;
    if (own && own->symbols == slot.members) return nullptr;
  }
  return symbol_table::Scope::lookupBelowHead(slot.symbol, name, {});
}

// Gives the tables that know the name with their symbols, in table order. The first call searches,
// later ones redo only tables whose first part was entered since. The reference is to the kept
// list, which another call for the same name may change.
const Linker::ImportLookups::Found& Linker::ImportLookups::find(const std::vector<symbol_table::SymbolTable*>& tables,
                                                                const std::string& name) {
  auto [entry, added] = candidates.try_emplace(name);
  Candidate& candidate = entry->second;
  if (added) {
    // The views are taken from the key stored in the map, not from the argument, as `second`
    // outlives this call.
    const std::string_view key = entry->first;
    const std::string_view headName = key.substr(0, key.find('.'));
    candidate.headSize = headName.size();
    candidate.head = &headOf(tables, headName);
    // The parts are the non-empty runs between dots, as the lookup below a module reads them.
    if (candidate.headSize > 0) {
      size_t start = candidate.headSize;
      while (start < key.size() && key[start] == '.') ++start;
      // For `a.b.c` the head is `a` and the second part `b`; `a..b` gives the same two parts. A
      // name that ends after its head and dots has no second part, and all cached tables are
      // searched for it.
      if (start < key.size()) candidate.second = key.substr(start, std::min(key.find('.', start), key.size()) - start);
    }
  }
  const std::vector<uint32_t>* declaring = nullptr;
  if (!candidate.second.empty()) {
    auto listed = candidate.head->declaredIn.find(candidate.second);
    if (listed != candidate.head->declaredIn.end()) declaring = &tablesOf(*candidate.head, listed->second);
  }
  if (added) {
    auto take = [&](uint32_t table) {
      if (SymbolPtr symbol = lookupIn(table, name, candidate, declaring)) {
        candidate.found.emplace_back(table, std::move(symbol));
      }
    };
    if (candidate.second.empty()) {
      for (uint32_t table : cachedTables) take(table);
    } else {
      // Only the tables whose module declares the second part, and those whose first
      // part is no indexed module, can hold the name: both lists merged in table order.
      static const std::vector<uint32_t> noTables;
      const std::vector<uint32_t>& listed = declaring != nullptr ? *declaring : noTables;
      const std::vector<uint32_t>& other = candidate.head->unindexed;
      size_t i = 0;
      size_t j = 0;
      // Merges two ascending lists without doubles: 1, 4 and 2, 4 are taken as 1, 2, 4, with both
      // places moving on at the equal 4. The order matters, as the updates below find their place
      // by binary search.
      while (i < listed.size() || j < other.size()) {
        uint32_t table;
        if (j == other.size() || (i < listed.size() && listed[i] < other[j])) {
          table = listed[i++];
        } else if (i == listed.size() || other[j] < listed[i]) {
          table = other[j++];
        } else {
          table = listed[i++];
          ++j;
        }
        take(table);
      }
    }
    // The slots just read include all changes so far, so the log is taken up from its present end.
    candidate.seen = candidate.head->changed.size();
    return candidate.found;
  }
  // Only the tables whose import scope took the first part since may answer otherwise.
  const std::vector<uint32_t>& changed = candidate.head->changed;
  for (; candidate.seen < changed.size(); ++candidate.seen) {
    const uint32_t table = changed[candidate.seen];
    SymbolPtr symbol = lookupIn(table, name, candidate, declaring);
    Found& found = candidate.found;
    // Replaces, removes or inserts the table's answer at its sorted place. A table logged twice is
    // just looked up twice, with the same result.
    auto at = std::lower_bound(found.begin(), found.end(), table,
                               [](const auto& entry, uint32_t value) { return entry.first < value; });
    if (at != found.end() && at->first == table) {
      if (symbol) {
        at->second = std::move(symbol);
      } else {
        found.erase(at);
      }
    } else if (symbol) {
      found.emplace(at, table, std::move(symbol));
    }
  }
  return candidate.found;
}

// Looks up all candidates in all tables except `skipped` and keeps one hit per fqn. Both ways
// below give the same order, tables first and candidates within them, so the first hit and its
// direct flag do not depend on whether the cache is on.
std::vector<Linker::Hit> Linker::resolveSymbolViaImport(const std::vector<Candidate>& candidates,
                                                        const symbol_table::SymbolTable* skipped) const {
  std::vector<Hit> hits;
  // A file that imports nothing has no candidates for its conflict checks.
  if (candidates.empty()) return hits;
  if (!keepLookups) {
    std::unordered_set<std::string> seen;
    for (symbol_table::SymbolTable* table : symbolTables) {
      if (table == nullptr || table == skipped || !table->fileScope) continue;
      for (const auto& [name, direct] : candidates) {
        SymbolPtr symbol = table->fileScope->lookupSymbol(name, {});
        if (symbol && seen.insert(symbol->fqn).second) hits.emplace_back(symbol, direct);
      }
    }
    return hits;
  }
  // Every symbol found, then taken table by table, candidate by candidate, one per fqn.
  struct Item {
    uint32_t table;
    uint32_t candidate;
    SymbolPtr symbol;
  };
  std::vector<Item> items;
  for (uint32_t c = 0; c < candidates.size(); ++c) {
    for (const auto& [table, symbol] : importLookups.find(symbolTables, candidates[c].first)) {
      if (symbolTables[table] != skipped) items.push_back({table, c, symbol});
    }
  }
  for (uint32_t table : importLookups.uncached()) {
    if (symbolTables[table] == skipped) continue;
    for (uint32_t c = 0; c < candidates.size(); ++c) {
      if (SymbolPtr symbol = symbolTables[table]->fileScope->lookupSymbol(candidates[c].first, {})) {
        items.push_back({table, c, std::move(symbol)});
      }
    }
  }
  // Items were gathered candidate by candidate, with uncached tables at the end. Sorting brings
  // back table order: (3, 0), (1, 1) and (1, 0) become (1, 0), (1, 1) and (3, 0).
  if (items.size() > 1) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      return a.table != b.table ? a.table < b.table : a.candidate < b.candidate;
    });
  }
  for (Item& item : items) {
    const bool seen =
        std::any_of(hits.begin(), hits.end(), [&item](const Hit& hit) { return hit.first->fqn == item.symbol->fqn; });
    if (!seen) hits.emplace_back(std::move(item.symbol), candidates[item.candidate].second);
  }
  return hits;
}

// Compares names declared in the program with what its imports give under the same name. The cheap
// tests come first, and the tables are searched only for a name that is declared in the scope at
// hand and whose hits are not known yet.
void Linker::checkForConflicts(parser::Program* program, const ImportList& importList) {
  auto* record = program->getAnnotation<parser::annotation::NodeToCheckForConflict>();
  if (record == nullptr) return;
  // Nothing below changes a scope, so the hits of one name stay the same through the
  // loop; the same names (parameters, locals, fields) come back in every class, and
  // each is looked up in every table only once. With imports only, the candidates
  // depend on nothing but the dotted name and the import list, fixed here.
  std::unordered_map<std::string, std::vector<Hit>> hitsOf;
  // An identifier that is no member expression's object heads no dotted name: its
  // dotted name is its own name, whose interned entry finds the hits without
  // building the text.
  std::unordered_map<const common::Name::Entry*, const std::vector<Hit>*> hitsOfName;
  ImportAnswerers answerers(*this, importList);
  const std::vector<Hit> noHits;
  std::vector<Candidate> candidates;
  for (parser::Identifier* identifier : record->identifiers) {
    const bool plain = !parser::isa<parser::MemberExpression>(identifier->parent);
    const std::vector<Hit>* found = nullptr;
    if (plain) {
      auto known = hitsOfName.find(identifier->name.id());
      // Known hits alone do not settle it: the same name may be declared in one scope and not in
      // the next, so that is still tested below.
      if (known != hitsOfName.end()) found = known->second;
      // A name the imports do not give conflicts with nothing, whatever declares it.
      if (found != nullptr && found->empty()) continue;
    }
    // A name no imported module can declare has no hits, whatever declares it here.
    if (plain && found == nullptr && answerers.usable(identifier->name, "", true) &&
        answerers.noneFor(identifier->name)) {
      hitsOfName.emplace(identifier->name.id(), &noHits);
      continue;
    }
    // A name no scope here declares conflicts with nothing: its imports are not looked up.
    const auto scope = scopeOf(identifier->parent);
    const SymbolPtr declared = scope ? scope->lookupLocally(identifier->name) : nullptr;
    if (!declared) continue;
    if (found == nullptr) {
      auto [cached, added] = hitsOf.try_emplace(parser::nodeutils::getFullMemberedNonComputedId(identifier));
      if (added) {
        if (answerers.usable(identifier->name, "", true)) {
          answerers.candidates(identifier->name, "", true, candidates);
        } else {
          candidates = getNamesToImportLookup(identifier, "", importList, true);
        }
        // The program's own table is skipped, or the declaration could be found as a conflict with
        // itself.
        cached->second = resolveSymbolViaImport(candidates, program->symbolTable.get());
      }
      found = &cached->second;
      // Points into hitsOf, whose values stay in place when the map grows.
      if (plain) hitsOfName.emplace(identifier->name.id(), found);
    }
    const std::vector<Hit>& hits = *found;
    if (hits.empty()) continue;
    const SymbolPtr& imported = hits.front().first;
    // A declaration that is a member of the very class or interface imported under its name is no
    // conflict.
    if ((imported->kind == Symbol::Kind::CLASS || imported->kind == Symbol::Kind::INTERFACE) &&
        astutils::declarations::isMemberOfSpecifiedStruct(declared.get(), imported->asStruct())) {
      continue;
    }
    const ErrorLog::Locations locations{identifier->getLoc(), declarationLocation(imported)};
    const ErrorLog::Params params{{"fqn1", declared->fqn}, {"fqn2", imported->fqn}};
    // Only the first hit is reported, and its fqn decides how: a dotted one such as `m.foo` gives
    // a warning. For an undotted one it is a warning if the local declaration is a module, and
    // otherwise an error.
    if (imported->fqn.find('.') != std::string::npos) {
      errorLog.warn(WarningCode::ShadowsMember, locations, params);
    } else if (declared->kind == Symbol::Kind::MODULE) {
      errorLog.warn(WarningCode::ShadowsInaccessible, locations, params);
    } else {
      errorLog.error(ErrorCode::DeclarationConflict, locations, params);
    }
  }
  // The identifiers are checked once: a second call for this program finds no record and returns
  // at the top.
  program->rmAnnotation(parser::annotation::NodeToCheckForConflict::KEY);
}

// Initialisers are unwrapped while the fake statements are still in their blocks; those are
// removed afterwards.
void Linker::simplifyRequiredAstNodes() {
  auto simplifier = ISimplifierAfterLinker::create();
  simplifier->unwrapForceInlineInitializers(forceInlineDeclarators);
  simplifier->removeFakeStatements(blocksWithFakeStatements);
}

}  // namespace zorv::compiler
