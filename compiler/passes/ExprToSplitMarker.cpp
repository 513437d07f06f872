#include "compiler/passes/ExprToSplitMarker.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/passes/AssignedParameters.h"
#include "compiler/passes/ImplicitCastInserter.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/LeafSkippingWalk.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
using Kind = ZorvType::Kind;

bool isSmallIntegerType(const ZorvType& type) {
  static const std::unordered_set<ZorvType> SMALL = {
      Types::INT(),   Types::UNSIGNED_INT(),   Types::BYTE(), Types::SIGNED_BYTE(),
      Types::SHORT(), Types::UNSIGNED_SHORT(), Types::CHAR()};
  return type.getKind() != Kind::NONE && SMALL.count(type) != 0;
}

const ZorvType& typeOf(const Node* node) { return global_annotation::getZorvType(node); }

// A member called directly, obj.m(x), is no method value: most members are, and
// are told so here without asking the closure generator.
bool isCalledDirectly(const MemberExpression* member) {
  const auto* call = dyn_cast<CallExpression>(member->parent);
  return call != nullptr && call->callee.get() == member;
}

// Keeps the current root expression for the duration of one visit.
class RootGuard {
 public:
  RootGuard(Expression*& root, Expression* next) : root(root), saved(root) { root = next; }
  RootGuard(const RootGuard&) = delete;
  RootGuard& operator=(const RootGuard&) = delete;
  ~RootGuard() { root = saved; }

 private:
  Expression*& root;
  Expression* saved;
};

// Looks for the first part of an expression whose evaluation may change state;
// once found, nothing more is entered.
class _StateChangeFinder final : public Visitor {
 public:
  explicit _StateChangeFinder(const NodeModifiersManager& modifiers) : modifiers(modifiers) {}

#define ZORV_FINDER_VISIT(K, ...) \
  void visit(K* node) override {  \
    if (!found) check(node);      \
  }
  ZORV_AST_NODE_KINDS(ZORV_FINDER_VISIT)
#undef ZORV_FINDER_VISIT

  bool found = false;

 private:
  template <class N>
  void check(N* node) {
    visitChildren(node);
  }
  // A function made here runs later, if at all.
  void check(FunctionExpression*) {}
  void check(CallExpression* node) {
    if (!annotation::isMarkAsUnsafeCast(node)) {
      found = true;
      return;
    }
    visitChildren(node);
  }
  void check(NewExpression*) { found = true; }
  void check(AssignmentExpression*) { found = true; }
  void check(UpdateExpression*) { found = true; }
  void check(UnaryExpression* node) {
    if (node->op == UnaryExpression::Op::DELETE) {
      found = true;
      return;
    }
    visitChildren(node);
  }
  // A property is read through its getter.
  void check(Identifier* node) { found = modifiers.isRefToProperty(node); }
  void check(MemberExpression* node) {
    if (modifiers.isRefToProperty(node)) {
      found = true;
      return;
    }
    visitChildren(node);
  }

  const NodeModifiersManager& modifiers;
};

class _Marker final : public parser::LeafSkippingWalk<_Marker> {
 public:
  _Marker(const NodeModifiersManager& modifiers, const GlobalSymbolFinder& finder, const AstTransformUtils& utils,
          AstModifyHelper& helper, const IClosureGenerator& closures, MethodValueSummary& methodValues,
          ImplicitCastInserter* casts)
      : modifiers(modifiers),
        finder(finder),
        utils(utils),
        helper(helper),
        closures(closures),
        methodValues(methodValues),
        casts(casts) {}

  using LeafSkippingWalk::visit;
  // A leaf takes no cast and holds nothing to mark: the walk's leaf(), which does
  // nothing, stands for its visit.

  // The places outside expressions that the cast inserter wraps.
#define ZORV_CASTS_ONLY(K)       \
  void visit(K* node) override { \
    insertCasts(node);           \
    visitChildren(node);         \
  }
  ZORV_CASTS_ONLY(IfStatement)
  ZORV_CASTS_ONLY(WhileStatement)
  ZORV_CASTS_ONLY(DoWhileStatement)
  ZORV_CASTS_ONLY(ForStatement)
  ZORV_CASTS_ONLY(ExternalDeclarator)
#undef ZORV_CASTS_ONLY
  void visit(ReturnStatement* node) override {
    insertCasts(node);
    descend(node->argument);
  }
  // The name is a leaf.
  void visit(VariableDeclarator* node) override {
    insertCasts(node);
    descend(node->init);
  }
  void visit(ExpressionStatement* node) override { descend(node->expression); }

  // Nothing below these takes a cast.
#define ZORV_NO_CASTS_BELOW(K)   \
  void visit(K* node) override { \
    ++castsOff;                  \
    visitChildren(node);         \
    --castsOff;                  \
  }
  ZORV_NO_CASTS_BELOW(FormalParameter)
  ZORV_NO_CASTS_BELOW(GenericParameter)
  ZORV_NO_CASTS_BELOW(EnumDeclaration)
  ZORV_NO_CASTS_BELOW(InterfaceDeclaration)
  ZORV_NO_CASTS_BELOW(GenericInstantiation)
#undef ZORV_NO_CASTS_BELOW

  // Nothing below these (nor below a type annotation) can be marked.
  void visit(Identifier*) override {}
  void visit(ImportStatement*) override {}
  void visit(ExportStatement*) override {}

  void visit(ForInStatement* node) override {
    const ZorvType& collection = typeOf(node->right.get());
    if (node->right && (annotation::getSystemDictElementType(node).getKind() != Kind::NONE ||
                        collection.getKind() == Kind::MIXED_ARRAY || collection.getKind() == Kind::EMPTY_ARRAY ||
                        collection.isNonEmptyTypedArray())) {
      mark(node->right.get());
    }
    visitChildren(node);
  }

  void visit(ForEachStatement* node) override {
    if (node->right) mark(node->right.get());
    visitChildren(node);
  }

  void visit(FunctionExpression* node) override {
    RootGuard guard(root, nullptr);
    const MethodValueSummary::Bits outer = methodValues.enter();
    visitChildren(node);
    methodValues.leave(node, outer);
  }

  void visit(FunctionDeclaration* node) override { visitDeclaration(node); }
  void visit(ConstructorDeclaration* node) override { visitDeclaration(node); }

  // The statement lists that the splitter walks statement by statement. Besides
  // its body, a class or module has a name, types it extends and generic
  // parameters: names and types, which hold nothing to mark.
  void visit(Program* node) override { visitList(node->body); }
  // A run of a program's statements, as the visit of the program walks them.
  void visitRun(const parser::nodeutils::StatementRange& run) {
    for (size_t i = run.begin; i < run.end; ++i) visitListed(run.program->body[i]);
  }
  void visit(BlockStatement* node) override { visitList(node->body); }
  void visit(SwitchCase* node) override {
    visitNode(node->test);
    visitList(node->consequent);
  }
  void visit(ClassDeclaration* node) override {
    methodValues.add(MethodValueSummary::CLASS);
    visitList(node->body);
  }
  void visit(ModuleDeclaration* node) override { visitList(node->body); }

  void visit(CastExpression* node) override {
    RootGuard guard(root, root ? root : node);
    if (castNeedsSplit(node)) markRoot();
    visitChildren(node);
  }

  void visit(BinaryExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    if (node->op == BinaryExpression::Op::COALESCE) {
      markRoot();
    } else if (node->op == BinaryExpression::Op::INSTANCEOF && !isSimple(node->left.get())) {
      const ZorvType& right = typeOf(node->right.get());
      const ZorvType& left = typeOf(node->left.get());
      if ((right.hasGenericArgs() && right.getGenericArgs() && right.getGenericArgs()->size() >= 2) ||
          left.getKind() == Kind::OPTIONAL ||
          // The run-time test of such a parameter also tests the value against null.
          (left.getKind() == Kind::GENERIC_PARAMETER && isNullConstraintGenericParameter(left))) {
        markRoot();
      }
    }
    descend(node->left);
    descend(node->right);
  }

  void visit(AssignmentExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    if (assignmentNeedsSplit(node)) markRoot();
    descend(node->right);
    descend(node->left);
  }

  void visit(UpdateExpression* node) override {
    RootGuard guard(root, root ? root : node);
    if (updateNeedsSplit(node)) markRoot();
    descend(node->argument);
  }

  void visit(MemberExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    if (node->computed) {
      if (node->safeNavigation || (finder.isStdLibUsed() && finder.isSystemDictionary(typeOf(node->object.get())) &&
                                   !astutils::expressions::isPureLeftHandSide(node))) {
        markRoot();
      }
    } else if (!isCalledDirectly(node) && closures.isClosureRequired(node)) {
      methodValues.add(MethodValueSummary::METHOD_VALUE);
      if (node->safeNavigation || !isSimple(node->object.get())) markRoot();
    } else if (node->safeNavigation) {
      markRoot();
    }
    descend(node->object);
    descend(node->property);
  }

  void visit(CallExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    if (callNeedsSplit(node)) markRoot();
    descend(node->callee);
    descendAll(node->arguments);
  }

#define ZORV_ROOT_ONLY(K)                      \
  void visit(K* node) override {               \
    insertCasts(node);                         \
    RootGuard guard(root, root ? root : node); \
    visitChildren(node);                       \
  }
  ZORV_ROOT_ONLY(ThisExpression)
  ZORV_ROOT_ONLY(SuperExpression)
  ZORV_ROOT_ONLY(ObjectExpression)
  ZORV_ROOT_ONLY(SequenceExpression)
#undef ZORV_ROOT_ONLY

  // The frequent kinds enter their children in the order of visitChildren, passing by
  // the leaves.
  void visit(ArrayExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    descendAll(node->elements);
  }
  void visit(GroupExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    descend(node->expression);
  }
  void visit(UnaryExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    descend(node->argument);
  }
  void visit(LogicalExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    descend(node->left);
    descend(node->right);
  }
  void visit(ConditionalExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    descend(node->test);
    descend(node->consequent);
    descend(node->alternate);
  }
  void visit(NewExpression* node) override {
    insertCasts(node);
    RootGuard guard(root, root ? root : node);
    descend(node->callee);
    descendAll(node->arguments);
  }

 private:
  // The casts of the node's own places go in before the node is looked at: the
  // marks are decided with every cast of the enclosing and the node's own places in.
  template <class N>
  void insertCasts(N* node) {
    if (casts != nullptr && castsOff == 0) casts->insertAt(node);
  }

  bool isSimple(const Expression* expression) const { return ExprToSplitMarker::isSimple(expression, modifiers); }
  bool mayChangeState(Expression* expression) const { return ExprToSplitMarker::mayChangeState(expression, modifiers); }

  // Whether the object of a member could evaluate to something else later: not
  // this, super, a literal, the name of a class, module or function, or a
  // parameter that its function never writes.
  bool mayVary(const Expression* object) const {
    switch (object->kindId) {
      case ThisExpression::ID:
      case SuperExpression::ID:
      case NullLiteral::ID:
      case UndefinedLiteral::ID:
      case StringLiteral::ID:
      case CharLiteral::ID:
      case NumericLiteral::ID:
      case BooleanLiteral::ID:
        return false;
      case Identifier::ID:
      case MemberExpression::ID: {
        const auto symbol = global_annotation::getSymbolOfDecl(object);
        if (!symbol) return true;
        Node* declaration = tree_steps::nodeOf(symbol.get());
        return isa<VariableDeclarator>(declaration) || modifiers.isProperty(symbol.get()) ||
               assignedParameters.isAssigned(symbol.get(), declaration);
      }
      default:
        return true;
    }
  }

  void markRoot() {
    if (root != nullptr) mark(root);
  }

  // Every statement and declaration being walked holds the mark. Those below one
  // already marked a holder were marked with it, so the climb stops there. Each
  // is a node of the program being walked, which no other walk changes.
  void mark(Expression* expression) {
    transformation_annotation::markAsToBeSplit(expression);
    for (auto it = enclosing.rbegin(); it != enclosing.rend(); ++it) {
      if ((*it)->hasOwnMark(Node::OwnMark::SPLIT_HOLDER)) break;
      (*it)->setOwnMark(Node::OwnMark::SPLIT_HOLDER);
    }
  }

  // A declaration that is itself a statement of a list is on the stack once.
  template <class D>
  void visitDeclaration(D* node) {
    const bool listed = !enclosing.empty() && enclosing.back() == node;
    if (!listed) enclosing.push_back(node);
    const MethodValueSummary::Bits outer = methodValues.enter();
    visitChildren(node);
    methodValues.leave(node, outer);
    if (!listed) enclosing.pop_back();
  }

  void visitList(std::vector<std::unique_ptr<Statement>>& list) {
    for (auto& statement : list) visitListed(statement);
  }

  void visitListed(std::unique_ptr<Statement>& statement) {
    if (!statement) return;
    enclosing.push_back(statement.get());
    statement->accept(this);
    enclosing.pop_back();
  }

  bool castNeedsSplit(CastExpression* cast) const {
    const ZorvType* target = cast->type ? global_annotation::getValidZorvType(cast->type.get()) : nullptr;
    const ZorvType& to = target != nullptr ? *target : typeOf(cast);
    const ZorvType& from = typeOf(cast->expression.get());
    // These lowerings put a check before the statement, whatever the operand.
    if (astutils::expressions::isOptionalUnwrap(from, to) || astutils::expressions::isDownCast(cast) ||
        (from.isPrimitive() && to.getKind() == Kind::ENUM)) {
      return true;
    }
    if (isSimple(cast->expression.get())) return false;
    return from.isExternalOrExternalFunc() && (to == Types::STRING() || to.getKind() == Kind::OPTIONAL);
  }

  // The parts of a member target other than the target itself are not simple.
  bool hasComplexParts(Expression* target) const {
    auto* member = dyn_cast<MemberExpression>(target);
    if (member == nullptr) return false;
    return (member->computed && !isSimple(member->property.get())) || !isSimple(member->object.get());
  }

  bool assignmentNeedsSplit(AssignmentExpression* node) const {
    Expression* left = node->left.get();
    const bool compound = node->op != AssignmentExpression::Op::ASSIGN;
    const ZorvType& leftType = typeOf(left);
    if (compound && leftType.getKind() == Kind::OPTIONAL) return true;
    if (auto* member = dyn_cast<MemberExpression>(left);
        member && typeOf(member->object.get()).getKind() == Kind::OPTIONAL) {
      return true;
    }
    const bool property = modifiers.isRefToProperty(left);
    if (property && (compound || astutils::expressions::isResultUsed(node))) return true;
    // The value of a plain store to a property goes into a variable before the
    // setter call: an object that the value could change, or whose evaluation
    // could change the value, is evaluated before it.
    if (property && isa<MemberExpression>(left)) {
      Expression* object = static_cast<MemberExpression*>(left)->object.get();
      if (mayVary(object) && (mayChangeState(object) || mayChangeState(node->right.get()))) return true;
    }
    if (utils.isPlainAssignToArray(node)) return true;
    if (compound && !isa<Identifier>(left) && isSmallIntegerType(leftType) && hasComplexParts(left)) return true;
    // A compound assignment that the main lowering spells out leaves statements
    // before the statement when its value is used.
    if (compound && astutils::expressions::isResultUsed(node)) {
      const ZorvType unwrapped = helper.getWrapperManager().unwrapIfWrapperWithoutRecording(leftType);
      if (isSmallIntegerType(unwrapped) || unwrapped == Types::BOOLEAN() ||
          (unwrapped == Types::DOUBLE() && typeOf(node->right.get()).isExternal())) {
        return true;
      }
    }
    return false;
  }

  bool updateNeedsSplit(UpdateExpression* node) const {
    if (typeOf(node).getKind() == Kind::OPTIONAL) return true;
    Expression* argument = node->argument.get();
    const bool complex = !isa<Identifier>(argument) && hasComplexParts(argument);
    const bool used = astutils::expressions::isResultUsed(node);
    const bool property = modifiers.isRefToProperty(argument);
    if ((complex || (!node->prefix && used)) && (isSmallIntegerType(typeOf(argument)) || property)) return true;
    // The setter call of a used prefix update goes before the statement.
    return node->prefix && used && property;
  }

  bool callNeedsSplit(CallExpression* call) const {
    if (!helper.shouldBeInlined(call) || annotation::isMarkAsUnsafeCast(call)) return false;
    const auto& callee = global_annotation::getSymbolOfDecl(call->callee.get());
    if (auto* function = dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(callee.get()))) {
      if (annotation::isMarkedAsCantCauseSplit(function)) return false;
    }
    if (!isSimple(call->callee.get())) return true;
    for (const auto& argument : call->arguments) {
      if (!isSimple(argument.get())) return true;
    }
    return false;
  }

  const NodeModifiersManager& modifiers;
  const GlobalSymbolFinder& finder;
  const AstTransformUtils& utils;
  AstModifyHelper& helper;
  const IClosureGenerator& closures;
  MethodValueSummary& methodValues;
  // Null when only marking.
  ImplicitCastInserter* const casts;
  // Non-zero below a node where no cast goes.
  int castsOff = 0;
  Expression* root = nullptr;
  // The statements of lists and the function and constructor declarations being
  // walked, outermost first.
  std::vector<Node*> enclosing;
  // A cache filled on demand.
  mutable AssignedParameters assignedParameters;
};

}  // namespace

bool ExprToSplitMarker::isSimple(const Expression* expression, const NodeModifiersManager& modifiers) {
  if (expression == nullptr) return true;
  switch (expression->kindId) {
    case GenericInstantiation::ID:
    case ThisExpression::ID:
    case SuperExpression::ID:
    case NullLiteral::ID:
    case UndefinedLiteral::ID:
    case RegExpLiteral::ID:
    case StringLiteral::ID:
    case CharLiteral::ID:
    case NumericLiteral::ID:
    case BooleanLiteral::ID:
      return true;
    case CastExpression::ID:
      return isSimple(static_cast<const CastExpression*>(expression)->expression.get(), modifiers);
    case GroupExpression::ID:
      return isSimple(static_cast<const GroupExpression*>(expression)->expression.get(), modifiers);
    case SequenceExpression::ID:
      for (const auto& element : static_cast<const SequenceExpression*>(expression)->expressions) {
        if (!isSimple(element.get(), modifiers)) return false;
      }
      return true;
    case MemberExpression::ID: {
      const auto* member = static_cast<const MemberExpression*>(expression);
      return !member->computed && !modifiers.isRefToProperty(member) &&
             !typeOf(member->object.get()).isExternalOrExternalFunc() && isSimple(member->object.get(), modifiers);
    }
    case Identifier::ID:
      return !modifiers.isRefToProperty(static_cast<const Identifier*>(expression));
    default:
      return false;
  }
}

bool ExprToSplitMarker::mayChangeState(Expression* expression, const NodeModifiersManager& modifiers) {
  if (expression == nullptr) return false;
  _StateChangeFinder finder(modifiers);
  finder.visitNode(static_cast<Node*>(expression));
  return finder.found;
}

ExprToSplitMarker::MarkHolders ExprToSplitMarker::markAndCheck(Programs& programs,
                                                               const NodeModifiersManager& modifiers,
                                                               const GlobalSymbolFinder& finder,
                                                               const AstTransformUtils& utils, AstModifyHelper& helper,
                                                               const IClosureGenerator& closures,
                                                               MethodValueSummary& methodValues) {
  _Marker marker(modifiers, finder, utils, helper, closures, methodValues, nullptr);
  for (auto& program : programs) marker.visitNode(program.get());
  return {};
}

bool ExprToSplitMarker::MarkHolders::contains(const Node* node) {
  return node->hasOwnMark(Node::OwnMark::SPLIT_HOLDER);
}

ExprToSplitMarker::MarkHolders ExprToSplitMarker::insertCastsAndMark(
    Programs& programs, NodeModifiersManager& modifiers, const GlobalSymbolFinder& finder,
    const AstTransformUtils& utils, AstModifyHelper& helper, const IClosureGenerator& closures,
    MethodValueSummary& methodValues, const TaskRunner& runTasks) {
  // A walk of one thread: it notes into its own summary, which joins the caller's
  // after every program is walked. A program's walk changes only its
  // own nodes; the nodes of other programs it reads (declarations of callees and of
  // referred symbols) no walk changes.
  struct Walk {
    Walk(const NodeModifiersManager& modifiers, const GlobalSymbolFinder& finder, const AstTransformUtils& utils,
         AstModifyHelper& helper, const IClosureGenerator& closures)
        : casts(finder, helper.getWrapperManager(), helper.getNodeCreator(), utils),
          marker(modifiers, finder, utils, helper, closures, summary, &casts) {}
    MethodValueSummary summary;
    ImplicitCastInserter casts;
    _Marker marker;
  };
  // The modifiers' cache takes no entry while the threads run.
  finder.lookUpClassesForThreads();
  const NodeModifiersManager::ReadOnlyScope readOnly(modifiers);
  const auto make = [&] { return std::make_unique<Walk>(modifiers, finder, utils, helper, closures); };
  std::vector<std::unique_ptr<Walk>> walks;
  if (!runTasks) {
    walks = walkProgramsAsTasks<Walk>(programs, runTasks, make,
                                      [&](Walk& walk, size_t index) { walk.marker.visitNode(programs[index].get()); });
  } else {
    // A long program is walked in runs of its statements: a run's walk, as a
    // program's, changes only its own nodes, and notes only functions in them.
    const StatementRuns runs = statementRuns(programs);
    walks = walkRunsAsTasks<Walk>(runs, runTasks, make,
                                  [&](Walk& walk, size_t index) { walk.marker.visitRun(runs[index]); });
  }
  for (auto& walk : walks) methodValues.absorb(std::move(walk->summary));
  return {};
}

}  // namespace zorv::compiler
