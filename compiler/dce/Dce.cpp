#include "compiler/dce/Dce.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/LinkedHashSet.h"
#include "common/PointerMap.h"
#include "compiler/dce/RunSet.h"
#include "compiler/dce/StructRelation.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/ExceptionClassCache.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using astutils::node_symbols::classSymbolOf;
using parser::Modifiers;
using symbol_table::Symbol;

// ---- CodeInfo ----

Dce::CodeInfo::CodeInfo(const GlobalSymbolFinder& finder)
    : finder(&finder),
      systemDictionaryInfo(finder),
      multiImplInterfaceInfo(std::make_unique<MultiImplInterfaceInfo>(finder)) {}

Dce::CodeInfo::CodeInfo(CodeInfo&& other) noexcept
    : finder(other.finder),
      systemDictionaryInfo(std::move(other.systemDictionaryInfo)),
      multiImplInterfaceInfo(std::move(other.multiImplInterfaceInfo)) {
  other.systemDictionaryInfo.clear();
}

Dce::CodeInfo& Dce::CodeInfo::operator=(CodeInfo&& other) noexcept {
  if (this != &other) {
    finder = other.finder;
    systemDictionaryInfo = std::move(other.systemDictionaryInfo);
    other.systemDictionaryInfo.clear();
    multiImplInterfaceInfo = std::move(other.multiImplInterfaceInfo);
  }
  return *this;
}

Dce::CodeInfo::~CodeInfo() = default;

void Dce::CodeInfo::clear() {
  systemDictionaryInfo.clear();
  multiImplInterfaceInfo = std::make_unique<MultiImplInterfaceInfo>(*finder);
}

// ---- The walk ----

namespace {

template <class T>
T* nodeAs(const Symbol* symbol) {
  return symbol != nullptr ? parser::dyn_cast<T>(symbol->node) : nullptr;
}

parser::Node* nodeOf(const Symbol* symbol) {
  return symbol != nullptr ? parser::dyn_cast<parser::Node>(symbol->node) : nullptr;
}

parser::ClassDeclaration* enclosingClass(parser::Node* node) {
  for (parser::Node* current = node != nullptr ? node->parent : nullptr; current != nullptr;
       current = current->parent) {
    if (auto* found = parser::dyn_cast<parser::ClassDeclaration>(current)) return found;
  }
  return nullptr;
}

const ZorvType& typeOf(const parser::Node* node) { return global_annotation::getZorvType(node); }

// Whether the node holds any record beside its static type. Without one, every
// record lookup misses: the walks ask this first for the nodes that mostly have
// none (declarators, calls), instead of calling out for each family asked.
[[gnu::always_inline]] inline bool holdsRecords(const parser::Node* node) {
  return node->annotationCount() > (global_annotation::getValidZorvType(node) != nullptr ? 1u : 0u);
}

[[gnu::always_inline]] inline bool isForceInline(parser::VariableDeclarator* declarator) {
  return holdsRecords(declarator) && annotation::isMarkedAsForceInline(declarator);
}

// The method that every used class keeps, when it declares one without parameters.
constexpr std::string_view TO_STRING = "toString";

// Calls nested deeper than this are not followed at once but queued, so that a
// long chain of references cannot exhaust the stack.
constexpr uint32_t MAX_NESTED_DECLARATIONS = 256;

// An allocator whose resize leaves the new elements of a trivial type unwritten:
// the arrays that the lists gathered ahead are appended to are grown at once and
// then written whole by the tasks that copy the lists in.
template <class T>
class UnwrittenOnResize : public std::allocator<T> {
 public:
  template <class U>
  struct rebind {
    using other = UnwrittenOnResize<U>;
  };
  UnwrittenOnResize() = default;
  // Converts implicitly, as std::allocator does.
  template <class U>
  UnwrittenOnResize(const UnwrittenOnResize<U>& /*other*/) noexcept {}

  template <class U>
  void construct(U* place) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(place)) U;
  }
  template <class U, class... Args>
  void construct(U* place, Args&&... args) {
    std::construct_at(place, std::forward<Args>(args)...);
  }
};

template <class T>
using ListArray = std::vector<T, UnwrittenOnResize<T>>;

// Tells the results of marking runs apart, across all eliminators of the process.
std::atomic<uint64_t> lastMarkingRun{0};

}  // namespace

class Dce::PImpl final : public parser::VisitorNothingByDefault {
 public:
  enum class Phase { COLLECT_CODE_INFO, MARK_USED };
  enum class MarkOpt : uint32_t { NODE_ONLY = 0 };
  using MarkOpts = common::EnumBitSet<MarkOpt>;

  PImpl(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiersManager,
        const std::vector<Symbol*>& moduleStaticConstructors, ErrorLog* errorLog)
      : finder(finder),
        modifiersManager(modifiersManager),
        moduleStaticConstructors(moduleStaticConstructors),
        errorLog(errorLog),
        codeInfo(finder) {}

  // ---- Runs ----

  void markAllUsedFunctions(Maybe<parser::Program*> mainProgram, const Programs& programs, DceResult* out) {
    if (!mainProgram) return;
    clear();
    result.markedBy = ++lastMarkingRun;
    phase = Phase::MARK_USED;
    // None are left from a run that ended early: they may describe edited trees.
    dropAhead();
    forgetEditedBodies(*out);
    reGathering = listCount != 0;
    // The first marking run after the information run keeps about what that run
    // expected and most of the variables the lowering declared since (locals of the lists).
    const size_t expected = lastResult != 0 ? lastUsedCount : lastUsedCount + loweringNames - loweringNames / 4;
    if (!reGathering) {
      // About one record per declaration walked: the locals of the lists have none.
      declIndex.reserve(lastUsedCount);
      decls.reserve(lastUsedCount);
      // The lists: up to one and a half edges per used node, an operand, a method call
      // or a statement end per two to seven, a local for most of the variables (both
      // runs together, in the programs measured): grown, they would be copied whole,
      // in the next run too, which appends the lists it gathers again. No more room
      // than that: the compile's heap lies in 2 MiB pages, where room reserved and
      // never written still costs the pages it shares with the rest (twice as much
      // held 3 MB more at the peak of the type-rich program).
      edges.reserve(expected * 2);
      operands.reserve(expected / 2);
      locals.reserve(expected);
      methodCalls.reserve(expected / 4);
      statementEnds.reserve(expected / 4);
      // Only the variables walked outside the lists (fields and globals) are entered,
      // about one in four of the records in the programs measured; the room stays for
      // the next run.
      usedVariableSymbols.reserve(lastUsedCount / 4);
      // The classes queued are among those declared: room made once instead of the
      // set's repeated doubling.
      queuedClasses.reserve(declaredStructs);
    }
    // Asked for every class marked and kept for the run only: the answers for the
    // classes marked and their ancestors, among those declared.
    exceptionClasses.reserve(declaredStructs);
    lastResult = result.markedBy;
    result.usedNodes.reserve(expected);
    if (!reGathering && taskThreads > 1 && runTasks) gatherAhead(programs);
    parser::Program* main = *mainProgram;
    runUnit(
        indexOf(main), [this, main] { walk(main); }, false);
    drain();
    traverseAllFileScopedExternals(programs);
    traverseAllModuleScopedStaticConstructors();
    markOneConstructorInUsedClasses();
    keepTestedClassesInSubclasses();
    dropAhead();
    lastUsedCount = result.usedNodes.size();
    // Swapped, not copied: the next run clears what *out held.
    std::swap(*out, result);
  }

  CodeInfo collectCodeInfo(Maybe<parser::Program*> mainProgram, const Programs& programs, const CodeInfoHints* hints) {
    if (mainProgram) {
      clear();
      // What a marking run gathered describes the trees before the lowering.
      forgetAllLists();
      lastResult = 0;
      phase = Phase::COLLECT_CODE_INFO;
      if (hints != nullptr) {
        declaredStructs = hints->structs.size();
        const bool skip = nothingToFind(*hints);
        // Forgets what the look at the declarations gathered.
        clear();
        if (skip) {
          // The first marking run keeps about what the walk would have met: about
          // seven in eight of the declarations of the trees (between four in five
          // and nine in ten in the programs measured). The peak memory follows it.
          lastUsedCount = hints->declarations - hints->declarations / 8;
          return std::move(codeInfo);
        }
      }
      visitRoot(*mainProgram);
      traverseAllFileScopedExternals(programs);
      traverseAllModuleScopedStaticConstructors();
      // The first marking run keeps about what this run walked.
      lastUsedCount = visited.size();
      // The marking runs number what they walk instead: the room goes now.
      visited = RunSet<parser::Node>();
    }
    return std::move(codeInfo);
  }

  // Whether the walk of the information run would find nothing. It records
  // conversions from dictionaries, which the hints rule out, and the interfaces
  // that the classes and interfaces it meets, or their ancestors, inherit twice: it
  // meets no declaration outside the trees, so none of the declared ones does.
  bool nothingToFind(const CodeInfoHints& hints) {
    if (hints.dictionaryConversion) return false;
    for (symbol_table::Struct* symbol : hints.structs) collectInheritanceInfo(symbol);
    return codeInfo.multiImplInterfaceInfo == nullptr ||
           codeInfo.multiImplInterfaceInfo->getAllMultiImplInterfaces().empty();
  }

  void noteOriginalInstanceofMarks() { originalInstanceofMarked = true; }
  void noteLoweringNames(size_t count) { loweringNames = count; }

  void clear() {
    codeInfo.clear();
    result.clear();
    ++walkRun;
    visited.nextRun();
    usedVariableSymbols.nextRun();
    unreferencedExternals.clear();
    newlyUsedClasses.clear();
    queuedClasses.nextRun();
    pendingOverriders.clear();
    waitingOverriders.clear();
    pendingPrototypeFields.clear();
    ancestorTypes.clear();
    metStructPairs.clear();
    markedClasses.clear();
    testedClasses.clear();
    exceptionClasses.clear();
    deferred.clear();
    depth = 0;
    markedClassCache.fill({});
  }

  // ---- Declarations ----

  // What the walks note per declaration or body met, numbered in the order first met;
  // the edges name declarations by these numbers.
  struct Decl {
    parser::Node* node = nullptr;
    // The run that walked the declaration; 0 when none.
    uint32_t walked = 0;
    // Where the body's list lies in the edges.
    uint32_t begin = 0;
    uint32_t end = 0;
    // The run that gathered the list; 0 when there is none or it is stale; AHEAD when
    // it was gathered ahead in this run, which has not needed it yet.
    uint32_t gathered = 0;
    // A block's list: where in statementEnds the ends of its statements' edges lie,
    // and how many statements it has; NO_ENDS when they are not known. A class's
    // member list: statements holds PROTOTYPE_FIELDS when a member may be a prototype
    // field (as long as the list is gathered), and with ANSWERED what the first visit
    // of the class's own symbol asks (CLASS_ANSWERS), found while the list was gathered
    // ahead in this run.
    uint32_t ends = NO_ENDS;
    uint32_t statements = 0;
    // A class declaration: the run that handed its symbol to addToUsedClasses, which
    // changes nothing in that run any more.
    uint32_t handed = 0;
    // The run before which the body was noted edited, or before which the members
    // appended to a class's member list were added to its list; 0 when none.
    uint32_t noted = 0;
  };
  static constexpr uint32_t NO_ENDS = UINT32_MAX;
  static constexpr uint32_t AHEAD = UINT32_MAX;
  static constexpr uint32_t PROTOTYPE_FIELDS = 1;
  static constexpr uint32_t ANSWERED = 2;
  // The class declares no member named toString: it has no such method to keep.
  static constexpr uint32_t NO_TO_STRING = 4;
  // The class is System.Exception or derives from it.
  static constexpr uint32_t EXCEPTION = 8;
  static constexpr uint32_t CLASS_ANSWERS = ANSWERED | NO_TO_STRING | EXCEPTION;

  // The number of the node's record, made when the node is new.
  uint32_t indexOf(parser::Node* node) {
    const auto next = static_cast<uint32_t>(decls.size());
    const uint32_t index = declIndex.emplace(node, next);
    if (index == next) decls.push_back({node});
    return index;
  }

  // The number of the node's record in a marking run; the information run, which
  // gathers no lists, keeps the nodes it walked in a set instead.
  static constexpr uint32_t NO_INDEX = UINT32_MAX;
  uint32_t numberOf(parser::Node* node) { return phase == Phase::MARK_USED ? indexOf(node) : NO_INDEX; }

  // Whether the declaration, numbered by numberOf, is walked for the first time in
  // this run; records it.
  bool firstVisitAt(parser::Node* node, uint32_t index) {
    if (index == NO_INDEX) return visited.insert(node);
    Decl& decl = decls[index];
    if (decl.walked == walkRun) return false;
    decl.walked = walkRun;
    return true;
  }
  bool firstVisit(parser::Node* node) { return firstVisitAt(node, numberOf(node)); }
  bool wasVisited(parser::Node* node) const {
    if (phase != Phase::MARK_USED) return visited.contains(node);
    const uint32_t* index = declIndex.find(node);
    return index != nullptr && decls[*index].walked == walkRun;
  }

  // Drops every gathered list and the records with them.
  void forgetAllLists() {
    declIndex.clear();
    decls.clear();
    edges.clear();
    statementEnds.clear();
    operands.clear();
    methodCalls.clear();
    locals.clear();
    aheadRecords.clear();
    listCount = 0;
  }

  // ---- Nesting control ----

  // Runs the work now, or queues it when the walk is already deeply nested; only
  // queued work is wrapped in a std::function.
  template <class Work>
  void nested(Work&& work) {
    if (depth >= MAX_NESTED_DECLARATIONS) {
      deferred.emplace_back(std::forward<Work>(work));
      return;
    }
    ++depth;
    work();
    --depth;
  }

  // Runs queued work, latest first, until none is left.
  void drain() {
    while (!deferred.empty()) {
      std::function<void()> work = std::move(deferred.back());
      deferred.pop_back();
      depth = 0;
      work();
    }
    depth = 0;
  }

  void visitRoot(parser::Node* node) {
    walk(node);
    drain();
  }

  // ---- Gathered bodies ----

  // A marking run walks each body once to gather what it reaches, in walk order, and
  // then performs the list; the next run performs the lists again without walking,
  // except for the bodies edited in between. The walk itself decides nothing that
  // depends on the run: everything that does happens when an event is performed.
  enum class Ev : uint8_t {
    SYMBOL,            // markSymbolAsUsedAndVisit(first)
    METHOD_CALL,       // markNonStaticMethodAsUsedDueToCall(first, second)
    CONSTRUCTOR,       // markAsUsedAndVisit(first)
    VARIABLE,          // markAsUsedAndVisit(first)
    HOST_NAME,         // the name of the identifier first is read from the host
    GENERIC_TYPE,      // the arguments of the generic instantiation type first
    GENERIC_CALL,      // the arguments of the generic instantiation first
    CONVERSION,        // the expression first to the type of the node second
    ARRAY_ELEMENTS,    // the elements of the array expression first to its element type
    NEW_ARGUMENTS,     // the arguments of the new expression first to its parameters
    CALL_ARGUMENTS,    // the arguments of the call first to its parameters
    OWN_PROPERTY,      // a dictionary is enumerated or tested
    USED_CLASS,        // addToUsedClasses(first)
    CAST_EXCEPTION,    // a down-cast throws
    DICTIONARY_MAKER,  // a dictionary is built
    ORIGINAL_TEST,     // the instanceof that the expression first was made from
    INSTANCEOF,        // the instanceof expression first
    DCE_FLAG,          // the call first names a polyfill
    INFERRED_ARGS,     // the inferred generic arguments of the call first
    LOCAL,             // a variable walked in the list; the edges of its walk follow
  };
  // One action of a list: the declarations walked through (CONSTRUCTOR, VARIABLE) by
  // their number, a method call by its place in methodCalls, a variable walked in the
  // list by its place in locals, the other actions by the place of their first operand
  // in operands (CONVERSION: two in a row).
  struct Edge {
    Ev kind;
    uint32_t index;
  };
  struct MethodCall {
    uint32_t method;
    symbol_table::Struct* through;
  };
  // A variable that only the walk of the list holding it reaches (a local of a
  // function, a constructor or an initialiser): it needs no record of its own, and
  // the edges of its initialiser and type follow its edge instead of forming a list.
  struct Local {
    parser::VariableDeclarator* declarator;
    // The run that walked the variable; 0 when none. A list may be performed more
    // than once in a run (a fake constructor's block, once per used constructor).
    uint32_t walked;
    // The number of edges that follow.
    uint32_t length;
  };

  // Performs the action now (the information run) or adds it to the list being gathered.
  void emit(Ev kind, void* first, void* second = nullptr) {
    if (!gathering) {
      perform(kind, first, second);
      return;
    }
    switch (kind) {
      case Ev::OWN_PROPERTY:
      case Ev::CAST_EXCEPTION:
      case Ev::DICTIONARY_MAKER:
        edges.push_back({kind, 0});
        return;
      case Ev::CONVERSION:
        edges.push_back({kind, static_cast<uint32_t>(operands.size())});
        operands.push_back(first);
        operands.push_back(second);
        return;
      default:
        edges.push_back({kind, static_cast<uint32_t>(operands.size())});
        operands.push_back(first);
        return;
    }
  }
  // The walk through a declaration: performed now or added by the declaration's number.
  void emitConstructor(parser::ConstructorDeclaration* constructor) {
    if (gathering) {
      edges.push_back({Ev::CONSTRUCTOR, indexOf(constructor)});
    } else {
      markAsUsedAndVisit(constructor);
    }
  }

  void emitMethodCall(parser::FunctionDeclaration* method, symbol_table::Struct* through) {
    if (gathering) {
      edges.push_back({Ev::METHOD_CALL, static_cast<uint32_t>(methodCalls.size())});
      methodCalls.push_back({indexOf(method), through});
    } else {
      markNonStaticMethodAsUsedDueToCall(method, numberOf(method), through);
    }
  }

  // Walks the body whose record is the index with walk: in a marking run through its
  // list, gathered first when there is none or it is stale. Lists are never gathered
  // while another is: the walk performs nothing.
  // Unless foldLocals is false, the variables that the walk meets are folded into the
  // list as locals: not in the main program, whose variables are globals, nor in the
  // member list of a class, whose fields other lists name and whose entries the
  // lowering notes as edited.
  template <class Walk>
  void runUnit(uint32_t index, Walk&& walk, bool foldLocals = true) {
    if (phase != Phase::MARK_USED) {
      walk();
      return;
    }
    uint32_t begin;
    uint32_t end;
    const uint32_t gathered = decls[index].gathered;
    if (gathered == 0) {
      begin = gather(walk, foldLocals);
      end = static_cast<uint32_t>(edges.size());
      // By index: the walk may have added records.
      Decl& decl = decls[index];
      decl.begin = begin;
      decl.end = end;
      decl.gathered = walkRun;
      ++listCount;
    } else {
      Decl& decl = decls[index];
      // A list gathered ahead counts as gathered once the run needs it.
      if (gathered == AHEAD) {
        decl.gathered = walkRun;
        ++listCount;
      }
      begin = decl.begin;
      end = decl.end;
    }
    if (begin != end) replayRange(begin, end);
  }

  // Performs the edges from begin to end. By index and by value: performing gathers
  // further lists at the end of the edges.
  void replayRange(uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end; ++i) {
      const Edge edge = edges[i];
      if (edge.kind == Ev::LOCAL) {
        i += replayLocal(edge.index, i + 1);
      } else {
        replay(edge);
      }
    }
  }

  // As markAsUsedAndVisit for a variable with a record, the walk of the variable
  // being the edges that follow its edge at from; returns their number. A variable
  // inlined everywhere has no edge.
  uint32_t replayLocal(uint32_t index, uint32_t from) {
    Local& local = locals[index];
    const uint32_t length = local.length;
    if (local.walked == walkRun) return length;
    local.walked = walkRun;
    result.markAsUsed(local.declarator);
    // Most locals start from a literal or a parameter: nothing to perform, nor to queue.
    if (length != 0) nested([this, from, length] { replayRange(from, from + length); });
    return length;
  }

  // runUnit for a block with a list of its own. The list notes where the edges of
  // each statement end, so that statements taken from the block's front can be
  // taken from the front of its list.
  void runBlock(parser::BlockStatement* block) {
    if (phase != Phase::MARK_USED) {
      walk(block);
      return;
    }
    const uint32_t index = indexOf(block);
    runUnit(index, [this, block, index] { walkBlock(block, index); });
  }

  // The walks of the bodies with lists, shared by the marking runs and the gatherers
  // that gather lists ahead (gatherAhead).
  [[gnu::always_inline]] void walkFunction(parser::FunctionDeclaration* function) {
    walk(function->returnType.get());
    for (const auto& param : function->params) walk(param.get());
    walk(function->body.get());
  }
  [[gnu::always_inline]] void walkParameters(parser::ConstructorDeclaration* constructor) {
    for (const auto& param : constructor->params) walk(param.get());
  }
  [[gnu::always_inline]] void walkVariable(parser::VariableDeclarator* declarator) {
    walk(declarator->init.get());
    if (auto* declaration = parser::dyn_cast<parser::VariableDeclaration>(declarator->parent)) {
      walk(declaration->type.get());
    }
  }
  // The member list of a class: its variables are not folded. Notes on the class's
  // record, the index, whether a member may be a prototype field.
  [[gnu::always_inline]] void walkMembers(parser::ClassDeclaration* declaration, uint32_t index) {
    prototypeFieldMet = false;
    for (const auto& member : declaration->body) walk(member.get());
    if (index != NO_INDEX) decls[index].statements = prototypeFieldMet ? PROTOTYPE_FIELDS : 0;
  }
  // Notes on the block's record, the index, where the edges of each statement end.
  [[gnu::always_inline]] void walkBlock(parser::BlockStatement* block, uint32_t index) {
    const auto first = static_cast<uint32_t>(edges.size());
    const auto at = static_cast<uint32_t>(statementEnds.size());
    // As visit(BlockStatement) walks them: the length taken once.
    const size_t length = block->body.size();
    for (size_t i = 0; i < length && i < block->body.size(); ++i) {
      walk(block->body[i].get());
      statementEnds.push_back(static_cast<uint32_t>(edges.size()) - first);
    }
    Decl& decl = decls[index];
    decl.ends = at;
    decl.statements = static_cast<uint32_t>(statementEnds.size()) - at;
  }

  // ---- Lists gathered ahead ----

  // With several threads, a marking run that starts without lists has the lists of
  // the functions, constructors (parameters and block), class member lists and
  // variables of all programs gathered first, one chunk of top-level statements per
  // task, each chunk by a gatherer of its own with records of its own. They are then
  // appended to the lists at once (takeAllAhead), their records renumbered, and
  // noted on the records of their bodies as gathered ahead: the run takes such a list
  // when it would gather it, with the edges in the order the walk makes them. A list
  // gathered ahead that the run never needs counts as none at its end; its edges stay
  // unused in the lists.
  struct AheadUnit {
    // The record of the body in the gatherer's records.
    uint32_t record;
    uint32_t begin;
    uint32_t end;
    // A block's list: where its statement ends lie in the gatherer's; NO_ENDS otherwise.
    uint32_t ends;
    uint32_t statements;
  };
  struct AheadChunk {
    parser::Program* program;
    size_t begin;
    size_t end;
    std::unique_ptr<PImpl> gatherer;
    std::vector<AheadUnit> units;
  };

  void setTaskRunner(common::TaskRunner runner, size_t threads) {
    runTasks = std::move(runner);
    taskThreads = threads;
  }

  // Top-level statements per chunk: about this many chunks per thread, so that
  // threads finishing early take more.
  static constexpr size_t CHUNKS_PER_THREAD = 8;

  void gatherAhead(const Programs& programs) {
    size_t statements = 0;
    for (const auto& program : programs) statements += program->body.size();
    const size_t perChunk = std::max<size_t>(1, statements / (taskThreads * CHUNKS_PER_THREAD));
    std::vector<AheadChunk> chunks;
    for (const auto& program : programs) {
      for (size_t begin = 0; begin < program->body.size(); begin += perChunk) {
        chunks.push_back({program.get(), begin, std::min(program->body.size(), begin + perChunk), nullptr, {}});
      }
    }
    if (chunks.size() < 2) return;
    for (AheadChunk& chunk : chunks) {
      chunk.gatherer = std::make_unique<PImpl>(finder, modifiersManager, moduleStaticConstructors, nullptr);
      chunk.gatherer->phase = Phase::MARK_USED;
      chunk.gatherer->originalInstanceofMarked = originalInstanceofMarked;
    }
    // The gatherers ask whether classes are exceptions: the finder keeps System.Exception
    // once found, so it is found here, before they read it on their threads.
    if (finder.isStdLibUsed()) (void)finder.getExceptionSymbol();
    runTasks(chunks.size(), [&chunks](size_t task) {
      AheadChunk& chunk = chunks[task];
      for (size_t i = chunk.begin; i < chunk.end; ++i) {
        chunk.gatherer->gatherUnitsOf(chunk.program->body[i].get(), &chunk.units);
      }
    });
    takeAllAhead(&chunks);
  }

  // Where the arrays of a chunk's gatherer start in the arrays of the run.
  struct AheadBases {
    size_t edges;
    size_t operands;
    size_t methodCalls;
    size_t locals;
    size_t statementEnds;
  };

  // Appends the arrays of all chunks to the run's, with the records they name and
  // those of their bodies made here (chunk by chunk, in the order each gatherer made
  // them: a body named by a list of its own chunk costs one look-up) and the places of
  // operands, method calls and locals moved by where the chunk's start; notes each
  // list on its body's record as gathered ahead. The chunks are freed.
  void takeAllAhead(std::vector<AheadChunk>* chunks) {
    std::vector<AheadBases> bases(chunks->size());
    AheadBases next{edges.size(), operands.size(), methodCalls.size(), locals.size(), statementEnds.size()};
    // The number here of each record a gatherer made, chunk after chunk.
    std::vector<uint32_t> numbers;
    size_t records = 0;
    for (const AheadChunk& chunk : *chunks) records += chunk.gatherer->decls.size();
    numbers.reserve(records);
    std::vector<size_t> firstNumber(chunks->size());
    for (size_t task = 0; task < chunks->size(); ++task) {
      const PImpl& from = *(*chunks)[task].gatherer;
      bases[task] = next;
      next.edges += from.edges.size();
      next.operands += from.operands.size();
      next.methodCalls += from.methodCalls.size();
      next.locals += from.locals.size();
      next.statementEnds += from.statementEnds.size();
      firstNumber[task] = numbers.size();
      for (const Decl& decl : from.decls) numbers.push_back(indexOf(decl.node));
    }
    if (next.edges > UINT32_MAX || next.operands > UINT32_MAX || next.locals > UINT32_MAX ||
        next.methodCalls > UINT32_MAX || next.statementEnds > UINT32_MAX) {
      return;
    }
    // Grown by doubling when the room made at the start is short: the later lists are
    // appended too.
    if (next.edges > edges.capacity()) edges.reserve(std::max(next.edges, edges.capacity() * 2));
    edges.resize(next.edges);
    operands.resize(next.operands);
    methodCalls.resize(next.methodCalls);
    locals.resize(next.locals);
    statementEnds.resize(next.statementEnds);
    // Each task writes the places of its own chunk only.
    runTasks(chunks->size(), [this, chunks, &bases, &numbers, &firstNumber](size_t task) {
      copyAhead(*(*chunks)[task].gatherer, bases[task], numbers.data() + firstNumber[task]);
    });
    for (size_t task = 0; task < chunks->size(); ++task) {
      const AheadBases& base = bases[task];
      for (const AheadUnit& unit : (*chunks)[task].units) {
        Decl& decl = decls[numbers[firstNumber[task] + unit.record]];
        // Not when the body got a list already (no body is met in two chunks).
        if (decl.gathered != 0) continue;
        decl.begin = static_cast<uint32_t>(base.edges + unit.begin);
        decl.end = static_cast<uint32_t>(base.edges + unit.end);
        decl.gathered = AHEAD;
        // A class's member list tells in statements whether it may hold prototype fields.
        decl.statements = unit.statements;
        if (unit.ends != NO_ENDS) decl.ends = static_cast<uint32_t>(base.statementEnds + unit.ends);
        aheadRecords.push_back(static_cast<uint32_t>(&decl - decls.data()));
      }
      (*chunks)[task] = AheadChunk{};
    }
  }

  // Copies the arrays of the gatherer to their places from the bases on, with the
  // records named by their numbers here.
  void copyAhead(const PImpl& from, const AheadBases& base, const uint32_t* number) {
    Edge* edge = edges.data() + base.edges;
    for (Edge each : from.edges) {
      const uint32_t at = each.index;
      switch (each.kind) {
        case Ev::CONSTRUCTOR:
        case Ev::VARIABLE:
          each.index = number[at];
          break;
        case Ev::METHOD_CALL:
          each.index = static_cast<uint32_t>(base.methodCalls + at);
          break;
        case Ev::LOCAL:
          each.index = static_cast<uint32_t>(base.locals + at);
          break;
        case Ev::OWN_PROPERTY:
        case Ev::CAST_EXCEPTION:
        case Ev::DICTIONARY_MAKER:
          break;
        default:
          each.index = static_cast<uint32_t>(base.operands + at);
          break;
      }
      *edge++ = each;
    }
    std::copy(from.operands.begin(), from.operands.end(), operands.begin() + static_cast<ptrdiff_t>(base.operands));
    MethodCall* call = methodCalls.data() + base.methodCalls;
    for (const MethodCall& each : from.methodCalls) *call++ = {number[each.method], each.through};
    Local* local = locals.data() + base.locals;
    for (const Local& each : from.locals) *local++ = {each.declarator, 0, each.length};
    std::copy(from.statementEnds.begin(), from.statementEnds.end(),
              statementEnds.begin() + static_cast<ptrdiff_t>(base.statementEnds));
  }

  // Gathers the lists of the functions, constructors, classes and variables declared
  // by the statement, in classes and modules too, as the marking run walks them.
  void gatherUnitsOf(parser::Node* node, std::vector<AheadUnit>* units) {
    if (node == nullptr) return;
    switch (node->kindId) {
      case parser::StatementModifier::ID:
        gatherUnitsOf(static_cast<parser::StatementModifier*>(node)->wrapped.get(), units);
        return;
      case parser::ClassDeclaration::ID: {
        auto* declaration = static_cast<parser::ClassDeclaration*>(node);
        const uint32_t index = indexOf(node);
        const uint32_t begin = gather([this, declaration, index] { walkMembers(declaration, index); }, false);
        units->push_back({index, begin, static_cast<uint32_t>(edges.size()), NO_ENDS,
                          decls[index].statements | answersFor(declaration)});
        for (const auto& member : declaration->body) gatherUnitsOf(member.get(), units);
        return;
      }
      case parser::VariableStatement::ID:
        gatherUnitsOf(static_cast<parser::VariableStatement*>(node)->declaration.get(), units);
        return;
      case parser::VariableDeclaration::ID:
        for (const auto& declarator : static_cast<parser::VariableDeclaration*>(node)->declarators) {
          const uint32_t begin = gather([this, &declarator] { walkVariable(declarator.get()); }, true);
          units->push_back({indexOf(declarator.get()), begin, static_cast<uint32_t>(edges.size()), NO_ENDS, 0});
        }
        return;
      case parser::ModuleDeclaration::ID:
        for (const auto& member : static_cast<parser::ModuleDeclaration*>(node)->body)
          gatherUnitsOf(member.get(), units);
        return;
      case parser::FunctionDeclaration::ID: {
        auto* function = static_cast<parser::FunctionDeclaration*>(node);
        const uint32_t begin = gather([this, function] { walkFunction(function); }, true);
        units->push_back({indexOf(node), begin, static_cast<uint32_t>(edges.size()), NO_ENDS, 0});
        return;
      }
      case parser::ConstructorDeclaration::ID: {
        auto* constructor = static_cast<parser::ConstructorDeclaration*>(node);
        const uint32_t begin = gather([this, constructor] { walkParameters(constructor); }, true);
        units->push_back({indexOf(node), begin, static_cast<uint32_t>(edges.size()), NO_ENDS, 0});
        if (parser::BlockStatement* block = constructor->body.get()) {
          const uint32_t index = indexOf(block);
          const uint32_t blockBegin = gather([this, block, index] { walkBlock(block, index); }, true);
          units->push_back(
              {index, blockBegin, static_cast<uint32_t>(edges.size()), decls[index].ends, decls[index].statements});
        }
        return;
      }
      default:
        return;
    }
  }

  // What the first visit of the class declaration's own symbol asks, answered on a
  // gatherer's thread: the symbol table stays as it is during a run. Nothing without
  // the library, where the visit asks nothing.
  uint32_t answersFor(parser::ClassDeclaration* declaration) {
    symbol_table::Class* classSymbol = classSymbolOf(declaration);
    if (classSymbol == nullptr || !finder.isStdLibUsed()) return 0;
    uint32_t answers = ANSWERED;
    if (classSymbol->lookupPropertyLocally(TO_STRING) == nullptr) answers |= NO_TO_STRING;
    if (exceptionClasses.isException(classSymbol)) answers |= EXCEPTION;
    return answers;
  }

  // The lists gathered ahead that the run did not need count as none; the answers
  // found with the classes' lists hold for the run only.
  void dropAhead() {
    for (const uint32_t index : aheadRecords) {
      Decl& decl = decls[index];
      if (decl.gathered == AHEAD) decl.gathered = 0;
      if ((decl.statements & ANSWERED) != 0 && parser::isa<parser::ClassDeclaration>(decl.node)) {
        decl.statements &= ~CLASS_ANSWERS;
      }
    }
    aheadRecords = std::vector<uint32_t>();
  }

  // Gathers the edges of the walk at the end of the edges; returns where they begin.
  template <class Walk>
  uint32_t gather(Walk&& walk, bool foldLocals) {
    const auto begin = static_cast<uint32_t>(edges.size());
    gathering = true;
    foldingLocals = foldLocals;
    walk();
    gathering = false;
    foldingLocals = false;
    return begin;
  }

  // The variables met while a body is gathered again belong to it: what was gathered
  // from them in an earlier run may describe an edited tree too.
  void gatheredAgain(uint32_t index) {
    Decl& decl = decls[index];
    if (decl.gathered != walkRun) decl.gathered = 0;
  }

  // Drops the lists of the bodies edited since the run that made the result (all of
  // them when the result comes from elsewhere, or any body may have changed), and
  // puts the edges of statements inserted at the front of a block before its list.
  // Called once the run's number is set.
  void forgetEditedBodies(const DceResult& previous) {
    if (previous.allBodiesEdited || previous.markedBy == 0 || previous.markedBy != lastResult) {
      forgetAllLists();
      return;
    }
    for (const parser::Node* node : previous.editedBodies) {
      if (const uint32_t* index = declIndex.find(node)) {
        decls[*index].gathered = 0;
        decls[*index].noted = walkRun;
      }
    }
    for (const DceResult::BackEdit& edit : previous.appendedMembers) {
      if (const uint32_t* index = declIndex.find(edit.declaration)) gatherBack(*index, edit.declaration, edit.count);
    }
    for (const parser::ClassDeclaration* declaration : previous.movedInitialisers) {
      if (const uint32_t* index = declIndex.find(declaration)) dropMovedInitialisers(*index);
    }
    for (const DceResult::FrontEdit& edit : previous.frontEdits) {
      const uint32_t* found = declIndex.find(edit.block);
      if (found == nullptr || decls[*found].gathered == 0) continue;
      if (edit.removed) {
        takeFromFront(*found, edit.count);
      } else {
        gatherFront(*found, edit.block, edit.count);
      }
    }
  }

  // Adds the edges of the class's members from the given one on to the member list
  // of the class, whose record is the index. The first note of a class names the
  // members appended by all of them.
  void gatherBack(uint32_t index, parser::ClassDeclaration* declaration, uint32_t from) {
    if (decls[index].gathered == 0 || decls[index].noted == walkRun) return;
    decls[index].noted = walkRun;
    prototypeFieldMet = false;
    const auto begin = gather(
        [this, declaration, from] {
          for (size_t i = from; i < declaration->body.size(); ++i) walk(declaration->body[i].get());
        },
        false);
    if (prototypeFieldMet) decls[index].statements |= PROTOTYPE_FIELDS;
    // Methods linked in and prototype fields, which merging appends, add no edge
    // mostly: the list then stays where it is.
    if (edges.size() == begin) return;
    const std::vector<Edge> appended(edges.begin() + begin, edges.end());
    edges.resize(begin);
    const Decl old = decls[index];
    // Grown by doubling, as in gatherFront.
    const size_t wanted = edges.size() + (old.end - old.begin) + appended.size();
    if (wanted > edges.capacity()) edges.reserve(std::max(wanted, edges.capacity() * 2));
    for (uint32_t i = old.begin; i < old.end; ++i) edges.push_back(edges[i]);
    edges.insert(edges.end(), appended.begin(), appended.end());
    Decl& decl = decls[index];
    decl.begin = begin;
    decl.end = static_cast<uint32_t>(edges.size());
    decl.gathered = walkRun;
  }

  // The member list of the class whose record is the index without the conversions
  // of the initialisers that moved out: those of the fields noted edited. The walk
  // of a field puts its conversion right after the field's own edge; a list of
  // another shape is dropped.
  void dropMovedInitialisers(uint32_t index) {
    Decl& decl = decls[index];
    if (decl.gathered == 0) return;
    uint32_t kept = decl.begin;
    // The edge before the one looked at, as gathered: the kept ones move forward.
    Edge previous{Ev::LOCAL, 0};
    for (uint32_t i = decl.begin; i < decl.end; ++i) {
      const Edge edge = edges[i];
      const Edge before = std::exchange(previous, edge);
      if (edge.kind == Ev::CONVERSION) {
        if (i == decl.begin || before.kind != Ev::VARIABLE) {
          decl.gathered = 0;
          return;
        }
        if (decls[before.index].noted == walkRun) continue;
      }
      edges[kept++] = edge;
    }
    decl.end = kept;
  }

  // The list of the block whose record is the index without its first count
  // statements; dropped when their ends are not known.
  void takeFromFront(uint32_t index, uint32_t count) {
    Decl& decl = decls[index];
    if (decl.ends == NO_ENDS || count > decl.statements) {
      decl.gathered = 0;
      return;
    }
    if (count == 0) return;
    const uint32_t cut = statementEnds[decl.ends + count - 1];
    const auto at = static_cast<uint32_t>(statementEnds.size());
    for (uint32_t i = count; i < decl.statements; ++i) {
      const uint32_t end = statementEnds[decl.ends + i];
      statementEnds.push_back(end - cut);
    }
    decl.begin += cut;
    decl.ends = at;
    decl.statements -= count;
  }

  // Puts the edges of the first count statements of the block, whose record is the
  // index, before its list; where its statements end is not known afterwards.
  void gatherFront(uint32_t index, parser::BlockStatement* block, uint32_t count) {
    const Decl old = decls[index];
    const uint32_t begin = gather(
        [this, block, count] {
          for (uint32_t i = 0; i < count && i < block->body.size(); ++i) walk(block->body[i].get());
        },
        true);
    // Grown by doubling: an exact reservation would copy all edges for every block.
    const size_t wanted = edges.size() + (old.end - old.begin);
    if (wanted > edges.capacity()) edges.reserve(std::max(wanted, edges.capacity() * 2));
    for (uint32_t i = old.begin; i < old.end; ++i) edges.push_back(edges[i]);
    Decl& decl = decls[index];
    decl.begin = begin;
    decl.end = static_cast<uint32_t>(edges.size());
    decl.gathered = walkRun;
    decl.ends = NO_ENDS;
  }

  // Inlined into replayRange, its only caller: performed for every edge.
  [[gnu::always_inline]] void replay(const Edge& edge) {
    switch (edge.kind) {
      case Ev::CONSTRUCTOR:
        markAsUsedAndVisit(static_cast<parser::ConstructorDeclaration*>(decls[edge.index].node), edge.index);
        return;
      case Ev::VARIABLE:
        markAsUsedAndVisit(static_cast<parser::VariableDeclarator*>(decls[edge.index].node), edge.index);
        return;
      case Ev::METHOD_CALL: {
        const MethodCall call = methodCalls[edge.index];
        markNonStaticMethodAsUsedDueToCall(static_cast<parser::FunctionDeclaration*>(decls[call.method].node),
                                           call.method, call.through);
        return;
      }
      case Ev::OWN_PROPERTY:
      case Ev::CAST_EXCEPTION:
      case Ev::DICTIONARY_MAKER:
        perform(edge.kind, nullptr, nullptr);
        return;
      case Ev::LOCAL:
        // Performed by replayRange, which passes the edges that follow.
        return;
      // The two most frequent actions, as perform does them.
      case Ev::SYMBOL:
        markSymbolAsUsedAndVisit(static_cast<Symbol*>(operands[edge.index]));
        return;
      case Ev::CONVERSION:
        conversionReport(static_cast<parser::Expression*>(operands[edge.index]),
                         typeOf(static_cast<parser::Node*>(operands[edge.index + 1])));
        return;
      default:
        perform(edge.kind, operands[edge.index], nullptr);
        return;
    }
  }

  void perform(Ev kind, void* first, void* second) {
    switch (kind) {
      case Ev::SYMBOL:
        markSymbolAsUsedAndVisit(static_cast<Symbol*>(first));
        break;
      case Ev::METHOD_CALL:
        markNonStaticMethodAsUsedDueToCall(static_cast<parser::FunctionDeclaration*>(first),
                                           numberOf(static_cast<parser::FunctionDeclaration*>(first)),
                                           static_cast<symbol_table::Struct*>(second));
        break;
      case Ev::CONSTRUCTOR:
        markAsUsedAndVisit(static_cast<parser::ConstructorDeclaration*>(first));
        break;
      case Ev::VARIABLE:
        markAsUsedAndVisit(static_cast<parser::VariableDeclarator*>(first));
        break;
      case Ev::HOST_NAME:
        if (phase == Phase::MARK_USED) result.hostNamesRead.insert(static_cast<parser::Identifier*>(first)->name);
        break;
      case Ev::GENERIC_TYPE: {
        auto* node = static_cast<parser::GenericInstantiationType*>(first);
        collectCastInfoForGenericInstantiation(global_annotation::getSymbolOfDecl(node->genericType.get()),
                                               typeOf(node->genericType.get()), node->arguments);
        break;
      }
      case Ev::GENERIC_CALL: {
        auto* node = static_cast<parser::GenericInstantiation*>(first);
        collectCastInfoForGenericInstantiation(global_annotation::getSymbolOfDecl(node->expression.get()),
                                               typeOf(node->expression.get()), node->arguments);
        break;
      }
      case Ev::CONVERSION:
        conversionReport(static_cast<parser::Expression*>(first), typeOf(static_cast<parser::Node*>(second)));
        break;
      case Ev::ARRAY_ELEMENTS: {
        auto* node = static_cast<parser::ArrayExpression*>(first);
        const ZorvType element = typeOf(node).getArrayElementType();
        for (const auto& item : node->elements) {
          if (item != nullptr) conversionReport(item.get(), element);
        }
        break;
      }
      case Ev::NEW_ARGUMENTS: {
        auto* node = static_cast<parser::NewExpression*>(first);
        argumentReports(node->arguments, typeOf(node->callee.get()));
        break;
      }
      case Ev::CALL_ARGUMENTS: {
        auto* node = static_cast<parser::CallExpression*>(first);
        argumentReports(node->arguments, typeOf(node->callee.get()));
        break;
      }
      case Ev::OWN_PROPERTY:
        result.hasOwnPropertyUsed = true;
        break;
      case Ev::USED_CLASS:
        addToUsedClasses(static_cast<symbol_table::Class*>(first));
        break;
      case Ev::CAST_EXCEPTION:
        markAndVisitCastException();
        break;
      case Ev::DICTIONARY_MAKER:
        result.dictionaryMakerUsed = true;
        break;
      case Ev::ORIGINAL_TEST:
        collectCastInfoOfOriginalInstanceof(static_cast<parser::Expression*>(first));
        break;
      case Ev::INSTANCEOF: {
        auto* node = static_cast<parser::BinaryExpression*>(first);
        collectStructCastInfo(typeOf(node->left.get()), typeOf(node->right.get()));
        noteClassTest(typeOf(node->left.get()), typeOf(node->right.get()));
        break;
      }
      case Ev::DCE_FLAG:
        markBasedOnDceFlags(static_cast<parser::CallExpression*>(first));
        break;
      case Ev::INFERRED_ARGS:
        collectCastInfoForInferredGenericArgs(static_cast<parser::CallExpression*>(first));
        break;
      case Ev::LOCAL:
        // Only gathered, never emitted.
        break;
    }
  }

  // ---- Roots ----

  void traverseAllFileScopedExternals(const Programs& programs) {
    for (const auto& program : programs) {
      for (const auto& statement : program->body) {
        if (auto* externals = parser::dyn_cast<parser::ExternalStatement>(statement.get())) {
          for (const auto& declarator : externals->declarators) {
            if (declarator->init == nullptr || result.usedNodes.contains(declarator.get())) continue;
            unreferencedExternals.insert_back(declarator.get());
            markAsUsedAndVisit(declarator.get(), false);
            drain();
          }
        } else if (!astutils::declarations::isAllowedBeforeImport(statement.get())) {
          break;
        }
      }
    }
    if (phase != Phase::MARK_USED || errorLog == nullptr) return;
    for (parser::ExternalDeclarator* declarator : unreferencedExternals) {
      // Once per declarator and compilation, though every marking run finds it.
      if (!warnedExternals.insert(declarator).second) continue;
      const std::string name = declarator->id != nullptr ? declarator->id->name : std::string();
      errorLog->warn(WarningCode::UnusedExternal, {declarator->getLoc()}, {{"name", name}});
    }
  }

  void traverseAllModuleScopedStaticConstructors() {
    for (Symbol* symbol : moduleStaticConstructors) {
      auto* constructor = nodeAs<parser::ConstructorDeclaration>(symbol);
      if (constructor == nullptr) continue;
      if (auto* declaration = enclosingClass(constructor)) {
        if (symbol_table::Class* classSymbol = classSymbolOf(declaration)) addToUsedClasses(classSymbol);
      }
      markAsUsedAndVisit(constructor);
      drain();
    }
  }

  void markOneConstructorInUsedClasses() {
    for (;;) {
      const std::vector<symbol_table::Class*> batch = getUsedClasses();
      if (batch.empty()) return;
      for (symbol_table::Class* classSymbol : batch) {
        if (hasUsedConstructor(classSymbol)) continue;
        if (auto* constructor = chooseMainConstructor(classSymbol)) {
          markAsUsedAndVisit(constructor);
          drain();
        }
      }
    }
  }

  bool hasUsedConstructor(symbol_table::Class* classSymbol) const {
    auto constructor = classSymbol->scope ? classSymbol->scope->lookupLocally("<this>") : nullptr;
    if (constructor == nullptr) return false;
    if (constructor->kind != Symbol::Kind::OVERLOAD) return result.usedNodes.contains(nodeOf(constructor.get()));
    for (const auto& function : constructor->getAllOverloadedFuncs()) {
      if (result.usedNodes.contains(nodeOf(function.get()))) return true;
    }
    return false;
  }

  // The classes queued since the last call, in the order queued.
  std::vector<symbol_table::Class*> getUsedClasses() {
    std::vector<symbol_table::Class*> batch;
    batch.swap(newlyUsedClasses);
    return batch;
  }

  // Whether the node is still the declaration of one of the class's constructors;
  // compares pointers only, since a replaced constructor may be destroyed.
  static bool isCurrentConstructor(symbol_table::Class* classSymbol, const parser::ConstructorDeclaration* cached) {
    auto constructor = classSymbol->lookupPropertyLocally("<this>");
    if (constructor == nullptr) return false;
    auto same = [cached](const Symbol* symbol) {
      return symbol != nullptr && symbol->node == static_cast<const symbol_table::NodeBase*>(cached);
    };
    if (constructor->kind != Symbol::Kind::OVERLOAD) return same(constructor.get());
    for (const auto& function : constructor->getAllOverloadedFuncs()) {
      if (same(function.get())) return true;
    }
    return false;
  }

  parser::ConstructorDeclaration* chooseMainConstructor(symbol_table::Class* classSymbol) {
    auto cached = mainConstructorCache.find(classSymbol);
    if (cached != mainConstructorCache.end() && isCurrentConstructor(classSymbol, cached->second)) {
      return cached->second;
    }
    auto constructor = classSymbol->lookupPropertyLocally("<this>");
    parser::ConstructorDeclaration* choice = nullptr;
    if (constructor != nullptr && constructor->kind != Symbol::Kind::OVERLOAD) {
      choice = nodeAs<parser::ConstructorDeclaration>(constructor.get());
    } else if (constructor != nullptr) {
      for (const auto& function : constructor->getLocalOverloadedFuncs()) {
        auto* candidate = nodeAs<parser::ConstructorDeclaration>(function.get());
        if (candidate == nullptr) continue;
        if (result.usedNodes.contains(candidate)) {
          choice = candidate;
          break;
        }
        if (choice == nullptr || candidate->params.size() < choice->params.size()) choice = candidate;
      }
    }
    if (choice != nullptr) mainConstructorCache[classSymbol] = choice;
    return choice;
  }

  // ---- Marking ----

  // The container step: mark the enclosing class, or the enclosing module's main node.
  void markContainer(parser::Node* start, MarkOpts options) {
    parser::Node* current = start;
    while (parser::isa<parser::StatementModifier>(current)) current = current->parent;
    if (current == nullptr) return;
    if (auto* declaration = parser::dyn_cast<parser::ClassDeclaration>(current)) {
      if (symbol_table::Class* classSymbol = classSymbolOf(declaration)) markClassAsUsed(declaration, classSymbol);
    } else if (auto* module = parser::dyn_cast<parser::ModuleDeclaration>(current)) {
      parser::ModuleDeclaration* main = annotation::getMainModuleNode(module);
      markNodeAndParentsAsUsed(main != nullptr ? main : module, options);
    }
  }

  void markNodeAndParentsAsUsed(parser::Node* node, MarkOpts options) {
    if (phase == Phase::MARK_USED) result.markAsUsed(node);
    if (!options.test(MarkOpt::NODE_ONLY)) markContainer(node->parent, options);
  }

  void markSymbolAsUsedAndVisit(Symbol* symbol) {
    parser::Node* node = nodeOf(symbol);
    if (node == nullptr) return;
    switch (node->kindId) {
      case parser::ClassDeclaration::ID:
        if (symbol->kind == Symbol::Kind::CLASS) {
          markClassAsUsed(static_cast<parser::ClassDeclaration*>(node), symbol->asClass());
        }
        break;
      case parser::ConstructorDeclaration::ID:
        markAsUsedAndVisit(static_cast<parser::ConstructorDeclaration*>(node));
        break;
      case parser::FunctionDeclaration::ID:
        markFunctionAsUsedAndVisit(static_cast<parser::FunctionDeclaration*>(node), {});
        break;
      case parser::VariableDeclarator::ID:
        markAsUsedAndVisit(static_cast<parser::VariableDeclarator*>(node));
        break;
      case parser::ExternalDeclarator::ID:
        markAsUsedAndVisit(static_cast<parser::ExternalDeclarator*>(node), true);
        break;
      default:
        break;
    }
  }

  bool isInterfaceMethod(parser::FunctionDeclaration* function) const {
    if (!astutils::declarations::ifStructMethod(function)) return false;
    const auto* owner = global_annotation::getStructSymbol(function);
    return owner != nullptr && *owner != nullptr && (*owner)->kind == Symbol::Kind::INTERFACE;
  }

  void markFunctionAsUsedAndVisit(parser::FunctionDeclaration* function, MarkOpts options) {
    markFunctionAsUsedAndVisit(function, numberOf(function), options);
  }
  void markFunctionAsUsedAndVisit(parser::FunctionDeclaration* function, uint32_t index, MarkOpts options) {
    if (!firstVisitAt(function, index)) return;
    if (astutils::declarations::isCompiledAsGlobalObject(function, modifiersManager)) options.set(MarkOpt::NODE_ONLY);
    const bool inlinedIntrinsic = annotation::isMarkedAsForceInline(function) &&
                                  (annotation::isMarkedAsNative(function) || annotation::isMarkedAsInternal(function));
    if (!inlinedIntrinsic && !isInterfaceMethod(function)) {
      if (phase == Phase::MARK_USED) result.markAsUsed(function);
      if (!options.test(MarkOpt::NODE_ONLY)) markContainer(function->parent, options);
    }
    nested([this, function, index] {
      runUnit(index, [this, function] { walkFunction(function); });
      // Copied: marking an overrider may add records to the function.
      const std::vector<Symbol*> overriders = global_annotation::getChildrenOverrideMethods(function);
      for (Symbol* overrider : overriders) {
        if (auto* method = nodeAs<parser::FunctionDeclaration>(overrider)) markAsUsedSinceParentOverridenIsUsed(method);
      }
    });
  }

  void markAsUsedAndVisit(parser::ExternalDeclarator* declarator, bool fromUse) {
    if (fromUse) unreferencedExternals.erase(declarator);
    if (declarator->init == nullptr) {
      // A global of the host, read under its own name.
      if (fromUse && phase == Phase::MARK_USED && declarator->id) result.hostNamesRead.insert(declarator->id->name);
      return;
    }
    const uint32_t index = numberOf(declarator);
    if (!firstVisitAt(declarator, index)) return;
    if (phase == Phase::MARK_USED) result.markAsUsed(declarator);
    if (declarator->parent != nullptr) markContainer(declarator->parent->parent, {});
    nested([this, declarator, index] { runUnit(index, [this, declarator] { walk(declarator->init.get()); }); });
  }

  // Met for every variable, local ones included: from a list, mostly one look at its
  // record. A variable inlined everywhere is recorded as walked too; it is passed by
  // at every meeting, the first one included.
  void markAsUsedAndVisit(parser::VariableDeclarator* declarator) {
    markAsUsedAndVisit(declarator, numberOf(declarator));
  }
  void markAsUsedAndVisit(parser::VariableDeclarator* declarator, uint32_t index) {
    if (!firstVisitAt(declarator, index) || isForceInline(declarator)) return;
    if (Symbol* symbol = static_cast<const parser::Symboled*>(declarator)->symbol.get()) {
      usedVariableSymbols.insert(symbol);
      if (!pendingPrototypeFields.empty()) visitUnvisitedAssociatedSymbols(symbol);
    }
    if (phase == Phase::MARK_USED) result.markAsUsed(declarator);
    // Inlined, as it was before the lists gathered ahead made runUnit longer: met for
    // every variable with a record.
    nested([ this, declarator, index ]()
               __attribute__((always_inline)) { runUnit(index, [this, declarator] { walkVariable(declarator); }); });
  }

  void markAsUsedAndVisit(parser::ConstructorDeclaration* constructor) {
    markAsUsedAndVisit(constructor, numberOf(constructor));
  }
  void markAsUsedAndVisit(parser::ConstructorDeclaration* constructor, uint32_t index) {
    if (!firstVisitAt(constructor, index)) return;
    parser::ClassDeclaration* declaration = enclosingClass(constructor);
    symbol_table::Class* classSymbol = classSymbolOf(declaration);
    const bool isStatic = hasModifier(constructor, Modifiers::STATIC);
    if (!isStatic && declaration != nullptr && classSymbol != nullptr) {
      markClassAsUsed(declaration, classSymbol);
      if (auto* fake = annotation::getFakeConstructor(declaration); fake != nullptr && fake->body != nullptr) {
        nested([this, fake] { runBlock(fake->body.get()); });
      }
    }
    if (!annotation::isMarkedAsForceInline(constructor)) {
      if (phase == Phase::MARK_USED) result.markAsUsed(constructor);
      if (!isStatic) markContainer(constructor->parent, {});
    }
    nested([this, constructor, index, declaration, classSymbol] {
      if (declaration != nullptr) {
        // Numbered in marking runs only.
        const uint32_t members = numberOf(declaration);
        runUnit(
            members, [this, declaration, members] { walkMembers(declaration, members); }, false);
      }
      if (classSymbol != nullptr && classSymbol->hasBaseClass && !classSymbol->bases.empty()) {
        auto* base = static_cast<symbol_table::Class*>(classSymbol->bases.front());
        if (auto* baseDeclaration = nodeAs<parser::ClassDeclaration>(base)) markClassAsUsed(baseDeclaration, base);
      }
      runUnit(index, [this, constructor] { walkParameters(constructor); });
      // The block has a list of its own: class merging takes a leading call from its
      // front, field initialisation inserts statements there.
      if (parser::BlockStatement* body = constructor->body.get()) runBlock(body);
    });
  }

  void markClassAsUsed(parser::ClassDeclaration* declaration, symbol_table::Class* classSymbol) {
    // Met again for every member used: once the class is walked and handed to
    // addToUsedClasses in this run, the steps below change nothing.
    MarkedClass& cached = markedClassCache[markedClassSlot(declaration)];
    if (declaration == cached.declaration && classSymbol == cached.symbol) return;
    const uint32_t index = numberOf(declaration);
    // Walked in this run, so not inlined, and its own symbol handed out already.
    if (index != NO_INDEX && decls[index].walked == walkRun && decls[index].handed == walkRun &&
        classSymbolOf(declaration) == classSymbol) {
      cached = {declaration, classSymbol};
      return;
    }
    if (annotation::isMarkedAsForceInline(declaration)) return;
    if (!firstVisitAt(declaration, index)) {
      addToUsedClasses(classSymbol);
      noteHanded(declaration, index, classSymbol);
      cached = {declaration, classSymbol};
      return;
    }
    if (classSymbol->hasBaseClass) ++result.inheritanceCount;
    if (phase == Phase::MARK_USED) {
      result.markAsUsed(declaration);
      markedClasses.push_back(classSymbol);
    }
    markContainer(declaration->parent, {});
    addToUsedClasses(classSymbol);
    noteHanded(declaration, index, classSymbol);
    // The answers found ahead are those of the declaration's own symbol.
    const uint32_t answers =
        index != NO_INDEX && (decls[index].statements & ANSWERED) != 0 && classSymbolOf(declaration) == classSymbol
            ? decls[index].statements
            : 0;
    markAndVisitAnywayCompiledMethods(classSymbol, answers);
    // The member list, once gathered (in this run, ahead or in an earlier one), tells
    // whether any member may be a prototype field; mostly none is.
    if (index == NO_INDEX || decls[index].gathered == 0 || (decls[index].statements & PROTOTYPE_FIELDS) != 0) {
      traversePrototypeFields(declaration);
    }
    // Mostly none wait: the table is not hashed into then.
    if (!pendingOverriders.empty()) {
      auto pending = pendingOverriders.find(declaration);
      if (pending != pendingOverriders.end()) {
        const std::vector<parser::FunctionDeclaration*> methods = pending->second;
        for (parser::FunctionDeclaration* method : methods) markFunctionAsUsedAndVisit(method, {});
      }
    }
    // Not through the reference: the walks above may have filled the slot.
    markedClassCache[markedClassSlot(declaration)] = {declaration, classSymbol};
  }

  static size_t markedClassSlot(const parser::ClassDeclaration* declaration) {
    const uint64_t product = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(declaration)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(product >> (64 - MARKED_CLASS_BITS));
  }

  void addToUsedClasses(symbol_table::Class* classSymbol) {
    // Queued once per run: a class waiting in the queue or handed out already is not
    // queued again.
    if (queuedClasses.insert(classSymbol)) newlyUsedClasses.push_back(classSymbol);
  }

  // Notes on the class declaration's record that its own symbol went to
  // addToUsedClasses in this run.
  void noteHanded(parser::ClassDeclaration* declaration, uint32_t index, symbol_table::Class* classSymbol) {
    if (index != NO_INDEX && classSymbolOf(declaration) == classSymbol) decls[index].handed = walkRun;
  }

  void markNonStaticMethodAsUsedDueToCall(parser::FunctionDeclaration* method, uint32_t index,
                                          symbol_table::Struct* through) {
    // Most calls reach a method walked already in this run: nothing below changes
    // anything then, and the owner need not be looked up.
    if (index != NO_INDEX && decls[index].walked == walkRun) return;
    const auto* owner = global_annotation::getStructSymbol(method);
    const symbol_table::Struct* ownerSymbol = owner != nullptr ? owner->get() : nullptr;
    if (ownerSymbol == through || through == nullptr || through->kind == Symbol::Kind::INTERFACE) {
      markFunctionAsUsedAndVisit(method, index, {});
      return;
    }
    auto* throughDeclaration = nodeAs<parser::ClassDeclaration>(through);
    if (throughDeclaration != nullptr && annotation::wasMergedMergedInto(throughDeclaration, method)) {
      markFunctionAsUsedAndVisit(method, index, MarkOpts{MarkOpt::NODE_ONLY});
      return;
    }
    markFunctionAsUsedAndVisit(method, index, {});
  }

  // A method overriding a used method is kept once a class that has it is used. An
  // overrider of a method that waits for its class overrides the used method as well:
  // class merging may have left that class unused, while the derived class that holds
  // the overrider is used. So the overriders of a waiting method are handled too.
  void markAsUsedSinceParentOverridenIsUsed(parser::FunctionDeclaration* method) {
    // The method itself first, without a work list: most have no overriders of their own.
    keepWithItsClasses(method);
    if (wasVisited(method) || !waitingOverriders.insert(method).second) return;
    std::vector<parser::FunctionDeclaration*> work;
    pushOverriders(method, &work);
    while (!work.empty()) {
      parser::FunctionDeclaration* current = work.back();
      work.pop_back();
      keepWithItsClasses(current);
      if (wasVisited(current) || !waitingOverriders.insert(current).second) continue;
      pushOverriders(current, &work);
    }
  }

  // Pushes the overriders of the method in reverse, so that the first is taken first.
  static void pushOverriders(parser::FunctionDeclaration* method, std::vector<parser::FunctionDeclaration*>* work) {
    const std::vector<Symbol*>& overriders = global_annotation::getChildrenOverrideMethods(method);
    for (auto it = overriders.rbegin(); it != overriders.rend(); ++it) {
      if (auto* overrider = nodeAs<parser::FunctionDeclaration>(*it)) work->push_back(overrider);
    }
  }

  void keepWithItsClasses(parser::FunctionDeclaration* method) {
    const auto* owner = global_annotation::getStructSymbol(method);
    if (owner == nullptr || *owner == nullptr || (*owner)->kind != Symbol::Kind::CLASS) {
      markFunctionAsUsedAndVisit(method, {});
      return;
    }
    auto keepWith = [this, method](parser::ClassDeclaration* declaration) {
      if (declaration == nullptr) return;
      if (result.usedNodes.contains(declaration)) {
        markFunctionAsUsedAndVisit(method, {});
      } else {
        pendingOverriders[declaration].push_back(method);
      }
    };
    keepWith(nodeAs<parser::ClassDeclaration>(owner->get()));
    for (parser::ClassDeclaration* copiedTo : annotation::getClassesMethodWasCopiedTo(method)) keepWith(copiedTo);
  }

  // The answers are those of answersFor when they hold ANSWERED, or 0.
  void markAndVisitAnywayCompiledMethods(symbol_table::Class* classSymbol, uint32_t answers) {
    if (!finder.isStdLibUsed()) return;
    // Without a member of that name, as mostly, the method is not looked for.
    const bool toStringMember = (answers & ANSWERED) != 0 ? (answers & NO_TO_STRING) == 0
                                                          : classSymbol->lookupPropertyLocally(TO_STRING) != nullptr;
    if (toStringMember) {
      if (auto toString = finder.getMethodWithParamsOrNull(classSymbol, "toString", std::vector<ZorvType>{}, nullptr)) {
        if (auto* method = nodeAs<parser::FunctionDeclaration>(toString.get())) markFunctionAsUsedAndVisit(method, {});
      }
    }
    const bool exception =
        (answers & ANSWERED) != 0 ? (answers & EXCEPTION) != 0 : exceptionClasses.isException(classSymbol);
    if (exception) {
      auto getMessage = classSymbol->lookupPropertyLocally("getMessage");
      if (getMessage != nullptr && getMessage->kind != Symbol::Kind::OVERLOAD) {
        if (auto* method = nodeAs<parser::FunctionDeclaration>(getMessage.get())) {
          markFunctionAsUsedAndVisit(method, {});
        }
      }
    }
  }

  // Asked of every variable statement and field read walked: nothing is remembered
  // for the nodes that nobody else asks about.
  bool hasModifier(const parser::Node* node, Modifiers modifier) const {
    return modifiersManager.hasAnyModifier(node, {modifier});
  }

  void traversePrototypeFields(parser::ClassDeclaration* declaration) {
    for (const auto& member : declaration->body) {
      auto* statement = parser::dyn_cast<parser::VariableStatement>(astutils::declarations::getModified(member.get()));
      if (statement == nullptr || statement->declaration == nullptr) continue;
      // Only a statement of one declarator that holds records may name a variable of
      // the same name: the modifiers, which cost more, are asked of those only.
      const auto& declarators = statement->declaration->declarators;
      if (declarators.size() != 1 || declarators.front() == nullptr || !holdsRecords(declarators.front().get()) ||
          !hasModifier(statement, Modifiers::PROTOTYPE)) {
        continue;
      }
      auto sameName = global_annotation::getSymbolOfSameNameDecl(statement->declaration.get());
      if (sameName == nullptr) continue;
      auto field = astutils::node_symbols::getSymbolOfNode(
          static_cast<const parser::Symboled*>(statement->declaration->declarators.front().get()));
      if (field == nullptr) continue;
      if (usedVariableSymbols.contains(sameName.get())) {
        markSymbolAsUsedAndVisit(field.get());
      } else {
        pendingPrototypeFields[sameName.get()].push_back(field.get());
      }
    }
  }

  void visitUnvisitedAssociatedSymbols(Symbol* variable) {
    auto pending = pendingPrototypeFields.find(variable);
    if (pending == pendingPrototypeFields.end()) return;
    const std::vector<Symbol*> fields = std::move(pending->second);
    pending->second.clear();
    for (Symbol* field : fields) markSymbolAsUsedAndVisit(field);
  }

  void markAndVisitCastException() {
    if (!finder.isStdLibUsed()) return;
    auto constructor =
        finder.getValidClassConstrWithParams("System.Exceptions.CastException", std::vector<ZorvType>{Types::STRING()});
    if (auto* declaration = nodeAs<parser::ConstructorDeclaration>(constructor.get())) markAsUsedAndVisit(declaration);
  }

  void markBasedOnDceFlags(parser::CallExpression* call) {
    if (call->arguments.empty()) return;
    auto* name = parser::dyn_cast<parser::StringLiteral>(call->arguments.front().get());
    if (name == nullptr) return;
    if (auto polyfill = finder.getPolyfill(name->value)) markSymbolAsUsedAndVisit(polyfill.get());
  }

  // ---- Cast and inheritance information ----

  // Casts between structs are kept by the marking runs only; the information run
  // records conversions of dictionaries and interfaces inherited twice, and skips the rest.

  void conversionReport(parser::Expression* expression, const ZorvType& target) {
    if (expression == nullptr) return;
    if (phase == Phase::MARK_USED) {
      collectStructCastInfo(typeOf(expression), target);
    } else {
      collectSystemDictCastInfo(expression, target);
    }
  }

  // Whether a value of the kind may be, or hold, a struct or a generic parameter:
  // only such a value takes part in a cast between structs.
  static bool mayHoldStruct(ZorvType::Kind kind) {
    using Kind = ZorvType::Kind;
    switch (kind) {
      case Kind::ARRAY:
      case Kind::STRUCT:
      case Kind::GENERIC_PARAMETER:
      case Kind::OPTIONAL:
      case Kind::AMBIGUOUS_INTEGRAL:
        return true;
      default:
        return false;
    }
  }

  void collectStructCastInfo(const ZorvType& from, const ZorvType& to) {
    using Kind = ZorvType::Kind;
    // Every rule below needs a source that is, or holds, a struct or a generic parameter.
    if (!mayHoldStruct(from.getKind())) return;
    if (from.getKind() == Kind::OPTIONAL) {
      collectStructCastInfo(from.getOptionalBaseType(), to.getOptionalBaseType());
      return;
    }
    if (to.getKind() == Kind::OPTIONAL) {
      collectStructCastInfo(from, to.getOptionalBaseType());
      return;
    }
    if (from.getKind() == Kind::STRUCT && to.getKind() == Kind::STRUCT) {
      // The most frequent case; each symbol is fetched once.
      symbol_table::Struct* fromSymbol = from.getStructSymbol().get();
      symbol_table::Struct* toSymbol = to.getStructSymbol().get();
      if (fromSymbol == toSymbol && from.hasGenericArgs() && to.hasGenericArgs()) {
        const auto& fromArgs = from.getGenericArgs();
        const auto& toArgs = to.getGenericArgs();
        if (fromArgs != nullptr && toArgs != nullptr && !fromArgs->empty() && fromArgs->size() == toArgs->size()) {
          for (std::size_t i = 0; i < fromArgs->size(); ++i)
            collectStructCastInfo((*fromArgs)[i].type, (*toArgs)[i].type);
        }
      }
      if (firstJoin(fromSymbol, toSymbol)) result.addCast(from, to);
      return;
    }
    if ((from.getKind() == Kind::GENERIC_PARAMETER && to.getKind() == Kind::STRUCT) ||
        (from.getKind() == Kind::STRUCT && to.getKind() == Kind::GENERIC_PARAMETER)) {
      result.addCast(from, to);
      return;
    }
    if (from.isNonEmptyTypedArray() && to.isNonEmptyTypedArray()) {
      collectStructCastInfo(from.getArrayElementType(), to.getArrayElementType());
    }
  }

  // Whether the pair is met for the first time in this run and one of the two is an
  // ancestor of the other. Asked for every conversion between classes, mostly for the
  // same few pairs: a pair met again needs no answer, since the cast between them is
  // recorded already when they are related (base lists change only between runs).
  bool firstJoin(symbol_table::Struct* first, symbol_table::Struct* second) {
    const auto key = first < second ? std::make_pair(first, second) : std::make_pair(second, first);
    if (!metStructPairs.insert(key).second) return false;
    return inheritsFrom(first, second) || inheritsFrom(second, first);
  }

  void collectSystemDictCastInfo(parser::Expression* expression, const ZorvType& target) {
    if (recordsDictionaryConversion(finder, expression, target)) {
      codeInfo.systemDictionaryInfo.addCast(typeOf(expression), target);
    }
  }

  void collectCastInfoForGenericInstantiation(const std::shared_ptr<Symbol>& generic, const ZorvType& type,
                                              const std::vector<std::unique_ptr<parser::Type>>& arguments) {
    if (phase != Phase::MARK_USED || generic == nullptr ||
        (type.getKind() != ZorvType::Kind::CALLABLE && type.getKind() != ZorvType::Kind::STRUCT)) {
      return;
    }
    const auto* params = astutils::symbols::getGenericParameterNodesBlock(generic.get());
    if (params == nullptr) return;
    for (std::size_t i = 0; i < arguments.size() && i < params->size(); ++i) {
      auto paramSymbol =
          astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>((*params)[i].get()));
      if (paramSymbol == nullptr) continue;
      collectStructCastInfo(typeOf(arguments[i].get()), TypeCreator::createFromSymbol(paramSymbol));
    }
  }

  // A generic function called without type arguments: the types inferred for its
  // parameters join the parameters as written ones do.
  void collectCastInfoForInferredGenericArgs(parser::CallExpression* call) {
    if (phase != Phase::MARK_USED) return;
    const ZorvType::GenericArgList* args = annotation::getInferredGenericArgs(call);
    if (args == nullptr) return;
    const auto& symbol = global_annotation::getSymbolOfDecl(call->callee.get());
    if (nodeAs<parser::FunctionDeclaration>(symbol.get()) == nullptr) return;
    const auto* params = astutils::symbols::getGenericParameterNodesBlock(symbol.get());
    if (params == nullptr) return;
    for (std::size_t i = 0; i < args->size() && i < params->size(); ++i) {
      auto paramSymbol =
          astutils::node_symbols::getSymbolOfNode(static_cast<const parser::Symboled*>((*params)[i].get()));
      if (paramSymbol == nullptr) continue;
      collectStructCastInfo((*args)[i].type, TypeCreator::createFromSymbol(paramSymbol));
    }
  }

  void collectCastInfoOfOriginalInstanceof(parser::Expression* expression) {
    if (phase != Phase::MARK_USED) return;
    const auto* types = annotation::getOriginalInstanceofTypes(expression);
    if (types == nullptr || types->first.getKind() == ZorvType::Kind::NONE) return;
    collectStructCastInfo(types->first, types->second);
    noteClassTest(types->first, types->second);
  }

  // A run-time test of a class (an instanceof, or the check of a down-cast) reads the
  // class in the prototype chain of the tested object. When the value's static type
  // is a class, the casts recorded on the way keep that chain; a value typed by an
  // interface, a generic parameter or external may be an object of any subclass that
  // reached it unrecorded, so every used subclass keeps the tested class instead.
  void noteClassTest(const ZorvType& value, const ZorvType& tested) {
    if (phase != Phase::MARK_USED) return;
    const ZorvType& testedBase = tested.getKind() == ZorvType::Kind::OPTIONAL ? tested.getOptionalBaseType() : tested;
    if (!testedBase.isClassObject()) return;
    const ZorvType& valueBase = value.getKind() == ZorvType::Kind::OPTIONAL ? value.getOptionalBaseType() : value;
    if (valueBase.isClassObject()) return;
    symbol_table::Class* testedClass = testedBase.getStructSymbol()->asClass();
    // Exception classes are never merged into their subclasses.
    if (!exceptionClasses.isException(testedClass)) testedClasses.insert_back(testedClass);
  }

  // Joins each used class and each tested class with its nearest tested ancestor,
  // so that merging stops below every tested class; the answers along a chain are
  // kept, so each chain is walked once.
  void keepTestedClassesInSubclasses() {
    if (testedClasses.empty()) return;
    std::unordered_map<symbol_table::Class*, symbol_table::Class*> nearest;
    const auto nearestTestedAncestor = [&](symbol_table::Class* start) {
      std::vector<symbol_table::Class*> walked;
      symbol_table::Class* found = nullptr;
      for (symbol_table::Class* current = start;;) {
        if (auto known = nearest.find(current); known != nearest.end()) {
          found = known->second;
          break;
        }
        walked.push_back(current);
        if (!current->hasBaseClass || current->bases.empty()) break;
        auto* base = static_cast<symbol_table::Class*>(current->bases.front());
        if (testedClasses.contains(base)) {
          found = base;
          break;
        }
        current = base;
      }
      for (symbol_table::Class* each : walked) nearest.emplace(each, found);
      return found;
    };
    const auto keep = [&](symbol_table::Class* derived) {
      if (symbol_table::Class* tested = nearestTestedAncestor(derived)) result.addCast(derived, tested);
    };
    for (symbol_table::Class* used : markedClasses) keep(used);
    for (symbol_table::Class* tested : testedClasses) keep(tested);
  }

  void collectInheritanceInfo(symbol_table::Struct* symbol) {
    if (phase == Phase::MARK_USED || symbol == nullptr) return;
    // Iterative over the bases: a base's entry is complete before its heirs read it.
    struct Frame {
      symbol_table::Struct* symbol;
      std::size_t next;
    };
    if (!ancestorTypes.try_emplace(symbol).second) return;
    std::vector<Frame> stack{{symbol, 0}};
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const auto& inherits = astutils::symbols::getInheritNodesBlock(frame.symbol);
      if (frame.next < inherits.size()) {
        const ZorvType& base = typeOf(inherits[frame.next].get());
        if (base.getKind() != ZorvType::Kind::STRUCT || base.getStructSymbol() == nullptr) {
          ++frame.next;
          continue;
        }
        symbol_table::Struct* baseSymbol = base.getStructSymbol().get();
        if (ancestorTypes.try_emplace(baseSymbol).second) {
          stack.push_back({baseSymbol, 0});
          continue;
        }
        // Only interfaces are counted, so only interface types are gathered: a chain
        // of classes would otherwise give every class the types of all its ancestors.
        auto& entry = ancestorTypes[frame.symbol];
        if (baseSymbol->kind == Symbol::Kind::INTERFACE) entry.insert_back(base);
        if (baseSymbol != frame.symbol) {
          for (const ZorvType& type : ancestorTypes[baseSymbol]) entry.insert_back(type);
        }
        ++frame.next;
        continue;
      }
      symbol_table::Struct* done = frame.symbol;
      stack.pop_back();
      countMultiImplInterfaces(done);
    }
  }

  void countMultiImplInterfaces(symbol_table::Struct* symbol) {
    if (symbol->kind == Symbol::Kind::INTERFACE || codeInfo.multiImplInterfaceInfo == nullptr) return;
    const auto& types = ancestorTypes[symbol];
    // An interface counted twice needs two types.
    if (types.size() < 2) return;
    std::unordered_map<symbol_table::Struct*, uint32_t> counts;
    for (const ZorvType& type : types) {
      symbol_table::Struct* ancestor = type.getStructSymbol().get();
      if (++counts[ancestor] >= 2 && ancestor->kind == Symbol::Kind::INTERFACE) {
        if (auto* declaration = nodeAs<parser::InterfaceDeclaration>(ancestor)) {
          codeInfo.multiImplInterfaceInfo->markAsMultiImplInterface(declaration);
        }
      }
    }
  }

  // ---- Node rules ----

  // Walks a node of a body. The kinds met most often are visited here at once,
  // without the two virtual calls of accept and visit; literals have nothing to walk.
  // The rules below walk children through here, in the order visitChildren does.
  // The rules of those kinds stay out of line: inlined, they would make every walk
  // save the registers of all of them.
  void walk(parser::Node* node) {
    if (node == nullptr) return;
    switch (node->kindId) {
      case parser::NumericLiteral::ID:
      case parser::StringLiteral::ID:
      case parser::BooleanLiteral::ID:
      case parser::NullLiteral::ID:
        return;
      case parser::Identifier::ID:
        return visit(static_cast<parser::Identifier*>(node));
      case parser::IdentifierType::ID:
        return visit(static_cast<parser::IdentifierType*>(node));
      case parser::BinaryExpression::ID:
        return visit(static_cast<parser::BinaryExpression*>(node));
      case parser::LogicalExpression::ID:
        return visit(static_cast<parser::LogicalExpression*>(node));
      case parser::AssignmentExpression::ID:
        return visit(static_cast<parser::AssignmentExpression*>(node));
      case parser::MemberExpression::ID:
        return visit(static_cast<parser::MemberExpression*>(node));
      case parser::CallExpression::ID:
        return visit(static_cast<parser::CallExpression*>(node));
      case parser::ThisExpression::ID:
        return visit(static_cast<parser::ThisExpression*>(node));
      case parser::ExpressionStatement::ID:
        return visit(static_cast<parser::ExpressionStatement*>(node));
      case parser::VariableStatement::ID:
        return visit(static_cast<parser::VariableStatement*>(node));
      case parser::VariableDeclaration::ID:
        return visit(static_cast<parser::VariableDeclaration*>(node));
      case parser::VariableDeclarator::ID:
        return visit(static_cast<parser::VariableDeclarator*>(node));
      case parser::StatementModifier::ID:
        return visit(static_cast<parser::StatementModifier*>(node));
      case parser::BlockStatement::ID:
        return visit(static_cast<parser::BlockStatement*>(node));
      case parser::ReturnStatement::ID:
        return visit(static_cast<parser::ReturnStatement*>(node));
      case parser::ConditionalExpression::ID:
        return visit(static_cast<parser::ConditionalExpression*>(node));
      case parser::NewExpression::ID:
        return visit(static_cast<parser::NewExpression*>(node));
      case parser::ArrayExpression::ID:
        return visit(static_cast<parser::ArrayExpression*>(node));
      case parser::UnaryExpression::ID:
        return visit(static_cast<parser::UnaryExpression*>(node));
      default:
        node->accept(this);
        return;
    }
  }
  // As visitChildren walks a list: its length taken once.
  template <class T>
  void walkAll(const std::vector<std::unique_ptr<T>>& nodes) {
    const size_t length = nodes.size();
    for (size_t i = 0; i < length && i < nodes.size(); ++i) walk(nodes[i].get());
  }

  void visit(parser::Program* node) override { visitChildren(node); }

  [[gnu::noinline]] void visit(parser::Identifier* node) override {
    if (!node->isReference()) return;
    // Read inline: met for nearly every name of every body walked.
    Symbol* symbol = global_annotation::getSymbolPtrOfDecl(node);
    if (symbol == nullptr) {
      // A name the compiler wrote without a symbol is written as it stands: a
      // global of the host (Error, arguments). A declarator's own name is none.
      const bool declared = parser::isa<parser::VariableDeclarator>(node->parent) &&
                            static_cast<const parser::VariableDeclarator*>(node->parent)->id.get() == node;
      if (phase == Phase::MARK_USED && !declared && !node->name.empty() && node->name.str().front() != '<') {
        emit(Ev::HOST_NAME, node);
      }
      return;
    }
    parser::Node* declaration = nodeOf(symbol);
    if (declaration == nullptr) return;
    // As emitSymbol, with the kind of the declaration at hand: a parameter, for one,
    // is passed by at once.
    switch (declaration->kindId) {
      case parser::VariableDeclarator::ID: {
        auto* variable = static_cast<parser::VariableDeclarator*>(declaration);
        // Most names are of locals, which no class body declares: passed by before
        // the modifiers are asked.
        if (!tree_steps::standsInClassBody(tree_steps::statementOfDeclarator(variable))) return;
        if (!astutils::declarations::ifStaticClassField(variable)) return;
        break;
      }
      case parser::FunctionDeclaration::ID: {
        auto* method = static_cast<parser::FunctionDeclaration*>(declaration);
        if (!astutils::declarations::ifNonStaticStructMethod(method)) break;
        if (auto* inClass = enclosingClass(node)) {
          emitMethodCall(method, classSymbolOf(inClass));
          return;
        }
        break;
      }
      case parser::ClassDeclaration::ID:
      case parser::ConstructorDeclaration::ID:
      case parser::ExternalDeclarator::ID:
        break;
      default:
        return;
    }
    emit(Ev::SYMBOL, symbol);
  }

  // Only the kinds of declaration that markSymbolAsUsedAndVisit follows.
  void emitSymbol(Symbol* symbol) {
    parser::Node* node = nodeOf(symbol);
    if (node == nullptr) return;
    switch (node->kindId) {
      case parser::ClassDeclaration::ID:
      case parser::ConstructorDeclaration::ID:
      case parser::FunctionDeclaration::ID:
      case parser::VariableDeclarator::ID:
      case parser::ExternalDeclarator::ID:
        emit(Ev::SYMBOL, symbol);
        break;
      default:
        break;
    }
  }

  [[gnu::noinline]] void visit(parser::IdentifierType* node) override {
    if (node->isBuiltIn() || node->isMemberName()) return;
    emitSymbol(global_annotation::getSymbolPtrOfDecl(node));
  }
  void visit(parser::MemberedType* node) override {
    emitSymbol(global_annotation::getSymbolOfDecl(static_cast<const parser::Type*>(node)).get());
  }
  void visit(parser::NullableType* node) override { visitChildren(node); }
  void visit(parser::ExistentType* node) override { visitChildren(node); }
  void visit(parser::ArrayType* node) override { visitChildren(node); }
  void visit(parser::CallbackType* node) override { visitChildren(node); }
  void visit(parser::GenericInstantiationType* node) override {
    if (phase == Phase::MARK_USED) emit(Ev::GENERIC_TYPE, node);
    visitChildren(node);
  }
  [[gnu::noinline]] void visit(parser::BlockStatement* node) override { walkAll(node->body); }
  void visit(parser::FormalParameter* node) override { walk(node->type.get()); }
  [[gnu::noinline]] void visit(parser::ExpressionStatement* node) override { walk(node->expression.get()); }
  void visit(parser::ForHeaderStatement* node) override { visitChildren(node); }
  void visit(parser::IfStatement* node) override {
    walk(node->test.get());
    walk(node->consequent.get());
    walk(node->alternate.get());
  }
  void visit(parser::LabeledStatement* node) override { visitChildren(node); }
  void visit(parser::WithStatement* node) override { visitChildren(node); }
  void visit(parser::SwitchCase* node) override { visitChildren(node); }
  void visit(parser::SwitchStatement* node) override { visitChildren(node); }
  void visit(parser::ThrowStatement* node) override { visitChildren(node); }
  void visit(parser::TryStatement* node) override { visitChildren(node); }
  void visit(parser::WhileStatement* node) override {
    walk(node->test.get());
    walk(node->body.get());
  }
  void visit(parser::DoWhileStatement* node) override { visitChildren(node); }
  void visit(parser::ForStatement* node) override {
    walk(node->init.get());
    walk(node->test.get());
    walk(node->update.get());
    walk(node->body.get());
  }
  void visit(parser::CatchClause* node) override { visitChildren(node); }
  [[gnu::noinline]] void visit(parser::ReturnStatement* node) override {
    walk(node->argument.get());
    if (node->argument != nullptr) emitConversion(node->argument.get(), node);
  }
  // A conversion that the run can tell from the walk leads nowhere is left out: in a
  // marking run one from a value that holds no struct, in the information run one
  // from a value that is no dictionary.
  void emitConversion(parser::Expression* expression, parser::Node* target) {
    const ZorvType& source = typeOf(expression);
    if (phase != Phase::MARK_USED) {
      if (finder.isSystemDictionary(source)) emit(Ev::CONVERSION, expression, target);
      return;
    }
    if (mayHoldStruct(source.getKind()) && !joinsOnlyItself(source, typeOf(target))) {
      emit(Ev::CONVERSION, expression, target);
    }
  }
  // Whether every pair of structs that collectStructCastInfo reaches from the two
  // types, following the same steps, is a struct with itself: it records nothing
  // then, since no struct is its own ancestor (the analysis refuses cyclic
  // inheritance, and the lowering only ever shortens base chains). A value and a
  // target of one and the same class type, the most frequent conversion, is one.
  static bool joinsOnlyItself(const ZorvType& from, const ZorvType& to) {
    using Kind = ZorvType::Kind;
    if (!mayHoldStruct(from.getKind())) return true;
    if (from.getKind() == Kind::OPTIONAL) return joinsOnlyItself(from.getOptionalBaseType(), to.getOptionalBaseType());
    if (to.getKind() == Kind::OPTIONAL) return joinsOnlyItself(from, to.getOptionalBaseType());
    if (from.getKind() == Kind::STRUCT && to.getKind() == Kind::STRUCT) {
      if (from.getStructSymbol().get() != to.getStructSymbol().get()) return false;
      if (!from.hasGenericArgs() || !to.hasGenericArgs()) return true;
      const auto& fromArgs = from.getGenericArgs();
      const auto& toArgs = to.getGenericArgs();
      if (fromArgs == nullptr || toArgs == nullptr || fromArgs->empty() || fromArgs->size() != toArgs->size()) {
        return true;
      }
      for (std::size_t i = 0; i < fromArgs->size(); ++i) {
        if (!joinsOnlyItself((*fromArgs)[i].type, (*toArgs)[i].type)) return false;
      }
      return true;
    }
    if ((from.getKind() == Kind::GENERIC_PARAMETER && to.getKind() == Kind::STRUCT) ||
        (from.getKind() == Kind::STRUCT && to.getKind() == Kind::GENERIC_PARAMETER)) {
      return false;
    }
    if (from.isNonEmptyTypedArray() && to.isNonEmptyTypedArray()) {
      return joinsOnlyItself(from.getArrayElementType(), to.getArrayElementType());
    }
    return true;
  }
  void visit(parser::ForInStatement* node) override {
    if (annotation::getSystemDictElementType(node).getKind() != ZorvType::Kind::NONE) emit(Ev::OWN_PROPERTY, node);
    visitChildren(node);
  }
  void visit(parser::ForEachStatement* node) override {
    if (annotation::getSystemDictElementType(node).getKind() != ZorvType::Kind::NONE) emit(Ev::OWN_PROPERTY, node);
    visitChildren(node);
  }
  void visit(parser::InterfaceDeclaration* node) override {
    if (phase == Phase::MARK_USED) return;
    if (auto symbol = astutils::node_symbols::getSymbolOfNode(node)) collectInheritanceInfo(symbol.get());
  }
  void visit(parser::ClassDeclaration* node) override {
    if (annotation::isMarkedAsForceInline(node)) return;
    symbol_table::Class* classSymbol = classSymbolOf(node);
    if (classSymbol == nullptr) return;
    if (phase != Phase::MARK_USED) collectInheritanceInfo(classSymbol);
    auto staticConstructor = classSymbol->scope ? classSymbol->scope->lookupLocally("<this-static>") : nullptr;
    if (staticConstructor != nullptr) {
      emit(Ev::USED_CLASS, classSymbol);
      walk(nodeOf(staticConstructor.get()));
    }
  }
  void visit(parser::ConstructorDeclaration* node) override {
    if (hasModifier(node, Modifiers::STATIC)) emitConstructor(node);
  }
  [[gnu::noinline]] void visit(parser::StatementModifier* node) override { walk(node->wrapped.get()); }
  void visit(parser::ExpressionModifier* node) override { visitChildren(node); }
  void visit(parser::ParameterModifier* node) override { visitChildren(node); }
  [[gnu::noinline]] void visit(parser::VariableStatement* node) override {
    if (modifiersManager.hasAnyModifier(node, {Modifiers::STATIC, Modifiers::PROTOTYPE})) {
      if (gathering && hasModifier(node, Modifiers::PROTOTYPE)) prototypeFieldMet = true;
      return;
    }
    if (parser::VariableDeclaration* declaration = node->declaration.get();
        declaration != nullptr && declaration->declarators.size() == 1 &&
        holdsRecords(declaration->declarators.front().get()) && annotation::isMarkedAsTargetedByDce(declaration)) {
      return;
    }
    // As walk does, without asking the kind.
    if (node->declaration != nullptr) visit(node->declaration.get());
  }
  [[gnu::noinline]] void visit(parser::VariableDeclaration* node) override {
    // As walk does, without asking the kind.
    for (const auto& declarator : node->declarators) {
      if (declarator != nullptr) visit(declarator.get());
    }
  }
  [[gnu::noinline]] void visit(parser::VariableDeclarator* node) override {
    if (gathering && foldingLocals) {
      auto* declaration = parser::dyn_cast<parser::VariableDeclaration>(node->parent);
      // A variable inlined everywhere is passed by at every meeting, so the list leaves
      // it out; variables are marked so when the programs are linked, before any list.
      if (!isForceInline(node)) {
        const auto at = static_cast<uint32_t>(locals.size());
        locals.push_back({node, 0, 0});
        edges.push_back({Ev::LOCAL, at});
        const auto first = static_cast<uint32_t>(edges.size());
        // As markAsUsedAndVisit walks a variable.
        walk(node->init.get());
        if (declaration != nullptr) walk(declaration->type.get());
        locals[at].length = static_cast<uint32_t>(edges.size()) - first;
      }
      if (node->init != nullptr && declaration != nullptr) emitConversion(node->init.get(), declaredTypeHolder(node));
      return;
    }
    if (gathering) {
      const uint32_t index = indexOf(node);
      if (reGathering) gatheredAgain(index);
      edges.push_back({Ev::VARIABLE, index});
    } else {
      markAsUsedAndVisit(node);
    }
    if (node->init == nullptr) return;
    if (parser::isa<parser::VariableDeclaration>(node->parent))
      emitConversion(node->init.get(), declaredTypeHolder(node));
  }
  // The node holding the declared type of a declarator of a VariableDeclaration: its
  // type node, or the declarator itself when the declaration has none.
  static parser::Node* declaredTypeHolder(parser::VariableDeclarator* declarator) {
    auto* declaration = static_cast<parser::VariableDeclaration*>(declarator->parent);
    return declaration->type != nullptr ? static_cast<parser::Node*>(declaration->type.get()) : declarator;
  }
  void visit(parser::GenericInstantiation* node) override {
    if (phase == Phase::MARK_USED) emit(Ev::GENERIC_CALL, node);
    visitChildren(node);
  }
  void visit(parser::CastExpression* node) override {
    visitChildren(node);
    if (node->expression != nullptr && node->type != nullptr) emitConversion(node->expression.get(), node->type.get());
    if (astutils::expressions::isDownCast(node)) emit(Ev::CAST_EXCEPTION, node);
  }
  void visitThisOrSuper(parser::Expression* node) {
    if (typeOf(node).getKind() != ZorvType::Kind::CALLABLE) return;
    const auto& symbol = global_annotation::getSymbolOfDecl(node);
    if (auto* constructor = nodeAs<parser::ConstructorDeclaration>(symbol.get())) emitConstructor(constructor);
  }
  [[gnu::noinline]] void visit(parser::ThisExpression* node) override { visitThisOrSuper(node); }
  void visit(parser::SuperExpression* node) override { visitThisOrSuper(node); }
  [[gnu::noinline]] void visit(parser::ArrayExpression* node) override {
    walkAll(node->elements);
    const ZorvType& type = typeOf(node);
    if (!type.isNonEmptyTypedArray()) return;
    // As for a conversion: only elements that hold a struct (a marking run) or are
    // dictionaries (the information run) can take part.
    const bool marking = phase == Phase::MARK_USED;
    bool any = false;
    for (const auto& item : node->elements) {
      if (item == nullptr) continue;
      const ZorvType& itemType = typeOf(item.get());
      any = marking ? mayHoldStruct(itemType.getKind()) : finder.isSystemDictionary(itemType);
      if (any) break;
    }
    if (!any) return;
    emit(Ev::ARRAY_ELEMENTS, node);
  }
  void visit(parser::Property* node) override { walk(node->value.get()); }
  void visit(parser::ObjectExpression* node) override {
    if (annotation::isMarkedAsDictionaryBacking(node)) emit(Ev::DICTIONARY_MAKER, node);
    visitChildren(node);
  }
  void visit(parser::GroupExpression* node) override { walk(node->expression.get()); }
  void visit(parser::SequenceExpression* node) override { visitChildren(node); }
  void visit(parser::UpdateExpression* node) override { walk(node->argument.get()); }
  // Its children in the order visitChildren walks them, each through walk.
  [[gnu::noinline]] void visit(parser::ConditionalExpression* node) override {
    walk(node->test.get());
    walk(node->consequent.get());
    walk(node->alternate.get());
  }
  void visit(parser::FunctionExpression* node) override {
    walk(node->returnType.get());
    for (const auto& param : node->params) walk(param.get());
    walk(node->body.get());
  }
  // The instanceof that the expression was made from, when there is one.
  void emitOriginalTest(parser::Expression* node) {
    if (phase != Phase::MARK_USED || !originalInstanceofMarked || !holdsRecords(node)) return;
    const auto* types = annotation::getOriginalInstanceofTypes(node);
    if (types == nullptr || types->first.getKind() == ZorvType::Kind::NONE) return;
    emit(Ev::ORIGINAL_TEST, node);
  }
  [[gnu::noinline]] void visit(parser::UnaryExpression* node) override {
    emitOriginalTest(node);
    walk(node->argument.get());
  }
  [[gnu::noinline]] void visit(parser::LogicalExpression* node) override {
    emitOriginalTest(node);
    walk(node->left.get());
    walk(node->right.get());
  }
  [[gnu::noinline]] void visit(parser::BinaryExpression* node) override {
    using Op = parser::BinaryExpression::Op;
    if (node->op == Op::IN) {
      if (annotation::getSystemDictElementType(node).getKind() != ZorvType::Kind::NONE) emit(Ev::OWN_PROPERTY, node);
    } else if (node->op == Op::INSTANCEOF && phase == Phase::MARK_USED) {
      const auto& symbol = global_annotation::getSymbolOfDecl(node->right.get());
      if (symbol != nullptr && (symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE)) {
        emit(Ev::INSTANCEOF, node);
      }
    } else {
      emitOriginalTest(node);
    }
    walk(node->left.get());
    walk(node->right.get());
  }
  [[gnu::noinline]] void visit(parser::AssignmentExpression* node) override {
    // Right before left, as visitChildren walks them.
    walk(node->right.get());
    walk(node->left.get());
    if (node->right != nullptr && node->left != nullptr) emitConversion(node->right.get(), node->left.get());
  }

  void argumentReports(const std::vector<std::unique_ptr<parser::Expression>>& arguments, const ZorvType& callee) {
    // The information run records conversions from dictionaries only, the marking runs
    // casts between structs only: the parameter types are not needed unless an
    // argument can take part.
    if (phase != Phase::MARK_USED ? !anyDictionary(arguments) : !anyMayHoldStruct(arguments)) return;
    const auto params = callee.getParamTypes(static_cast<int>(arguments.size()));
    if (params == nullptr) return;
    for (std::size_t i = 0; i < arguments.size() && i < params->size(); ++i) {
      if (arguments[i] != nullptr) conversionReport(arguments[i].get(), (*params)[i]);
    }
  }

  static bool anyMayHoldStruct(const std::vector<std::unique_ptr<parser::Expression>>& arguments) {
    for (const auto& argument : arguments) {
      if (argument != nullptr && mayHoldStruct(typeOf(argument.get()).getKind())) return true;
    }
    return false;
  }

  bool anyDictionary(const std::vector<std::unique_ptr<parser::Expression>>& arguments) const {
    for (const auto& argument : arguments) {
      if (argument != nullptr && finder.isSystemDictionary(typeOf(argument.get()))) return true;
    }
    return false;
  }

  // The argument reports of a call, left out when no argument can take part: none
  // holds a struct (a marking run) or none is a dictionary (the information run).
  void emitArguments(Ev kind, parser::Expression* node,
                     const std::vector<std::unique_ptr<parser::Expression>>& arguments) {
    if (phase == Phase::MARK_USED ? !anyMayHoldStruct(arguments) : !anyDictionary(arguments)) return;
    emit(kind, node);
  }

  [[gnu::noinline]] void visit(parser::NewExpression* node) override {
    const auto& symbol = global_annotation::getSymbolOfDecl(node->callee.get());
    if (auto* constructor = nodeAs<parser::ConstructorDeclaration>(symbol.get())) {
      emitConstructor(constructor);
      walkAll(node->arguments);
      emitArguments(Ev::NEW_ARGUMENTS, node, node->arguments);
      return;
    }
    walk(node->callee.get());
    walkAll(node->arguments);
  }

  [[gnu::noinline]] void visit(parser::CallExpression* node) override {
    emitOriginalTest(node);
    // A call without records is neither transparent nor has inferred generic
    // arguments: most calls have none.
    const bool records = holdsRecords(node);
    // A call that names a polyfill is always marked transparent too.
    if (records && global_annotation::isTransparentCall(node)) {
      if (finder.isStdLibUsed() && annotation::isMarkAsDceFlagCall(node)) emit(Ev::DCE_FLAG, node);
      if (!node->arguments.empty()) walk(node->arguments.back().get());
      return;
    }
    walk(node->callee.get());
    walkAll(node->arguments);
    if (typeOf(node->callee.get()).getKind() == ZorvType::Kind::CALLABLE) {
      emitArguments(Ev::CALL_ARGUMENTS, node, node->arguments);
    }
    if (records && phase == Phase::MARK_USED && annotation::getInferredGenericArgs(node) != nullptr) {
      emit(Ev::INFERRED_ARGS, node);
    }
  }

  [[gnu::noinline]] void visit(parser::MemberExpression* node) override {
    const auto& symbol = global_annotation::getSymbolOfDecl(node);
    if (symbol != nullptr && symbol->kind == Symbol::Kind::ENUM) return;
    walk(node->object.get());
    if (node->computed) {
      walk(node->property.get());
      return;
    }
    parser::Node* declaration = nodeOf(symbol.get());
    if (declaration == nullptr) return;
    if (auto* variable = parser::dyn_cast<parser::VariableDeclarator>(declaration)) {
      if (!hasModifier(variable, Modifiers::STATIC) &&
          !(holdsRecords(variable) && annotation::isMarkedAsTargetedByDce(variable))) {
        return;
      }
    }
    const ZorvType& objectType = typeOf(node->object.get());
    if (objectType.getKind() == ZorvType::Kind::STRUCT && astutils::declarations::ifNonStaticStructMethod(symbol)) {
      if (auto* method = parser::dyn_cast<parser::FunctionDeclaration>(declaration)) {
        emitMethodCall(method, objectType.getStructSymbol().get());
        return;
      }
    }
    emitSymbol(symbol.get());
  }

 private:
  std::unordered_map<symbol_table::Class*, parser::ConstructorDeclaration*> mainConstructorCache;
  const GlobalSymbolFinder& finder;
  const NodeModifiersManager& modifiersManager;
  const std::vector<Symbol*>& moduleStaticConstructors;
  ErrorLog* errorLog;
  Phase phase = Phase::COLLECT_CODE_INFO;
  CodeInfo codeInfo;
  DceResult result;
  // The number of nodes the last marking run kept: the next one keeps about as many.
  size_t lastUsedCount = 0;
  // The placeholder names the lowering made, most of them for variables it declared.
  size_t loweringNames = 0;
  // The classes and interfaces declared in the trees, when the hints told.
  size_t declaredStructs = 0;
  common::LinkedHashSet<parser::ExternalDeclarator*> unreferencedExternals;
  // The used classes not handed out yet, in the order first met.
  std::vector<symbol_table::Class*> newlyUsedClasses;
  // The classes queued in this run, handed out or not.
  RunSet<symbol_table::Class> queuedClasses;
  std::unordered_map<parser::ClassDeclaration*, std::vector<parser::FunctionDeclaration*>> pendingOverriders;
  // Waiting overriders whose own overriders have been handled.
  std::unordered_set<parser::FunctionDeclaration*> waitingOverriders;
  std::unordered_map<Symbol*, std::vector<Symbol*>> pendingPrototypeFields;
  // The variables used in this run.
  RunSet<Symbol> usedVariableSymbols;
  std::unordered_map<symbol_table::Struct*, common::LinkedHashSet<ZorvType>> ancestorTypes;
  struct StructPairHash {
    size_t operator()(const std::pair<symbol_table::Struct*, symbol_table::Struct*>& pair) const {
      return std::hash<symbol_table::Struct*>()(pair.first) * 31 + std::hash<symbol_table::Struct*>()(pair.second);
    }
  };
  // The pairs of structs, unordered, that conversions met in this run; looked up
  // only, never iterated.
  std::unordered_set<std::pair<symbol_table::Struct*, symbol_table::Struct*>, StructPairHash> metStructPairs;
  // The used classes in the order the marking run met them.
  std::vector<symbol_table::Class*> markedClasses;
  // The classes that a run-time test reads from a value not typed by a class.
  common::LinkedHashSet<symbol_table::Class*> testedClasses;
  // Asked for every used class; base lists stay as they are during a run.
  ExceptionClassCache exceptionClasses{finder};
  // Kept across runs: UnusedExternal is raised once per declarator and compilation.
  std::unordered_set<parser::ExternalDeclarator*> warnedExternals;
  std::vector<std::function<void()>> deferred;
  uint32_t depth = 0;
  // The record of each declaration or body met, by number; kept from one marking run
  // to the next, as are the lists of the bodies (a function's, a constructor's own, the
  // member list of a class, a fake constructor's block, a variable's or external's
  // initialiser, the main program). The table is looked up only.
  common::PointerMap<parser::Node, uint32_t> declIndex;
  std::vector<Decl> decls;
  // The lists of all bodies, one after the other; a list gathered again is appended.
  ListArray<Edge> edges;
  ListArray<void*> operands;
  ListArray<MethodCall> methodCalls;
  ListArray<Local> locals;
  // Per block list, where the edges of each statement end, counted from the list's begin.
  ListArray<uint32_t> statementEnds;
  // The number of lists gathered since they were last all dropped.
  uint32_t listCount = 0;
  // Tells the walks apart: the information run and each marking run.
  uint32_t walkRun = 0;
  // The declarations the information run walked.
  RunSet<parser::Node> visited;
  // Whether a list is being gathered.
  bool gathering = false;
  // Whether the variables met are folded into the list being gathered as locals.
  bool foldingLocals = false;
  // Whether a statement with the prototype modifier was met since the walk of a
  // class's members began.
  bool prototypeFieldMet = false;
  // Whether the lists gathered now may replace lists of an earlier run.
  bool reGathering = false;
  // Whether the lowering marked tests made from instanceof expressions.
  bool originalInstanceofMarked = false;
  // Classes that markClassAsUsed found walked and handed out in this run, by the
  // address of their declaration: such a pair stays so for the run, so a later
  // meeting returns at once. Looked up only, never iterated.
  struct MarkedClass {
    parser::ClassDeclaration* declaration = nullptr;
    symbol_table::Class* symbol = nullptr;
  };
  static constexpr unsigned MARKED_CLASS_BITS = 6;
  std::array<MarkedClass, size_t{1} << MARKED_CLASS_BITS> markedClassCache{};
  // The result of the last marking run.
  uint64_t lastResult = 0;
  // Runs the tasks that gather lists ahead, on taskThreads threads; none gather
  // ahead with one thread.
  common::TaskRunner runTasks;
  size_t taskThreads = 1;
  // The records of the bodies whose lists were gathered ahead in the current run.
  std::vector<uint32_t> aheadRecords;
};

// ---- Facade ----

Dce::Dce(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiersManager,
         const std::vector<Symbol*>& moduleStaticConstructors, ErrorLog* errorLog)
    : impl(std::make_unique<PImpl>(finder, modifiersManager, moduleStaticConstructors, errorLog)) {}

Dce::~Dce() = default;

void Dce::markAllUsedFunctions(Maybe<parser::Program*> mainProgram, const Programs& programs, DceResult* out) {
  impl->markAllUsedFunctions(mainProgram, programs, out);
}

Dce::CodeInfo Dce::collectCodeInfo(Maybe<parser::Program*> mainProgram, const Programs& programs,
                                   const CodeInfoHints* hints) {
  return impl->collectCodeInfo(mainProgram, programs, hints);
}

void Dce::noteOriginalInstanceofMarks() { impl->noteOriginalInstanceofMarks(); }

void Dce::noteLoweringNames(size_t count) { impl->noteLoweringNames(count); }

void Dce::setTaskRunner(common::TaskRunner runner, size_t threads) { impl->setTaskRunner(std::move(runner), threads); }

bool Dce::recordsDictionaryConversion(const GlobalSymbolFinder& finder, const parser::Expression* value,
                                      const ZorvType& target) {
  const ZorvType& source = typeOf(value);
  if (!finder.isSystemDictionary(source) || source == target) return false;
  if (!finder.isSystemObject(target) && !finder.isSystemDictionary(target)) return false;
  const auto* call = parser::dyn_cast<parser::CallExpression>(value->parent);
  return call == nullptr || call->callee.get() == value;
}

}  // namespace zorv::compiler
