/*
 * Checks the methods of classes and interfaces against those they inherit: overriding,
 * overwriting, shadowing, and abstract methods a class leaves open. For each declaration the
 * tables of its bases are merged into a new method table and its own methods are entered over
 * them; the stored table then serves derived declarations. This runs on demand, recursing into
 * bases first, or ahead of time in waves on threads. In the second case errors and records on base
 * methods are kept per declaration and replayed when that declaration is asked for, so checkAhead
 * has to run before the first check.
 */
#include "compiler/validators/VirtualMethodChecker.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "compiler/casts/CompilationServices.h"
#include "compiler/casts/ThreadWorkers.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "compiler/validators/MethodTable.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/NodeUtilsLookups.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::FunctionDeclaration;
using parser::Modifiers;
using parser::SourceLocation;
using symbol_table::Symbol;

namespace {

SourceLocation locOf(const parser::Node* node) {
  return node != nullptr ? node->getLoc() : SourceLocation::FAKE_LOCATION;
}

// Null when no struct symbol is recorded for the declaration.
const Symbol* ownerOf(const FunctionDeclaration* declaration) {
  const auto* owner = global_annotation::getStructSymbol(declaration);
  return owner != nullptr ? owner->get() : nullptr;
}

std::string fqnOf(const FunctionDeclaration* declaration) {
  return declaration->symbol ? declaration->symbol->fqn : std::string();
}

std::string signatureOf(const FunctionDeclaration* declaration) {
  return parser::nodeutils::lookups::funcSignatureAsString(declaration);
}

bool isError(const ZorvType& type) {
  return type.getKind() == ZorvType::Kind::NONE || type.getKind() == ZorvType::Kind::ERROR;
}

// The return type of the type recorded on the declaration; NONE without a callable one.
ZorvType recordedReturnType(const FunctionDeclaration* declaration) {
  const ZorvType& type = global_annotation::getExistingZorvType(declaration);
  return type.getKind() == ZorvType::Kind::CALLABLE ? type.getReturnType() : Types::NONE();
}

}  // namespace

// Holds the method tables and the results checked ahead. One main object serves the callers;
// checkAhead makes further ones for its workers, which share the main object's tables but log
// elsewhere.
class VirtualMethodChecker::PImpl {
 public:
  // methodTables points into this very object, so a PImpl has to stay at the address where it was
  // made.
  PImpl(const NodeModifiersManager& modifiersManager, const ITypeUtils& typeUtils, ErrorLog& errorLog)
      : modifiersManager(modifiersManager), typeUtils(typeUtils), errorLog(&errorLog), methodTables(&ownTables) {}
  // A checker of one thread of checkAhead, over the tables of shared.
  PImpl(PImpl& shared, const NodeModifiersManager& modifiersManager, const ITypeUtils& typeUtils)
      : modifiersManager(modifiersManager),
        typeUtils(typeUtils),
        errorLog(shared.errorLog),
        methodTables(shared.methodTables) {}

  template <class Decl>
  void checkAbstractMethods(Decl* declaration);
  void checkAhead(const std::vector<parser::Declaration*>& declarations, const CompilationServices& services,
                  const TaskRunner& runTasks);

 private:
  using Set = NodeModifiers::Set;

  // What the check of a declaration reads of its bases.
  struct BaseList {
    parser::ClassDeclaration* baseClass = nullptr;
    // Taken from the written base list, unlike baseClass, which comes from the symbol. It stays
    // NONE when a class has a base class that its list does not name.
    ZorvType baseType = Types::NONE();
    std::vector<std::pair<parser::InterfaceDeclaration*, ZorvType>> interfaces;
  };
  // A method of a base overridden by child, or with child null, one whose overloads
  // need mangling.
  struct BaseRecord {
    FunctionDeclaration* method;
    Symbol* child;
  };
  // A declaration checked ahead.
  struct Ahead {
    symbol_table::Struct* symbol = nullptr;  // null: there is nothing to check
    BaseList bases;
    // 0 without bases, otherwise one more than the highest wave among the bases, so that a wave
    // depends on earlier waves only.
    size_t wave = 0;
    bool filled = false;   // symbol and bases are found
    bool visited = false;  // place() reached it
    bool placed = false;   // its wave is known
    bool reported = false;
    std::unique_ptr<ErrorLog> log;  // null while the check logged nothing
    // What the check records on methods of bases, made when it is reported: checks of
    // one wave may record on the same method, and the order of the records counts.
    std::vector<BaseRecord> baseRecords;
  };
  using AheadMap = std::unordered_map<parser::Declaration*, Ahead>;

  template <class Decl>
  static BaseList basesOf(Decl* declaration);
  // The check of the declaration alone: the tables of its bases are made.
  template <class Decl>
  void checkOwn(Decl* declaration, symbol_table::Struct* symbol, const BaseList& bases);
  // Finds the symbol and the bases of a class or interface, reading the tree only.
  static void fill(parser::Declaration* declaration, Ahead& check);
  // Sets the wave of the declaration and of the bases it reaches, appending each to
  // order after its bases; false on a cycle.
  bool place(parser::Declaration* declaration, AheadMap& checks, std::vector<parser::Declaration*>& order) const;
  // Logs what the check of a declaration checked ahead logged, its bases' first.
  void report(Ahead& check);

  void mergeInheritedMethods(MethodTable& target, const MethodTable& source, const ZorvType& baseType) const;
  void processOwnMethods(symbol_table::Struct* symbol, const ZorvType& ownType, MethodTable& table);
  void processOwnMethod(const Symbol* owner, const ZorvType& ownType, Symbol* member, MethodTable& table);
  void checkClassMembers(parser::ClassDeclaration* declaration, symbol_table::Struct* symbol, const MethodTable& table);

  // The child's modifiers are given: they are found once per method.
  void validateMethodNoParent(FunctionDeclaration* child, Set modifiers);
  bool validateMethodWithParent(FunctionDeclaration* child, Set c, Symbol* parent, const MethodSignature& key);
  bool validateMethodOverwrite(FunctionDeclaration* child, FunctionDeclaration* parent);

  void raiseShadowingWithoutOverwriteErr(FunctionDeclaration* child, FunctionDeclaration* parent) const;
  void raiseOverwriteAbstractErr(FunctionDeclaration* child, FunctionDeclaration* parent) const;
  void raiseOverwriteStaticErr(FunctionDeclaration* child, FunctionDeclaration* parent);
  void raiseOverwriteAccessModifierErr(FunctionDeclaration* child, FunctionDeclaration* parent);
  void raiseOverwritePropertyErr(FunctionDeclaration* child, FunctionDeclaration* parent);
  void raiseOverwriteDifferentReturnTypeErr(FunctionDeclaration* child, FunctionDeclaration* parent);

  Set modifiersOf(const parser::Node* node) const { return modifiersManager.fromNode(node).modifiers; }
  // Only the modifiers written in the source. The full set may hold others that have no location
  // of their own, so places for messages are chosen with this one.
  Set writtenOf(const parser::Node* node) const { return modifiersManager.fromNode(node).explicitModifiers; }
  // 0 for public, 1 for protected, 2 for anything else. The callers compare levels for equality
  // only; the order has no meaning to them.
  static int accessLevel(Set modifiers) {
    if (modifiers.test(Modifiers::PUBLIC)) return 0;
    return modifiers.test(Modifiers::PROTECTED) ? 1 : 2;
  }
  std::string kindWord(const FunctionDeclaration* declaration) const;
  SourceLocation markedLocation(const FunctionDeclaration* declaration) const;
  SourceLocation overrideSite(const FunctionDeclaration* declaration) const;

  using MethodTables = std::unordered_map<parser::Declaration*, MethodTable>;

  const NodeModifiersManager& modifiersManager;
  const ITypeUtils& typeUtils;
  ErrorLog* errorLog;
  // Stays empty in a worker's checker, which uses the tables of the shared one.
  MethodTables ownTables;
  MethodTables* methodTables;  // ownTables, or those of the checker a thread checks ahead for
  // Empty until checkAhead has finished; as long as it is empty, checks run directly.
  AheadMap ahead;
  // While checking ahead: where the check keeps its records on methods of bases.
  std::vector<BaseRecord>* baseRecords = nullptr;
};

// Needs a declaration whose symbol exists; both callers test that before.
template <class Decl>
VirtualMethodChecker::PImpl::BaseList VirtualMethodChecker::PImpl::basesOf(Decl* declaration) {
  BaseList bases;
  const auto symbol = astutils::node_symbols::getSymbolOfNode(declaration);
  // When hasBaseClass is set, the base class is the first of the bases.
  if (symbol->hasBaseClass && !symbol->bases.empty()) {
    bases.baseClass = parser::dyn_cast<parser::ClassDeclaration>(tree_steps::nodeOf(symbol->bases.front()));
  }
  for (const auto& entry : declaration->inherits) {
    if (!entry) continue;
    const auto base = global_annotation::getSymbolOfDecl(entry.get());
    if (!base) continue;
    if (base->kind == Symbol::Kind::INTERFACE) {
      const ZorvType& type = global_annotation::getExistingZorvType(entry.get());
      auto* node = parser::dyn_cast<parser::InterfaceDeclaration>(tree_steps::nodeOf(base.get()));
      // An interface entry with an unresolved type, or without an interface declaration behind it,
      // is dropped, so the merge gets no type arguments from a broken entry.
      if (!isError(type) && node != nullptr) bases.interfaces.emplace_back(node, type);
    } else if (base->kind == Symbol::Kind::CLASS) {
      bases.baseType = global_annotation::getExistingZorvType(entry.get());
    }
  }
  return bases;
}

// Entry for one declaration, also used for the recursion into its bases. It either replays a
// result made ahead or runs the check now, and a second call for the same declaration does
// nothing.
template <class Decl>
void VirtualMethodChecker::PImpl::checkAbstractMethods(Decl* declaration) {
  if (declaration == nullptr) return;
  // This has to come before the test of methodTables: a declaration checked ahead already has its
  // table, and that test would end the call without its errors being logged.
  if (!ahead.empty()) {
    const auto found = ahead.find(declaration);
    if (found != ahead.end()) {
      report(found->second);
      return;
    }
  }
  if (methodTables->contains(declaration)) return;
  // The empty table is entered before the bases are visited. With cyclic inheritance the recursion
  // comes back here, finds the entry and stops, and checkOwn can still read a table for each base.
  methodTables->try_emplace(declaration);
  const auto symbol = astutils::node_symbols::getSymbolOfNode(declaration);
  if (!symbol) return;
  const BaseList bases = basesOf(declaration);
  // Bases go first: checkOwn reads their tables with at(), which throws for a missing entry, and
  // their errors are then logged before those of the derived declaration.
  if (bases.baseClass != nullptr) checkAbstractMethods(bases.baseClass);
  for (const auto& [node, type] : bases.interfaces) checkAbstractMethods(node);
  checkOwn(declaration, symbol.get(), bases);
}

// Fills a local table in a fixed order, the base class, then the interfaces, then the own methods,
// and stores it at the end. The order matters because an own method is judged by the entry the
// earlier steps left under its signature.
template <class Decl>
void VirtualMethodChecker::PImpl::checkOwn(Decl* declaration, symbol_table::Struct* symbol, const BaseList& bases) {
  const ZorvType ownType = TypeCreator::createFromSymbol(symbol);
  MethodTable table;
  // Room for the base's entries, the interfaces' and every own member made at once:
  // copying the base's entries and adding the own ones then moves none.
  const MethodTable* base = bases.baseClass != nullptr ? &methodTables->at(bases.baseClass) : nullptr;
  // A scope with 5 symbols, a base table of 20 entries and an interface table of 3 reserve 28.
  // Signatures that coincide make the table smaller than that.
  size_t room = symbol->scope ? symbol->scope->symbols->size() : 0;
  if (base != nullptr) room += base->entries().size();
  for (const auto& [node, type] : bases.interfaces) room += methodTables->at(node).entries().size();
  table.reserve(room);
  if (base != nullptr) {
    // Only a base with type arguments needs its parameters replaced, key by key. Any other base
    // table is copied whole.
    if (bases.baseType.getKind() == ZorvType::Kind::STRUCT && bases.baseType.hasGenericArgs()) {
      mergeInheritedMethods(table, *base, bases.baseType);
    } else {
      table = *base;
    }
  }
  for (const auto& [node, type] : bases.interfaces) mergeInheritedMethods(table, methodTables->at(node), type);

  processOwnMethods(symbol, ownType, table);
  // at() and not operator[], because the entry was made beforehand: tasks running side by side
  // must not insert into the shared map.
  MethodTable& stored = methodTables->at(declaration);
  stored = std::move(table);
  // Interfaces may leave methods open, so only classes are searched for missing implementations.
  if constexpr (std::is_same_v<Decl, parser::ClassDeclaration>) checkClassMembers(declaration, symbol, stored);
}

// A depth-first walk over the bases. With A having no base, B derived from A, and C derived from B
// and an interface without bases, A and the interface get wave 0, B gets 1, and C gets max(1 + 1,
// 0 + 1) = 2.
bool VirtualMethodChecker::PImpl::place(parser::Declaration* declaration, AheadMap& checks,
                                        std::vector<parser::Declaration*>& order) const {
  // References to the map's entries stay valid while it grows.
  Ahead& check = checks.try_emplace(declaration).first->second;
  // Visited but not placed means the walk is still inside this declaration's bases, so reaching it
  // again closes a cycle. A declaration already placed returns true and keeps its wave.
  if (check.visited) return check.placed;
  check.visited = true;
  // A base that was not in the list given to checkAhead gets its entry and its bases here, on the
  // calling thread.
  if (!check.filled) fill(declaration, check);
  size_t wave = 0;
  if (parser::Declaration* base = check.bases.baseClass) {
    if (!place(base, checks, order)) return false;
    wave = std::max(wave, checks.at(base).wave + 1);
  }
  for (const auto& [node, type] : check.bases.interfaces) {
    if (!place(node, checks, order)) return false;
    wave = std::max(wave, checks.at(node).wave + 1);
  }
  check.wave = wave;
  check.placed = true;
  order.push_back(declaration);
  return true;
}

// Marks the entry as filled even when no symbol is found. Such an entry has no bases, lands in
// wave 0 and is skipped by the check.
void VirtualMethodChecker::PImpl::fill(parser::Declaration* declaration, Ahead& check) {
  check.filled = true;
  if (auto* node = parser::dyn_cast<parser::ClassDeclaration>(declaration)) {
    if (const auto symbol = astutils::node_symbols::getSymbolOfNode(node)) {
      check.symbol = symbol.get();
      check.bases = basesOf(node);
    }
  } else if (auto* node = parser::dyn_cast<parser::InterfaceDeclaration>(declaration)) {
    if (const auto symbol = astutils::node_symbols::getSymbolOfNode(node)) {
      check.symbol = symbol.get();
      check.bases = basesOf(node);
    }
  }
}

// Runs in four steps: find the bases, order the declarations into waves, check wave by wave, then
// hand the results to ahead. Nothing reaches the common log here; report() does that later, in the
// order in which the declarations are asked for.
void VirtualMethodChecker::PImpl::checkAhead(const std::vector<parser::Declaration*>& declarations,
                                             const CompilationServices& services, const TaskRunner& runTasks) {
  // Only a checker that has done nothing yet may work ahead. Tables from earlier direct checks
  // would mix with the ones made here.
  if (!methodTables->empty() || !ahead.empty()) return;
  AheadMap checks;
  // The entries of the declarations are made here and their bases found on the threads,
  // each task filling entries of its own; placing them then only reads those.
  std::vector<std::pair<parser::Declaration*, Ahead*>> toFill;
  checks.reserve(declarations.size());
  for (parser::Declaration* declaration : declarations) {
    if (declaration == nullptr) continue;
    auto [found, added] = checks.try_emplace(declaration);
    // A declaration listed twice is filled once, so no two tasks write the same entry. The pointer
    // stays valid because an unordered_map does not move its elements when it grows.
    if (added) toFill.emplace_back(declaration, &found->second);
  }
  constexpr size_t FILLS_PER_TASK = 128;
  // Rounds up: 300 declarations give (300 + 127) / 128 = 3 tasks, the last one covering positions
  // 256 to 299.
  const size_t fillTasks = (toFill.size() + FILLS_PER_TASK - 1) / FILLS_PER_TASK;
  const auto fillSome = [&toFill](size_t task) {
    const size_t end = std::min(toFill.size(), (task + 1) * FILLS_PER_TASK);
    for (size_t i = task * FILLS_PER_TASK; i < end; ++i) fill(toFill[i].first, *toFill[i].second);
  };
  if (fillTasks > 1) {
    // The code after this reads the filled entries, so runTasks must not return before its tasks
    // are done.
    runTasks(fillTasks, fillSome);
  } else if (fillTasks == 1) {
    fillSome(0);
  }
  std::vector<parser::Declaration*> order;
  for (parser::Declaration* declaration : declarations) {
    // On a cycle the whole attempt is dropped. No table has been made yet and ahead is still
    // empty, so later calls check each declaration directly, where the recursion copes with
    // cycles.
    if (declaration != nullptr && !place(declaration, checks, order)) return;
  }
  std::vector<std::vector<parser::Declaration*>> waves;
  for (parser::Declaration* declaration : order) {
    Ahead& check = checks.at(declaration);
    // Waves are numbered from 0, so wave 2 needs a vector of size 3.
    if (check.wave >= waves.size()) waves.resize(check.wave + 1);
    waves[check.wave].push_back(declaration);
    // Made now, so that the threads only read the map and each fills its own tables.
    methodTables->try_emplace(declaration);
  }
  // A thread's checker logs into a log of its own, handed to the declaration whose
  // check logged something.
  struct Checker {
    ErrorLog log;
    std::unique_ptr<PImpl> impl;
  };
  ThreadWorkers checkers(services, [this](const CompilationServices& own) {
    auto made = std::make_unique<Checker>();
    made->log = errorLog->forUnit();
    made->impl = std::make_unique<PImpl>(*this, own.modifiers(), own.typeUtils());
    // The constructor took over the common log; a worker must write into its own instead. The
    // pointer stays good because the Checker lives on the heap and only its unique_ptr is passed
    // on.
    made->impl->errorLog = &made->log;
    return made;
  });
  // The waves run strictly one after another: a check reads the tables of its bases, which earlier
  // waves have completed. This relies on runTasks returning only when all its tasks are done.
  for (const std::vector<parser::Declaration*>& wave : waves) {
    const auto checkOne = [&](size_t task) {
      parser::Declaration* declaration = wave[task];
      // The threads only look entries up in the map, and each task changes just the entry of its
      // own declaration.
      Ahead& check = checks.find(declaration)->second;
      if (check.symbol == nullptr) return;
      Checker& taken = checkers.take();
      PImpl& checker = *taken.impl;
      // From here until it is cleared, what the check would write on methods of bases is collected
      // in this entry.
      checker.baseRecords = &check.baseRecords;
      if (auto* node = parser::dyn_cast<parser::ClassDeclaration>(declaration)) {
        checker.checkOwn(node, check.symbol, check.bases);
      } else {
        // The cast holds because fill() sets a symbol for classes and interfaces only, and classes
        // were handled above.
        checker.checkOwn(static_cast<parser::InterfaceDeclaration*>(declaration), check.symbol, check.bases);
      }
      checker.baseRecords = nullptr;
      if (taken.log.hasErrors() || taken.log.hasWarnings()) {
        // The log is moved out and replaced, so the worker's next declaration starts with an empty
        // one and errors stay with the declaration that caused them.
        check.log = std::make_unique<ErrorLog>(std::move(taken.log));
        taken.log = errorLog->forUnit();
      }
      checkers.giveBack(taken);
    };
    // Starting threads for a few declarations costs more than it saves.
    constexpr size_t MIN_WAVE_FOR_THREADS = 32;
    // A wave of 31 runs on the calling thread, one of 32 goes to runTasks with one task per
    // declaration.
    if (wave.size() < MIN_WAVE_FOR_THREADS) {
      for (size_t task = 0; task < wave.size(); ++task) checkOne(task);
    } else {
      runTasks(wave.size(), checkOne);
    }
  }
  // Handed over last. From now on checkAbstractMethods finds the declarations here and replays
  // them.
  ahead = std::move(checks);
}

// Replays a result in the order a direct check would have produced it: the bases, then the records
// on their methods, then the own errors. Each entry is replayed once, however many derived
// declarations lead to it.
void VirtualMethodChecker::PImpl::report(Ahead& check) {
  if (check.reported) return;
  check.reported = true;
  // place() entered every base of a placed declaration, so these calls end in report() again and
  // not in a new check.
  if (check.bases.baseClass != nullptr) checkAbstractMethods(check.bases.baseClass);
  for (const auto& [node, type] : check.bases.interfaces) checkAbstractMethods(node);
  for (const BaseRecord& record : check.baseRecords) {
    if (record.child != nullptr) {
      global_annotation::insertChildOverrideMethod(record.method, record.child);
    } else {
      global_annotation::overloadManglingIsRequired(record.method);
    }
  }
  // The records and the log are not needed again and are released at once.
  check.baseRecords = {};
  if (check.log) errorLog->appendUnit(std::move(*check.log));
  check.log.reset();
}

// Enters the methods of one base into the target table as they look through baseType. For a base
// I<T> with f(T), inherited as I<int>, the map takes T to int and the entry goes in under f(int),
// which is the signature an own f(int) will look for.
void VirtualMethodChecker::PImpl::mergeInheritedMethods(MethodTable& target, const MethodTable& source,
                                                        const ZorvType& baseType) const {
  const GenericArgsMapPtr map = typeUtils.buildGenericArgsMap(baseType);
  const std::vector<uint32_t>& hashes = source.entryHashes();
  const auto& entries = source.entries();
  if (!map || map->empty()) {
    // Nothing to substitute: the keys and their hashes are taken as they are.
    for (size_t position = 0; position < entries.size(); ++position) {
      const auto& [key, record] = entries[position];
      target.place(key, hashes[position]).first->second.mergeMethodsFrom(record, baseType);
    }
    return;
  }
  for (const auto& [key, record] : entries) {
    // The source table also serves other derived declarations, perhaps with other type arguments,
    // so a copy of the key is changed.
    MethodSignature copy = key;
    // Only the parameter part is substituted: a key may carry the method's whole type.
    const ZorvType& own = copy.paramsType;
    // VOID merely fills the return slot of the rebuilt function type; the real return type is
    // substituted separately below.
    copy.paramsType = typeUtils.substituteGenericParamsByMap(
        TypeCreator::createFunctionType(Types::VOID(), own.getParamTypes(-1), own.getParamNames(),
                                        own.getVariadicParamIndx()),
        map);
    copy.returnType = typeUtils.substituteGenericParamsByMap(copy.returnType, map);
    // The hash is not reused, since the key has changed. Substitution can also make keys meet:
    // with T as int, f(T) and f(int) fall into one entry, and their records are merged.
    target.place(std::move(copy)).first->second.mergeMethodsFrom(record, baseType);
  }
}

// Runs after the base tables are merged, so an entry already present under a member's signature is
// either inherited or left by an earlier own member.
void VirtualMethodChecker::PImpl::processOwnMethods(symbol_table::Struct* symbol, const ZorvType& ownType,
                                                    MethodTable& table) {
  if (!symbol->scope) return;
  // Room for every member; fields and constructors included, so nothing moves below.
  table.reserve(table.entries().size() + symbol->scope->symbols->size());
  // The members in the scope's order, an overload set as its complete function set.
  for (const auto& [name, member] : *symbol->scope->symbols) {
    if (member->kind != Symbol::Kind::OVERLOAD) {
      processOwnMethod(symbol, ownType, member.get(), table);
      continue;
    }
    for (const auto& function : member->getAllOverloadedFuncs())
      processOwnMethod(symbol, ownType, function.get(), table);
  }
}

// Looks the member up by its signature. A new entry means nothing is inherited under it; otherwise
// the member is checked against each inherited method there and then takes their place.
void VirtualMethodChecker::PImpl::processOwnMethod(const Symbol* owner, const ZorvType& ownType, Symbol* member,
                                                   MethodTable& table) {
  auto* declaration = parser::dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(member));
  // Fields and other members without a function declaration have no entry in the table.
  if (declaration == nullptr) return;
  MethodSignature signature(member);
  // Parameters that could not be resolved give no usable signature to compare.
  if (signature.paramsType.getKind() == ZorvType::Kind::ERROR) return;
  // The table does not change until the record is replaced below.
  const auto [entry, added] = table.place(std::move(signature));
  const Set modifiers = modifiersOf(declaration);
  if (added) {
    entry->second.reset(member, ownType, modifiers.test(Modifiers::ABSTRACT));
    validateMethodNoParent(declaration, modifiers);
    return;
  }
  const MethodsInfo* found = &entry->second;
  // A single method with the same owner is an earlier own member with this signature. The first
  // one keeps the entry and this one is not checked as an override of it.
  if (found->methods.size() == 1) {
    const auto* other = parser::dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(found->methods.front().method));
    if (other != nullptr && ownerOf(other) == owner) return;
  }
  if (!found->methods.empty()) {
    const ZorvType& through = found->methods.front().structType;
    // Recorded only for fully concrete arguments: a method inherited through I<int> gets this
    // type, one through I<T> does not. Only the first inherited method is consulted.
    if (through.hasGenericArgs() && !typeUtils.containsGenericParam(through)) {
      global_annotation::setParentGenericStructTypeOfMethod(declaration, through);
    }
  }
  const MethodSignature& key = entry->first;
  const bool overwrites = modifiers.test(Modifiers::OVERWRITE);
  for (const auto& element : found->methods) {
    Symbol* parent = element.method;
    // The validation runs first, so errors are reported for overwriting methods too. They get no
    // link to the parent, because overwriting is not overriding.
    if (!validateMethodWithParent(declaration, modifiers, parent, key) || overwrites) continue;
    // Written directly even on a worker, as it concerns the declaration's own method. The parent's
    // method below may be shared by several tasks and goes through baseRecords.
    global_annotation::addParentOverrideMethod(declaration, parent->asSymbolShared());
    if (annotation::isMarkedAsOverloaded(declaration)) {
      if (auto* parentNode = parser::dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(parent))) {
        if (baseRecords != nullptr) {
          baseRecords->push_back({parentNode, nullptr});
        } else {
          global_annotation::overloadManglingIsRequired(parentNode);
        }
      }
    }
  }
  // Has to follow the loop, which walks the methods of this very entry. It also happens after a
  // failed validation, so derived declarations are checked against this method and not the
  // inherited ones.
  entry->second.reset(member, ownType, modifiers.test(Modifiers::ABSTRACT));
}

// Sorts the entries without an implementation into own abstract methods of a class that is not
// abstract, reported together, and inherited ones, reported one by one.
void VirtualMethodChecker::PImpl::checkClassMembers(parser::ClassDeclaration* declaration, symbol_table::Struct* symbol,
                                                    const MethodTable& table) {
  const bool abstractClass = modifiersOf(declaration).test(Modifiers::ABSTRACT);
  std::vector<SourceLocation> ownAbstract;
  std::vector<const FunctionDeclaration*> unimplemented;
  for (const auto& [key, record] : table.entries()) {
    bool implemented = false;
    for (const auto& element : record.methods) {
      // One method that is not abstract is enough, for example one from the base class that meets
      // an interface's demand.
      if (!element.abstract) implemented = true;
    }
    if (implemented || record.methods.empty()) continue;
    // An abstract class may leave class methods open but not interface methods. If it restates the
    // interface method as abstract, the entry holds its own method by now and is passed over here.
    if (abstractClass && !astutils::declarations::isInterfaceMethod(record.methods.front().method)) continue;
    const auto* first = parser::dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(record.methods.front().method));
    // Declared in this very class, which is not abstract: the fault lies with the modifier and not
    // with a missing implementation.
    if (record.methods.size() == 1 && first != nullptr && ownerOf(first) == symbol) {
      ownAbstract.push_back(parser::nodeutils::getLocationWithModifier(first, Modifiers::ABSTRACT));
      continue;
    }
    // Several bases can demand the same signature, and each demand is reported with its own
    // location.
    for (const auto& element : record.methods) {
      if (const auto* member = parser::dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(element.method))) {
        unimplemented.push_back(member);
      }
    }
  }
  if (!ownAbstract.empty()) {
    // The class comes first, then each abstract method, all in a single error.
    std::vector<SourceLocation> locations{locOf(declaration)};
    locations.insert(locations.end(), ownAbstract.begin(), ownAbstract.end());
    errorLog->error(ErrorCode::AbstractInConcreteClass, locations);
  }
  for (const FunctionDeclaration* member : unimplemented) {
    errorLog->error(ErrorCode::UnimplementedMember, {locOf(declaration), locOf(member)},
                    {{"className", symbol->fqn},
                     {"method_or_property", modifiersOf(member).test(Modifiers::PROPERTY) ? "property" : "method"},
                     {"methodSignature", signatureOf(member)}});
  }
}

// For a method that matches nothing inherited. Only an override or overwrite marker makes that an
// error, and an abstract method is let off even with one.
void VirtualMethodChecker::PImpl::validateMethodNoParent(FunctionDeclaration* child, Set modifiers) {
  if (modifiers.test(Modifiers::ABSTRACT)) return;
  if (!modifiers.test(Modifiers::OVERRIDE) && !modifiers.test(Modifiers::OVERWRITE)) return;
  // Tested before override, so a method carrying both is reported once, as an overwrite.
  if (modifiers.test(Modifiers::OVERWRITE)) {
    errorLog->error(ErrorCode::OverwriteNonExistent,
                    {parser::nodeutils::getLocationWithModifier(child, Modifiers::OVERWRITE)},
                    {{"childSignature", signatureOf(child)}, {"methodOrGetterOrSetter", kindWord(child)}});
    return;
  }
  if (astutils::declarations::isInterfaceMethod(child)) return;
  errorLog->error(ErrorCode::OverrideNonExistent, {overrideSite(child)},
                  {{"method_getter_or_setter", kindWord(child)}, {"fqn", fqnOf(child)}});
}

// Compares an own method with one inherited method. Overriding stops at the first violation and
// logs just that; true means the caller may link the two. The key supplies the return type as seen
// through the base's type arguments.
bool VirtualMethodChecker::PImpl::validateMethodWithParent(FunctionDeclaration* child, Set c, Symbol* parent,
                                                           const MethodSignature& key) {
  auto* parentNode = parser::dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(parent));
  if (parentNode == nullptr) return false;
  const Set p = modifiersOf(parentNode);
  const bool interfaceParent = astutils::declarations::isInterfaceMethod(parentNode);

  // An abstract method may restate an interface method without a marker. Any other method that
  // meets an inherited signature must say override or overwrite, or it counts as shadowing.
  if (!(c.test(Modifiers::ABSTRACT) && interfaceParent) && !c.test(Modifiers::OVERRIDE) &&
      !c.test(Modifiers::OVERWRITE)) {
    raiseShadowingWithoutOverwriteErr(child, parentNode);
    return false;
  }
  if (c.test(Modifiers::OVERWRITE)) return validateMethodOverwrite(child, parentNode);
  if (!p.test(Modifiers::VIRTUAL)) {
    errorLog->error(ErrorCode::OverrideNonVirtual, {overrideSite(child), locOf(parentNode)}, {{"fqn", parent->fqn}});
    return false;
  }
  if (p.test(Modifiers::FINAL)) {
    errorLog->error(ErrorCode::OverrideFinal, {overrideSite(child), locOf(parentNode)},
                    {{"childSignature", signatureOf(child)},
                     {"parentSignature", signatureOf(parentNode)},
                     {"method_getter_or_setter", kindWord(child)}});
    return false;
  }
  // The locations with modifiers are found only for a report.
  const auto wide = [&] {
    return ErrorLog::Locations{parser::nodeutils::getLocationWithModifiers(child),
                               parser::nodeutils::getLocationWithModifiers(parentNode)};
  };
  // Interface methods demand public whatever else is set. Between classes the level must stay the
  // same, so turning protected (1) into public (0) is an error as well.
  if (interfaceParent) {
    if (!c.test(Modifiers::PUBLIC)) {
      errorLog->error(ErrorCode::InterfaceImplementationNotPublic, wide());
      return false;
    }
  } else if (accessLevel(c) != accessLevel(p)) {
    errorLog->error(ErrorCode::OverrideAccessChange, wide(),
                    {{"parentSignature", signatureOf(parentNode)}, {"childSignature", signatureOf(child)}});
    return false;
  }
  if (c.test(Modifiers::PROPERTY) != p.test(Modifiers::PROPERTY)) {
    errorLog->error(
        c.test(Modifiers::PROPERTY) ? ErrorCode::MethodOverriddenAsProperty : ErrorCode::PropertyOverriddenAsMethod,
        wide(), {{"fqnParent", parent->fqn}, {"fqnChild", fqnOf(child)}});
    return false;
  }
  // The parent's type failed to resolve, so no mismatch is logged against it, but the methods are
  // not linked either.
  if (isError(global_annotation::getZorvType(parentNode))) return false;
  // Compared with the key and not with the parent's declaration: for T get() inherited through
  // B<int> the key holds int, and a child returning int matches.
  if (recordedReturnType(child) == key.returnType) {
    // The parent's method belongs to another declaration, and tasks of the same wave may override
    // it at the same time, so a worker only notes the link.
    if (baseRecords != nullptr) {
      baseRecords->push_back({parentNode, child->symbol.get()});
    } else {
      global_annotation::insertChildOverrideMethod(parentNode, child->symbol.get());
    }
    return true;
  }
  errorLog->error(ErrorCode::OverrideReturnType, {locOf(child), locOf(parentNode)}, {{"fqnChild", fqnOf(child)}});
  return false;
}

// Unlike the override checks this one does not stop at the first mismatch: each broken rule is
// logged, and any of them makes the result false.
bool VirtualMethodChecker::PImpl::validateMethodOverwrite(FunctionDeclaration* child, FunctionDeclaration* parent) {
  const Set c = modifiersOf(child);
  const Set p = modifiersOf(parent);
  bool valid = true;
  if (p.test(Modifiers::ABSTRACT)) {
    raiseOverwriteAbstractErr(child, parent);
    valid = false;
  }
  if (c.test(Modifiers::STATIC) != p.test(Modifiers::STATIC)) {
    raiseOverwriteStaticErr(child, parent);
    valid = false;
  }
  if (accessLevel(c) != accessLevel(p)) {
    raiseOverwriteAccessModifierErr(child, parent);
    valid = false;
  }
  if (c.test(Modifiers::PROPERTY) != p.test(Modifiers::PROPERTY)) {
    raiseOverwritePropertyErr(child, parent);
    valid = false;
  }
  const ZorvType* childType = global_annotation::getValidZorvType(child);
  const ZorvType* parentType = global_annotation::getValidZorvType(parent);
  // A missing or non-callable type counts as NONE. If that holds on both sides, the types compare
  // equal and no mismatch is logged.
  const ZorvType childReturn = childType != nullptr && childType->getKind() == ZorvType::Kind::CALLABLE
                                   ? childType->getReturnType()
                                   : Types::NONE();
  const ZorvType parentReturn = parentType != nullptr && parentType->getKind() == ZorvType::Kind::CALLABLE
                                    ? parentType->getReturnType()
                                    : Types::NONE();
  if (!(childReturn == parentReturn)) {
    raiseOverwriteDifferentReturnTypeErr(child, parent);
    valid = false;
  }
  return valid;
}

// The word for messages. A property accessor returning void is a setter, any other a getter.
std::string VirtualMethodChecker::PImpl::kindWord(const FunctionDeclaration* declaration) const {
  if (!modifiersOf(declaration).test(Modifiers::PROPERTY)) return "method";
  const ZorvType& type = global_annotation::getExistingZorvType(declaration);
  return type.getKind() == ZorvType::Kind::CALLABLE && type.getReturnType().isVoid() ? "setter" : "getter";
}

// The place to point at for a parent method: the first of these modifiers that is written in the
// source, in this order, else the declaration itself. A method written with both final and virtual
// is marked at final.
SourceLocation VirtualMethodChecker::PImpl::markedLocation(const FunctionDeclaration* declaration) const {
  const Set written = writtenOf(declaration);
  for (const Modifiers m : {Modifiers::FINAL, Modifiers::OVERRIDE, Modifiers::ABSTRACT, Modifiers::VIRTUAL}) {
    if (written.test(m)) return parser::nodeutils::getLocationWithModifier(declaration, m);
  }
  return locOf(declaration);
}

// The same search for a child that overrides, limited to the two modifiers that matter there.
SourceLocation VirtualMethodChecker::PImpl::overrideSite(const FunctionDeclaration* declaration) const {
  const Set written = writtenOf(declaration);
  for (const Modifiers m : {Modifiers::FINAL, Modifiers::OVERRIDE}) {
    if (written.test(m)) return parser::nodeutils::getLocationWithModifier(declaration, m);
  }
  return locOf(declaration);
}

void VirtualMethodChecker::PImpl::raiseShadowingWithoutOverwriteErr(FunctionDeclaration* child,
                                                                    FunctionDeclaration* parent) const {
  const Set p = modifiersOf(parent);
  // Final is tested first, so a method that is both final and virtual is reported as final.
  const ErrorCode code = p.test(Modifiers::FINAL)     ? ErrorCode::ShadowsFinal
                         : p.test(Modifiers::VIRTUAL) ? ErrorCode::ShadowsVirtual
                                                      : ErrorCode::ShadowsMember;
  errorLog->error(code, {locOf(child), markedLocation(parent)},
                  {{"childSignature", signatureOf(child)}, {"parentSignature", signatureOf(parent)}});
}

void VirtualMethodChecker::PImpl::raiseOverwriteAbstractErr(FunctionDeclaration* child,
                                                            FunctionDeclaration* parent) const {
  const ErrorLog::Locations locations{parser::nodeutils::getLocationWithModifier(child, Modifiers::OVERWRITE),
                                      markedLocation(parent)};
  // An interface method is abstract too, so it has to be told apart here to get its own message.
  if (astutils::declarations::isInterfaceMethod(parent)) {
    errorLog->error(ErrorCode::OverwriteInterfaceMember, locations, {{"parentSignature", signatureOf(parent)}});
  } else {
    errorLog->error(ErrorCode::OverwriteAbstract, locations,
                    {{"parentSignature", signatureOf(parent)}, {"parentMethodOrGetterOrSetter", kindWord(parent)}});
  }
}

void VirtualMethodChecker::PImpl::raiseOverwriteStaticErr(FunctionDeclaration* child, FunctionDeclaration* parent) {
  // Called only when exactly one of the two is static, so the parent alone decides the direction.
  // Only a static parent has a static modifier to point at.
  const bool staticParent = modifiersOf(parent).test(Modifiers::STATIC);
  errorLog->error(
      staticParent ? ErrorCode::OverwriteStaticAsInstance : ErrorCode::OverwriteInstanceAsStatic,
      {parser::nodeutils::getLocationWithModifier(child, Modifiers::OVERWRITE),
       staticParent ? parser::nodeutils::getLocationWithModifier(parent, Modifiers::STATIC) : locOf(parent)},
      {{"parentMethodOrGetterOrSetter", kindWord(parent)},
       {"childMethodOrGetterOrSetter", kindWord(child)},
       {"childSignature", signatureOf(child)},
       {"parentSignature", signatureOf(parent)}});
}

void VirtualMethodChecker::PImpl::raiseOverwriteAccessModifierErr(FunctionDeclaration* child,
                                                                  FunctionDeclaration* parent) {
  const Set p = modifiersOf(parent);
  // Picks the word for the message in the same order as accessLevel: whatever is neither public
  // nor protected is named private.
  const Modifiers level = p.test(Modifiers::PUBLIC)      ? Modifiers::PUBLIC
                          : p.test(Modifiers::PROTECTED) ? Modifiers::PROTECTED
                                                         : Modifiers::PRIVATE;
  errorLog->error(ErrorCode::OverwriteAccessChange,
                  {parser::nodeutils::getLocationWithModifier(child, Modifiers::OVERWRITE),
                   parser::nodeutils::getLocationWithAccessModifier(parent)},
                  {{"parentMethodOrGetterOrSetter", kindWord(parent)},
                   {"childMethodOrGetterOrSetter", kindWord(child)},
                   {"parentAccessModifier", parser::to_string(level)},
                   {"childSignature", signatureOf(child)},
                   {"parentSignature", signatureOf(parent)}});
}

void VirtualMethodChecker::PImpl::raiseOverwritePropertyErr(FunctionDeclaration* child, FunctionDeclaration* parent) {
  errorLog->error(
      ErrorCode::OverwriteKindChange,
      {parser::nodeutils::getLocWithAllAvailableModifiers(child, Set{Modifiers::PROPERTY, Modifiers::OVERWRITE}),
       parser::nodeutils::getLocWithAllAvailableModifiers(parent, Set{Modifiers::PROPERTY})},
      {{"parentMethodOrGetterOrSetter", kindWord(parent)},
       {"childMethodOrGetterOrSetter", kindWord(child)},
       {"childSignature", signatureOf(child)},
       {"parentSignature", signatureOf(parent)}});
}

void VirtualMethodChecker::PImpl::raiseOverwriteDifferentReturnTypeErr(FunctionDeclaration* child,
                                                                       FunctionDeclaration* parent) {
  errorLog->error(
      ErrorCode::OverwriteReturnType,
      {parser::nodeutils::getLocWithAllAvailableModifiers(child, Set{Modifiers::PROPERTY, Modifiers::OVERWRITE}),
       parser::nodeutils::getLocWithAllAvailableModifiers(parent, Set{Modifiers::PROPERTY})},
      {{"parentMethodOrGetterOrSetter", kindWord(parent)},
       {"childMethodOrGetterOrSetter", kindWord(child)},
       {"childSignature", signatureOf(child)}});
}

// The error log must not be null. The checker keeps references to the modifiers, the type
// utilities and the log, so these have to outlive it; the symbol finder is not used.
VirtualMethodChecker::VirtualMethodChecker(const GlobalSymbolFinder&, const NodeModifiersManager& modifiers,
                                           const ITypeUtils& typeUtils, ErrorLog* errorLog)
    : impl(std::make_unique<PImpl>(modifiers, typeUtils, *errorLog)) {}

// Defined here because destroying the unique_ptr needs the complete PImpl.
VirtualMethodChecker::~VirtualMethodChecker() = default;

// Optional, and useful only before the first check: once a table exists the call returns without
// doing anything.
void VirtualMethodChecker::checkAhead(const std::vector<parser::Declaration*>& declarations,
                                      const CompilationServices& services, const TaskRunner& runTasks) {
  impl->checkAhead(declarations, services, runTasks);
}

void VirtualMethodChecker::checkAbstractMethods(parser::ClassDeclaration* declaration) {
  impl->checkAbstractMethods(declaration);
}

void VirtualMethodChecker::checkAbstractMethods(parser::InterfaceDeclaration* declaration) {
  impl->checkAbstractMethods(declaration);
}

}  // namespace zorv::compiler
