/*
 * Checks, class by class, that static fields declared without an initialiser receive a value. When
 * the class has a static constructor, its body goes into a flow graph, and the bodies of the
 * functions it reaches are added to the same graph until none is pending. A forward walk then
 * keeps for each block the set of symbols initialised on all paths to it, and logs errors on its
 * last pass. The action chooser ties the two stages together: it decides which member expressions
 * the graph records and fills the queue of functions still to add.
 */
#include "compiler/cfg/GlobalVariablesValidator.h"

#include <memory>
#include <span>
#include <unordered_set>

#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphFromAstGen.h"
#include "compiler/cfg/ForwardFlow.h"
#include "compiler/cfg/ValidatorSupport.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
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
using FieldSet = std::unordered_set<Symbol*>;
using FlowSet = flow_sets::Set;

namespace {

using cfg_support::symbolOfNode;

// `this` and `super` add a use of the class, which the graph never tracks.
class GlobalVarsExtraNodeHandler : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  explicit GlobalVarsExtraNodeHandler(CfgGraphFromAstGen& generator) : generator(generator) {}

  void handleThisOrSuper(Expression* node) override {
    if (Symbol* structure = cfg_support::escapingStructure(node)) generator.addUse(structure);
  }

 private:
  CfgGraphFromAstGen& generator;
};

// Limits recorded member uses to tracked fields and functions, and collects the functions met. It
// holds its own copy of the tracked set but only a pointer to the queue, which the caller must
// keep alive.
class GlobalVarsActionChooser : public cfg_support::VirtualCallChooser {
 public:
  GlobalVarsActionChooser(const NodeModifiersManager& modifiers, FieldSet tracked, std::vector<Symbol*>* pending)
      : VirtualCallChooser(modifiers), tracked(std::move(tracked)), pending(pending) {}

  CfgGraphFromAstGen::MemberUseAction shouldAddUseForMemberedExpression(MemberExpression* node) const override {
    const auto symbol = global_annotation::getSymbolOfDecl(node);
    // A tracked field counts because it must be initialised by then, a function because its body
    // may read or set such fields. For other members only the object is visited, as it can hold
    // uses of its own.
    const bool counts = symbol != nullptr &&
                        (tracked.count(symbol.get()) != 0 || astutils::expressions::isFunctionLikeNode(symbol->node));
    return counts ? CfgGraphFromAstGen::MemberUseAction::USE_MEMBER_AND_VISIT_OBJECT
                  : CfgGraphFromAstGen::MemberUseAction::VISIT_OBJECT;
  }
  // Narrower than the test for uses: functions are left out, as only a tracked field can gain a
  // value here.
  bool shouldAddDefOfMemberedExpression(MemberExpression* node) const override {
    const auto symbol = global_annotation::getSymbolOfDecl(node);
    return symbol != nullptr && tracked.count(symbol.get()) != 0;
  }
  std::unique_ptr<CfgGraphFromAstGen::IExtraNodeHandler> createExtraNodeHandler(CfgGraphFromAstGen& generator,
                                                                                CfgGraph::Builder&) const override {
    return std::make_unique<GlobalVarsExtraNodeHandler>(generator);
  }
  // Queues every function reached, of any class or module.
  void onAddUse(Symbol* symbol) override {
    if (symbol == nullptr || !astutils::expressions::isFunctionLikeNode(symbol->node)) return;
    // `queued` keeps functions already taken off `pending` too. A function that calls itself, or
    // is used in several places, is therefore added once, and the loop that drains the queue comes
    // to an end.
    if (queued.insert(symbol).second) pending->push_back(symbol);
  }

 private:
  FieldSet tracked;
  std::vector<Symbol*>* pending;
  std::unordered_set<Symbol*> queued;
};

}  // namespace

// Keeps references only, so all four arguments must outlive the validator.
GlobalVariablesValidator::GlobalVariablesValidator(const GlobalSymbolFinder& finder, ErrorLog& log,
                                                   const IEnumUtils& enumUtils, const NodeModifiersManager& modifiers)
    : finder(finder), log(log), enumUtils(enumUtils), modifiers(modifiers) {}

GlobalVariablesValidator::~GlobalVariablesValidator() = default;

void GlobalVariablesValidator::validate(Program* program) { visitNode(program); }

void GlobalVariablesValidator::validate(const nodeutils::StatementRange& range) {
  auto& body = range.program->body;
  for (size_t i = range.begin; i < range.end && i < body.size(); ++i) visitNode(body[i]);
}

GlobalVariablesValidator::StaticClassMembers GlobalVariablesValidator::collectStaticClassMembers(
    ClassDeclaration* node) const {
  StaticClassMembers members;
  for (const auto& statement : node->body) {
    Statement* member = astutils::declarations::getModified(statement.get());
    auto* constructor = dyn_cast<ConstructorDeclaration>(member);
    auto* variables = dyn_cast<VariableStatement>(member);
    if (constructor == nullptr && variables == nullptr) continue;
    if (!modifiers.fromNode(member).modifiers.test(Modifiers::STATIC)) continue;
    if (constructor != nullptr) {
      members.staticConstructor = constructor;
    } else if (variables->declaration) {
      for (const auto& declarator : variables->declaration->declarators) {
        // Decided per declarator, not per statement: if one statement declares two fields and only
        // the second has an initialiser, only the first can be collected.
        if (!declarator->init && CfgGraphFromAstGen::isTrackable(declarator.get())) {
          members.fields.push_back(declarator.get());
        }
      }
    }
  }
  return members;
}

// Example with fields a and b, where one branch of the constructor sets both and the other only a:
// the states {a, b} and {a} meet as {a}, so b is reported when the constructor's scope ends.
void GlobalVariablesValidator::validateStaticFields(const StaticClassMembers& members) {
  if (members.fields.empty()) return;
  if (members.staticConstructor == nullptr) {
    raiseErrorForEachField(members.fields);
    return;
  }
  FieldSet tracked;
  for (VariableDeclarator* field : members.fields) tracked.insert(symbolOfNode(field));
  std::vector<Symbol*> pending;
  GlobalVarsActionChooser chooser(modifiers, tracked, &pending);
  CfgGraphFromAstGen generator(
      finder, enumUtils, &chooser,
      {CfgGraphFromAstGen::Option::DISABLE_SCOPES, CfgGraphFromAstGen::Option::IGNORE_VARIABLE_DECLARATORS});
  static const std::vector<std::unique_ptr<Statement>> noStatements;
  ConstructorDeclaration* constructor = members.staticConstructor;
  // A constructor without a body is traversed as an empty list of statements. The fields are
  // declared outside the constructor, so the callback hands their declarators to the generator.
  generator.traverse(constructor->body ? constructor->body->body : noStatements, symbolOfNode(constructor),
                     [&](CfgGraph::Builder&) {
                       for (VariableDeclarator* field : members.fields) generator.visitVariableDeclarator(field);
                     });
  // Traversing a body can queue further functions, so the loop runs until the queue is empty, and
  // the graph is generated only afterwards.
  while (!pending.empty()) {
    Symbol* function = pending.back();
    pending.pop_back();
    if (BlockStatement* body = getFunctionBody(function)) generator.traverse(body->body, function);
  }
  const CfgGraph graph = generator.generate();
  if (graph.empty()) return;

  // One set per block, and one buffer in which every block's state is computed.
  std::vector<FlowSet> states(size_t{graph.getLastBlockId()} + 1);
  FlowSet state;
  CfgGraph::ScopeId constructorScope = CfgGraph::ScopeId::getInvalid();
  runForwardFlow(graph, graph.getFirstBlockId(), [&](uint32_t id, std::span<const uint32_t> parents, bool lastPass) {
    const CfgGraph::BlockView block = graph.getBlock(id);
    // Before the last pass a state may still shrink, so nothing is reported from it. Replay blocks
    // compute their state like the others but never report.
    const bool report = lastPass && !block.isReplay();
    state.clear();
    if (!parents.empty()) {
      const FlowSet& first = states.at(parents.front());
      state.assign(first.begin(), first.end());
      for (size_t i = 1; i < parents.size(); ++i) flow_sets::intersect(state, states.at(parents[i]));
    }
    for (const Instruction& instruction : block.getInstructions()) {
      switch (instruction.getType()) {
        case Instruction::Type::USE:
          // A reported field is not added to the state, so a later read of it, or the end of the
          // constructor, raises the error again unless it has been initialised in between.
          if (report && !flow_sets::contains(state, instruction.getSymbol())) raiseError(instruction.getSymbol());
          break;
        case Instruction::Type::INIT:
          flow_sets::insert(state, instruction.getSymbol());
          break;
        case Instruction::Type::SCOPE_START:
          // The first scope the walk sees opening is taken as the constructor's and kept through
          // all passes; the ends of other scopes check nothing.
          if (constructorScope.isInvalid()) constructorScope = instruction.getScopeId();
          break;
        case Instruction::Type::SCOPE_END:
          if (!report || !(instruction.getScopeId() == constructorScope)) break;
          for (VariableDeclarator* field : members.fields) {
            Symbol* symbol = symbolOfNode(field);
            if (!flow_sets::contains(state, symbol)) raiseError(symbol);
          }
          break;
        case Instruction::Type::DECL:
        case Instruction::Type::USE_ALL:
        case Instruction::Type::CALL:
        case Instruction::Type::IMPLICIT_RETURN:
          break;
      }
    }
    FlowSet& stored = states.at(id);
    // Both sets are sorted and free of duplicates, so comparing them element by element compares
    // their members. The result tells the walk whether the blocks that follow need another step.
    if (stored == state) return false;
    // Copied rather than moved, so that `state` keeps its buffer for the next block.
    stored.assign(state.begin(), state.end());
    return true;
  });
}

void GlobalVariablesValidator::raiseErrorForEachField(const std::vector<VariableDeclarator*>& fields) {
  for (VariableDeclarator* field : fields) raiseError(symbolOfNode(field));
}

// The error is placed at the field's declaration, not at the read that caused it. A null symbol is
// ignored, so callers pass on the result of symbolOfNode untested.
void GlobalVariablesValidator::raiseError(Symbol* field) {
  if (field == nullptr) return;
  Node* node = nodeOf(field);
  log.error(ErrorCode::FieldNotInitialized, {node != nullptr ? node->getLoc() : SourceLocation::FAKE_LOCATION},
            {{"fqn", field->fqn}});
}

// The result is also null for a function declared without a body, and the caller then adds nothing
// to the graph.
BlockStatement* GlobalVariablesValidator::getFunctionBody(Symbol* function) {
  Node* node = nodeOf(function);
  if (auto* constructor = dyn_cast<ConstructorDeclaration>(node)) return constructor->body.get();
  if (auto* declaration = dyn_cast<FunctionDeclaration>(node)) return declaration->body.get();
  if (auto* expression = dyn_cast<FunctionExpression>(node)) return expression->body.get();
  if (auto* rule = dyn_cast<ConversionRule>(node)) return rule->body.get();
  return nullptr;
}

// The class's own fields are checked before its children are visited, so its errors come ahead of
// those of classes nested in it.
void GlobalVariablesValidator::visit(ClassDeclaration* node) {
  validateStaticFields(collectStaticClassMembers(node));
  VisitorVisitChildrenByDefault::visit(node);
}

// The empty overrides from here on stop the walk at these nodes, whose children the default
// visitor would enter. Function and constructor bodies are read through the graph instead, when a
// static constructor reaches them.
void GlobalVariablesValidator::visit(ExpressionStatement*) {}
void GlobalVariablesValidator::visit(VariableStatement*) {}
void GlobalVariablesValidator::visit(ConversionRule*) {}
void GlobalVariablesValidator::visit(ConstructorDeclaration*) {}
void GlobalVariablesValidator::visit(FunctionDeclaration*) {}
void GlobalVariablesValidator::visit(EmptyStatement*) {}
void GlobalVariablesValidator::visit(WrongStatement*) {}
void GlobalVariablesValidator::visit(EnumDeclaration*) {}
void GlobalVariablesValidator::visit(InterfaceDeclaration*) {}

}  // namespace zorv::compiler
