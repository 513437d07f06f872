#include "compiler/cfg/LocalVariablesValidator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/InternalError.h"
#include "common/PointerMap.h"
#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphFromAstGen.h"
#include "compiler/cfg/ForwardFlow.h"
#include "compiler/cfg/SymbolTreap.h"
#include "compiler/cfg/ValidatorSupport.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/FunctionExpressionsCollector.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/NodeUtils.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using namespace zorv::compiler::tree_steps;
using symbol_table::Symbol;
using Instruction = CfgGraph::Instruction;

namespace {

class LocalVarsExtraNodeHandler : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  void handleThisOrSuper(Expression*) override {}
};

struct OpenScope {
  CfgGraph::ScopeId id;
  uint32_t count = 0;  // variables declared in it since it opened
  bool operator==(const OpenScope&) const = default;
};

// The variables declared in the open scopes, in order of declaration: a stack
// whose nodes are shared between the states made from one another, so that a
// block that declares a variable adds one node whatever the number of variables
// before it. Nodes are counted and freed by hand, in a loop, so that freeing a
// stack of any height takes no deep recursion.
class DeclaredStack {
 public:
  DeclaredStack() = default;
  DeclaredStack(const DeclaredStack& other) : top(other.top) { hold(top); }
  DeclaredStack(DeclaredStack&& other) noexcept : top(std::exchange(other.top, nullptr)) {}
  DeclaredStack& operator=(const DeclaredStack& other) {
    hold(other.top);
    release(top);
    top = other.top;
    return *this;
  }
  DeclaredStack& operator=(DeclaredStack&& other) noexcept {
    if (this != &other) {
      release(top);
      top = std::exchange(other.top, nullptr);
    }
    return *this;
  }
  ~DeclaredStack() { release(top); }

  size_t size() const { return top != nullptr ? top->height : 0; }

  bool operator==(const DeclaredStack& other) const {
    if (size() != other.size()) return false;
    for (const Node *a = top, *b = other.top; a != b; a = a->below, b = b->below) {
      if (a->symbol != b->symbol) return false;
    }
    return true;
  }

  void push(Symbol* symbol) { top = new Node{symbol, size() + 1, 1, top}; }

  // Forgets the `count` latest variables (all of them if there are fewer).
  void pop(size_t count) {
    Node* kept = top;
    for (; count > 0 && kept != nullptr; --count) kept = kept->below;
    hold(kept);
    release(top);
    top = kept;
  }

  // Sets `out` to the `count` latest variables (all of them if there are fewer), in order of declaration.
  void latest(size_t count, std::vector<Symbol*>& out) const {
    out.clear();
    for (const Node* node = top; count > 0 && node != nullptr; node = node->below, --count) {
      out.push_back(node->symbol);
    }
    std::reverse(out.begin(), out.end());
  }

  void clear() {
    release(top);
    top = nullptr;
  }

 private:
  struct Node {
    Symbol* symbol;
    size_t height;  // the number of nodes from this one down
    size_t holders;
    Node* below;
  };

  static void hold(Node* node) {
    if (node != nullptr) ++node->holders;
  }
  static void release(Node* node) {
    while (node != nullptr && --node->holders == 0) {
      delete std::exchange(node, node->below);
    }
  }

  Node* top = nullptr;
};

// What holds at one point of a body: the variables of the open scopes in order
// of declaration, the open scopes, and the definitely initialised variables.
struct LocalState {
  DeclaredStack declared;
  std::vector<OpenScope> scopes;
  SymbolTreap initialised;

  bool operator==(const LocalState&) const = default;

  void clear() {
    declared.clear();
    scopes.clear();
    initialised.clear();
  }

  // Closes the scopes from index `keep` on and forgets their variables.
  void cutScopes(size_t keep) {
    if (keep >= scopes.size()) return;
    size_t removed = 0;
    for (size_t i = keep; i < scopes.size(); ++i) removed += scopes[i].count;
    if (removed > 0) declared.pop(removed);
    scopes.erase(scopes.begin() + static_cast<std::ptrdiff_t>(keep), scopes.end());
  }
};

}  // namespace

class LocalVariablesValidator::ActionChooser : public cfg_support::VirtualCallChooser {
 public:
  explicit ActionChooser(const NodeModifiersManager& modifiers) : VirtualCallChooser(modifiers) {}

  CfgGraphFromAstGen::MemberUseAction shouldAddUseForMemberedExpression(MemberExpression*) const override {
    return CfgGraphFromAstGen::MemberUseAction::VISIT_OBJECT;
  }
  bool shouldAddDefOfMemberedExpression(MemberExpression*) const override { return false; }
  std::unique_ptr<CfgGraphFromAstGen::IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen&,
                                                                                CfgGraph::Builder&) const override {
    return std::make_unique<LocalVarsExtraNodeHandler>();
  }
  void onAddUse(Symbol*) override {}
};

namespace {

using cfg_support::symbolOfNode;

// Whether reaching the end of the function's body is an error.
bool mustReturnValue(Symbol* function) {
  Node* node = nodeOf(function);
  if (node == nullptr || isa<ConstructorDeclaration>(node)) return false;
  if (isa<ConversionRule>(node)) return true;
  auto* declaration = node->asFunction();
  if (declaration == nullptr || !declaration->returnType) return false;
  const ZorvType* type = global_annotation::getValidZorvType(declaration->returnType.get());
  return type != nullptr && !type->isVoid() && !type->isExternal();
}

}  // namespace

namespace {

using CallType = CfgGraph::Builder::CallType;

// The last statement of the list may end normally. Only a return, a throw, a
// jump, a block, an if statement with both branches and a switch statement with
// a default case and no break are followed: anything else may.
bool mayEndNormally(const std::vector<std::unique_ptr<Statement>>& statements);

bool containsBreak(const std::vector<std::unique_ptr<Statement>>& statements);

bool containsBreak(Statement* statement) {
  if (statement == nullptr) return false;
  switch (statement->kindId) {
    case BreakStatement::ID:
      return true;
    case BlockStatement::ID:
      return containsBreak(cast<BlockStatement>(statement)->body);
    case IfStatement::ID: {
      auto* branch = cast<IfStatement>(statement);
      return containsBreak(branch->consequent.get()) || containsBreak(branch->alternate.get());
    }
    case SwitchStatement::ID:
      for (const auto& switchCase : cast<SwitchStatement>(statement)->cases) {
        if (switchCase && containsBreak(switchCase->consequent)) return true;
      }
      return false;
    default:
      // Loops, try and labeled statements may hold one: counted as holding one.
      return !isa<ExpressionStatement>(statement) && !isa<VariableStatement>(statement) &&
             !isa<ReturnStatement>(statement) && !isa<ThrowStatement>(statement) &&
             !isa<ContinueStatement>(statement) && !isa<EmptyStatement>(statement);
  }
}

bool containsBreak(const std::vector<std::unique_ptr<Statement>>& statements) {
  return std::any_of(statements.begin(), statements.end(),
                     [](const std::unique_ptr<Statement>& statement) { return containsBreak(statement.get()); });
}

bool mayEndNormally(Statement* statement) {
  if (statement == nullptr) return true;
  switch (statement->kindId) {
    case ReturnStatement::ID:
    case ThrowStatement::ID:
    case BreakStatement::ID:
    case ContinueStatement::ID:
      return false;
    case BlockStatement::ID:
      return mayEndNormally(cast<BlockStatement>(statement)->body);
    case IfStatement::ID: {
      auto* branch = cast<IfStatement>(statement);
      return !branch->alternate || mayEndNormally(branch->consequent.get()) || mayEndNormally(branch->alternate.get());
    }
    case SwitchStatement::ID: {
      auto* choice = cast<SwitchStatement>(statement);
      if (choice->cases.empty() || !choice->cases.back()) return true;
      const bool hasDefault = std::any_of(choice->cases.begin(), choice->cases.end(),
                                          [](const auto& switchCase) { return switchCase && !switchCase->test; });
      if (!hasDefault || mayEndNormally(choice->cases.back()->consequent)) return true;
      return std::any_of(choice->cases.begin(), choice->cases.end(),
                         [](const auto& switchCase) { return switchCase && containsBreak(switchCase->consequent); });
    }
    default:
      return true;
  }
}

bool mayEndNormally(const std::vector<std::unique_ptr<Statement>>& statements) {
  return statements.empty() || mayEndNormally(statements.back().get());
}

}  // namespace

// Tells, without building the graph, that a body has nothing to report. It
// walks the body as the graph generator does and holds it quiet when every
// tracked variable is initialised by its declaration and read only after the
// declaration while its scope is open, every nested function is used only after
// its definition while the scope of the definition is open, and every function
// that must return a value ends in a return, a throw or a jump. Then every path
// to a read or a scope end passes the initialisation of each variable still in
// scope, and no implicit return is reached where a value is due. What the walk
// does not follow the same way (labels, finally blocks, declarations shared by
// the cases of a switch, a jump with no target in its own body, virtual calls)
// sends the body to the graph.
class LocalVariablesValidator::QuietBodyScan final : public Visitor {
 public:
  explicit QuietBodyScan(const CfgGraph::Builder::IActionChooser& chooser)
      : chooser(chooser), functionExpressions(IFunctionExpressionsCollector::create()) {
    passOverTypes = true;
  }

  bool isQuiet(const std::vector<std::unique_ptr<Statement>>& statements, Symbol* function) {
    run = nullptr;
    start(function);
    for (const auto& statement : statements) {
      if (!quiet) return false;
      visitNode(statement.get());
    }
    closeScope();
    if (function != nullptr && mustReturnValue(function) && mayEndNormally(statements)) quiet = false;
    return quiet;
  }

  // The scan of statements[begin, end) of a body that is no function's, as isQuiet
  // scans them after the statements before: what it cannot know of the others goes
  // into `into`.
  void scanRun(const std::vector<std::unique_ptr<Statement>>& statements, size_t begin, size_t end, RunScan& into) {
    run = &into;
    start(nullptr);
    for (size_t i = begin; i < end && i < statements.size() && quiet; ++i) visitNode(statements[i].get());
    into.quiet = quiet;
    run = nullptr;
  }

 private:
  static constexpr uint8_t CLOSED = 0;
  static constexpr uint8_t OPEN = 1;
  static constexpr uint8_t SWITCH = 2;  // open, the scope of a switch statement's cases
  // The scope of the body's top-level statements, open to its end.
  static constexpr uint32_t TOP_LEVEL = 1;

  void start(Symbol* function) {
    variables.clear();
    functions.clear();
    usedEarly.clear();
    open.clear();
    scopes.clear();
    loops = breakables = 0;
    quiet = true;
    const uint32_t outside = openScope(OPEN);
    if (function != nullptr) functions.emplace(function, outside);
    openScope(OPEN);
  }

  // A variable or function declared in the scope, recorded for the run. The records
  // are made out of line: the scan of a whole body, the common one, keeps its visits small.
  void declared(Symbol* symbol, uint32_t scope) {
    if (run != nullptr) [[unlikely]]
      recordDeclared(symbol, scope);
  }
  [[gnu::noinline]] void recordDeclared(Symbol* symbol, uint32_t scope) {
    run->declared.push_back({symbol, scope == TOP_LEVEL});
  }
  // A variable or function used before its declaration in the run, if any.
  void markUsedEarly(Symbol* symbol) {
    usedEarly.emplace(symbol, true);
    if (run != nullptr) [[unlikely]]
      recordUsedEarly(symbol);
  }
  [[gnu::noinline]] void recordUsedEarly(Symbol* symbol) { run->usedEarly.push_back(symbol); }

  uint32_t openScope(uint8_t kind) {
    const auto id = static_cast<uint32_t>(open.size());
    open.push_back(kind);
    scopes.push_back(id);
    return id;
  }
  void closeScope() {
    open[scopes.back()] = CLOSED;
    scopes.pop_back();
  }

  void visitLoop(Statement* init, Expression* test, Statement* body, Expression* update) {
    openScope(OPEN);
    ++loops;
    ++breakables;
    visitNode(init);
    visitNode(test);
    visitNode(body);
    visitNode(update);
    --loops;
    --breakables;
    closeScope();
  }

  // Inlined into the visits of functions, as before the runs were recorded.
  [[gnu::always_inline]] void visitFunctionBody(BlockStatement* body, Symbol* function) {
    if (body == nullptr || !quiet) return;
    if (function != nullptr) {
      if (usedEarly.find(function) != nullptr) {
        quiet = false;
        return;
      }
      functions.emplace(function, scopes.back());
      declared(function, scopes.back());
    }
    const uint32_t outerLoops = std::exchange(loops, 0);
    const uint32_t outerBreakables = std::exchange(breakables, 0);
    openScope(OPEN);
    visitNode(body);
    closeScope();
    loops = outerLoops;
    breakables = outerBreakables;
    if (function != nullptr && mustReturnValue(function) && mayEndNormally(body->body)) quiet = false;
  }

  void visit(Identifier* node) override {
    Symbol* symbol = global_annotation::getSymbolOfDecl(node).get();
    if (symbol == nullptr) return;
    if (astutils::expressions::isFunctionLikeNode(symbol->node)) {
      // The graph makes a use of a function a jump into its body when the body is in it.
      const uint32_t* scope = functions.find(symbol);
      const CallType type = chooser.chooseCallType(symbol);
      if (type != CallType::JUMP || (scope != nullptr && open[*scope] == CLOSED)) {
        quiet = false;
      } else if (scope == nullptr) {
        markUsedEarly(symbol);
      }
      return;
    }
    if (const uint32_t* scope = variables.find(symbol)) {
      if (open[*scope] == CLOSED) quiet = false;
    } else if (isa<VariableDeclarator>(symbol->node)) {
      markUsedEarly(symbol);
    }
  }

  void visit(VariableDeclarator* node) override {
    visitNode(node->init.get());
    if (!CfgGraphFromAstGen::isTrackable(node)) return;
    Symbol* symbol = node->symbol.get();
    if (!node->init || open[scopes.back()] == SWITCH ||
        (symbol != nullptr && (symbol->node != node || usedEarly.find(symbol) != nullptr))) {
      quiet = false;
      return;
    }
    if (symbol != nullptr) {
      variables.emplace(symbol, scopes.back());
      declared(symbol, scopes.back());
    }
  }

  void visit(VariableDeclaration* node) override {
    for (auto& declarator : node->declarators) {
      if (declarator) visit(declarator.get());
    }
  }

  void visit(AssignmentExpression* node) override {
    visitNode(node->right.get());
    // A plain assignment to a name initialises it, reading nothing.
    const bool definesName = node->op == AssignmentExpression::Op::ASSIGN && isa<Identifier>(node->left.get()) &&
                             global_annotation::getSymbolOfDecl(node->left.get()) != nullptr;
    if (!definesName) visitNode(node->left.get());
  }

  void visit(MemberExpression* node) override {
    // The checks of local variables visit only the object of a member with a symbol.
    visitNode(node->object.get());
    if (node->computed || global_annotation::getSymbolOfDecl(node) == nullptr) visitNode(node->property.get());
  }

  void visit(CallExpression* node) override {
    for (auto& argument : node->arguments) visitNode(argument.get());
    visitNode(node->callee.get());
  }
  void visit(NewExpression* node) override {
    for (auto& argument : node->arguments) visitNode(argument.get());
    visitNode(node->callee.get());
  }
  void visit(CastExpression* node) override { visitNode(node->expression.get()); }
  void visit(Enumerator* node) override { visitNode(node->value.get()); }
  void visit(EnumDeclaration* node) override {
    for (auto& enumerator : node->enumerators) visitNode(enumerator.get());
  }
  void visit(InterfaceDeclaration* node) override {
    for (auto& member : node->body) visitNode(member.get());
  }

  void visit(BlockStatement* node) override {
    openScope(OPEN);
    for (auto& statement : node->body) {
      if (!quiet) break;
      visitNode(statement.get());
    }
    closeScope();
  }
  void visit(IfStatement* node) override {
    visitNode(node->test.get());
    openScope(OPEN);
    visitNode(node->consequent.get());
    closeScope();
    if (node->alternate) {
      openScope(OPEN);
      visitNode(node->alternate.get());
      closeScope();
    }
  }
  void visit(LogicalExpression* node) override {
    visitNode(node->left.get());
    visitNode(node->right.get());
  }
  void visit(ConditionalExpression* node) override {
    visitNode(node->test.get());
    visitNode(node->consequent.get());
    visitNode(node->alternate.get());
  }
  void visit(SwitchStatement* node) override {
    if (node->cases.empty()) {
      visitNode(node->discriminant.get());
      return;
    }
    openScope(SWITCH);
    ++breakables;
    visitNode(node->discriminant.get());
    for (auto& switchCase : node->cases) {
      if (switchCase) visitNode(switchCase->test.get());
    }
    for (auto& switchCase : node->cases) {
      if (!switchCase) continue;
      for (auto& statement : switchCase->consequent) visitNode(statement.get());
    }
    --breakables;
    closeScope();
  }
  void visit(WhileStatement* node) override {
    visitNode(node->test.get());
    visitLoop(nullptr, nullptr, node->body.get(), nullptr);
  }
  void visit(DoWhileStatement* node) override {
    visitLoop(nullptr, nullptr, node->body.get(), nullptr);
    visitNode(node->test.get());
  }
  void visit(ForStatement* node) override {
    visitLoop(node->init.get(), node->test.get(), node->body.get(), node->update.get());
  }
  void visit(ForInStatement* node) override {
    visitNode(node->right.get());
    visitLoop(nullptr, nullptr, node->body.get(), nullptr);
  }
  void visit(ForEachStatement* node) override {
    visitNode(node->right.get());
    visitLoop(nullptr, nullptr, node->body.get(), nullptr);
  }

  void visit(ReturnStatement* node) override { visitNode(node->argument.get()); }
  void visit(ThrowStatement* node) override { visitNode(node->argument.get()); }
  void visit(BreakStatement* node) override {
    if (node->label || breakables == 0) quiet = false;
  }
  void visit(ContinueStatement* node) override {
    if (node->label || loops == 0) quiet = false;
  }
  void visit(LabeledStatement*) override { quiet = false; }
  void visit(TryStatement* node) override {
    if (node->finalizer) {
      quiet = false;
      return;
    }
    visitNode(node->block.get());
    for (auto& handler : node->handlers) {
      if (handler) visitNode(handler->body.get());
    }
  }

  void visit(FunctionDeclaration* node) override { visitFunctionBody(node->body.get(), node->symbol.get()); }
  void visit(ConstructorDeclaration* node) override { visitFunctionBody(node->body.get(), node->symbol.get()); }
  void visit(ConversionRule* node) override { visitFunctionBody(node->body.get(), node->symbol.get()); }
  void visit(FunctionExpression* node) override { visitFunctionBody(node->body.get(), node->symbol.get()); }

  void visit(ClassDeclaration* node) override {
    CfgGraphFromAstGen::forEachMemberBody(node, *functionExpressions, [this](BlockStatement* body, Symbol* function) {
      visitFunctionBody(body, function);
    });
  }

  // The generator's own lists: a kind it only walks through is walked through here,
  // and one it ignores is ignored, so that the scan reads a body as the graph does.
#define ZORV_QUIET_SCAN_CHILDREN(K) \
  void visit(K* node) override { visitChildren(node); }
  ZORV_CFG_CHILDREN_ONLY(ZORV_QUIET_SCAN_CHILDREN)
#undef ZORV_QUIET_SCAN_CHILDREN
#define ZORV_QUIET_SCAN_NOTHING(K) \
  void visit(K*) override {}
  ZORV_CFG_IGNORED(ZORV_QUIET_SCAN_NOTHING)
#undef ZORV_QUIET_SCAN_NOTHING
  // The generator hands these to its extra-node handler; they use no local variable.
  void visit(ThisExpression*) override {}
  void visit(SuperExpression*) override {}

  const CfgGraph::Builder::IActionChooser& chooser;
  std::unique_ptr<IFunctionExpressionsCollector> functionExpressions;
  // Per tracked variable and per function body met, the scope its declaration lies in.
  common::PointerMap<Symbol, uint32_t> variables;
  common::PointerMap<Symbol, uint32_t> functions;
  // Variables and functions used before their declaration was met.
  common::PointerMap<Symbol, bool> usedEarly;
  std::vector<uint8_t> open;     // per scope met, in order: CLOSED, OPEN or SWITCH
  std::vector<uint32_t> scopes;  // the open scopes, innermost last
  uint32_t loops = 0;            // open in the current function body
  uint32_t breakables = 0;       // loops and switch statements open in the current function body
  bool quiet = true;
  RunScan* run = nullptr;  // the record of the run being scanned, if any
};

LocalVariablesValidator::LocalVariablesValidator(const GlobalSymbolFinder& finder, ErrorLog& log,
                                                 const IFileTypes& fileTypes, ITypeUtils&, const IEnumUtils& enumUtils,
                                                 const NodeModifiersManager& modifiers)
    : finder(finder),
      log(log),
      fileTypes(fileTypes),
      enumUtils(enumUtils),
      chooser(std::make_unique<ActionChooser>(modifiers)),
      scan(std::make_unique<QuietBodyScan>(*chooser)) {}

LocalVariablesValidator::~LocalVariablesValidator() = default;

void LocalVariablesValidator::validate(Program* program) {
  if (fileTypes.isMainProgram(program)) {
    validateAsFunction(program->body, {});
  } else {
    visitNode(program);
  }
}

void LocalVariablesValidator::validate(const nodeutils::StatementRange& range) {
  auto& body = range.program->body;
  for (size_t i = range.begin; i < range.end && i < body.size(); ++i) visitNode(body[i]);
}

LocalVariablesValidator::RunScan LocalVariablesValidator::scanRun(const nodeutils::StatementRange& range) {
  RunScan scanned;
  scan->scanRun(range.program->body, range.begin, range.end, scanned);
  return scanned;
}

// The runs' scans make the scan of the whole body, but for what each run cannot see of
// the others: a use of a variable or function that the run does not declare before it.
// Declared in an earlier run's top-level scope, it is read there as the whole body's
// scan reads it; declared in a nested scope of an earlier run (closed by now), in the
// same run after it or in a later run, the whole body's scan would not be quiet. A
// symbol declared in two runs is not followed: not quiet either.
bool LocalVariablesValidator::runsAreQuiet(const std::vector<const RunScan*>& runs) {
  struct Declared {
    uint32_t run;
    bool topLevel;
  };
  size_t count = 0;
  for (const RunScan* scanned : runs) {
    if (!scanned->quiet) return false;
    count += scanned->declared.size();
  }
  common::PointerMap<Symbol, Declared> declaredIn;
  declaredIn.reserve(count);
  for (uint32_t index = 0; index < runs.size(); ++index) {
    for (const auto& [symbol, topLevel] : runs[index]->declared) {
      // A symbol declared twice in one run is read as the whole body's scan reads it.
      if (declaredIn.emplace(symbol, Declared{index, topLevel}).run != index) return false;
    }
  }
  for (uint32_t index = 0; index < runs.size(); ++index) {
    for (Symbol* symbol : runs[index]->usedEarly) {
      const Declared* declaration = declaredIn.find(symbol);
      if (declaration != nullptr && (declaration->run >= index || !declaration->topLevel)) return false;
    }
  }
  return true;
}

void LocalVariablesValidator::validateAsFunction(const std::vector<std::unique_ptr<Statement>>& statements,
                                                 Maybe<Symbol*> function) {
  // Most bodies read each variable only after a declaration that initialises it:
  // they are known to be quiet without a graph.
  if (!scan->isQuiet(statements, function ? *function : nullptr)) validateGraph(statements, function);
}

void LocalVariablesValidator::validateGraph(const std::vector<std::unique_ptr<Statement>>& statements,
                                            Maybe<Symbol*> function) {
  CfgGraph graph = [&] {
    CfgGraphFromAstGen generator(finder, enumUtils, chooser.get(),
                                 CfgGraphFromAstGen::Options{CfgGraphFromAstGen::Option::THROW_EXITS_ALL_SCOPES});
    generator.traverse(statements, function);
    return generator.generate();
  }();
  if (graph.empty()) return;
  std::vector<LocalState> states(size_t{graph.getLastBlockId()} + 1);
  // The blocks whose states the current step reads for the last time: the first
  // parent's is handed on to the step, the others' are freed after the merge.
  std::vector<bool> readLast(states.size(), false);
  LocalState state;             // the state being computed, then stored
  std::vector<Symbol*> latest;  // a buffer for the latest variables of a state

  auto check = [&](Symbol* variable, bool report) {
    if (!report || state.initialised.contains(variable)) return;
    log.error(ErrorCode::VariableNotInitialized,
              {nodeOf(variable) != nullptr ? nodeOf(variable)->getLoc() : SourceLocation::FAKE_LOCATION},
              {{"fqn", variable->fqn}});
  };

  auto step = [&](uint32_t id, std::span<const uint32_t> parents, bool lastPass) {
    const CfgGraph::BlockView block = graph.getBlock(id);
    const bool report = lastPass && !block.isReplay();
    if (parents.empty()) {
      state.clear();
    } else {
      // Listed once more, the first parent is still read by the merge.
      if (readLast[parents.front()] &&
          std::find(parents.begin() + 1, parents.end(), parents.front()) == parents.end()) {
        state = std::move(states[parents.front()]);
        states[parents.front()].clear();
      } else {
        state = states[parents.front()];
      }
      for (size_t i = 1; i < parents.size(); ++i) {
        const LocalState& parent = states[parents[i]];
        const std::span<const OpenScope> parentScopes = parent.scopes;
        if (block.isFunctionStart()) {
          size_t common = 0;
          while (common < state.scopes.size() && common < parentScopes.size() &&
                 state.scopes[common].id == parentScopes[common].id) {
            ++common;
          }
          state.cutScopes(common);
        } else {
          state.cutScopes(parentScopes.size());
          if (!state.scopes.empty() && !parentScopes.empty() && parentScopes.back().count > state.scopes.back().count) {
            parent.declared.latest(size_t{parentScopes.back().count - state.scopes.back().count}, latest);
            for (Symbol* variable : latest) state.declared.push(variable);
            state.scopes.back().count = parentScopes.back().count;
          }
        }
        state.initialised.intersect(parent.initialised);
      }
      for (uint32_t parent : parents) {
        if (readLast[parent]) states[parent].clear();
      }
    }
    for (const Instruction& instruction : block.getInstructions()) {
      switch (instruction.getType()) {
        case Instruction::Type::USE:
          check(instruction.getSymbol(), report);
          break;
        case Instruction::Type::DECL:
          state.declared.push(instruction.getSymbol());
          if (!state.scopes.empty()) ++state.scopes.back().count;
          break;
        case Instruction::Type::INIT:
          state.initialised.insert(instruction.getSymbol());
          break;
        case Instruction::Type::SCOPE_START:
          state.scopes.push_back({instruction.getScopeId(), 0});
          break;
        case Instruction::Type::SCOPE_END: {
          if (state.scopes.empty()) common::internalError("a scope ends while no scope is open");
          if (report) {
            state.declared.latest(state.scopes.back().count, latest);
            for (Symbol* variable : latest) check(variable, report);
          }
          state.cutScopes(state.scopes.size() - 1);
          break;
        }
        case Instruction::Type::IMPLICIT_RETURN:
          if (report && mustReturnValue(instruction.getSymbol())) {
            Node* node = nodeOf(instruction.getSymbol());
            log.error(ErrorCode::NotAllPathsReturn, {node != nullptr ? node->getLoc() : SourceLocation::FAKE_LOCATION},
                      {{"fqn", instruction.getSymbol()->fqn}});
          }
          break;
        case Instruction::Type::USE_ALL:
        case Instruction::Type::CALL:
          break;
      }
    }
    // Each step starts from its parents' stored states, so the buffer is handed over.
    LocalState& stored = states[id];
    if (stored == state) return false;
    stored = std::move(state);
    return true;
  };
  runForwardFlow(graph, graph.getFirstBlockId(), step, [&](uint32_t block) { readLast[block] = true; });
}

void LocalVariablesValidator::visit(ConstructorDeclaration* node) {
  if (node->body) validateAsFunction(node->body->body, symbolOfNode(node));
}

void LocalVariablesValidator::visit(FunctionDeclaration* node) {
  if (!node->body || annotation::isMarkedAsNative(node) || annotation::isMarkedAsInternal(node)) return;
  validateAsFunction(node->body->body, symbolOfNode(node));
}

void LocalVariablesValidator::visit(ConversionRule* node) {
  if (node->body) validateAsFunction(node->body->body, symbolOfNode(node));
}

void LocalVariablesValidator::visit(FunctionExpression* node) {
  if (node->body) validateAsFunction(node->body->body, symbolOfNode(node));
}

void LocalVariablesValidator::visit(EmptyStatement*) {}
void LocalVariablesValidator::visit(WrongStatement*) {}
void LocalVariablesValidator::visit(EnumDeclaration*) {}
void LocalVariablesValidator::visit(InterfaceDeclaration*) {}

}  // namespace zorv::compiler
