#pragma once

// The visitors of the inliner, shared by its source files: the call walk that
// inlines marked library calls and sends calls on one-value wrappers to free
// twins of their methods, the substitution of parameters and receivers in
// copied expressions, the rewrite of same-class method calls into twin calls,
// and the final walk that drops wrapper objects that need not exist.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/PointerMap.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser {
class Type;
namespace nodeutils {
struct StatementRange;
}  // namespace nodeutils
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Struct;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AstNodeCreator;
class GlobalSymbolFinder;
class NodeModifiersManager;
class SystemDictionaryInfo;

namespace inliner {

using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
using ExprSlot = std::unique_ptr<parser::Expression>*;
// What stands for a parameter (or a twin's field, or `this`): the first use takes
// the expression itself, each later use a copy of it as placed by the first.
// An expression still owned here when the entry dies dies with it.
struct Substitute {
  std::unique_ptr<parser::Expression> expression;
  parser::Expression* placed = nullptr;
};
// Replacements by symbol: the parameters of one library function (or a twin's
// field and parameters), so a few entries searched in place, with no hashing and
// no allocation per entry.
class SubstitutionMap {
 public:
  void reserve(size_t count) { entries.reserve(count); }
  // The entry of the symbol, added empty when there is none.
  Substitute& operator[](const SymbolPtr& symbol) {
    if (Substitute* found = find(symbol)) return *found;
    return entries.emplace_back(symbol.get(), Substitute{}).second;
  }
  // The entry of the symbol, or null.
  Substitute* find(const SymbolPtr& symbol) { return find(symbol.get()); }
  Substitute* find(const symbol_table::Symbol* symbol) {
    for (auto& [key, substitute] : entries) {
      if (key == symbol) return &substitute;
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<const symbol_table::Symbol*, Substitute>> entries;
};

// The last type question asked at one node of a function's returned expression,
// with its answer, an entry of SubstitutedTypes that stays in place.
struct SiteAnswer {
  ZorvType leaf;
  ZorvType argument;
  const ZorvType* answer = nullptr;
};

// A node of a function's returned expression as the substituting copy meets it:
// the copies of the function follow these steps, worked out once, in place of
// asking each node what it is on every copy. The steps of an expression are its
// nodes in the order the copy meets them, children after their parent, null
// children left out.
struct CopyStep {
  enum class Action : uint8_t {
    COPY,        // copied, its children after it
    PARAMETER,   // a reference to a parameter: its substitute takes its place
    RECEIVER,    // `this` or `super`: the call's receiver takes its place
    FIELD_READ,  // a member read through `this`
    // The instantiation that an unsafe cast calls: its type arguments, which
    // nothing after the inliner reads of a cast that emits nothing, are left out.
    BARE_INSTANTIATION,
  };
  parser::Expression* source = nullptr;
  // The parameter a PARAMETER or FIELD_READ node stands for, when `keyed`.
  const symbol_table::Symbol* symbol = nullptr;
  // One past the last step of the node's subtree.
  uint32_t end = 0;
  Action action = Action::COPY;
  bool keyed = false;
  // A call, whose type takes the receiver's generic arguments.
  bool call = false;
  // The subtree holds a node that is not COPY, or a call: without them it is
  // copied whole, as a plain clone.
  bool changes = false;
  bool holdsCall = false;
  // The type question of the copies at the node (a call's type, or a leaf's), kept
  // with the step so that asking it again needs no lookup by node.
  mutable SiteAnswer typeAnswer;
};

// What a copy made in one walk holds beyond the nodes it takes over as they are:
// the member reads it makes node by node, whose objects may differ from their
// sources', and the types of the casts it puts on substitutes.
struct CopyAdditions {
  std::vector<parser::MemberExpression*> members;
  std::vector<const ZorvType*> casts;
};

// The type of a parameter or receiver leaf of a generic function as the
// argument that takes its place makes it: the leaf's type with the generic
// arguments of the argument's type put in. Each answer depends on the two types
// alone, so it is computed once for the whole walk; the keys hold their types,
// so no entry can go stale.
class SubstitutedTypes {
 public:
  explicit SubstitutedTypes(const ITypeUtils& typeUtils) : typeUtils(typeUtils) {}
  // Set while walks on several threads share the type services: the questions not
  // answered here yet are then put to them under the lock.
  void shareTypeUtilsUnder(std::mutex* lock) { typeUtilsLock = lock; }
  const ZorvType& substitute(const ZorvType& leafType, const ZorvType& argumentType);
  // The same answer for a leaf of a function's returned expression, the site: the
  // last question asked there, kept with its answer, is answered by two comparisons,
  // as the copies of one function mostly ask it again with the same types. A site
  // whose types differ from the kept ones is asked anew.
  const ZorvType& substitute(const parser::Node* site, const ZorvType& leafType, const ZorvType& argumentType);
  // The same with the site's last question and answer kept by the caller.
  const ZorvType& substitute(SiteAnswer& site, const ZorvType& leafType, const ZorvType& argumentType);
  // Whether the type gives generic arguments to put in; computed once per type
  // for the whole walk.
  bool hasGenericArgs(const ZorvType& argumentType) {
    auto [found, added] = genericArgsKnown.try_emplace(argumentType, false);
    if (added) {
      std::unique_lock<std::mutex> hold = holdTypeUtils();
      found->second = typeUtils.buildGenericArgsMap(argumentType) != nullptr;
    }
    return found->second;
  }

 private:
  using Key = std::pair<ZorvType, ZorvType>;
  // A key to look up without copying the two types.
  struct KeyView {
    const ZorvType& first;
    const ZorvType& second;
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(const Key& key) const noexcept { return of(key.first, key.second); }
    size_t operator()(const KeyView& key) const noexcept { return of(key.first, key.second); }
    static size_t of(const ZorvType& first, const ZorvType& second) noexcept;
  };
  struct KeyEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.first == b.first && a.second == b.second;
    }
  };
  std::unique_lock<std::mutex> holdTypeUtils() const {
    return typeUtilsLock != nullptr ? std::unique_lock<std::mutex>(*typeUtilsLock) : std::unique_lock<std::mutex>();
  }

  const ITypeUtils& typeUtils;
  std::mutex* typeUtilsLock = nullptr;
  std::unordered_map<Key, ZorvType, KeyHash, KeyEqual> known;
  // The entry of the last answer: the copies of one function ask the same
  // question in a row, which two comparisons then answer without hashing.
  const std::pair<const Key, ZorvType>* last = nullptr;
  common::PointerMap<parser::Node, SiteAnswer> bySite;
  std::unordered_map<ZorvType, bool> genericArgsKnown;
};

// Looks through groups, generic instantiations, casts that keep the type and
// transparent calls; detaches nothing.
parser::Expression* skipTransparentWrappers(parser::Expression* expression);

// When the member read takes the field that the construction's one argument
// sets, through a constructor that only sets fields: the index of that argument
// (after the arguments lowering added in front); else kNoFieldRead.
inline constexpr size_t kNoFieldRead = static_cast<size_t>(-1);
size_t constructedFieldRead(const parser::MemberExpression* node, const parser::NewExpression* construction);
// The same for a construction by the constructor with the given number of arguments.
size_t storedFieldIndex(const parser::MemberExpression* node, const symbol_table::Symbol* constructor,
                        size_t argumentCount);

// The declaring function of the symbol a callee refers to; null for anything else.
parser::FunctionDeclaration* calledFunction(const parser::Expression* callee);

// The base of the inliner's visitors, which replace the expressions they visit:
// it tracks the expression slots and finds and fills the slot of a visited node.
// A walk that replaces few of the nodes it visits turns tracking off and finds
// their slots through their parents.
class _SlotReplacingVisitor : public parser::VisitorVisitChildrenByDefault {
 public:
  _SlotReplacingVisitor() { trackExprSlots = true; }
  ~_SlotReplacingVisitor() override;

  using VisitorVisitChildrenByDefault::visit;

 protected:
  // The slot on top of the stack when it holds the node; else null, so that a
  // node reached without an owning slot is never replaced.
  ExprSlot ownSlot(const parser::Expression* node) const;
  // Moves the replacement into the slot, under the parent of the node it
  // replaces, which is destroyed.
  static void replaceInSlot(ExprSlot slot, std::unique_ptr<parser::Expression> replacement);
};

class _CallInlineVisitor final : public parser::SkipTypeAnnotations<_SlotReplacingVisitor> {
 public:
  // The dictionary class is null when the program has none.
  _CallInlineVisitor(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                     const ITypeUtils& typeUtils, AstModifyHelper& modifyHelper, AstNodeCreator& nodeCreator,
                     const symbol_table::Struct* dictionaryClass);
  ~_CallInlineVisitor() override;

  using SkipTypeAnnotations<_SlotReplacingVisitor>::visit;
  void visit(parser::Identifier* node) override;
  void visit(parser::FunctionDeclaration* node) override;
  void visit(parser::CallExpression* node) override;
  void visit(parser::MemberExpression* node) override;
  void visit(parser::NewExpression* node) override;
  void visit(parser::FormalParameter* node) override;
  void visit(parser::GenericParameter* node) override;
  void visit(parser::VariableStatement* node) override;
  void visit(parser::VariableDeclaration* node) override;
  void visit(parser::VariableDeclarator* node) override;
  void visit(parser::Enumerator* node) override;
  void visit(parser::StatementModifier* node) override;
  void visit(parser::ExpressionStatement* node) override;
  void visit(parser::ReturnStatement* node) override;
  void visit(parser::BinaryExpression* node) override;
  void visit(parser::CastExpression* node) override;
  void visit(parser::GenericInstantiation* node) override;
  void visit(parser::FunctionExpression* node) override;
  void visit(parser::ConstructorDeclaration* node) override;
  void visit(parser::ClassDeclaration* node) override;
  void visit(parser::InterfaceDeclaration* node) override;
  void visit(parser::EnumDeclaration* node) override;
  void visit(parser::BlockStatement* node) override;

  // The statements of the function's body that the last walk must enter, in
  // order, when it can pass over the rest of the function apart from its
  // return type; else null.
  const std::vector<uint32_t>* statementsForLastWalk(const parser::FunctionDeclaration* function) const;
  // The same for a constructor, whose parameters the last walk then passes over too.
  const std::vector<uint32_t>* statementsForLastWalk(const parser::ConstructorDeclaration* constructor) const;

  // Walks the function's children the first time only.
  void visitFunctionOnce(parser::FunctionDeclaration* function);
  // Whether the function's walk has started and not yet ended.
  bool isBeingWalked(parser::FunctionDeclaration* function) const {
    const FunctionRecord* record = findRecord(function);
    return record != nullptr && record->walking;
  }
  // Inlines or redirects the call held in the slot; with no slot given, in the slot
  // of its parent that holds it, and a call that none holds stays.
  void processCall(parser::CallExpression* call, ExprSlot slot);
  // Replaces the call, held in the slot, by the substituted copy of what the
  // function returns; false, with nothing changed, when its body ends in no
  // expression or in one that names variables of the body.
  bool inlineCall(parser::CallExpression* call, parser::FunctionDeclaration* function, ExprSlot slot);
  // Inlines the call, held in the slot, whose callee's object is a value with a
  // deferred boxing, when the copy reads that value wherever it reads the wrapper's
  // field, as inlineCall would after taking the value out of the construction: the
  // wrapper is never built. False, with the call as it was, otherwise.
  bool inlineOnBoxedValue(parser::CallExpression* call, parser::MemberExpression* callee,
                          const AstModifyHelper::DeferredBoxing& boxing, ExprSlot slot);
  // The twin of the method, made on first request with the field that holds the
  // wrapped value; empty when the method cannot have one now.
  SymbolPtr createFreeTwin(parser::FunctionDeclaration* method, const SymbolPtr& field);
  // new C(x).m(a...), held in the slot, becomes twin(x, a...).
  void rewriteNewReceiverCall(parser::CallExpression* call, const SymbolPtr& twin, ExprSlot slot);
  // d.m(a...), held in the slot, becomes twin(d.valueOf(), a...).
  void rewriteDictReceiverCall(parser::CallExpression* call, const SymbolPtr& twin, ExprSlot slot);

  const GlobalSymbolFinder& finder;
  const NodeModifiersManager& modifiers;
  const ITypeUtils& typeUtils;
  AstModifyHelper& modifyHelper;
  AstNodeCreator& nodeCreator;
  // What the walk knows of a function: one record, found once per call.
  struct FunctionRecord {
    // The function; set on the records a task makes, which are joined in after it.
    parser::FunctionDeclaration* function = nullptr;
    // Instead of a function, the constructor whose walk the record holds.
    parser::ConstructorDeclaration* constructor = nullptr;
    // Its walk has started (or it needs none).
    bool started = false;
    // Its walk has started and not yet ended.
    bool walking = false;
    // The marks below were read, at the first call that reached processCall; none
    // of them changes during the walk once a function has been called.
    bool marksRead = false;
    // A library function that is neither internal nor native.
    bool inlinable = false;
    bool forceInline = false;
    bool condInline = false;
    // Its walk met, outside the statements of its body, no edit, no function,
    // class or generic parameter nested in it and no node the last walk could
    // change: a type node of the dictionary class, a dictionary construction,
    // the field read of a construction, a member read of a dictionary. Only a
    // function walked by walkOnce, or a constructor walked once, can have it; a
    // new body clears it.
    bool passable = false;
    // The body's statements in which the walk met one of those, in order.
    std::vector<uint32_t> keptStatements;
    // The body and its length when the walk ended.
    const parser::BlockStatement* body = nullptr;
    size_t statementCount = 0;
  };
  // Reads the function's inlining marks into its record, the first time only.
  static void readMarks(FunctionRecord& record, parser::FunctionDeclaration* function);
  // Whether the function is marked to be inlined into this call.
  bool isMarkedForCall(const FunctionRecord& record, parser::FunctionDeclaration* function,
                       const parser::CallExpression* call) const;
  // Marks a function whose body needs no walk.
  void markWalked(parser::FunctionDeclaration* function) { recordOf(function).started = true; }
  // Walks the function's children the first time only.
  void walkOnce(parser::FunctionDeclaration* function, FunctionRecord& record);
  // Visits the name a declaration declares only when it is marked as a reference:
  // the visit of any other name finds nothing to replace, and declarations name
  // hundreds of thousands of variables, parameters and functions.
  void visitDeclaredName(parser::Identifier* name);

  // The record of the function, added empty at the first request. A task's walk
  // uses the shared record of a function that was walked and whose marks were read
  // as it is, without changing it; any other record it adds as a copy of its own.
  FunctionRecord& recordOf(parser::FunctionDeclaration* function) {
    FunctionRecord*& record = functionRecords.emplace(function, nullptr);
    if (record == nullptr) record = addRecord(function);
    return *record;
  }
  const FunctionRecord* findRecord(const parser::FunctionDeclaration* function) const {
    FunctionRecord* const* record = functionRecords.find(function);
    if (record != nullptr) return *record;
    return shared != nullptr ? shared->findRecord(function) : nullptr;
  }
  FunctionRecord* addRecord(parser::FunctionDeclaration* function);
  // The record of a constructor's walk, added empty at the first request. Only the
  // walk that meets the constructor in the tree makes it: no task shares it.
  FunctionRecord& constructorRecordOf(parser::ConstructorDeclaration* constructor) {
    FunctionRecord*& record = constructorRecords.emplace(constructor, nullptr);
    if (record == nullptr) {
      record = &functionWalks.emplace_back();
      record->constructor = constructor;
    }
    return *record;
  }
  // Walks the constructor's parameters and body as the walk of a function's.
  void walkConstructor(parser::ConstructorDeclaration* constructor, FunctionRecord& record);

 public:
  // Makes the visitor the walk of a task, which walks runs of its own while
  // other tasks walk others: it reads the records and marks of the shared walk,
  // and keeps what it adds to them, to be joined in by joinTaskRecords. The lock
  // guards the services of the helper and the type services that are not made for
  // several threads.
  void workForTask(const _CallInlineVisitor& sharedWalk, std::mutex& servicesLock);
  // Walks a run of a program's top-level statements, each as the walk of the program
  // does; as a task once the visitor works for one.
  void walkRun(const parser::nodeutils::StatementRange& run);
  // Adds the walks of functions the task made, record by record in the order it made
  // them, with their marks, to the records that lack them; the walks are moved out.
  void joinTaskRecords(_CallInlineVisitor& task);
  // Whether the function is marked for inlining and neither internal nor native.
  static bool inlinableByMarks(parser::FunctionDeclaration* function);
  // Whether a task can walk a run of a program, whose calls of functions outside the
  // program are listed, with nothing but its own nodes and the task's records
  // changed, and with the results of the shared walk: every such function that may
  // be inlined has been walked, each call that could make a twin, or that would copy
  // by the slow path, inlines for sure or goes to no twin. Reads the marks and the returned
  // facts of the functions into the shared records (as the walk would).
  bool canWalkAsTask(const std::vector<std::pair<parser::CallExpression*, parser::FunctionDeclaration*>>& calls);

 private:
  // Builds the wrapper of the member's deferred boxing, under the lock in a task.
  void buildBoxing(parser::MemberExpression* member);
  // Whether the function is an instance method of a class, whose calls may make it a twin.
  bool mayGetTwin(parser::FunctionDeclaration* function) const;
  // Whether an attempt of the task's walk to inline the call of the function (null:
  // one without arguments; the walk does not change their number) takes only the
  // paths a task can take, as inlineAttemptOf decides them for a receiver of a class type:
  // gathers no arguments, copies in one walk. Sets `inlines` when the attempt
  // surely replaces the call. A forwarding that leads to another is not followed:
  // the call is left to the walk on this thread.
  bool attemptFitsTask(const parser::CallExpression* call, parser::FunctionDeclaration* function, bool& inlines,
                       bool followForwarding = true);
  // Whether a task's walk can take the call of the instance method that it may not
  // inline: the call makes no twin, and the unboxing of a dictionary receiver that
  // it may make is inlined by the task.
  bool twinPathFitsTask(parser::CallExpression* call, parser::FunctionDeclaration* method);
  // Whether the unboxing of a dictionary is surely inlined by a task; asked once per
  // program checked, as nothing changes meanwhile.
  bool dictionaryUnboxingFitsTask();
  bool dictionaryUnboxingFitsTaskNow();
  enum class Known : uint8_t { UNKNOWN, YES, NO };
  Known unboxingFits = Known::UNKNOWN;
  // Runs the helper's edit under the lock in a task.
  template <class Edit>
  decltype(auto) withServices(Edit edit) {
    if (servicesLock == nullptr) return edit();
    const std::lock_guard<std::mutex> hold(*servicesLock);
    return edit();
  }
  // The walk whose records a task reads; null outside tasks.
  const _CallInlineVisitor* shared = nullptr;
  std::mutex* servicesLock = nullptr;

 public:
  // The records stay in place while more are added: a walk holds its own.
  std::deque<FunctionRecord> functionWalks;
  common::PointerMap<parser::FunctionDeclaration, FunctionRecord*> functionRecords;
  common::PointerMap<parser::ConstructorDeclaration, FunctionRecord*> constructorRecords;
  AstModifyHelper::QueuedTasks queuedTasks;

  // The last walk enters the statement of the function walked now that holds
  // the nodes visited now; the whole function when they lie outside its body's
  // statements.
  void keepForLastWalk() {
    if (walkedNow.empty()) return;
    Walk& walk = walkedNow.back();
    if (!walk.record->passable || walk.statementKept) return;
    if (walk.statement < 0) {
      walk.record->passable = false;
      return;
    }
    walk.statementKept = true;
    walk.record->keptStatements.push_back(static_cast<uint32_t>(walk.statement));
  }
  // Whether the last walk can still pass over the nodes visited now: the tests
  // of what that walk would change are made only then.
  bool passableNow() const {
    return !walkedNow.empty() && walkedNow.back().record->passable && !walkedNow.back().statementKept;
  }
  // Replaces the node in the slot as an edit of the function walked now.
  void edit(ExprSlot slot, std::unique_ptr<parser::Expression> replacement) {
    keepForLastWalk();
    replaceInSlot(slot, std::move(replacement));
  }
  // Whether the last walk could replace a node of the type subtree.
  bool typeMayChange(const parser::Type* type) const;
  // Whether the type is one of the dictionary class.
  bool isDictionaryType(const ZorvType& type) const {
    return dictionaryClass != nullptr && type.getKind() == ZorvType::Kind::STRUCT &&
           type.getStructSymbol().get() == dictionaryClass;
  }
  // Whether the last walk could replace the member read: the read of the field that a
  // construction sets, or a read of a dictionary. Defined with the walk's visits.
  inline bool lastWalkMayReplace(parser::MemberExpression* node) const;
  // Whether the last walk could replace the construction: a dictionary built with
  // arguments. Defined with the walk's visits.
  inline bool lastWalkMayReplace(const parser::NewExpression* node) const;

 private:
  // The field a wrapper receiver holds its value in, or empty when the call's
  // receiver is no wrapper that can be seen through.
  SymbolPtr wrappedField(parser::CallExpression* call, parser::FunctionDeclaration* function,
                         parser::Expression* receiver);
  // The first instance field of each dictionary class asked about; empty for a
  // class without one, which is asked again.
  common::PointerMap<symbol_table::Struct, SymbolPtr> firstFields;

  // Whether the method's walked body reads the object only through the field
  // and through calls of methods of its class that can have twins themselves:
  // a twin has no `this`, so any other use would be lost.
  bool usesThisOnlyThroughField(parser::FunctionDeclaration* method, const SymbolPtr& field,
                                std::unordered_set<parser::FunctionDeclaration*>& checking);

  // What inlining asks of a function's returned expression, which stays as it is
  // once the function has been walked, unless its body is replaced.
  struct ReturnedFacts {
    const parser::Node* body = nullptr;
    const parser::Expression* returned = nullptr;
    // What copies are made from: the returned expression, or in a task a private
    // clone of it, which no other thread reads, as a copy moves the children of the
    // node it copies out and back. The steps and field reads are of this one.
    parser::Expression* copySource = nullptr;
    std::shared_ptr<parser::Expression> privateClone;
    // It names variables that the body declares outside it.
    bool refersToBodyLocals = false;
    // It calls an instance method of the function's own class on `this` or by name.
    bool callsOwnMethod = false;
    // Every node of it can be copied with the substitutions made on the way.
    bool copyableInOneWalk = false;
    // A node of it that a copy takes over as it is could be changed by the last walk.
    bool copiesNeedLastWalk = false;
    // Its `this` and `super` leaves, each the object of a read of one field, in
    // order: a copy for a receiver built from its one value reads the value
    // instead. Empty when it has no such leaf or uses `this` otherwise.
    std::vector<const parser::MemberExpression*> thisFieldReads;
    // The steps of a copy made in one walk; empty when it cannot be made so.
    std::vector<CopyStep> copySteps;
    // Whether each field read, its receiver's type put in, reads a receiver of the
    // type asked last: a function of the two alone, which the calls of one method
    // mostly ask again with the same type.
    ZorvType readsTestedType;
    bool readsTested = false;
    bool readsMatchType = false;
  };
  ReturnedFacts& returnedFacts(parser::FunctionDeclaration* function, parser::Expression* returned);
  // How an attempt to inline a call of the function goes, decided before anything is
  // moved: the one decision of the walk's inlining paths and of the task check.
  struct InlineAttempt {
    // The call is replaced: the returned expression names no variable of the body,
    // and the arguments cover the parameters.
    bool replaces = false;
    // The arguments of the variadic parameter are gathered into a new array literal.
    bool gathers = false;
    // The substituted copy is made in one walk; else a clone of the returned
    // expression is walked by the replacer, after the converter of calls of the
    // function's own methods when the receiver is of a class type.
    bool inOneWalk = false;
  };
  // With the facts of the function's returned expression, or null when its body ends
  // in none, for the call (null: one without arguments); `classReceiver` when the
  // call's receiver, which takes the place of `this`, is of a class type.
  static InlineAttempt inlineAttemptOf(const ReturnedFacts* facts, const parser::FunctionDeclaration* function,
                                       const parser::CallExpression* call, bool classReceiver);
  // Whether the last walk could change the node itself: the member reads and
  // constructions it replaces, the dictionary types it replaces in casts and
  // instantiations. A copy made in one walk holds no node of another kind that the
  // last walk changes (such as a function).
  bool lastWalkMayChange(parser::Expression* node) const;
  // The list a copy made in one walk fills for copyNeedsLastWalk, emptied; null when
  // the last walk enters the nodes visited now anyway.
  CopyAdditions* copyAdditions() {
    if (!passableNow()) return nullptr;
    additions.members.clear();
    additions.casts.clear();
    return &additions;
  }
  // Whether the last walk could change the copy of the function's returned
  // expression made in one walk, placed, with what copyAdditions lists of it. What
  // the copy took over from the call (arguments, the receiver, its value) was judged
  // where it stood.
  bool copyNeedsLastWalk(const ReturnedFacts& facts, parser::Expression* copy) const;
  // Replaces the call in the slot by the copy made in one walk, as an edit that the
  // last walk must enter only when it could change the copy.
  void placeCopy(ExprSlot slot, std::unique_ptr<parser::Expression> copy, const ReturnedFacts& facts);
  CopyAdditions additions;
  // The test of readsValueInPlace on the field reads alone.
  bool readsMatchReceiver(ReturnedFacts& facts, const ZorvType& receiverType);
  // The value the receiver was built with, moved out of it, when every use of
  // `this` in the function's returned expression reads that value and the last
  // walk would leave the value in place of each read; else null, with nothing
  // moved.
  std::unique_ptr<parser::Expression> takeWrappedValue(ReturnedFacts& facts,
                                                       const parser::FunctionDeclaration* function,
                                                       parser::Expression* receiver);
  // The tests of takeWrappedValue past the constructor's: whether the copy can read
  // the value, wrapped in a receiver of the type, in place of each field read.
  bool readsValueInPlace(ReturnedFacts& facts, const parser::FunctionDeclaration* function, parser::Expression* value,
                         const ZorvType& receiverType);

  common::PointerMap<parser::FunctionDeclaration, ReturnedFacts> returnedFactsOf;
  // The walks under way, the innermost last: the function's record, its body,
  // and the statement of the body being walked (-1 outside them).
  struct Walk {
    FunctionRecord* record;
    const parser::BlockStatement* body;
    int64_t statement = -1;
    bool statementKept = false;
  };
  std::vector<Walk> walkedNow;
  const symbol_table::Struct* dictionaryClass;

 public:
  // The substituted leaf types of every copy the walk makes.
  SubstitutedTypes substitutedTypes;
};

class _IdReplacer final : public _SlotReplacingVisitor {
 public:
  _IdReplacer(const ITypeUtils& typeUtils, AstModifyHelper& modifyHelper, SubstitutionMap* substitutions,
              std::unique_ptr<parser::Expression> thisReplacement);
  ~_IdReplacer() override;

  using _SlotReplacingVisitor::visit;
  void visit(parser::Identifier* node) override;
  void visit(parser::IdentifierType* node) override;
  void visit(parser::MemberedType* node) override;
  void visit(parser::ArrayType* node) override;
  void visit(parser::CallbackType* node) override;
  void visit(parser::GenericInstantiationType* node) override;
  void visit(parser::ThisExpression* node) override;
  void visit(parser::SuperExpression* node) override;
  void visit(parser::CallExpression* node) override;
  void visit(parser::MemberExpression* node) override;

 private:
  void replaceBySubstitute(Substitute& source);

  const ITypeUtils& typeUtils;
  AstModifyHelper& modifyHelper;
  SubstitutionMap* substitutions;
  Substitute thisReplacement;
  bool hasThisReplacement;
  GenericArgsMapPtr thisGenericArgs;
  SubstitutedTypes substitutedTypes;
};

class _SameClassMethodToFreeFuncConverter final : public _SlotReplacingVisitor {
 public:
  _SameClassMethodToFreeFuncConverter(_CallInlineVisitor& inliner, const NodeModifiersManager& modifiers,
                                      AstNodeCreator& nodeCreator, symbol_table::Class* ownerClass);
  ~_SameClassMethodToFreeFuncConverter() override;

  using _SlotReplacingVisitor::visit;
  void visit(parser::CallExpression* node) override;

 private:
  _CallInlineVisitor& inliner;
  const NodeModifiersManager& modifiers;
  AstNodeCreator& nodeCreator;
  symbol_table::Class* ownerClass;
};

class _WrapperAutoBoxInlineVisitor final : public _SlotReplacingVisitor {
 public:
  // The dictionary class is null when the program has none; the call walk tells
  // which parts of functions the walk can pass over.
  _WrapperAutoBoxInlineVisitor(AstNodeCreator& nodeCreator, const SystemDictionaryInfo& dictionaryInfo,
                               const symbol_table::Struct* dictionaryClass, const _CallInlineVisitor& calls);
  ~_WrapperAutoBoxInlineVisitor() override;

  using _SlotReplacingVisitor::visit;
  void visit(parser::ArrayType* node) override;
  void visit(parser::CallbackType* node) override;
  void visit(parser::GenericInstantiationType* node) override;
  void visit(parser::FormalParameter* node) override;
  void visit(parser::FunctionDeclaration* node) override;
  void visit(parser::ConstructorDeclaration* node) override;
  void visit(parser::VariableDeclaration* node) override;
  void visit(parser::GenericInstantiation* node) override;
  void visit(parser::CastExpression* node) override;
  void visit(parser::FunctionExpression* node) override;
  void visit(parser::NewExpression* node) override;
  void visit(parser::MemberExpression* node) override;

  // Gives a type annotation of a fully inlined dictionary type the type "external".
  void replaceDictTypeNode(std::unique_ptr<parser::Type>& slot);

  // The functions the walk met since the last call, each after its children; none
  // of them destroyed.
  std::vector<parser::Node*> takeFunctions() {
    std::vector<parser::Node*> taken = std::move(functions);
    functions.clear();
    return taken;
  }

 private:
  bool isFullyInlined(const parser::Node* node);
  // Before the subtree of the node being visited is destroyed except for `kept`:
  // forgets the functions met since `mark` that lie outside `kept`.
  void keepFunctionsWithin(size_t mark, const parser::Node* kept);

  std::vector<parser::Node*> functions;
  // The answer of the dictionary record for each dictionary type met: the record
  // does not change during the walk, and a few types recur on many nodes.
  std::unordered_map<ZorvType, bool> fullyInlinedTypes;
  // The entry of the last answer; entries stay in place while the table grows.
  const std::pair<const ZorvType, bool>* lastFullyInlined = nullptr;

  AstNodeCreator& nodeCreator;
  const SystemDictionaryInfo& dictionaryInfo;
  const symbol_table::Struct* dictionaryClass;
  const _CallInlineVisitor& calls;
};

}  // namespace inliner
}  // namespace zorv::compiler
