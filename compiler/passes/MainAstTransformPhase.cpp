#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/Guard.h"
#include "common/OnVisitRes.h"
#include "common/TaskTurn.h"
#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/FakeIdGen.h"
#include "compiler/astedit/PendingStatementsWalk.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/generators/IConversionGenerator.h"
#include "compiler/generators/IForLoopsTransformHelper.h"
#include "compiler/generators/IInternalFuncGenerator.h"
#include "compiler/generators/INativeMethodGenerator.h"
#include "compiler/generators/IRttiGeneratorHelper.h"
#include "compiler/generators/ITryCatchTransformer.h"
#include "compiler/generators/IVariadicParametersOptimizeGenerator.h"
#include "compiler/passes/IMainAstTransformPhase.h"
#include "compiler/passes/MainAstTransformValues.h"
#include "compiler/passes/OrderedNames.h"
#include "compiler/passes/ProgramWalks.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"
#include "symbol_table/SymbolContainers.h"

namespace zorv::compiler {

namespace {

using namespace zorv::parser;
using Statements = std::vector<std::unique_ptr<Statement>>;
using common::VarGuard;

// What the lowering of one run of statements may change in other runs: it adds flag
// fields to the interfaces its classes implement, and makes static methods of the
// conversion rules it uses in their classes.
class ForeignEditsScan final : public VisitorVisitChildrenByDefault {
 public:
  using VisitorVisitChildrenByDefault::visit;

  void visit(InterfaceDeclaration* node) override {
    declaredInterfaces.push_back(node);
    visitChildren(node);
  }

  void visit(ClassDeclaration* node) override {
    if (auto symbol = astutils::node_symbols::getSymbolOfNode(node)) {
      symbol->visitAllInheritance(
          {}, [&](const symbol_table::Struct* ancestor, const symbol_table::Struct::VisitInfo&) {
            const auto* declaration = ancestor != nullptr ? dyn_cast<Node>(ancestor->node) : nullptr;
            if (declaration != nullptr && isa<InterfaceDeclaration>(declaration)) implemented.push_back(declaration);
            return common::OnVisitRes::CONTINUE;
          });
    }
    visitChildren(node);
  }

  void visit(ConversionRule* node) override {
    declaresRule = true;
    visitChildren(node);
  }

  std::vector<const Node*> declaredInterfaces;
  std::vector<const Node*> implemented;
  bool declaresRule = false;
};

// The runs of top-level statements that are walked in their turn only: one whose
// declarations an earlier run's lowering may change (an interface that a class of
// an earlier run implements), and one that declares a conversion rule. The others
// change only their own nodes before they await their turn.
struct RunEdits {
  // Per run: walked in its turn only.
  std::vector<char> inTurnOnly;
  // The run of each interface declaration; looked up only, no order comes from it.
  std::unordered_map<const Node*, size_t> runOf;
};

RunEdits scanRunEdits(const StatementRuns& runs, const common::TaskRunner& runTasks) {
  std::vector<ForeignEditsScan> scans(runs.size());
  runTasks(runs.size(), [&](size_t index) {
    const parser::nodeutils::StatementRange& run = runs[index];
    for (size_t i = run.begin; i < run.end; ++i) {
      if (run.program->body[i]) run.program->body[i]->accept(&scans[index]);
    }
  });
  RunEdits edits;
  edits.inTurnOnly.assign(runs.size(), 0);
  for (size_t index = 0; index < runs.size(); ++index) {
    for (const Node* interface : scans[index].declaredInterfaces) edits.runOf.emplace(interface, index);
    if (scans[index].declaresRule && index > 0) edits.inTurnOnly[index] = 1;
  }
  for (size_t index = 0; index < runs.size(); ++index) {
    for (const Node* interface : scans[index].implemented) {
      const auto found = edits.runOf.find(interface);
      if (found != edits.runOf.end() && found->second > index) edits.inTurnOnly[found->second] = 1;
    }
  }
  return edits;
}

class MainAstTransformPhase final : public IMainAstTransformPhase,
                                    public PendingStatementsWalk,
                                    private IRttiGeneratorHelper::Keeper,
                                    private FakeIdGen::Lister {
 public:
  MainAstTransformPhase(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                        const NodeModifiersManager& modifiers, const ITypeUtils& typeUtils,
                        const AstTransformUtils& utils, AstModifyHelper& helper, IRttiGeneratorHelper& rtti,
                        IClosureGenerator& closures, IInternalFuncGenerator& internalFuncs,
                        IConversionGenerator& conversions)
      : PendingStatementsWalk(helper),
        finder(finder),
        wrappers(wrappers),
        modifiers(modifiers),
        typeUtils(typeUtils),
        utils(utils),
        stdLibUsed(finder.isStdLibUsed()),
        helper(helper),
        creator(helper.getNodeCreator()),
        rtti(rtti),
        closures(closures),
        internalFuncs(internalFuncs),
        conversions(conversions),
        loops(IForLoopsTransformHelper::create(finder, wrappers, helper, conversions)),
        tryCatch(ITryCatchTransformer::create(finder, wrappers, helper, rtti)),
        ownNatives(INativeMethodGenerator::create(finder, modifiers, helper)),
        natives(ownNatives.get()),
        variadics(IVariadicParametersOptimizeGenerator::create(finder, wrappers, helper)),
        values(finder, wrappers, modifiers, utils, helper, rtti, closures, conversions, pending) {
    trackExprSlots = true;
    trackStmtSlots = true;
  }

  void transform(Programs& programs) override {
    for (auto& program : programs) {
      common::Guard traversal = rtti.startAstTraverse();
      program->accept(this);
    }
  }

  // The programs are walked in runs of their top-level statements (a long program
  // in several), one run per task. A run is walked ahead of its turn until it needs
  // what another run may touch (common::TaskTurn). The type information it
  // registers, the interface flags of its classes and the scope entries of its loop
  // variables are kept back meanwhile and made when its turn comes, between the
  // names it took, as a walk of one program after the other makes them; everything
  // else that is shared waits for the turn. The statements of a run of a program
  // cut in several move into a list of the run's own, walked as the program's list
  // would be (what a visit puts before its statement has the program as parent);
  // the lists then make up the program's body again, in order.
  void transform(Programs& programs, const common::TaskRunner& runTasks) override {
    finder.lookUpClassesForThreads();
    const StatementRuns runs = statementRuns(programs);
    const RunEdits edits = scanRunEdits(runs, runTasks);
    std::vector<std::vector<Kept>> kept(runs.size());
    std::vector<Statements> lists(runs.size());
    std::vector<char> cut(runs.size(), 0);
    for (size_t index = 0; index < runs.size(); ++index) {
      const parser::nodeutils::StatementRange& run = runs[index];
      cut[index] = run.begin != 0 || run.end != run.program->body.size() ? 1 : 0;
    }
    // The bodies are made up again also when a walk throws: a run not walked gives
    // its statements back from the body.
    std::vector<char> moved(runs.size(), 0);
    const common::Guard joined([&] {
      for (size_t index = 0; index < runs.size();) {
        Program* program = runs[index].program;
        if (cut[index] == 0) {
          ++index;
          continue;
        }
        Statements body;
        body.reserve(program->body.size());
        for (; index < runs.size() && runs[index].program == program; ++index) {
          const parser::nodeutils::StatementRange& run = runs[index];
          if (moved[index] != 0) {
            for (auto& statement : lists[index]) body.push_back(std::move(statement));
          } else {
            for (size_t i = run.begin; i < run.end; ++i) body.push_back(std::move(program->body[i]));
          }
        }
        program->body = std::move(body);
      }
    });
    std::mutex lock;
    std::vector<std::unique_ptr<MainAstTransformPhase>> walks;
    std::vector<MainAstTransformPhase*> idle;
    const common::Guard traversal = rtti.startAstTraverse();
    visitInProgramOrder(
        runs.size(), runTasks, helper.getFakeIdGen(),
        [&](size_t index) {
          MainAstTransformPhase* walk = nullptr;
          {
            const std::lock_guard<std::mutex> hold(lock);
            if (idle.empty()) {
              walks.push_back(std::make_unique<MainAstTransformPhase>(*this));
              idle.push_back(walks.back().get());
            }
            walk = idle.back();
            idle.pop_back();
          }
          if (edits.inTurnOnly[index] != 0) common::TaskTurn::awaitTurn();
          walk->kept = &kept[index];
          walk->interfaceRuns = &edits.runOf;
          walk->runIndex = index;
          walk->visitedInterfaces.clear();
          const IRttiGeneratorHelper::KeepRegistrations keeping(*walk);
          const FakeIdGen::ListLater listing(helper.getFakeIdGen(), *walk);
          const parser::nodeutils::StatementRange& run = runs[index];
          if (cut[index] == 0) {
            run.program->accept(walk);
          } else {
            Statements& list = lists[index];
            list.reserve(run.end - run.begin);
            for (size_t i = run.begin; i < run.end; ++i) list.push_back(std::move(run.program->body[i]));
            moved[index] = 1;
            walk->walkList(list, run.program);
          }
          walk->kept = nullptr;
          const std::lock_guard<std::mutex> hold(lock);
          idle.push_back(walk);
        },
        [&](size_t index, const SettleNames& settleNames) {
          for (const Kept& entry : kept[index]) {
            switch (entry.kind) {
              case Kept::Kind::REGISTERED:
                rtti.registerRttiType(entry.type);
                break;
              case Kept::Kind::ANNOTATED:
                rtti.registerAnnotatedRttiType(entry.type);
                break;
              case Kept::Kind::INTERFACE_FLAGS:
                settleNames(entry.names);
                rtti.addInterfaceFlags(entry.classSymbol);
                break;
              case Kept::Kind::LISTED:
                settleNames(entry.names);
                entry.scope->insertSymbol(entry.name, entry.symbol);
                break;
            }
          }
          kept[index] = {};
        });
  }

  // A walk of its own for a task, with the services of the given one; the native
  // methods' generator, which keeps what it made, is the given walk's.
  explicit MainAstTransformPhase(const MainAstTransformPhase& base)
      : MainAstTransformPhase(base.finder, base.wrappers, base.modifiers, base.typeUtils, base.utils, base.helper,
                              base.rtti, base.closures, base.internalFuncs, base.conversions) {
    natives = base.natives;
  }

  using PendingStatementsWalk::visit;

  // ---- Statement lists ----

  void visit(Program* node) override { walkList(node->body, node); }
  void visit(BlockStatement* node) override { walkList(node->body, node); }
  void visit(ModuleDeclaration* node) override { walkList(node->body, node); }
  void visit(SwitchCase* node) override {
    visitNode(node->test);
    walkList(node->consequent, node);
  }

  // ---- Classes, functions, constructors, closures ----

  void visit(ClassDeclaration* node) override {
    VarGuard<ClassDeclaration*> savedClass(&currentClass);
    currentClass = node;
    for (auto& type : node->inherits) {
      if (type) type->accept(this);
    }
    walkList(node->body, node);
    auto symbol = astutils::node_symbols::getSymbolOfNode(node);
    if (!symbol) return;
    // The serial walk makes the flags at once.
    if (kept == nullptr) {
      rtti.addInterfaceFlags(symbol.get());
      return;
    }
    if (!rtti.mayAddInterfaceFlags(symbol.get())) return;
    if (kept != nullptr && common::TaskTurn::aheadOfTurn() && flagsMayWait(*symbol)) {
      kept->push_back({Kept::Kind::INTERFACE_FLAGS, Types::NONE(), symbol.get(),
                       helper.getFakeIdGen().takenWhileDeferring(), nullptr, common::Name(), nullptr});
      return;
    }
    common::TaskTurn::awaitTurn();
    rtti.addInterfaceFlags(symbol.get());
  }

  void visit(InterfaceDeclaration* node) override {
    if (kept != nullptr) visitedInterfaces.insert(node);
    PendingStatementsWalk::visit(node);
  }

  void visit(FunctionDeclaration* node) override {
    VarGuard<FunctionDeclaration*> savedMethod(&currentMethod);
    VarGuard<bool> savedNested(&inNestedFunction);
    if (global_annotation::hasStructSymbol(node)) {
      currentMethod = node;
    } else if (currentMethod != nullptr || currentConstructor != nullptr) {
      inNestedFunction = true;
    }
    if (node->body && transformation_annotation::isVarKeepingThisForClosureRequired(node)) {
      helper.addVariableKeepingThisForClosure(node);
    }
    visitChildren(node);
    if (annotation::isMarkedAsNative(node)) {
      common::TaskTurn::awaitTurn();
      natives->generateNativeMethodBody(node);
    } else if (annotation::isMarkedAsInternal(node)) {
      common::TaskTurn::awaitTurn();
      internalFuncs.generateInternalFuncBody(node);
    }
  }

  void visit(ConstructorDeclaration* node) override {
    VarGuard<ConstructorDeclaration*> savedConstructor(&currentConstructor);
    currentConstructor = node;
    if (node->body && transformation_annotation::isVarKeepingThisForClosureRequired(node)) {
      helper.addVariableKeepingThisForClosure(node);
    }
    variadics->transformVariadicFunction(node);
    visitChildren(node);
  }

  void visit(FunctionExpression* node) override {
    VarGuard<bool> savedNested(&inNestedFunction);
    // The body runs when it is called, after the library's classes exist.
    VarGuard<bool> savedExternal(&inExternalInitializer);
    inExternalInitializer = false;
    inNestedFunction = currentMethod != nullptr || currentConstructor != nullptr;
    visitChildren(node);
  }

  void visit(ThisExpression* node) override { replaceThisForClosure(node); }
  void visit(SuperExpression* node) override { replaceThisForClosure(node); }

  void visit(VariableDeclarator* node) override {
    VarGuard<FunctionDeclaration*> savedMethod(&currentMethod);
    // The structural test first: a local variable of a method is no field, and
    // its modifiers need not be computed.
    if (currentClass != nullptr && astutils::declarations::ifClassField(node) &&
        !modifiers.fromNode(node).modifiers.test(Modifiers::STATIC)) {
      currentMethod = annotation::getFakeConstructor(currentClass);
    }
    // The declared name refers to nothing: its visit would do nothing.
    if (node->id && node->id->isReference()) visit(node->id.get());
    descend(node->init);
    values.lowerDeclarator(node);
  }

  // ---- Stores, casts and reads ----

  void visit(AssignmentExpression* node) override {
    descend(node->right);
    descend(node->left);
    if (auto* slot = ownSlot(node)) values.lowerAssignment(slot);
  }

  void visit(UpdateExpression* node) override {
    descend(node->argument);
    if (auto* slot = ownSlot(node)) values.lowerUpdate(slot);
  }

  void visit(ReturnStatement* node) override {
    descend(node->argument);
    values.lowerReturn(node);
  }

  void visit(UnaryExpression* node) override {
    descend(node->argument);
    values.lowerUnary(node);
  }

  // A key test reads the dictionary's backing object, as an element access does;
  // the element type recorded on the test keeps it an own-property test.
  // A product of 32-bit integers inside a larger expression wraps as well: a double
  // would round it before the conversion of the whole.
  void visit(BinaryExpression* node) override {
    descend(node->left);
    descend(node->right);
    if (node->op == BinaryExpression::Op::MUL) {
      if (auto* slot = ownSlot(node)) conversions.convertInexactProduct(*slot);
      return;
    }
    if (node->op != BinaryExpression::Op::IN || !node->right) return;
    if (finder.isSystemDictionary(global_annotation::getZorvType(node->right.get()))) conversions.unbox(node->right);
  }

  void visit(CastExpression* node) override {
    if (node->type) node->type->accept(this);
    visitNode(node->expression);
    values.lowerCast(node, enclosingDeclaration());
  }

  void visit(Identifier* node) override {
    if (!node->isReference()) return;
    registerGenericArgs(global_annotation::getZorvType(node));
    if (auto* slot = ownSlot(node)) values.lowerIdentifier(slot);
  }

  void visit(MemberExpression* node) override {
    registerGenericArgs(global_annotation::getZorvType(node));
    descend(node->object);
    descend(node->property);
    if (auto* slot = ownSlot(node)) values.lowerMember(slot, enclosingDeclaration());
  }

  // ---- Literals: their elements are stored as they are ----

  void visit(ArrayExpression* node) override {
    descendAll(node->elements);
    for (auto& element : node->elements) values.truncateQuotient(element);
  }

  void visit(ObjectExpression* node) override {
    visitChildren(node);
    for (auto& property : node->properties) {
      if (property) values.truncateQuotient(property->value);
    }
  }

  // ---- Calls, try statements, externals, parameters ----

  void visit(CallExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
    values.lowerArguments(node->callee.get(), node->arguments);
    variadics->packVariadicCallArgs(node);
    if (node->callee && finder.isSystemFunction(global_annotation::getZorvType(node->callee.get()))) {
      conversions.unbox(node->callee);
    }
  }

  void visit(NewExpression* node) override {
    descend(node->callee);
    descendAll(node->arguments);
    variadics->packVariadicNewArgs(node);
  }

  void visit(TryStatement* node) override {
    visitChildren(node);
    common::TaskTurn::awaitTurn();
    tryCatch->transform(node);
  }

  void visit(ExpressionStatement* node) override { descend(node->expression); }
  void visit(LogicalExpression* node) override {
    descend(node->left);
    descend(node->right);
  }
  void visit(ConditionalExpression* node) override {
    descend(node->test);
    descend(node->consequent);
    descend(node->alternate);
  }

  void visit(ExternalDeclarator* node) override {
    if (node->id) visit(node->id.get());
    VarGuard<bool> savedExternal(&inExternalInitializer);
    inExternalInitializer = true;
    visitNode(node->init);
    savedExternal.restore();
    insertPendingStatements();
  }

  void visit(FormalParameter* node) override {
    if (node->type) node->type->accept(this);
  }

  // ---- Loops over containers ----

  void visit(ForInStatement* node) override {
    normalizeLoopVariable(node);
    visitNode(node->left);
    visitNode(node->right);
    const ZorvType iterated = global_annotation::getZorvType(node->right.get());
    if (node->right && (finder.isSystemDictionary(iterated) || finder.isSystemArray(iterated))) {
      conversions.unbox(node->right);
    }
    insertPendingStatements();
    visitBranch(node->body);
    loops->transformForIn(node, stmtSlots.back());
  }

  void visit(ForEachStatement* node) override {
    normalizeLoopVariable(node);
    visitNode(node->left);
    visitNode(node->right);
    const ZorvType declared = declaredLoopType(node);
    const ZorvType iterated = global_annotation::getZorvType(node->right.get());
    if (node->right && (finder.isSystemDictionary(iterated) || finder.isSystemArray(iterated))) {
      conversions.unbox(node->right);
    }
    if (node->right && !utils.isNonPropertyId(node->right.get())) {
      auto temporary = helper.extractAsVarStmt(&node->right, Types::NONE());
      nameAfter(node->right.get(), temporary.get());
      pending.push_back(std::move(temporary));
    }
    if (finder.isSystemRegExp(declared) && wrappers.isContainerOfExternals(iterated)) bindExternalRegExp(node);
    insertPendingStatements();
    visitBranch(node->body);
    loops->transformForEach(node, &stmtSlots);
  }

  // ---- Type references ----

  void visit(IdentifierType* node) override {
    const ZorvType& type = global_annotation::getZorvType(node);
    if (type.isNonEmptyTypedArray()) {
      registerAnnotatedType(type.getArrayElementType());
    } else if (type.getKind() == ZorvType::Kind::ENUM) {
      registerRtti(type, true);
    } else {
      registerGenericArgs(type);
    }
  }

  void visit(ArrayType* node) override {
    const ZorvType& type = global_annotation::getZorvType(node);
    if (type.getKind() == ZorvType::Kind::ARRAY) registerAnnotatedType(type.getArrayElementType());
    visitChildren(node);
  }

  void visit(GenericInstantiationType* node) override {
    registerGenericArgs(global_annotation::getZorvType(node));
    visitChildren(node);
  }

  void visit(GenericInstantiation* node) override {
    const ZorvType& type = global_annotation::getZorvType(node);
    registerGenericArgs(type);
    if (type.getKind() == ZorvType::Kind::CALLABLE) registerGenericArgs(type.getReturnType());
    visitChildren(node);
  }

  // ---- Regular-expression literals ----

  // An external variable's initialiser runs before the library's classes are
  // defined, and its value is seen by JavaScript code: there the literal stays the
  // native regular expression.
  void visit(RegExpLiteral* node) override {
    if (!stdLibUsed || inExternalInitializer) return;
    common::TaskTurn::awaitTurn();
    const auto regExp = finder.getRegExpSymbol();
    if (!regExp) return;
    const auto scope = node->scope.lock();
    std::vector<std::unique_ptr<Expression>> arguments;
    std::vector<ZorvType> paramTypes{Types::STRING()};
    arguments.push_back(creator.createStringLiteral(node->pattern, scope));
    if (!node->flags.empty()) {
      arguments.push_back(creator.createStringLiteral(node->flags, scope));
      paramTypes.push_back(Types::STRING());
    }
    const auto constructor = finder.getValidClassConstrWithParams(regExp.get(), paramTypes, {});
    if (!constructor) return;
    auto construction = creator.createNewExpr(constructor, std::move(arguments), scope);
    replaceExpression(std::move(construction));
  }

  // ---- Nothing to do, and nothing below to visit ----

  void visit(GenericParameter*) override {}
  void visit(DocComment*) override {}
  void visit(BreakStatement*) override {}
  void visit(ContinueStatement*) override {}
  void visit(DebuggerStatement*) override {}
  void visit(EnumDeclaration*) override {}
  void visit(Enumerator*) override {}
  void visit(ImportStatement*) override {}
  void visit(ExportStatement*) override {}
  void visit(GroupExpression*) override {}

 private:
  // ---- Children ----

  // Whether the visit of the expression would do nothing: a literal (a regular
  // expression's aside), a name that refers to nothing (a member's property), or
  // this or super outside a nested function. Such a child is passed by, with no
  // slot tracked and no dispatch: they are most of the leaves.
  bool passesBy(const Expression* child) const {
    switch (child->kindId) {
      case NullLiteral::ID:
      case UndefinedLiteral::ID:
      case StringLiteral::ID:
      case CharLiteral::ID:
      case NumericLiteral::ID:
      case BooleanLiteral::ID:
        return true;
      case Identifier::ID:
        return !static_cast<const Identifier*>(child)->isReference();
      case ThisExpression::ID:
      case SuperExpression::ID:
        return !inNestedFunction;
      default:
        return false;
    }
  }

  // The children are visited in the order of visitChildren.
  void descend(std::unique_ptr<Expression>& slot) {
    if (slot && !passesBy(slot.get())) visitNode(slot);
  }

  // The length is taken once and each element read at its turn, as visitChildren does.
  void descendAll(std::vector<std::unique_ptr<Expression>>& list) {
    const size_t length = list.size();
    for (size_t i = 0; i < length && i < list.size(); ++i) descend(list[i]);
  }

  // The slot that holds the node being visited; null when it was reached without one.
  std::unique_ptr<Expression>* ownSlot(Expression* node) {
    if (exprSlots.empty() || exprSlots.back()->get() != node) return nullptr;
    return exprSlots.back();
  }

  // The method, or else the constructor, the visit is in.
  Declaration* enclosingDeclaration() const {
    if (currentMethod != nullptr) return currentMethod;
    return currentConstructor;
  }

  void replaceExpression(std::unique_ptr<Expression> replacement) {
    std::unique_ptr<Expression>& slot = *exprSlots.back();
    replacement->parent = slot->parent;
    slot = std::move(replacement);
  }

  // ---- this of closures ----

  void replaceThisForClosure(Expression* node) {
    if (!inNestedFunction || global_annotation::getZorvType(node).isExternal()) return;
    Declaration* owner = currentMethod != nullptr ? static_cast<Declaration*>(currentMethod)
                                                  : static_cast<Declaration*>(currentConstructor);
    // Only a function that keeps this in a variable has one to refer to.
    if (owner == nullptr || !transformation_annotation::isVarKeepingThisForClosureRequired(owner)) return;
    std::unique_ptr<Expression> reference = helper.createRefToThisForClosure(owner);
    // super.m() in the closure still calls the parent's version, on the kept object.
    if (isa<SuperExpression>(node)) transformation_annotation::markAsStandingForSuper(reference.get());
    replaceExpression(std::move(reference));
  }

  // ---- Loops ----

  static ZorvType declaredLoopType(ForEach* loop) {
    if (!loop->left || !isa<VariableDeclaration>(loop->left)) return Types::NONE();
    return global_annotation::getZorvType(static_cast<VariableDeclaration*>(loop->left.get())->type.get());
  }

  // for (x.y in o) body becomes for (var t in o) { x.y = t; body }.
  template <class Loop>
  void normalizeLoopVariable(Loop* loop) {
    if (!loop->left || !isa<ForHeaderStatement>(loop->left)) return;
    auto* header = static_cast<ForHeaderStatement*>(loop->left.get());
    auto [declaration, reference] =
        creator.createUniqNamedVarStmtAndId(nullptr, global_annotation::getZorvType(header), header->scope.lock());
    nameAfter(reference.get(), declaration.get());
    auto assignment = creator.createAssignStmt(std::move(header->expression), std::move(reference));
    BlockStatement* body = helper.toBlockStmt(&loop->body);
    assignment->parent = body;
    body->body.insert(body->body.begin(), std::move(assignment));
    loop->left = std::move(declaration->declaration);
    loop->left->parent = loop;
  }

  // foreach (var r : RegExp in xs) body becomes
  // foreach (var e in xs) { var r : RegExp = (RegExp) e; body }.
  void bindExternalRegExp(ForEachStatement* loop) {
    std::unique_ptr<VariableDeclaration> declaration(static_cast<VariableDeclaration*>(loop->left.release()));
    auto [element, reference] =
        creator.createUniqNamedVarStmtAndId(nullptr, Types::EXTERNAL(), declaration->scope.lock());
    nameAfter(reference.get(), element.get());
    auto& declarator = declaration->declarators.front();
    declarator->init =
        creator.createImplicitCastExpr(global_annotation::getZorvType(declaration->type.get()), std::move(reference));
    declarator->init->parent = declarator.get();
    auto binding = creator.createVarStmt(std::move(declaration));
    BlockStatement* body = helper.toBlockStmt(&loop->body);
    binding->parent = body;
    body->body.insert(body->body.begin(), std::move(binding));
    loop->left = std::move(element->declaration);
    loop->left->parent = loop;
  }

  // A reference made from the symbol of a compiler-made variable has no name of its
  // own; it takes the declared one, which makes dumps readable (the output names
  // come from the symbol).
  static void nameAfter(Expression* reference, Statement* declaration) {
    if (reference == nullptr || !isa<Identifier>(reference) || declaration == nullptr ||
        !isa<VariableStatement>(declaration)) {
      return;
    }
    auto* identifier = static_cast<Identifier*>(reference);
    auto* variable = static_cast<VariableStatement*>(declaration);
    if (identifier->name.empty() && variable->declaration && !variable->declaration->declarators.empty()) {
      identifier->name = variable->declaration->declarators.front()->id->name;
    }
  }

  // ---- Run-time type information ----

  // Registering a type again changes nothing until the helper finishes, after this
  // phase: a repeat of the type last registered (the common case, one type referred
  // to many times in a row) skips the test and the set insertion.
  void registerType(const ZorvType& type) {
    if (lastRegistered && *lastRegistered == type) return;
    if (!typeUtils.containsGenericParam(type)) registerRtti(type, false);
    lastRegistered = type;
  }

  // A type registered in full is registered from annotations too.
  void registerAnnotatedType(const ZorvType& type) {
    if ((lastAnnotated && *lastAnnotated == type) || (lastRegistered && *lastRegistered == type)) return;
    if (!typeUtils.containsGenericParam(type)) registerRtti(type, true);
    lastAnnotated = type;
  }

  // Ahead of its turn the registrations come back to keep (IRttiGeneratorHelper::Keeper).
  void registerRtti(const ZorvType& type, bool annotated) {
    if (annotated) {
      rtti.registerAnnotatedRttiType(type);
    } else {
      rtti.registerRttiType(type);
    }
  }

  void keep(const ZorvType& type, bool annotated) override {
    kept->push_back({annotated ? Kept::Kind::ANNOTATED : Kept::Kind::REGISTERED, type, nullptr, 0, nullptr,
                     common::Name(), nullptr});
  }

  void list(symbol_table::Scope& scope, const common::Name& name,
            const std::shared_ptr<symbol_table::Symbol>& symbol) override {
    kept->push_back({Kept::Kind::LISTED, Types::NONE(), nullptr, helper.getFakeIdGen().takenWhileDeferring(), &scope,
                     name, symbol});
  }

  void registerGenericArgs(const ZorvType& type) {
    // Only a class or function type has arguments: the kind rules out the others,
    // the types of most nodes, without a call.
    const ZorvType::Kind kind = type.getKind();
    if ((kind != ZorvType::Kind::STRUCT && kind != ZorvType::Kind::CALLABLE) || !type.hasGenericArgs()) return;
    for (const auto& argument : *type.getGenericArgs()) registerType(argument.type);
  }

  const GlobalSymbolFinder& finder;
  const WrapperManager& wrappers;
  const NodeModifiersManager& modifiers;
  const ITypeUtils& typeUtils;
  const AstTransformUtils& utils;
  const bool stdLibUsed;
  AstModifyHelper& helper;
  AstNodeCreator& creator;
  IRttiGeneratorHelper& rtti;
  IClosureGenerator& closures;
  IInternalFuncGenerator& internalFuncs;
  IConversionGenerator& conversions;
  std::unique_ptr<IForLoopsTransformHelper> loops;
  std::unique_ptr<ITryCatchTransformer> tryCatch;
  std::unique_ptr<INativeMethodGenerator> ownNatives;
  INativeMethodGenerator* natives;
  std::unique_ptr<IVariadicParametersOptimizeGenerator> variadics;

  // What a walk ahead of its turn keeps back until the turn: registrations, the
  // interface flags of a class and the scope entries of deferred names, made after
  // the names the walk had taken then.
  struct Kept {
    enum class Kind { REGISTERED, ANNOTATED, INTERFACE_FLAGS, LISTED };
    Kind kind;
    ZorvType type;
    symbol_table::Class* classSymbol;
    size_t names;
    // LISTED: the entry the scope takes.
    symbol_table::Scope* scope;
    common::Name name;
    std::shared_ptr<symbol_table::Symbol> symbol;
  };
  // The flags of a class change the interfaces it implements: they may wait when
  // the walk has passed each of them, or it is in another run. An earlier run has
  // ended at the turn; a later one is walked in its turn only.
  bool flagsMayWait(const symbol_table::Class& classSymbol) const {
    bool mayWait = true;
    classSymbol.visitAllInheritance({}, [&](const symbol_table::Struct* ancestor,
                                            const symbol_table::Struct::VisitInfo&) {
      const auto* declaration = ancestor != nullptr ? dyn_cast<Node>(ancestor->node) : nullptr;
      if (declaration == nullptr || !isa<InterfaceDeclaration>(declaration)) return common::OnVisitRes::CONTINUE;
      const auto found = interfaceRuns->find(declaration);
      if (found == interfaceRuns->end() || (found->second == runIndex && visitedInterfaces.count(declaration) == 0)) {
        mayWait = false;
        return common::OnVisitRes::STOP;
      }
      return common::OnVisitRes::CONTINUE;
    });
    return mayWait;
  }

  // Where the walk of a task keeps things back; null outside one.
  std::vector<Kept>* kept = nullptr;
  const std::unordered_map<const Node*, size_t>* interfaceRuns = nullptr;
  size_t runIndex = 0;
  // The interfaces of the run walked so far; looked up only.
  std::unordered_set<const Node*> visitedInterfaces;

  ClassDeclaration* currentClass = nullptr;
  ConstructorDeclaration* currentConstructor = nullptr;
  FunctionDeclaration* currentMethod = nullptr;
  bool inNestedFunction = false;
  bool inExternalInitializer = false;
  std::optional<ZorvType> lastRegistered;
  std::optional<ZorvType> lastAnnotated;
  MainAstTransformValues values;
};

}  // namespace

std::unique_ptr<IMainAstTransformPhase> IMainAstTransformPhase::create(
    const GlobalSymbolFinder& finder, const WrapperManager& wrappers, const NodeModifiersManager& modifiers,
    const ITypeUtils& typeUtils, const CastChecker& /*castChecker*/, const AstTransformUtils& utils,
    AstModifyHelper& helper, IRttiGeneratorHelper& rtti, IClosureGenerator& closures,
    IInternalFuncGenerator& internalFuncs, IConversionGenerator& conversions) {
  return std::make_unique<MainAstTransformPhase>(finder, wrappers, modifiers, typeUtils, utils, helper, rtti, closures,
                                                 internalFuncs, conversions);
}

}  // namespace zorv::compiler
