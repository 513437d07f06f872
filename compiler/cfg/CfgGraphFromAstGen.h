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

namespace zorv::parser {
class Statement;
class Expression;
class BlockStatement;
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
  template <class Jump>
  void visitBreakOrContinueStmt(Jump* node);
  static bool isDeclaredTypeExternal(parser::VariableDeclarator* node);

  const GlobalSymbolFinder& finder;
  const IEnumUtils& enumUtils;
  IActionChooser* chooser;
  Options options;
  CfgGraph::Builder builder;
  std::unique_ptr<IExtraNodeHandler> extraNodeHandler;
  std::unique_ptr<IFunctionExpressionsCollector> functionExpressions;
};

}  // namespace zorv::compiler
