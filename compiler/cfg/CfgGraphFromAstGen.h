#pragma once

// Turns a list of type-checked statements into a CfgGraph: declarations,
// initialisations and uses of symbols in execution order, the lexical scopes
// entered and left, and every path control can take. Nested function bodies
// become side branches with their own start blocks. Loops get no back edge: a
// loop body runs zero times or once. What differs between the checks that use
// the graph is asked of their action chooser.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/EnumBitSet.h"
#include "common/Maybe.h"
#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphBuilder.h"
#include "parser/ast/Visitor.h"

// The node kinds the generator only walks through, and those it neither enters
// nor records. A walk that must follow the generator's reading of a body (the
// quiet-body scan of the local-variable checks) takes the same lists.
// clang-format off
#define ZORV_CFG_CHILDREN_ONLY(V) \
  V(ForHeaderStatement)           \
  V(WithStatement)                \
  V(StatementModifier)            \
  V(ExpressionModifier)           \
  V(VariableStatement)            \
  V(ExpressionStatement)          \
  V(ArrayExpression)              \
  V(Property)                     \
  V(ObjectExpression)             \
  V(GroupExpression)              \
  V(SequenceExpression)           \
  V(UnaryExpression)              \
  V(UpdateExpression)             \
  V(BinaryExpression)
// clang-format on

// clang-format off
#define ZORV_CFG_IGNORED(V)   \
  V(Program)                  \
  V(WrongStatement)           \
  V(GlrForkStatement)         \
  V(ModuleDeclaration)        \
  V(FunctionDeclarationLink)  \
  V(GlrForkExpression)        \
  V(IllegalExpression)        \
  V(SwitchCase)               \
  V(CatchClause)              \
  V(FormalParameter)          \
  V(GenericParameter)         \
  V(DocComment)               \
  V(EmptyStatement)           \
  V(DebuggerStatement)        \
  V(ExternalDeclarator)       \
  V(ExternalStatement)        \
  V(ImportStatement)          \
  V(ExportStatement)          \
  V(ParameterModifier)        \
  V(GenericInstantiation)     \
  V(IdentifierType)           \
  V(MemberedType)             \
  V(NullableType)             \
  V(ExistentType)             \
  V(ArrayType)                \
  V(CallbackType)             \
  V(GenericInstantiationType) \
  V(NullLiteral)              \
  V(UndefinedLiteral)         \
  V(RegExpLiteral)            \
  V(StringLiteral)            \
  V(CharLiteral)              \
  V(NumericLiteral)           \
  V(BooleanLiteral)           \
  V(RawExpression)
// clang-format on

namespace zorv::parser {
class Statement;
class Expression;
class BlockStatement;
class ClassDeclaration;
class ForEach;
}  // namespace zorv::parser

namespace zorv::compiler {

class GlobalSymbolFinder;
class IEnumUtils;
class IFunctionExpressionsCollector;

class CfgGraphFromAstGen : public parser::Visitor {
 public:
  using Symbol = symbol_table::Symbol;

  enum class Option : uint32_t {
    // Scope instructions off inside the outermost function scope.
    DISABLE_SCOPES = 0,
    // Variable declarators skipped: no initializer, DECL or INIT.
    IGNORE_VARIABLE_DECLARATORS = 1,
    // A throw leaves every open scope, those of enclosing bodies too.
    THROW_EXITS_ALL_SCOPES = 2,
  };
  using Options = common::EnumBitSet<Option>;

  // What a non-computed member expression whose member has a symbol adds.
  enum class MemberUseAction : uint32_t {
    IGNORE = 0,                       // nothing
    VISIT_OBJECT = 1,                 // only the object is visited
    USE_MEMBER = 2,                   // a USE of the member
    USE_MEMBER_AND_VISIT_OBJECT = 3,  // a USE of the member, then the object is visited
  };

  // Hands each function body a class declares to `body`, in member order:
  // constructors, methods, conversion rules, and the function expressions of field
  // initialisers. The generator enters a class through these bodies alone.
  static void forEachMemberBody(parser::ClassDeclaration* node, IFunctionExpressionsCollector& functionExpressions,
                                const std::function<void(parser::BlockStatement*, Symbol*)>& body);

  class IExtraNodeHandler {
   public:
    virtual ~IExtraNodeHandler() = default;
    // Called for every ThisExpression and SuperExpression met.
    virtual void handleThisOrSuper(parser::Expression* node) = 0;
  };

  class IActionChooser : public CfgGraph::Builder::IActionChooser {
   public:
    virtual MemberUseAction shouldAddUseForMemberedExpression(parser::MemberExpression* node) const = 0;
    virtual bool shouldAddDefOfMemberedExpression(parser::MemberExpression* node) const = 0;
    virtual std::unique_ptr<IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen& generator,
                                                                      CfgGraph::Builder& builder) const = 0;
    // Told of every USE the generator adds for an identifier or a member expression.
    virtual void onAddUse(Symbol* symbol) = 0;
  };

  using Prologue = std::function<void(CfgGraph::Builder&)>;

  CfgGraphFromAstGen(const GlobalSymbolFinder& finder, const IEnumUtils& enumUtils, IActionChooser* chooser,
                     Options options);
  CfgGraphFromAstGen(const CfgGraphFromAstGen&) = delete;
  CfgGraphFromAstGen& operator=(const CfgGraphFromAstGen&) = delete;
  ~CfgGraphFromAstGen() override;

  // Adds the statements as one function body (of `function` when given): a
  // FUNCTION scope around the prologue, the statements and the implicit return,
  // then the active block is halted. May be called again before generate(); a
  // later body starts in the halted block.
  void traverse(const std::vector<std::unique_ptr<parser::Statement>>& statements, Maybe<Symbol*> function = {},
                const Prologue& prologue = {});
  // The graph of everything traversed; call once.
  CfgGraph generate();

  // Continues in a new block that nothing leads into, carrying the active
  // block's successors: code after a jump lands there.
  void haltCurrentBasicBlock();
  // A USE, then the chooser's onAddUse.
  void addUse(Symbol* symbol);
  // The initializer, then DECL and (with an initializer) INIT of the variable,
  // unless its declared type is external; whatever the options.
  void visitVariableDeclarator(parser::VariableDeclarator* node);
  void visitExpression(parser::Expression* node);

  // The declared type of the declarator's declaration is not external.
  static bool isTrackable(parser::VariableDeclarator* node);
  // A plain assignment to the expression initialises its symbol.
  bool shouldAddDef(parser::Expression* node) const;
  // The expression is the object of a non-computed member expression.
  static bool isObjectOfMemberExpression(parser::Expression* node);
  // Some case is "default", or the discriminant is of an enumeration whose
  // every value some case names.
  bool isCompleteSwitchCase(parser::SwitchStatement* node) const;
  bool isCompleteEnumSwitchCase(parser::SwitchStatement* node, parser::EnumDeclaration* enumeration) const;
  // Some handler catches everything: one without parameter, or one of external
  // type together with one of System.Exception.
  bool isCompleteTryCatch(parser::TryStatement* node) const;

  CfgGraph::Builder& getBuilder() { return builder; }
  Options getOptions() const { return options; }

#define ZORV_DECLARE_VISIT(K, ...) void visit(parser::K* node) override;
  ZORV_AST_NODE_KINDS(ZORV_DECLARE_VISIT)
#undef ZORV_DECLARE_VISIT

 private:
  void visitFunctionBody(parser::BlockStatement* body, Symbol* function);
  // Every loop is one diamond: the current block ends, the body's block follows it
  // (then, with an update block, that block), the last of them leads to the block
  // after the loop, and unless the body runs at least once so does the current
  // block. The body's block is left active inside the loop's new scope; closeLoop
  // ends the scope and continues after the loop.
  enum class LoopEntry { MAY_SKIP_BODY, RUNS_BODY };
  struct LoopDiamond {
    uint32_t last;   // the body's block, or the update block when there is one
    uint32_t after;  // the block after the loop
    CfgGraph::ScopeId scope;
  };
  LoopDiamond openLoop(LoopEntry entry, bool withUpdateBlock);
  void closeLoop(const LoopDiamond& loop);
  void visitForEach(parser::ForEach* node);
  void initForEachLhsIfNotVarDecl(parser::ForEach* node);
  template <class Statement>
  void visitBreakOrContinueStmt(Statement* node);
  static bool isDeclaredTypeExternal(parser::VariableDeclarator* node);

  // A way out of the statements being visited: where control goes once every
  // finally block on the way has run.
  struct Jump {
    enum class Kind : uint8_t {
      RETURN,
      THROW,
      BREAK,      // break or continue: to `target`, leaving the scopes up to `scope`
      EXCEPTION,  // thrown by the try block and caught by no handler: ends after the finally block
    };
    Kind kind;
    uint32_t target = 0;
    CfgGraph::ScopeId scope{};
    bool operator==(const Jump&) const = default;
  };
  // A part of the tree that a jump may leave, innermost last in `regions`.
  struct Region {
    enum class Kind : uint8_t {
      FINALLY,       // the try block or a handler of a try statement with a finally block
      CATCH_ALL,     // the try block of one without, whose handlers catch everything
      CHECKED_COPY,  // the checked copy of a finally block (see visitFinally)
    };
    Kind kind;
    size_t level;                                    // the number of scopes open at the try statement
    bool catchesThrows;                              // a throw inside the region is caught where it ends
    std::vector<Jump> jumps;                         // FINALLY: the ways out taken, in the order first met
    std::vector<std::pair<uint32_t, size_t>> exits;  // FINALLY: a block that leaves, index in `jumps`
  };
  // Leaves the active block by the jump: the scopes it leaves end, and the
  // first finally block on the way takes it over; without one it reaches its
  // target. The active block is halted.
  void leave(const Jump& jump);
  // Visits the finally block of a try statement whose region is given, entered
  // from the normal end of the try block and handlers (`normal`) and from the
  // region's exits; control continues after the statement only from the normal
  // entry.
  void visitFinally(parser::TryStatement* node, const Region& region, uint32_t normal, uint32_t after);

  std::vector<Region> regions;
  // How many times the innermost finally block being visited is visited in all.
  uint32_t finallyVisits = 1;

  const GlobalSymbolFinder& finder;
  const IEnumUtils& enumUtils;
  IActionChooser* chooser;
  Options options;
  CfgGraph::Builder builder;
  std::unique_ptr<IExtraNodeHandler> extraNodeHandler;
  std::unique_ptr<IFunctionExpressionsCollector> functionExpressions;
};

}  // namespace zorv::compiler
