#include <iterator>
#include <utility>

#include "common/Guard.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/PendingStatementsWalk.h"
#include "compiler/passes/AssignedParameters.h"
#include "compiler/passes/ExprToSplitMarker.h"
#include "compiler/passes/IAstSplitter.h"
#include "compiler/passes/OrderedNames.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using Statements = std::vector<std::unique_ptr<Statement>>;
using ExprSlot = std::unique_ptr<Expression>;

enum class Mode : uint32_t {
  MARKED = 0,  // only marked trees
  FULL = 1,    // every expression of the statements
};

std::unique_ptr<Expression> cloneExpr(const Expression* expression) {
  return astutils::expressions::cloneExpression(*expression);
}

// The operand moves into a new variable; the slot keeps a reference to it.
std::unique_ptr<Statement> extractNamed(AstModifyHelper& helper, std::unique_ptr<Expression>* slot) {
  return helper.extractAsVarStmt(slot, Types::NONE());
}

class SplitVisitor final : public SkipTypeAnnotations<PendingStatementsWalk> {
 public:
  // In the full mode every function is entered; in the marked mode only the marked
  // holders (the own mark SPLIT_HOLDER).
  SplitVisitor(AstModifyHelper& helper, const NodeModifiersManager& modifiers, Mode mode)
      : SkipTypeAnnotations(helper),
        helper(helper),
        creator(helper.getNodeCreator()),
        modifiers(modifiers),
        mode(mode) {}

  using SkipTypeAnnotations::visit;

  // Splits one statement of a statement list; a statement found in no list is left alone.
  void splitStatement(Statement* statement) {
    Statements* statements = listOf(statement->parent);
    if (statements == nullptr) return;
    size_t position = 0;
    while (position < statements->size() && (*statements)[position].get() != statement) ++position;
    if (position == statements->size()) return;
    walkStatement(*statements, statement->parent, position);
  }

  // Splits a list of statements that the owner holds, as its visit splits its list.
  void splitList(Statements& list, Node* owner) { walkHeld(list, owner); }

  // ---- Statement lists ----
  void visit(Program* node) override { walkHeld(node->body, node); }
  void visit(BlockStatement* node) override { walkHeld(node->body, node); }
  void visit(SwitchCase* node) override { walkHeld(node->consequent, node); }
  void visit(ClassDeclaration* node) override { walkHeld(node->body, node); }
  void visit(ModuleDeclaration* node) override { walkHeld(node->body, node); }

  // ---- Functions: independent contexts ----
  void visit(FunctionExpression* node) override {
    // The body is a block: its walk places all that it produces.
    producedBy([&] {
      const bool flag = splitting;
      splitting = false;
      visitNode(node->body.get());
      splitting = flag;
    });
  }
  void visit(FunctionDeclaration* node) override {
    if (mayHoldMarks(node)) visitNode(node->body.get());
  }
  void visit(ConstructorDeclaration* node) override {
    if (mayHoldMarks(node)) visitNode(node->body.get());
  }

  // ---- Statements ----
  void visit(ExpressionStatement* node) override {
    wrapChainingCallArguments(node);
    visitNode(node->expression);
  }
  void visit(VariableDeclarator* node) override { ownedSlot(node->init, node); }
  void visit(ExternalDeclarator* node) override { ownedSlot(node->init, node); }
  void visit(ForHeaderStatement* node) override { ownedSlot(node->expression, node); }
  void visit(ReturnStatement* node) override { ownedSlot(node->argument, node); }
  void visit(ThrowStatement* node) override { ownedSlot(node->argument, node); }

  // The test of an if and the object of a with; their statements go before the
  // statement, ahead of its branches (the walk of the base class).
  void visitHead(ExprSlot& slot, Statement* owner) override { ownedSlot(slot, owner); }

  // The statements of the body go before the labelled statement: a block
  // between the label and a loop would break "continue label".
  void visit(LabeledStatement* node) override { visitNode(node->body); }

  void visit(SwitchStatement* node) override {
    ownedSlot(node->discriminant, node);
    for (auto& switchCase : node->cases) ownedSlot(switchCase->test, switchCase.get());
    insertPendingStatements();
    for (auto& switchCase : node->cases) walkHeld(switchCase->consequent, switchCase.get());
  }

  void visit(WhileStatement* node) override {
    Statements testStmts = producedBy([&] { ownedSlot(node->test, node); });
    // The body first: the statements of the test are split already.
    visitBranch(node->body);
    if (!testStmts.empty()) helper.extractWhileLoopTest(node, std::move(testStmts));
  }

  void visit(DoWhileStatement* node) override {
    Statements testStmts = producedBy([&] { ownedSlot(node->test, node); });
    visitBranch(node->body);
    if (!testStmts.empty()) {
      Statements before;
      withListBefore(before, [&](Statements& statements, unsigned int* at) {
        helper.extractDoWhileLoopTest(node, std::move(testStmts), statements, at);
      });
      appendPending(before);
    }
  }

  void visit(ForStatement* node) override {
    visitNode(node->init);
    insertPendingStatements();
    Statements testStmts = producedBy([&] { ownedSlot(node->test, node); });
    Statements updateStmts = producedBy([&] { ownedSlot(node->update, node); });
    visitBranch(node->body);
    if (!testStmts.empty() || !updateStmts.empty()) {
      Statements before;
      withListBefore(before, [&](Statements& statements, unsigned int* at) {
        helper.extractForLoopExpr(node, std::move(testStmts), std::move(updateStmts), statements, at);
      });
      appendPending(before);
    }
  }

  void visit(ForInStatement* node) override { visitForEach(node->left, node->right, node->body); }
  void visit(ForEachStatement* node) override { visitForEach(node->left, node->right, node->body); }

  // ---- Nothing to split (nor in a type annotation) ----
  void visit(Identifier*) override {}

  // ---- Expressions ----
  void visit(CastExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitExtract(node->expression);
  }

  void visit(ArrayExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    for (size_t i = 0; i < node->elements.size(); ++i) visitExtract(node->elements[i]);
  }

  void visit(ObjectExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitChildren(node);
  }

  void visit(Property* node) override {
    visitNode(node->value);
    if (splitting) extract(node->value);
  }

  void visit(GroupExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitExtract(node->expression);
  }

  void visit(SequenceExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    for (size_t i = 0; i < node->expressions.size(); ++i) visitExtract(node->expressions[i]);
  }

  void visit(UnaryExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitNode(node->argument);
    // "delete" needs the member itself, not its value.
    if (node->op != UnaryExpression::Op::DELETE) extract(node->argument);
  }

  void visit(BinaryExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitExtract(node->left);
    if (node->op != BinaryExpression::Op::COALESCE) return visitExtract(node->right);
    // The right operand is evaluated only when the left one is null or undefined.
    addGuardedBranch(
        node->right, [&] { return nullTest(node->left.get(), BinaryExpression::Op::EQ); }, node);
  }

  void visit(AssignmentExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    if (node->op != AssignmentExpression::Op::COALESCE_ASSIGN) {
      const bool rightChanges = mayChangeState(node->right.get());
      const bool compound = node->op != AssignmentExpression::Op::ASSIGN;
      if (!rightChanges && !targetPartsChangeState(node->left.get())) {
        // Neither side can change what the other reads.
        visitExtract(node->right);
        visitNode(node->left);
        return;
      }
      // The target's object and index, the old value of a compound target, then
      // the value.
      visitNode(node->left);
      if (compound && rightChanges) readOldValue(node);
      visitExtract(node->right);
      return;
    }
    // The target's parts first, then the value only when the target is null or undefined.
    visitNode(node->left);
    addGuardedBranch(
        node->right, [&] { return nullTest(node->left.get(), BinaryExpression::Op::EQ); }, node);
  }

  void visit(UpdateExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitNode(node->argument);
  }

  void visit(NewExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitExtract(node->callee);
    for (size_t i = 0; i < node->arguments.size(); ++i) visitExtract(node->arguments[i]);
  }

  void visit(CallExpression* node) override {
    if (annotation::isMarkAsUnsafeCast(node) || !enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitNode(node->callee);
    auto* member = dyn_cast<MemberExpression>(astutils::expressions::unwrapNopExpr(
        node->callee.get(),
        astutils::expressions::UnwrapNopExprOpts{astutils::expressions::UnwrapNopExprOpt::GENERIC_INSTANTIATION}));
    if (member == nullptr || !member->safeNavigation) {
      for (size_t i = 0; i < node->arguments.size(); ++i) visitExtract(node->arguments[i]);
      return;
    }
    // a?.f(x): the arguments are evaluated only when the object is there.
    Statements arguments = producedBy([&] {
      for (size_t i = 0; i < node->arguments.size(); ++i) visitExtract(node->arguments[i]);
    });
    if (arguments.empty()) return;
    auto scope = node->scope.lock();
    auto ifStmt = creator.createIfStmt(nullTest(member->object.get(), BinaryExpression::Op::NE),
                                       creator.createBlockStmt(std::move(arguments), scope), nullptr);
    ifStmt->scope = node->scope;
    pending.push_back(std::move(ifStmt));
  }

  void visit(MemberExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitExtract(node->object);
    if (node->computed) visitExtract(node->property);
  }

  void visit(LogicalExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitExtract(node->left);
    addGuardedBranch(
        node->right,
        [&] {
          auto test = cloneExpr(node->left.get());
          if (node->op == LogicalExpression::Op::OR) {
            return std::unique_ptr<Expression>(
                creator.createUnaryExpression(UnaryExpression::Op::NOT, std::move(test)));
          }
          return test;
        },
        node);
  }

  void visit(ConditionalExpression* node) override {
    if (!enter(node)) return visitChildren(node);
    FlagGuard guard(splitting);
    visitExtract(node->test);
    auto consequent = splitBranch(node->consequent);
    auto alternate = splitBranch(node->alternate);
    if (!consequent && !alternate) return;
    auto scope = node->scope.lock();
    if (!consequent) consequent = creator.createBlockStmt({}, scope);
    auto ifStmt = creator.createIfStmt(cloneExpr(node->test.get()), std::move(consequent), std::move(alternate));
    ifStmt->scope = node->scope;
    pending.push_back(std::move(ifStmt));
  }

 private:
  // Sets the split flag for one expression's visit and restores it afterwards.
  class FlagGuard {
   public:
    explicit FlagGuard(bool& flag) : flag(flag), saved(flag) { flag = true; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
    ~FlagGuard() { flag = saved; }

   private:
    bool& flag;
    bool saved;
  };

  static Statements* listOf(Node* parent) {
    if (parent == nullptr) return nullptr;
    switch (parent->kindId) {
      case Program::ID:
        return &static_cast<Program*>(parent)->body;
      case BlockStatement::ID:
        return &static_cast<BlockStatement*>(parent)->body;
      case SwitchCase::ID:
        return &static_cast<SwitchCase*>(parent)->consequent;
      case ClassDeclaration::ID:
        return &static_cast<ClassDeclaration*>(parent)->body;
      case ModuleDeclaration::ID:
        return &static_cast<ModuleDeclaration*>(parent)->body;
      default:
        return nullptr;
    }
  }

  // A declaration or a statement of a list without a marked tree is left as it is
  // in the marked mode. A statement of a wrapping function made here is marked a
  // holder when it is made.
  bool mayHoldMarks(const Node* node) const {
    return mode == Mode::FULL || node->hasOwnMark(Node::OwnMark::SPLIT_HOLDER);
  }

  // Walks the statements of the list that may hold a marked tree, each followed by
  // what it produced; the others would produce nothing.
  void walkHeld(Statements& list, Node* owner) {
    if (mode == Mode::FULL) return walkList(list, owner);
    walkSelected(list, owner,
                 [](const Statement* statement) { return statement->hasOwnMark(Node::OwnMark::SPLIT_HOLDER); });
  }

  // Whether the expression's visit splits it.
  bool enter(const Expression* expression) const {
    return mode == Mode::FULL || splitting || transformation_annotation::isMarkAsToBeSplit(expression);
  }

  // Whether an expression held by a statement or declarator is split as a whole.
  bool toSplit(const Expression* expression) const {
    return mode == Mode::MARKED ? transformation_annotation::isMarkAsToBeSplit(expression) : !splitting;
  }

  void appendPending(Statements& statements) {
    for (auto& statement : statements) pending.push_back(std::move(statement));
    statements.clear();
  }

  // Runs a loop rewrite that may declare a variable before the loop: into the
  // current list, or, inside a branch without one, into `before`, which then
  // goes into the branch's block ahead of the loop.
  template <class F>
  void withListBefore(Statements& before, F&& rewrite) {
    if (currentList != nullptr && !inBranch()) {
      unsigned int at = static_cast<unsigned int>(currentIndex);
      rewrite(*currentList, &at);
      currentIndex = at;
    } else {
      unsigned int at = 0;
      rewrite(before, &at);
    }
  }

  void visitForEach(std::unique_ptr<Statement>& left, ExprSlot& right, std::unique_ptr<Statement>& body) {
    // The loop variable is written by the loop: its parts are split, not the variable.
    if (auto* header = dyn_cast<ForHeaderStatement>(left.get())) {
      visitNode(header->expression);
    } else {
      visitNode(left);
    }
    ownedSlot(right, right ? right->parent : nullptr);
    insertPendingStatements();
    visitBranch(body);
  }

  void ownedSlot(ExprSlot& slot, Node* owner) {
    if (!slot) return;
    if (toSplit(slot.get())) {
      if (isa<ExternalDeclarator>(owner)) {
        wrapIntoCall(slot, global_annotation::getZorvType(slot.get()));
      } else if (auto* declarator = dyn_cast<VariableDeclarator>(owner);
                 declarator && astutils::declarations::ifClassField(declarator)) {
        wrapIntoCall(slot, declaredType(declarator, slot.get()));
      }
    }
    visitNode(slot);
    if (slot && toSplit(slot.get())) {
      FlagGuard guard(splitting);
      extract(slot);
    }
  }

  static ZorvType declaredType(VariableDeclarator* declarator, const Expression* init) {
    if (auto* declaration = dyn_cast<VariableDeclaration>(declarator->parent); declaration && declaration->type) {
      const ZorvType& type = global_annotation::getZorvType(declaration->type.get());
      if (type.getKind() != ZorvType::Kind::NONE) return type;
    }
    const ZorvType& type = global_annotation::getZorvType(declarator);
    return type.getKind() != ZorvType::Kind::NONE ? type : global_annotation::getZorvType(init);
  }

  void visitExtract(ExprSlot& slot) {
    visitNode(slot);
    extract(slot);
  }

  // Moves the expression into a temporary declared by a pending statement.
  void extract(ExprSlot& slot) {
    Expression* expression = slot.get();
    if (expression == nullptr || isa<Literal>(expression)) return;
    switch (expression->kindId) {
      case ThisExpression::ID:
      case SuperExpression::ID:
      case GroupExpression::ID:
      case SequenceExpression::ID:
        return;
      case CallExpression::ID:
        if (annotation::isMarkAsUnsafeCast(static_cast<CallExpression*>(expression))) return;
        break;
      default:
        if (const auto& symbol = global_annotation::getSymbolOfDecl(expression)) {
          Node* declaration = tree_steps::nodeOf(symbol.get());
          if (!isa<VariableDeclarator>(declaration) && !modifiers.isProperty(symbol.get()) &&
              !assignedParameters.isAssigned(symbol.get(), declaration)) {
            return;
          }
        }
    }
    pending.push_back(extractNamed(helper, &slot));
  }

  bool mayChangeState(Expression* expression) const { return ExprToSplitMarker::mayChangeState(expression, modifiers); }

  // Whether evaluating the object or index of a member target may change state.
  bool targetPartsChangeState(Expression* target) const {
    auto* member = dyn_cast<MemberExpression>(target);
    if (member == nullptr) return false;
    return mayChangeState(member->object.get()) || (member->computed && mayChangeState(member->property.get()));
  }

  // Reads the target's value into a variable before the value of a compound
  // assignment is computed; the variable is recorded on the target, and the later
  // passes take the old value from it. The read of a member of an optional object
  // is guarded like any other read of it.
  void readOldValue(AssignmentExpression* node) {
    Expression* target = node->left.get();
    ExprSlot copy = cloneExpr(target);
    copy->parent = node;
    const auto symbol = global_annotation::getSymbolOfDecl(copy.get());
    if (symbol && symbol->kind == symbol_table::Symbol::Kind::GETTER_AND_SETTER) {
      global_annotation::resetSymbolNodeRefersTo(copy.get(), symbol->asGetterAndSetter()->getter);
    }
    pending.push_back(extractNamed(helper, &copy));
    transformation_annotation::setOldValueVariable(target, global_annotation::getSymbolOfDecl(copy.get()));
  }

  // `slot == null` (op EQ) or `slot != null` (op NE) on a copy.
  std::unique_ptr<Expression> nullTest(const Expression* expression, BinaryExpression::Op op) {
    auto scope = expression->scope.lock();
    return creator.createBinaryExpression(op, cloneExpr(expression), creator.createNullLiteral(scope),
                                          Types::BOOLEAN());
  }

  // Splits the branch; its statements go into `if (test) { ... }` among the pending ones.
  template <class MakeTest>
  void addGuardedBranch(ExprSlot& slot, MakeTest&& makeTest, Expression* owner) {
    auto block = splitBranch(slot);
    if (!block) return;
    auto ifStmt = creator.createIfStmt(makeTest(), std::move(block), nullptr);
    ifStmt->scope = owner->scope;
    pending.push_back(std::move(ifStmt));
  }

  // Splits an expression that is evaluated only under a condition; its statements
  // and a temporary holding its value form the returned block (none without statements).
  std::unique_ptr<BlockStatement> splitBranch(ExprSlot& slot) {
    if (!slot) return nullptr;
    Node* parent = slot->parent;
    auto scope = slot->scope.lock();
    const ZorvType type = global_annotation::getZorvType(slot.get());
    Statements statements = producedBy([&] {
      visitNode(slot);
      if (splitting) extract(slot);
    });
    if (statements.empty()) return nullptr;
    if (!isa<Identifier>(slot.get())) {
      auto [statement, id] = creator.createUniqNamedVarStmtAndId(std::move(slot), type, scope);
      id->name = statement->declaration->declarators.front()->id->name;
      id->parent = parent;
      slot = std::move(id);
      statements.push_back(std::move(statement));
    }
    return creator.createBlockStmt(std::move(statements), scope);
  }

  // e becomes (function () { return e; })(), typed T inside.
  void wrapIntoCall(ExprSlot& slot, const ZorvType& type) {
    std::unique_ptr<Expression> expression = std::move(slot);
    auto scope = expression->scope.lock();
    Node* parent = expression->parent;
    const ZorvType expressionType = global_annotation::getZorvType(expression.get());
    Statements body;
    body.push_back(creator.createReturnStmt(std::move(expression), scope, type));
    // The walk that follows enters the function: its statement holds what the expression held.
    if (mode == Mode::MARKED) body.back()->setOwnMark(Node::OwnMark::SPLIT_HOLDER);
    auto block = creator.createBlockStmt(std::move(body), scope);
    const ZorvType functionType = TypeCreator::createFunctionTypeParamsByValue(type, {}, {}, -1);
    auto function = creator.createAnonymousFuncExpr(functionType, std::move(block), scope);
    transformation_annotation::markAsAuxFullInlineFuncExpr(function.get());
    auto call = creator.createCallExpression(std::move(function), {}, expressionType);
    global_annotation::markAsAuxFullInlineFuncCall(call.get());
    call->parent = parent;
    slot = std::move(call);
  }

  // A marked leading this(...) or super(...) call of a constructor: no statement
  // may precede it, so each argument is computed inside a function of its own.
  void wrapChainingCallArguments(ExpressionStatement* statement) {
    Expression* expression = statement->expression.get();
    if (mode != Mode::MARKED || expression == nullptr || !transformation_annotation::isMarkAsToBeSplit(expression)) {
      return;
    }
    auto* body = dyn_cast<BlockStatement>(statement->parent);
    auto* constructor = body != nullptr ? dyn_cast<ConstructorDeclaration>(body->parent) : nullptr;
    if (constructor == nullptr || astutils::expressions::getAnotherConstrCall(constructor) != expression) return;
    auto* call = static_cast<CallExpression*>(expression);
    const ZorvType& calleeType = global_annotation::getZorvType(call->callee.get());
    ZorvType::TypeListPtr params;
    if (calleeType.getKind() == ZorvType::Kind::CALLABLE) {
      params = calleeType.getParamTypes(static_cast<int>(call->arguments.size()));
    }
    for (size_t i = 0; i < call->arguments.size(); ++i) {
      if (!call->arguments[i]) continue;
      const ZorvType type =
          params && i < params->size() ? (*params)[i] : global_annotation::getZorvType(call->arguments[i].get());
      wrapIntoCall(call->arguments[i], type);
    }
    transformation_annotation::markAsNotToBeSplit(expression);
  }

  AstModifyHelper& helper;
  AstNodeCreator& creator;
  const NodeModifiersManager& modifiers;
  const Mode mode;
  bool splitting = false;
  AssignedParameters assignedParameters;
};

class AstSplitterImpl final : public IAstSplitter {
 public:
  AstSplitterImpl(AstModifyHelper& helper, const NodeModifiersManager& modifiers)
      : helper(helper), modifiers(modifiers) {}

  void split(Programs& programs) override {
    SplitVisitor visitor(helper, modifiers, Mode::MARKED);
    for (auto& program : programs) visitor.visit(program.get());
  }

  void split(Programs& programs, const common::TaskRunner& runTasks) override {
    if (!runTasks) {
      split(programs);
      return;
    }
    // The programs are split in runs of their statements (a long program in several).
    // A run's split changes only its own nodes; the names of its temporaries come out
    // as those of a split of one run after the other, in program order. The
    // statements of a run of a program cut in several move into a list of the run's
    // own, which its split fills with what goes before them, as the split of the
    // program's list (which walks a long list rebuilt the same way) would; the lists
    // then make up the program's body again, in order.
    const StatementRuns runs = statementRuns(programs);
    std::vector<char> cut(runs.size(), 0);
    for (size_t index = 0; index < runs.size(); ++index) {
      const parser::nodeutils::StatementRange& run = runs[index];
      cut[index] = run.begin != 0 || run.end != run.program->body.size() ? 1 : 0;
    }
    std::vector<Statements> lists(runs.size());
    visitWithOrderedNames(
        runs.size(), runTasks, helper.getFakeIdGen(),
        [&](size_t index, bool /*deferred*/) {
          const parser::nodeutils::StatementRange& run = runs[index];
          SplitVisitor visitor(helper, modifiers, Mode::MARKED);
          if (cut[index] == 0) {
            visitor.visit(run.program);
            return;
          }
          Statements& list = lists[index];
          list.reserve(run.end - run.begin);
          for (size_t i = run.begin; i < run.end; ++i) list.push_back(std::move(run.program->body[i]));
          visitor.splitList(list, run.program);
        },
        runs.size());
    for (size_t index = 0; index < runs.size(); ++index) {
      if (cut[index] == 0) continue;
      Statements& body = runs[index].program->body;
      if (runs[index].begin == 0) body.clear();
      for (auto& statement : lists[index]) body.push_back(std::move(statement));
    }
  }

  void splitStatements(Statement* statement) override {
    SplitVisitor visitor(helper, modifiers, Mode::FULL);
    if (statement != nullptr) visitor.splitStatement(statement);
  }

  void splitStatementList(const common::LinkedHashSet<Statement*>& statements) override {
    SplitVisitor visitor(helper, modifiers, Mode::FULL);
    for (Statement* statement : statements) {
      if (statement != nullptr) visitor.splitStatement(statement);
    }
  }

 private:
  AstModifyHelper& helper;
  const NodeModifiersManager& modifiers;
};

}  // namespace

std::unique_ptr<IAstSplitter> IAstSplitter::create(AstModifyHelper& helper, const NodeModifiersManager& modifiers) {
  return std::make_unique<AstSplitterImpl>(helper, modifiers);
}

}  // namespace zorv::compiler
