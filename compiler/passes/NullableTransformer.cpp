#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/Guard.h"
#include "common/LinkedHashSet.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/NewStmtsInserterVisitor.h"
#include "compiler/passes/BodySummary.h"
#include "compiler/passes/IAstSplitter.h"
#include "compiler/passes/INullableTransformer.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/passes/SlotInParent.h"
#include "compiler/passes/StatementWalk.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using ExprSlot = std::unique_ptr<Expression>;
using Statements = std::vector<std::unique_ptr<Statement>>;
using Kind = ZorvType::Kind;

std::unique_ptr<Expression> cloneExpr(const Expression* expression) {
  return astutils::expressions::cloneExpression(*expression);
}

// The operand moves into a new variable; the slot keeps a reference to it.
std::unique_ptr<Statement> extractNamed(AstModifyHelper& helper, std::unique_ptr<Expression>* slot) {
  return helper.extractAsVarStmt(slot, Types::NONE());
}

const ZorvType& typeOf(const Node* node) { return global_annotation::getZorvType(node); }

bool isOptional(const Node* node) { return node != nullptr && typeOf(node).getKind() == Kind::OPTIONAL; }

void reannotateToBase(Node* node) {
  if (const ZorvType* type = global_annotation::getValidZorvType(node); type && type->getKind() == Kind::OPTIONAL) {
    global_annotation::insertType(node, type->getOptionalBaseType());
  }
}

// A copy that reads: a getter and setter pair is replaced by its getter.
std::unique_ptr<Expression> readingCopy(const Expression* expression) {
  auto copy = cloneExpr(expression);
  const auto symbol = global_annotation::getSymbolOfDecl(copy.get());
  if (symbol && symbol->kind == symbol_table::Symbol::Kind::GETTER_AND_SETTER) {
    global_annotation::resetSymbolNodeRefersTo(copy.get(), symbol->asGetterAndSetter()->getter);
  }
  return copy;
}

// The variable that holds the target's old value, read before the value of its
// compound assignment was computed; null when there is none.
std::unique_ptr<Expression> oldValueOf(AstNodeCreator& creator, const Expression* target) {
  const auto symbol = transformation_annotation::getOldValueVariable(target);
  return symbol ? creator.createIdentifier(symbol, target->scope.lock()) : nullptr;
}

// The target of an assignment or the argument of an update; null for anything else.
Expression* targetOf(Expression* expression) {
  if (auto* assignment = dyn_cast<AssignmentExpression>(expression)) return assignment->left.get();
  if (auto* update = dyn_cast<UpdateExpression>(expression)) return update->argument.get();
  return nullptr;
}

// The member whose object is optional that the assignment or update writes.
MemberExpression* optionalObjectTarget(Expression* expression) {
  auto* member = dyn_cast<MemberExpression>(targetOf(expression));
  return member != nullptr && isOptional(member->object.get()) ? member : nullptr;
}

bool isCompoundOrUpdate(Expression* expression) {
  if (auto* assignment = dyn_cast<AssignmentExpression>(expression)) {
    return assignment->op != AssignmentExpression::Op::ASSIGN &&
           assignment->op != AssignmentExpression::Op::COALESCE_ASSIGN;
  }
  return isa<UpdateExpression>(expression);
}

bool isCoalesceAssign(Expression* expression) {
  auto* assignment = dyn_cast<AssignmentExpression>(expression);
  return assignment != nullptr && assignment->op == AssignmentExpression::Op::COALESCE_ASSIGN;
}

// What the statement hook rewrites: a store through an optional object, ?=, or a
// compound assignment or update of an optional target.
bool isRewrittenExpression(Expression* expression) {
  if (optionalObjectTarget(expression) != nullptr || isCoalesceAssign(expression)) return true;
  return isCompoundOrUpdate(expression) && isOptional(targetOf(expression));
}

VariableDeclarator* singleAssigningDeclarator(VariableStatement* statement) {
  VariableDeclaration* declaration = statement->declaration.get();
  if (declaration == nullptr || declaration->declarators.size() != 1) return nullptr;
  VariableDeclarator* declarator = declaration->declarators.front().get();
  if (declarator == nullptr) return nullptr;
  // The initialiser first: the field test takes parent steps, and few initialisers assign.
  Expression* init = declarator->init.get();
  if (!isa<AssignmentExpression>(init) && !isa<UpdateExpression>(init)) return nullptr;
  return astutils::declarations::ifClassField(declarator) ? nullptr : declarator;
}

// Whether the lowering of a program makes a name or hands statements to the
// splitter: a compound write through an optional object without a kept old value,
// a compound write of an optional property without one (both read the target into
// a new variable), or a declaration whose initialiser writes through an optional
// object or into an optional target (split afterwards). Every other rewrite changes
// only the program's own nodes. The scan passes by what the lowering passes by
// (functions and statements the summary shows to hold no nullable node) and may
// find more than the lowering makes, never less.
class StatementRewriteScan final : public StatementWalk<StatementRewriteScan> {
 public:
  using StatementWalk::visit;

  StatementRewriteScan(const BodySummary& summary, const NodeModifiersManager& modifiers)
      : summary(summary), modifiers(modifiers) {}

  bool findsIn(Program* program) {
    found = false;
    visitNode(program);
    return found;
  }

  // The same for a run of a program's statements.
  bool findsIn(const parser::nodeutils::StatementRange& run) {
    found = false;
    for (size_t i = run.begin; i < run.end && !found; ++i) {
      std::unique_ptr<Statement>& element = run.program->body[i];
      if (element && !element->hasOwnMark(Node::OwnMark::WITHOUT_NULLABLE)) statement(element);
    }
    return found;
  }

  void visit(FunctionDeclaration* node) override { visitFunction(node); }
  void visit(ConstructorDeclaration* node) override { visitFunction(node); }
  void visit(FunctionExpression* node) override { visitFunction(node); }
  void visit(Program* node) override { list(node->body); }
  void visit(ModuleDeclaration* node) override { list(node->body); }
  void visit(ClassDeclaration* node) override {
    if (!summary.lacks(node, BodySummary::NULLABLE_WRITE)) list(node->body);
  }
  void visit(BlockStatement* node) override { list(node->body); }

  // The operators are entered only where a function expression may stand.
  void visit(BinaryExpression* node) override { entered(node); }
  void visit(LogicalExpression* node) override { entered(node); }
  void visit(AssignmentExpression* node) override { entered(node); }
  void visit(ConditionalExpression* node) override { entered(node); }
  void visit(UnaryExpression* node) override { entered(node); }
  void visit(UpdateExpression* node) override { entered(node); }
  void visit(GroupExpression* node) override { entered(node); }
  void visit(ArrayExpression* node) override { entered(node); }
  void visit(CallExpression* node) override { entered(node); }
  void visit(NewExpression* node) override { entered(node); }
  void visit(MemberExpression* node) override { entered(node); }

  void visit(ExpressionStatement* node) override {
    if (makesNames(node->expression.get())) {
      found = true;
      return;
    }
    descend(node->expression);
  }

  void visit(VariableStatement* node) override {
    VariableDeclarator* declarator = singleAssigningDeclarator(node);
    if (declarator != nullptr) {
      Expression* init = declarator->init.get();
      if (optionalObjectTarget(init) != nullptr || (isCompoundOrUpdate(init) && isOptional(targetOf(init)))) {
        found = true;
        return;
      }
    }
    StatementWalk::visit(node);
  }

 private:
  template <class Function>
  void visitFunction(Function* node) {
    if (found) return;
    // A function without a write that the lowering may rewrite as a statement holds
    // no statement that makes names, nor do the functions nested in it.
    const BodySummary::Bits bits = summary.bitsOf(node);
    if ((bits & BodySummary::NULLABLE) == 0 || (bits & BodySummary::NULLABLE_WRITE) == 0) return;
    common::VarGuard<bool> saved(&expressions);
    // Statements stand inside expressions only in function expressions.
    expressions = (bits & BodySummary::NESTED) != 0;
    enterBody(node);
  }

  void list(std::vector<std::unique_ptr<Statement>>& body) {
    for (auto& element : body) {
      if (found) return;
      if (element && !element->hasOwnMark(Node::OwnMark::WITHOUT_NULLABLE)) statement(element);
    }
  }

  template <class Operator>
  void entered(Operator* node) {
    if (expressions) StatementWalk::visit(node);
  }

  // memberGuard and optionalTargetGuard: the target read into a variable.
  bool makesNames(Expression* expression) const {
    if (MemberExpression* member = optionalObjectTarget(expression)) {
      return isCompoundOrUpdate(expression) && !transformation_annotation::getOldValueVariable(member);
    }
    if (isCoalesceAssign(expression) || !isCompoundOrUpdate(expression)) return false;
    Expression* target = targetOf(expression);
    if (!isOptional(target) || transformation_annotation::getOldValueVariable(target)) return false;
    // readingCopy's symbol: a getter and setter pair reads through its getter.
    const auto& symbol = global_annotation::getSymbolOfDecl(target);
    if (!symbol) return false;
    if (symbol->kind == symbol_table::Symbol::Kind::GETTER_AND_SETTER) return true;
    return modifiers.isProperty(symbol.get());
  }

  const BodySummary& summary;
  const NodeModifiersManager& modifiers;
  bool found = false;
  // Whether the walk enters expressions: outside functions, and in functions that
  // hold a nested function.
  bool expressions = true;
};

class NullableTransformerImpl final : public INullableTransformer,
                                      private SkipTypeAnnotations<NewStmtsInserterVisitor> {
 public:
  NullableTransformerImpl(const GlobalSymbolFinder& finder, AstModifyHelper& helper,
                          const NodeModifiersManager& modifiers, const AstTransformUtils& utils, IAstSplitter& splitter)
      : SkipTypeAnnotations(helper),
        finder(finder),
        modify(helper),
        creator(helper.getNodeCreator()),
        modifiers(modifiers),
        utils(utils),
        splitter(splitter) {}

  void transform(Programs& programs, const BodySummary& bodies) override {
    summary = &bodies;
    for (auto& program : programs) lower(program.get());
  }

  // A program whose lowering makes no name and leaves nothing to split is lowered on
  // threads: its rewrites make nodes of its own and casts (whose table is shared
  // meanwhile), and read the modifiers (read-only meanwhile). The others are lowered
  // on this thread after, in program order, as the single walk lowers them.
  void transform(Programs& programs, const BodySummary& bodies, NodeModifiersManager& sharedModifiers,
                 const common::TaskRunner& runTasks) override {
    if (!runTasks) {
      transform(programs, bodies);
      return;
    }
    summary = &bodies;
    finder.lookUpClassesForThreads();
    const SymbolPtr& length = arrayLength();
    // The programs are lowered in runs of their statements (a long program in
    // several). The runs are scanned first: a program with a run that the scan
    // finds is lowered whole on this thread after. The statements of a run of a
    // program cut in several move into a list of the run's own, lowered as the
    // program's list would be (a rewrite puts its statements next to its own
    // statement, with the program as their parent); the lists then make up the
    // program's body again, in order.
    const StatementRuns runs = statementRuns(programs);
    std::vector<char> found(runs.size(), 0);
    std::vector<char> onThisThread(programs.size(), 0);
    modify.setUnsafeCastsShared(true);
    {
      const common::Guard unshared([&] { modify.setUnsafeCastsShared(false); });
      const NodeModifiersManager::ReadOnlyScope readOnly(sharedModifiers);
      walkRunsAsTasks<StatementRewriteScan>(
          runs, runTasks, [&] { return std::make_unique<StatementRewriteScan>(bodies, modifiers); },
          [&](StatementRewriteScan& scan, size_t index) {
            const parser::nodeutils::StatementRange& run = runs[index];
            if (!bodies.lacks(run.program, BodySummary::NULLABLE_WRITE) && scan.findsIn(run)) found[index] = 1;
          });
      // The runs are in program order: the index of each run's program.
      std::vector<size_t> programOf(runs.size());
      for (size_t index = 0, program = 0; index < runs.size(); ++index) {
        while (programs[program].get() != runs[index].program) ++program;
        programOf[index] = program;
        if (found[index] != 0) onThisThread[program] = 1;
      }
      std::vector<Statements> lists(runs.size());
      std::vector<char> cut(runs.size(), 0);
      for (size_t index = 0; index < runs.size(); ++index) {
        const parser::nodeutils::StatementRange& run = runs[index];
        cut[index] = run.begin != 0 || run.end != run.program->body.size() ? 1 : 0;
      }
      walkRunsAsTasks<NullableTransformerImpl>(
          runs, runTasks,
          [&] {
            std::unique_ptr<NullableTransformerImpl> walk(new NullableTransformerImpl(ForThread{}, *this));
            walk->summary = &bodies;
            walk->lengthSymbol = length;
            walk->lengthLookedUp = true;
            return walk;
          },
          [&](NullableTransformerImpl& walk, size_t index) {
            const parser::nodeutils::StatementRange& run = runs[index];
            if (onThisThread[programOf[index]] != 0) return;
            if (cut[index] == 0) {
              walk.NewStmtsInserterVisitor::visit(run.program);
              return;
            }
            Statements& list = lists[index];
            list.reserve(run.end - run.begin);
            for (size_t i = run.begin; i < run.end; ++i) list.push_back(std::move(run.program->body[i]));
            walk.visitStatements(list);
          });
      for (size_t index = 0; index < runs.size(); ++index) {
        if (cut[index] == 0 || onThisThread[programOf[index]] != 0) continue;
        Statements& body = runs[index].program->body;
        if (runs[index].begin == 0) body.clear();
        for (auto& statement : lists[index]) body.push_back(std::move(statement));
      }
    }
    for (size_t index = 0; index < programs.size(); ++index) {
      if (onThisThread[index] != 0) lower(programs[index].get());
    }
  }

 private:
  using SkipTypeAnnotations::visit;
  using SymbolPtr = std::shared_ptr<symbol_table::Symbol>;

  // A walk of its own for a thread, with the services of the given one.
  struct ForThread {};
  NullableTransformerImpl(ForThread, NullableTransformerImpl& base)
      : NullableTransformerImpl(base.finder, base.modify, base.modifiers, base.utils, base.splitter) {}

  void lower(Program* program) {
    NewStmtsInserterVisitor::visit(program);
    splitter.splitStatementList(toSplit);
    toSplit.clear();
  }

  // The length method of System.Array that bounds checks read, looked up once.
  const SymbolPtr& arrayLength() {
    if (!lengthLookedUp) {
      const auto arraySymbol = finder.getSystemArraySymbol();
      if (arraySymbol) lengthSymbol = finder.getValidMethodWithParams(arraySymbol.get(), "length", {});
      lengthLookedUp = true;
    }
    return lengthSymbol;
  }

  // ---- Functions, and statements of function bodies, holding nothing to rewrite are passed by ----
  void visit(FunctionDeclaration* node) override { visitFunction(node); }
  void visit(ConstructorDeclaration* node) override { visitFunction(node); }
  void visit(FunctionExpression* node) override { visitFunction(node); }

  template <class Function>
  void visitFunction(Function* node) {
    if (summary->lacks(node, BodySummary::NULLABLE)) return;
    NewStmtsInserterVisitor::visit(node);
  }

  // ---- Single-statement bodies get the statement hook too ----
  void visit(IfStatement* node) override {
    blockIfRewritten(node->consequent);
    blockIfRewritten(node->alternate);
    NewStmtsInserterVisitor::visit(node);
  }
  void visit(LabeledStatement* node) override { visitWithBody(node); }
  void visit(WithStatement* node) override { visitWithBody(node); }
  void visit(WhileStatement* node) override { visitWithBody(node); }
  void visit(DoWhileStatement* node) override { visitWithBody(node); }
  void visit(ForStatement* node) override { visitWithBody(node); }
  void visit(ForInStatement* node) override { visitWithBody(node); }
  void visit(ForEachStatement* node) override { visitWithBody(node); }

  template <class WithBody>
  void visitWithBody(WithBody* node) {
    blockIfRewritten(node->body);
    NewStmtsInserterVisitor::visit(node);
  }

  // ---- Expressions, innermost first ----
  void visit(CallExpression* node) override {
    visitChildren(node);
    auto* member = dyn_cast<MemberExpression>(astutils::expressions::unwrapNopExpr(
        node->callee.get(),
        astutils::expressions::UnwrapNopExprOpts{astutils::expressions::UnwrapNopExprOpt::GENERIC_INSTANTIATION}));
    if (member == nullptr || !member->safeNavigation) return;
    ExprSlot* slot = slotOf(node);
    if (slot == nullptr) return;
    member->safeNavigation = false;
    auto test = notNull(cloneExpr(member->object.get()));
    auto empty = emptyValue(member->object.get());
    reannotateToBase(member->object.get());
    guard(*slot, std::move(test), std::move(empty));
  }

  void visit(MemberExpression* node) override {
    visitChildren(node);
    const bool guarded = node->computed ? isOptional(node->object.get())
                                        : node->safeNavigation && !astutils::expressions::isCallExprCallee(node);
    if (!guarded) return;
    ExprSlot* slot = slotOf(node);
    // A written member cannot become a conditional; the statement hook guards the stores it sees.
    if (slot == nullptr || astutils::expressions::isLeftHandSide(node)) {
      node->safeNavigation = false;
      return;
    }
    node->safeNavigation = false;
    auto test = notNull(cloneExpr(node->object.get()));
    auto empty = emptyValue(node->object.get());
    reannotateToBase(node->object.get());
    guard(*slot, std::move(test), std::move(empty));
  }

  void visit(BinaryExpression* node) override {
    visitChildren(node);
    if (node->op != BinaryExpression::Op::COALESCE) return;
    ExprSlot* slot = slotOf(node);
    if (slot == nullptr) return;
    const ZorvType type = typeOf(node);
    Node* parent = node->parent;
    auto test = notNull(cloneExpr(node->left.get()));
    auto left = modify.wrapByUnsafeCast(std::move(node->left), type);
    auto right = std::move(node->right);
    auto conditional =
        creator.createConditionalExpression(std::move(test), std::move(left), std::move(right), Types::NONE());
    conditional->parent = parent;
    *slot = std::move(conditional);  // the ?? node is gone from here on
  }

  void visit(AssignmentExpression* node) override {
    visitChildren(node);
    if (utils.isPlainAssignToArray(node)) return boundsCheckedStore(node);
    if (node->op == AssignmentExpression::Op::COALESCE_ASSIGN) rewriteCoalesceAssign(node);
  }

  // ---- The statement hook ----
  // A statement marked, when its body was summarised, as holding no node to
  // rewrite is passed by.
  int processStatement(std::unique_ptr<Statement>* slot, Inserter& inserter) override {
    if (*slot && (*slot)->hasOwnMark(Node::OwnMark::WITHOUT_NULLABLE)) return 0;
    if (isa<ExpressionStatement>(slot->get())) return processExpressionStatement(*slot, inserter);
    if (auto* statement = dyn_cast<VariableStatement>(slot->get()))
      return processVariableStatement(statement, inserter);
    return 1;
  }

  // A rewritten statement is visited too: the operators nested in it are lowered
  // as well, and its guards no longer match, since the tested parts now carry
  // their base types.
  int processExpressionStatement(std::unique_ptr<Statement>& slot, Inserter& inserter) {
    Expression* expression = static_cast<ExpressionStatement*>(slot.get())->expression.get();
    if (MemberExpression* member = optionalObjectTarget(expression)) {
      memberGuard(slot, expression, member);
      return 1;
    }
    if (isCoalesceAssign(expression)) {
      rewriteCoalesceAssign(static_cast<AssignmentExpression*>(expression));
      return 1;
    }
    if (isCompoundOrUpdate(expression) && isOptional(targetOf(expression))) {
      optionalTargetGuard(slot, expression, inserter);
    }
    return 1;
  }

  // o.x = v; becomes if (o != null) { o.x = v; }; o.n += 1; becomes
  // if (o != null) { var t = o.n; if (t != null) { o.n += 1; } }.
  void memberGuard(std::unique_ptr<Statement>& slot, Expression* expression, MemberExpression* member) {
    auto scope = slot->scope.lock();
    auto test = notNull(cloneExpr(member->object.get()));
    member->safeNavigation = false;
    reannotateToBase(member->object.get());
    // o.x ?= v: the value is tested inside the guard.
    if (isCoalesceAssign(expression)) rewriteCoalesceAssign(static_cast<AssignmentExpression*>(expression));
    const bool compound = isCompoundOrUpdate(expression);
    Statements body;
    Node* parent = slot->parent;
    std::unique_ptr<Statement> statement = std::move(slot);
    if (compound) {
      ExprSlot value = oldValueOf(creator, member);
      const bool oldValueRead = value != nullptr;
      if (!oldValueRead) value = readingCopy(member);
      reannotateToBase(expression);
      reannotateToBase(member);
      if (!oldValueRead) {
        body.push_back(extractNamed(modify, &value));
        transformation_annotation::setSymbolOfVariableWithEvaluatedRes(member,
                                                                       global_annotation::getSymbolOfDecl(value.get()));
      }
      body.push_back(creator.createIfStmt(notNull(std::move(value)), std::move(statement), nullptr));
    } else {
      body.push_back(std::move(statement));
    }
    auto ifStmt = creator.createIfStmt(std::move(test), creator.createBlockStmt(std::move(body), scope), nullptr);
    ifStmt->parent = parent;
    slot = std::move(ifStmt);
  }

  // x += 1; with an optional x becomes if (x != null) { x += 1; }; a property is
  // read once into a variable before the statement.
  void optionalTargetGuard(std::unique_ptr<Statement>& slot, Expression* expression, Inserter& inserter) {
    Expression* target = targetOf(expression);
    ExprSlot copy = oldValueOf(creator, target);
    const bool oldValueRead = copy != nullptr;
    if (!oldValueRead) copy = readingCopy(target);
    reannotateToBase(target);
    reannotateToBase(expression);
    std::unique_ptr<Expression> test;
    const auto symbol = global_annotation::getSymbolOfDecl(copy.get());
    if (!oldValueRead && symbol && modifiers.isProperty(symbol.get())) {
      inserter.insertBefore(extractNamed(modify, &copy));
      transformation_annotation::setSymbolOfVariableWithEvaluatedRes(target,
                                                                     global_annotation::getSymbolOfDecl(copy.get()));
    }
    test = notNull(std::move(copy));
    Node* parent = slot->parent;
    auto ifStmt = creator.createIfStmt(std::move(test), std::move(slot), nullptr);
    ifStmt->parent = parent;
    slot = std::move(ifStmt);
  }

  // var y = I; with I storing through an optional object (R1) or into an optional
  // target (R2) becomes var y; followed by guarded assignments of y.
  int processVariableStatement(VariableStatement* statement, Inserter& inserter) {
    VariableDeclarator* declarator = singleAssigningDeclarator(statement);
    if (declarator == nullptr) return 1;
    auto scope = statement->scope.lock();
    Expression* init = declarator->init.get();
    MemberExpression* member = optionalObjectTarget(init);
    if (isCoalesceAssign(init)) rewriteCoalesceAssign(static_cast<AssignmentExpression*>(init));
    const bool optionalTarget = isCompoundOrUpdate(init) && isOptional(targetOf(init));
    if (member == nullptr && !optionalTarget) return 1;

    std::unique_ptr<Expression> r1Test;
    std::unique_ptr<Expression> r1Empty;
    if (member != nullptr) {
      r1Test = notNull(cloneExpr(member->object.get()));
      r1Empty = emptyValue(member->object.get());
      member->safeNavigation = false;
      reannotateToBase(member->object.get());
    }
    std::unique_ptr<Expression> value = std::move(declarator->init);
    Statements inner;
    if (optionalTarget) {
      Expression* target = targetOf(value.get());
      ExprSlot copy = oldValueOf(creator, target);
      if (copy == nullptr) {
        copy = readingCopy(target);
        inner.push_back(extractNamed(modify, &copy));
        transformation_annotation::setSymbolOfVariableWithEvaluatedRes(target,
                                                                       global_annotation::getSymbolOfDecl(copy.get()));
      }
      reannotateToBase(value.get());
      reannotateToBase(target);
      auto empty = emptyValue(copy.get());
      auto test = notNull(std::move(copy));
      inner.push_back(creator.createIfStmt(std::move(test), assignTo(declarator, std::move(value), scope),
                                           assignTo(declarator, std::move(empty), scope)));
    } else {
      inner.push_back(assignTo(declarator, std::move(value), scope));
    }
    Statements result;
    if (member != nullptr) {
      result.push_back(creator.createIfStmt(std::move(r1Test), creator.createBlockStmt(std::move(inner), scope),
                                            assignTo(declarator, std::move(r1Empty), scope)));
    } else {
      result = std::move(inner);
    }
    for (auto& generated : result) {
      // Lowers what the moved initialiser holds; the guards made here match no more.
      generated->accept(this);
      toSplit.insert_back(generated.get());
      inserter.insertAfter(std::move(generated));
    }
    return member != nullptr ? 0 : 1;
  }

  std::unique_ptr<Statement> assignTo(VariableDeclarator* declarator, std::unique_ptr<Expression> value,
                                      const std::shared_ptr<symbol_table::Scope>& scope) {
    auto target = creator.createIdentifier(declarator->id->name, true, scope, typeOf(declarator), declarator->symbol);
    return creator.createAssignStmt(std::move(target), std::move(value));
  }

  // ---- Rewrites ----
  // a ?= b becomes a = (a != null) ? a : b.
  void rewriteCoalesceAssign(AssignmentExpression* node) {
    auto test = notNull(cloneExpr(node->left.get()));
    auto conditional = creator.createConditionalExpression(std::move(test), cloneExpr(node->left.get()),
                                                           std::move(node->right), Types::NONE());
    conditional->parent = node;
    node->right = std::move(conditional);
    node->op = AssignmentExpression::Op::ASSIGN;
  }

  // a[i] = v becomes (i < a.length && i >= 0) ? (a[i] = v) : v: a store outside
  // the array is skipped and yields the stored value.
  void boundsCheckedStore(AssignmentExpression* node) {
    ExprSlot* slot = slotOf(node);
    auto* member = dyn_cast<MemberExpression>(node->left.get());
    if (slot == nullptr || member == nullptr || !member->computed) return;
    auto scope = node->scope.lock();
    const Expression* array = member->object.get();
    const Expression* index = member->property.get();
    std::unique_ptr<Expression> length;
    const SymbolPtr& lengthSymbol = arrayLength();
    if (lengthSymbol) {
      length = creator.createMemberExpression(cloneExpr(array), lengthSymbol, Types::NONE());
    } else {
      length = creator.createMemberExpression(modify.wrapByUnsafeCast(cloneExpr(array), Types::EXTERNAL()), "length",
                                              Types::INT());
    }
    auto below =
        creator.createBinaryExpression(BinaryExpression::Op::LT, cloneExpr(index), std::move(length), Types::BOOLEAN());
    auto nonNegative =
        creator.createBinaryExpression(BinaryExpression::Op::GE, cloneExpr(index),
                                       creator.createNumericLiteral(0, scope, Types::INT()), Types::BOOLEAN());
    auto test = creator.createLogicalExpression(LogicalExpression::Op::AND, std::move(below), std::move(nonNegative),
                                                Types::BOOLEAN());
    auto skipped = cloneExpr(node->right.get());
    guard(*slot, std::move(test), std::move(skipped));
  }

  // The slot receives test ? <its expression> : otherwise, with the expression's parent.
  void guard(ExprSlot& slot, std::unique_ptr<Expression> test, std::unique_ptr<Expression> otherwise) {
    Node* parent = slot->parent;
    auto conditional =
        creator.createConditionalExpression(std::move(test), std::move(slot), std::move(otherwise), Types::NONE());
    conditional->parent = parent;
    slot = std::move(conditional);
  }

  // The value of a failed test of the expression: null, undefined, or the value
  // itself when it may be either.
  std::unique_ptr<Expression> emptyValue(const Expression* expression) {
    auto scope = expression->scope.lock();
    const ZorvType& type = typeOf(expression);
    if (type.getKind() != Kind::OPTIONAL) return creator.createNullLiteral(scope);
    switch (type.getOptionalKind()) {
      case ZorvType::OptionalKind::EXISTENT:
        return creator.createUndefinedLiteral(scope);
      case ZorvType::OptionalKind::NULLABLE_AND_EXISTENT:
        return cloneExpr(expression);
      case ZorvType::OptionalKind::NULLABLE:
      default:
        return creator.createNullLiteral(scope);
    }
  }

  // expression != null
  std::unique_ptr<Expression> notNull(std::unique_ptr<Expression> expression) {
    auto scope = expression->scope.lock();
    return creator.createBinaryExpression(BinaryExpression::Op::NE, std::move(expression),
                                          creator.createNullLiteral(scope), Types::BOOLEAN());
  }

  void blockIfRewritten(std::unique_ptr<Statement>& body) {
    if (!body || isa<BlockStatement>(body.get())) return;
    bool rewritten = false;
    if (auto* statement = dyn_cast<ExpressionStatement>(body.get())) {
      rewritten = isRewrittenExpression(statement->expression.get());
    } else if (auto* statement = dyn_cast<VariableStatement>(body.get())) {
      VariableDeclarator* declarator = singleAssigningDeclarator(statement);
      rewritten = declarator != nullptr && isRewrittenExpression(declarator->init.get());
    }
    if (rewritten) modify.toBlockStmt(&body);
  }

  // The slot that holds the expression being visited, found through its parent
  // once it is known to be rewritten: the walk tracks no slots.
  static ExprSlot* slotOf(Expression* node) { return slotInParent(node); }

  const GlobalSymbolFinder& finder;
  AstModifyHelper& modify;
  AstNodeCreator& creator;
  const NodeModifiersManager& modifiers;
  const AstTransformUtils& utils;
  IAstSplitter& splitter;
  common::LinkedHashSet<Statement*> toSplit;
  const BodySummary* summary = nullptr;
  SymbolPtr lengthSymbol;
  bool lengthLookedUp = false;
};

}  // namespace

bool INullableTransformer::rewritesAsStatement(Expression* node) { return isRewrittenExpression(node); }

bool INullableTransformer::rewrites(Expression* node, const AstTransformUtils& utils) {
  switch (node->kindId) {
    case MemberExpression::ID: {
      auto* member = static_cast<MemberExpression*>(node);
      return member->safeNavigation || (member->computed && isOptional(member->object.get()));
    }
    case BinaryExpression::ID:
      return static_cast<BinaryExpression*>(node)->op == BinaryExpression::Op::COALESCE;
    case AssignmentExpression::ID:
      return isRewrittenExpression(node) || utils.isPlainAssignToArray(static_cast<AssignmentExpression*>(node));
    case UpdateExpression::ID:
      return isRewrittenExpression(node);
    default:
      return false;
  }
}

std::unique_ptr<INullableTransformer> INullableTransformer::create(const GlobalSymbolFinder& finder,
                                                                   AstModifyHelper& helper,
                                                                   const NodeModifiersManager& modifiers,
                                                                   const AstTransformUtils& utils,
                                                                   IAstSplitter& splitter) {
  return std::make_unique<NullableTransformerImpl>(finder, helper, modifiers, utils, splitter);
}

}  // namespace zorv::compiler
