#pragma once

// The composite tree rewrites that the transformation passes share: one object
// per compilation, owned by the helpers holder. It keeps the program-wide
// services, the symbol dependency graph, the node factory, the conditional-inline
// checker and the scope updater, and the holder classes that receive
// compiler-made free members.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/EnumBitSet.h"
#include "common/Maybe.h"
#include "common/Name.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Annotations.h"

namespace zorv::parser {
class BlockStatement;
class CallExpression;
class ClassDeclaration;
class ConstructorDeclaration;
class ConversionRule;
class Declaration;
class DoWhileStatement;
class Expression;
class ForStatement;
class FormalParameter;
class FunctionDeclaration;
class FunctionExpression;
class GenericParameter;
class Identifier;
class IfStatement;
class MemberExpression;
class Node;
class NumericLiteral;
class Parameter;
class Program;
class Statement;
class Structure;
class VariableDeclarator;
class VariableStatement;
class WhileStatement;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Class;
class Interface;
class Scope;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AstNodeCreator;
class AstTransformUtils;
class ConditionalInlineChecker;
class DceResult;
class FakeIdGen;
class GlobalSymbolFinder;
class IScopeUpdater;
class ITypeUtils;
class NodeModifiersManager;
class WrapperManager;

class AstModifyHelper {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using Graph = DirectedGraph<symbol_table::Symbol*>;
  using ScopePtr = std::shared_ptr<symbol_table::Scope>;
  using WeakScopePtr = std::weak_ptr<symbol_table::Scope>;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;
  using Statements = std::vector<std::unique_ptr<parser::Statement>>;

  // Which holder class receives a free internal member.
  enum class HolderType : uint32_t { GLOBAL = 0, MAIN_FILE = 1 };

  enum class MethodCreateOpt : uint32_t {
    FORCE_INLINE = 0,
    STATIC = 1,
    OVERRIDE = 2,
    PROPERTY = 3,
    CANT_CAUSE_SPLIT = 4,
    ADD_FIRST = 5,
    // The method's symbol goes into no scope: the caller enters it into the class's
    // scope later, under the method's name (AstNodeCreator::createFuncDecl).
    UNLISTED = 6,
  };
  using MethodCreateOpts = common::EnumBitSet<MethodCreateOpt>;

  // A deferred tree edit; empty when default-constructed. The callable may own
  // what it inserts: destroying an unrun task destroys that too.
  class QueuedTask {
   public:
    QueuedTask() = default;
    explicit QueuedTask(std::function<void()> action) : action(std::move(action)) {}
    QueuedTask(const QueuedTask&) = delete;
    QueuedTask& operator=(const QueuedTask&) = delete;
    // The source is left empty.
    QueuedTask(QueuedTask&& other) noexcept : action(std::exchange(other.action, nullptr)) {}
    QueuedTask& operator=(QueuedTask&& other) noexcept {
      if (this != &other) action = std::exchange(other.action, nullptr);
      return *this;
    }
    explicit operator bool() const { return static_cast<bool>(action); }
    void operator()() const {
      if (action) action();
    }

   private:
    std::function<void()> action;
  };
  using QueuedTasks = std::vector<QueuedTask>;

  // The body of a synthesised method: called with the new method and the class's
  // member scope.
  using MethodBodyCallback =
      std::function<std::unique_ptr<parser::BlockStatement>(parser::FunctionDeclaration*, const WeakScopePtr&)>;
  // The body of a synthesised function expression: called with it and its scope.
  using FuncExprBodyCallback =
      std::function<std::unique_ptr<parser::BlockStatement>(parser::FunctionExpression*, const WeakScopePtr&)>;

  // The services and the graph must outlive the helper.
  AstModifyHelper(GlobalSymbolFinder* finder, const NodeModifiersManager& modifiers, const WrapperManager& wrappers,
                  const ITypeUtils& typeUtils, const AstTransformUtils& transformUtils, Graph* dependencyGraph);
  AstModifyHelper(const AstModifyHelper&) = delete;
  AstModifyHelper& operator=(const AstModifyHelper&) = delete;
  ~AstModifyHelper();

  // ---- Holders ----
  // Appends the "<FAKE>" program with the program-wide holder class and, given a
  // main program, puts the main-file holder class into it after its leading
  // externals, imports and empty statements. Runs once per compilation.
  void createInternalFreeFunctionsContainers(Programs* programs, Maybe<parser::Program*> mainProgram);
  ScopePtr getInternalGlobalHolderScope() const;
  // Throws an internal error when there is no main-file holder.
  ScopePtr getInternalMainFileHolderScope() const;

  // ---- Deferred tasks ----
  // Runs a non-empty task once and leaves it empty.
  static void execQueuedTask(QueuedTask* task);
  // Runs the tasks in index order (tasks appended meanwhile too), then empties the list.
  static void execQueuedTasks(QueuedTasks* tasks);
  static void execQueuedTasks(QueuedTasks& tasks) { execQueuedTasks(&tasks); }

  // ---- Free internal members ----
  // A static member of the chosen holder, complete at once; the task (required)
  // appends it to the holder when run and owns it until then. For GLOBAL the
  // holder gets a graph edge to it, and with a DCE result that already holds the
  // declaration the task marks the holder's module as used.
  parser::VariableDeclarator* createFreeInternalVariable(HolderType holder, const ZorvType& type,
                                                         Maybe<DceResult*> dceResult, QueuedTask* task);
  // A static function of the function type with an empty body, for the caller to fill.
  parser::FunctionDeclaration* createFreeEmptyBodyInternalFunc(HolderType holder, const ZorvType& type,
                                                               Maybe<DceResult*> dceResult, QueuedTask* task);

  // ---- Synthesised methods ----
  // A method with a placeholder name added to the class at once; an empty callback
  // throws std::bad_function_call.
  SymbolPtr createMethodWithUniqId(const ZorvType& type, const std::shared_ptr<symbol_table::Class>& classSymbol,
                                   const MethodBodyCallback& body, MethodCreateOpts options);
  // The same with an empty body in the class's member scope, the method's own.
  SymbolPtr createEmptyMethodWithUniqId(const ZorvType& type, const std::shared_ptr<symbol_table::Class>& classSymbol,
                                        MethodCreateOpts options);
  // An override of the method, recorded on both sides.
  SymbolPtr createOverrideMethodWithUniqId(parser::FunctionDeclaration* overridden,
                                           const std::shared_ptr<symbol_table::Class>& classSymbol,
                                           const MethodBodyCallback& body);
  // A bodiless method appended to the interface.
  SymbolPtr createInterfaceMethodWithUniqId(const ZorvType& type,
                                            const std::shared_ptr<symbol_table::Interface>& interfaceSymbol);
  // Moves the rule's parameters and body into a new static method of its class;
  // the rule stays, empty.
  SymbolPtr convertToStaticMethod(parser::ConversionRule* rule);
  std::unique_ptr<parser::FunctionExpression> createFuncExpr(const ZorvType& type, const FuncExprBodyCallback& body,
                                                             const WeakScopePtr& scope);

  // ---- Parameters ----
  // Adds a first parameter with a placeholder name and updates the recorded type;
  // the type from before the first such call stays recorded as the original.
  // Instantiated for ConstructorDeclaration and FunctionDeclaration.
  template <class T>
  SymbolPtr addUniqNameParamTo(T* declaration, const ZorvType& type);
  // `this.<field> = <param>;` first in the body, or second after `super(...)`.
  void addParamToSymAssignment(const SymbolPtr& fieldSymbol, const SymbolPtr& paramSymbol,
                               parser::ConstructorDeclaration* constructor);
  // `var <param>: T = init;` taking over the parameter's symbol; the parameter is destroyed.
  std::unique_ptr<parser::VariableStatement> transformParamToVarStmt(std::unique_ptr<parser::FormalParameter> param,
                                                                     std::unique_ptr<parser::Expression> init,
                                                                     const WeakScopePtr& scope);

  // ---- Structural services ----
  // The block in the slot; any other statement is first wrapped in a new block
  // that takes its parent and scope.
  parser::BlockStatement* toBlockStmt(std::unique_ptr<parser::Statement>* slot);
  // Sets the scope on the expression-level nodes of the subtree.
  void updateScopeRecursively(parser::Node* root, const WeakScopePtr& scope);

  // ---- Loop rewrites ----
  // Loop tests and `for` updates move into the body, where statements split out
  // of them can precede them. `list` is the caller's list of statements that go
  // before the loop, `index` its insertion point, advanced past what is inserted.

  // `var <fresh>: T = e;` returned, a reference to <fresh> left in the slot; with
  // NONE the expression's recorded type.
  std::unique_ptr<parser::Statement> extractAsVarStmt(std::unique_ptr<parser::Expression>* slot, const ZorvType& type);
  // `while (true) { <testStmts> if (!c) { break; } S }`.
  void extractWhileLoopTest(parser::WhileStatement* loop, Statements&& testStmts);
  // `do { if (<flag>) { <testStmts> if (!c) { break; } } <flag> = true; S } while (true);`
  void extractDoWhileLoopTest(parser::DoWhileStatement* loop, Statements&& testStmts, Statements& list,
                              unsigned int* index);
  // `for (i; true; ) { if (<flag>) { <updateStmts> u; } <flag> = true; <testStmts> if (!c) { break; } S }`;
  // no flag without update statements; nothing at all when both lists are empty.
  void extractForLoopExpr(parser::ForStatement* loop, Statements&& testStmts, Statements&& updateStmts,
                          Statements& list, unsigned int* index);
  // Building blocks of the above.
  void extractLoopTest(std::unique_ptr<parser::Expression>& test, std::unique_ptr<parser::Statement>& body,
                       Statements&& stmts);
  // `if (!test) { break; }`; the slot gets `true`.
  std::unique_ptr<parser::Statement> generateSeparatedStopLoopTest(std::unique_ptr<parser::Expression>& test);
  // Inserts `var <flag>: bool = false;` at the index; returns `<flag> = true;` and the flag.
  std::pair<std::unique_ptr<parser::Statement>, SymbolPtr> addFirstLoopIterationFlagVar(parser::Node* parent,
                                                                                        Statements& list,
                                                                                        unsigned int* index,
                                                                                        const WeakScopePtr& scope);
  void addToBeginningOfBody(std::unique_ptr<parser::Statement>& body, std::unique_ptr<parser::Statement>&& first,
                            std::unique_ptr<parser::Statement>&& second);
  void addToBeginningOfBody(std::unique_ptr<parser::Statement>& body, Statements&& stmts);

  // ---- Services ----
  AstNodeCreator& getNodeCreator() const { return *nodeCreator; }
  FakeIdGen& getFakeIdGen() const { return *fakeIdGen; }
  const ConditionalInlineChecker& getCondInlineChecker() const { return *condInlineChecker; }
  GlobalSymbolFinder* getGlobalSymbolFinder() const { return gsf; }
  const WrapperManager& getWrapperManager() const { return wrapperManager; }
  const NodeModifiersManager& getModifiersManager() const { return modifiersManager; }
  const ITypeUtils& getTypeUtils() const { return typeUtils; }
  const AstTransformUtils& getTransformUtils() const { return transformUtils; }
  Graph* getDependencyGraph() const { return dependencyGraph; }
  parser::ClassDeclaration* getInternalGlobalHolder() const { return internalGlobalHolder; }
  // Null without a main program.
  parser::ClassDeclaration* getInternalMainFileHolder() const { return internalMainFileHolder; }

  // Expression rewrites
  // The sign of a generated null or undefined test.
  enum class CheckSign : uint32_t { EQUAL = 0, NOT_EQUAL = 1 };
  using ExprSlot = std::unique_ptr<parser::Expression>*;

  // Getter reads and setter writes become calls of the accessor functions.
  void transformGetterToCall(ExprSlot slot);
  void transformSimpleSetterAssignToCall(ExprSlot slot);
  void transformClonedToRhsSetterToGetterCall(ExprSlot slot);
  // unsafe_cast<T>(e): a fake identity call that retypes e and emits nothing.
  std::unique_ptr<parser::Expression> wrapByUnsafeCast(std::unique_ptr<parser::Expression> expr,
                                                       const ZorvType& target);
  // While set, several threads may call wrapByUnsafeCast at once: its table of callee
  // types is then read and grown under a lock. Set and cleared while no thread wraps.
  // Each setting starts a new sharing, whose number marks the threads' caches of entries.
  void setUnsafeCastsShared(bool shared);
  // new B(e) with the constructor of B that takes an A.
  std::unique_ptr<parser::Expression> wrapByCastViaConstr(std::unique_ptr<parser::Expression> expr,
                                                          const ZorvType& source, const ZorvType& target);
  // new W(e); a NONE wrapper type means the wrapper of e's type.
  std::unique_ptr<parser::Expression> wrapByAutoboxing(std::unique_ptr<parser::Expression> expr,
                                                       const ZorvType& wrapper);
  // Boxing of the object of a member that is called (a method or a getter), left to
  // the inliner: the member keeps the bare value as its object and records the
  // wrapper type. The inliner either reads the value where the wrapper's field is
  // read, with no wrapper made, or builds new W(value) before it looks further.
  void deferBoxing(parser::MemberExpression* member, const ZorvType& wrapper);
  class DeferredBoxing;
  // The record of the member's deferred boxing, or null. Only a member whose flag
  // says it holds one is searched.
  static const DeferredBoxing* deferredBoxingOf(const parser::MemberExpression& member);
  // Puts new W(value) in place of the member's object, as wrapByAutoboxing makes
  // it, and drops the record; nothing when the member has none.
  void buildDeferredBoxing(parser::MemberExpression* member);
  // e becomes e.valueOf().
  void insertUnBoxing(ExprSlot slot);
  // e becomes e != null.
  void wrapByNullComparison(ExprSlot slot);
  std::unique_ptr<parser::Expression> createNullCheck(CheckSign sign, std::unique_ptr<parser::Expression> expr);
  std::unique_ptr<parser::Expression> createStrictNullCheck(CheckSign sign, std::unique_ptr<parser::Expression> expr);
  std::unique_ptr<parser::Expression> createStrictUndefinedCheck(CheckSign sign,
                                                                 std::unique_ptr<parser::Expression> expr);
  // The test that matches the absent values of an optional type.
  std::unique_ptr<parser::Expression> createStrictOptionalCheckForType(CheckSign sign, const ZorvType& type,
                                                                       std::unique_ptr<parser::Expression> expr);
  // !!e
  std::unique_ptr<parser::Expression> createBoolConversion(std::unique_ptr<parser::Expression> expr);
  // e instanceof C; undefined (e dropped) for a type that is neither a struct nor a generic parameter.
  std::unique_ptr<parser::Expression> createInstanceOfWithType(std::unique_ptr<parser::Expression> expr,
                                                               const ZorvType& type);
  // if (x == null) return <"null", "undefined" or x + "">;
  std::unique_ptr<parser::IfStatement> createIfOptionalReturnOptString(
      const std::shared_ptr<symbol_table::Symbol>& variable, const WeakScopePtr& scope);
  // The value of a variable of the type that has not been assigned.
  std::unique_ptr<parser::Expression> createDefaultValue(const ZorvType& type, const WeakScopePtr& scope);
  std::unique_ptr<parser::Expression> createRefToParam(parser::Parameter* param, const WeakScopePtr& scope);
  // object.<type-information field of the generic parameter>
  std::unique_ptr<parser::Expression> createRefToTypeInfoField(std::unique_ptr<parser::Expression> object,
                                                               parser::GenericParameter* param,
                                                               parser::Structure* structure);
  // One field per generic parameter, made on first request.
  std::shared_ptr<symbol_table::Symbol> createGenericTypeInfoField(parser::Structure* structure,
                                                                   parser::GenericParameter* param);
  // object.<fully qualified name field>
  std::unique_ptr<parser::Expression> createRefToFqnField(std::unique_ptr<parser::Expression> object);
  // ({}).name.call
  std::unique_ptr<parser::Expression> createEmptyObjectCallee(const std::string& name, const WeakScopePtr& scope);
  // var <k> = this; at the start of a function or constructor body, for its closures.
  void addVariableKeepingThisForClosure(parser::Declaration* decl);
  std::unique_ptr<parser::Identifier> createRefToThisForClosure(parser::Declaration* decl);
  bool shouldBeInlined(parser::CallExpression* call) const;
  // (function () { s1; ...; return r; })() becomes r, the statements moved to out.
  void extractAuxFullInlinedFunction(ExprSlot slot, std::vector<std::unique_ptr<parser::Statement>>* out);
  // An instance method that calls the static method with this.<first instance field> first.
  std::shared_ptr<symbol_table::Symbol> createNonStaticMethodFromStatic(
      const std::shared_ptr<symbol_table::Symbol>& staticMethod);
  // Nothing when the text is not a decimal integer in the 64-bit range.
  static Maybe<long long> getIntValue(parser::NumericLiteral* literal);
  static long long getNumericLiteralValue(parser::Expression* expr);
  std::shared_ptr<symbol_table::Scope> getTopElementsScope(parser::Program* program);

 private:
  // The holder of the type; throws an internal error for a missing one.
  parser::ClassDeclaration* getHolder(HolderType holder) const;
  // Wraps the declaration's statement in the static modifier and fills the task.
  void queueFreeMember(HolderType holder, std::unique_ptr<parser::Statement> declaration, parser::Node* declNode,
                       const SymbolPtr& symbol, Maybe<DceResult*> dceResult, QueuedTask* task);
  // Marks the new method and adds it, wrapped in its modifiers, to the class.
  SymbolPtr addMethod(std::unique_ptr<parser::FunctionDeclaration> function,
                      const std::shared_ptr<symbol_table::Class>& classSymbol, MethodCreateOpts options);

  GlobalSymbolFinder* gsf;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& modifiersManager;
  const ITypeUtils& typeUtils;
  const AstTransformUtils& transformUtils;
  Graph* dependencyGraph;
  std::unique_ptr<AstNodeCreator> nodeCreator;
  std::unique_ptr<ConditionalInlineChecker> condInlineChecker;
  std::unique_ptr<IScopeUpdater> scopeUpdater;
  FakeIdGen* fakeIdGen;
  parser::ClassDeclaration* internalGlobalHolder = nullptr;
  parser::ClassDeclaration* internalMainFileHolder = nullptr;
  std::unordered_map<parser::Declaration*, std::shared_ptr<symbol_table::Symbol>> closureThisVars;

  // Per (class type, source type): the constructor that converts the source to the
  // class, found once. Only a no-parameter constructor is ever added to a class after
  // conversions are lowered, which no one-argument lookup can choose, so an answer
  // never goes stale. The key's types hold their class symbols, so no address is reused.
  // Transparent, so that a pair of references looks an entry up without copying the types.
  struct TypePairHash {
    using is_transparent = void;
    static size_t of(const ZorvType& first, const ZorvType& second) noexcept;
    template <class A, class B>
    size_t operator()(const std::pair<A, B>& pair) const noexcept {
      return of(pair.first, pair.second);
    }
  };
  struct TypePairEqual {
    using is_transparent = void;
    template <class A, class B, class C, class D>
    bool operator()(const std::pair<A, B>& a, const std::pair<C, D>& b) const {
      return a.first == b.first && a.second == b.second;
    }
  };
  // With the constructor, the generic arguments of the class type and the last
  // callee type made for the pair: the constructor's own type and that type with the
  // class type's arguments put in; the callee's name is interned once. A conversion whose constructor type is the same
  // takes the substituted one without substituting again.
  struct ConvertingConstructor {
    SymbolPtr constructor;
    common::Name calleeName;
    GenericArgsMapPtr argsMap;
    ZorvType calleeType;
    ZorvType substitutedCalleeType;
    // The type of a construction without generic arguments, once it was asked for.
    ZorvType constructedType;
  };
  std::unordered_map<std::pair<ZorvType, ZorvType>, ConvertingConstructor, TypePairHash, TypePairEqual>
      convertingConstructors;
  // Per wrapper type: the entry above of the pair (wrapper, wrapped type), so that a
  // boxing neither asks for the wrapped type nor hashes the pair again. The map's
  // entries stay where they are as it grows.
  std::unordered_map<ZorvType, ConvertingConstructor*> boxingConstructors;
  // An entry is made once and its constructor never changes; while the unsafe casts
  // are shared, a lock is held to find or make one and to update its callee types.
  ConvertingConstructor& convertingConstructorOf(const ZorvType& source, const ZorvType& target);
  ConvertingConstructor& makeConvertingConstructor(const ZorvType& source, const ZorvType& target);
  std::unique_lock<std::shared_mutex> holdConstructors();
  // The lock that lookups finding an existing entry share, while the entries are shared.
  std::shared_lock<std::shared_mutex> readConstructors();
  // The entry of the boxing into the wrapper type, found once per type.
  ConvertingConstructor& boxingConstructorOf(const ZorvType& wrapper);
  // The same while the entries are shared, under the lock.
  [[gnu::noinline]] ConvertingConstructor& sharedBoxingConstructorOf(const ZorvType& wrapper);
  // The entry's callee type with the entry's arguments, made again when the
  // constructor's type changed.
  const ZorvType& substitutedCalleeTypeOf(ConvertingConstructor& entry, const ZorvType& constructorType);
  // new C(e) with the entry's constructor; target is the class type.
  std::unique_ptr<parser::Expression> constructWith(std::unique_ptr<parser::Expression> expr,
                                                    ConvertingConstructor& entry, const ZorvType& target);
  // The type of the construction that constructWith makes.
  static ZorvType constructedType(const ConvertingConstructor& entry, const ZorvType& target);
  // Per (target type, source type): the type of the unsafe-cast callee, a function of
  // the two types alone, made once. A key keeps the pair's hash, so that the table
  // grows without hashing a type again; a lookup reads the pair in place (a Probe)
  // and copies neither type.
  struct UnsafeCastKey {
    ZorvType target;
    ZorvType source;
    size_t hash;
  };
  struct UnsafeCastProbe {
    const ZorvType& target;
    const ZorvType& source;
    size_t hash;
  };
  struct UnsafeCastHash {
    using is_transparent = void;
    size_t operator()(const UnsafeCastKey& key) const noexcept { return key.hash; }
    size_t operator()(const UnsafeCastProbe& probe) const noexcept { return probe.hash; }
  };
  struct UnsafeCastEqual {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return a.hash == b.hash && a.target == b.target && a.source == b.source;
    }
  };
  std::unordered_map<UnsafeCastKey, ZorvType, UnsafeCastHash, UnsafeCastEqual> unsafeCastTypes;
  // The entry of the pair, made on first request; it stays where it is as the table
  // grows, and no entry is removed. The second takes the lock.
  const ZorvType& unsafeCastTypeOf(const ZorvType& target, const ZorvType& source);
  const ZorvType& sharedUnsafeCastTypeOf(const ZorvType& target, const ZorvType& source);
  // The unsafe-cast callee's name, interned once.
  common::Name unsafeCastName;
  bool unsafeCastsShared = false;
  struct UnsafeCastLock;
  std::unique_ptr<UnsafeCastLock> unsafeCastLock;
  // The number of the current sharing of the tables, never reused; 0 while unshared.
  std::uint64_t sharing = 0;
  // The entries of the tables above that the thread found last while they are shared,
  // by the low bits of their hashes: most lookups repeat, and one answered here takes
  // no lock. The entries stay in place while the sharing of the cache's number lasts,
  // and numbers are never reused, so no stale entry is read.
  struct SharedLookupCache {
    static constexpr size_t SIZE = 256;
    std::uint64_t sharing = 0;
    const std::pair<const UnsafeCastKey, ZorvType>* unsafeCasts[SIZE];
    const std::pair<const ZorvType, ConvertingConstructor*>* boxings[SIZE];
    std::pair<const std::pair<ZorvType, ZorvType>, ConvertingConstructor>* conversions[SIZE];
  };
  static constinit thread_local SharedLookupCache lookups;
  // This thread's cache, emptied first when it holds another sharing's entries.
  SharedLookupCache& lookupsOfThisSharing() const;
};

// The wrapper type of a boxing left to the inliner, with the entry of its constructor.
// A copy of the member holds a copy of the value, so it keeps the record.
class AstModifyHelper::DeferredBoxing final : public parser::AnnotationsHolder::Annotation {
 public:
  static constexpr const char* KEY = "deferred-boxing";
  DeferredBoxing() = default;
  DeferredBoxing(const ZorvType& wrapper, ConvertingConstructor* entry) : wrapper(wrapper), entry(entry) {}
  std::unique_ptr<Annotation> clone() const override { return std::make_unique<DeferredBoxing>(*this); }

  // The constructor that the construction would call, the wrapper's that takes the value.
  const symbol_table::Symbol* constructor() const { return entry->constructor.get(); }
  // The type that the construction would have.
  const ZorvType& constructedType() const;

 private:
  friend class AstModifyHelper;
  ZorvType wrapper;
  // An entry of the helper's table, which stays in place as the table grows.
  ConvertingConstructor* entry = nullptr;
};

}  // namespace zorv::compiler
