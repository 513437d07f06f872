#include "compiler/cfg/LocalVariablesValidator.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "common/ErrorLog.h"
#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphFromAstGen.h"
#include "compiler/cfg/ForwardFlow.h"
#include "compiler/cfg/ValidatorSupport.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/AstUtils.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace zorv::parser;
using namespace zorv::compiler::tree_steps;
using symbol_table::Symbol;
using Instruction = CfgGraph::Instruction;

namespace {

constexpr uint32_t VARIABLE_NOT_INITIALIZED = 6000;
constexpr uint32_t NOT_ALL_PATHS_RETURN = 6010;

class LocalVarsExtraNodeHandler : public CfgGraphFromAstGen::IExtraNodeHandler {
 public:
  void handleThisOrSuper(Expression*) override {}
};

struct OpenScope {
  CfgGraph::ScopeId id;
  size_t start = 0;  // length of the declared list when the scope opened
  size_t count = 0;  // variables declared in it since
  bool operator==(const OpenScope&) const = default;
};

// What holds at one point of a body: the variables of the open scopes in order
// of declaration, the open scopes, and the definitely initialised variables.
struct LocalState {
  std::vector<Symbol*> declared;
  std::vector<OpenScope> scopes;
  std::unordered_set<Symbol*> initialised;
  bool operator==(const LocalState&) const = default;

  // Closes the scopes from index `keep` on and forgets their variables.
  void cutScopes(size_t keep) {
    if (keep >= scopes.size()) return;
    size_t removed = 0;
    for (size_t i = keep; i < scopes.size(); ++i) removed += scopes[i].count;
    declared.resize(declared.size() - std::min(removed, declared.size()));
    scopes.resize(keep);
  }

  void intersect(const std::unordered_set<Symbol*>& other) {
    std::erase_if(initialised, [&](Symbol* symbol) { return other.count(symbol) == 0; });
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

LocalVariablesValidator::LocalVariablesValidator(const GlobalSymbolFinder& finder, ErrorLog& log,
                                                 const IFileTypes& fileTypes, ITypeUtils&,
                                                 const IEnumUtils& enumUtils, const NodeModifiersManager& modifiers)
    : finder(finder),
      log(log),
      fileTypes(fileTypes),
      enumUtils(enumUtils),
      chooser(std::make_unique<ActionChooser>(modifiers)) {}

LocalVariablesValidator::~LocalVariablesValidator() = default;

void LocalVariablesValidator::validate(Program* program) {
  if (fileTypes.isMainProgram(program)) {
    validateAsFunction(program->body, {});
  } else {
    visitNode(program);
  }
}

namespace {

using cfg_support::symbolOfNode;

// Whether reaching the end of the function's body is an error.
bool mustReturnValue(Symbol* function) {
  Node* node = nodeOf(function);
  if (node == nullptr || is<ConstructorDeclaration>(node)) return false;
  if (is<ConversionRule>(node)) return true;
  auto* declaration = node->asFunction();
  if (declaration == nullptr || !declaration->returnType) return false;
  const ZorvType* type = global_annotation::getValidZorvType(declaration->returnType.get());
  return type != nullptr && !type->isVoid() && !type->isExternal();
}

}  // namespace

void LocalVariablesValidator::validateAsFunction(const std::vector<std::unique_ptr<Statement>>& statements,
                                                 Maybe<Symbol*> function) {
  CfgGraph graph = [&] {
    CfgGraphFromAstGen generator(finder, enumUtils, chooser.get(),
                                 CfgGraphFromAstGen::Options{CfgGraphFromAstGen::Option::THROW_EXITS_ALL_SCOPES});
    generator.traverse(statements, function);
    return generator.generate();
  }();
  if (graph.empty()) return;
  std::vector<LocalState> states(graph.getLastBlockId() + 1);

  auto check = [&](Symbol* variable, const LocalState& state, bool report) {
    if (!report || state.initialised.count(variable) != 0) return;
    log.error(VARIABLE_NOT_INITIALIZED, {nodeOf(variable) != nullptr ? nodeOf(variable)->getLoc()
                                                                      : SourceLocation::FAKE_LOCATION},
              {{"fqn", variable->fqn}});
  };

  auto step = [&](uint32_t id, const std::vector<uint32_t>& parents, bool report) {
    const CfgGraph::BasicBlock& block = graph.getBlock(id);
    LocalState state;
    if (!parents.empty()) {
      state = states.at(parents.front());
      for (size_t i = 1; i < parents.size(); ++i) {
        const LocalState& parent = states.at(parents[i]);
        if (block.isFunctionStart()) {
          size_t common = 0;
          while (common < state.scopes.size() && common < parent.scopes.size() &&
                 state.scopes[common].id == parent.scopes[common].id) {
            ++common;
          }
          state.cutScopes(common);
        } else {
          state.cutScopes(parent.scopes.size());
          if (!state.scopes.empty() && !parent.scopes.empty() && parent.scopes.back().count > state.scopes.back().count) {
            const size_t surplus = std::min(parent.scopes.back().count - state.scopes.back().count, parent.declared.size());
            state.declared.insert(state.declared.end(), parent.declared.end() - static_cast<std::ptrdiff_t>(surplus),
                                  parent.declared.end());
            state.scopes.back().count = parent.scopes.back().count;
          }
        }
        state.intersect(parent.initialised);
      }
    }
    for (const Instruction& instruction : block.getInstructions()) {
      switch (instruction.getType()) {
        case Instruction::Type::USE:
          check(instruction.getSymbol(), state, report);
          break;
        case Instruction::Type::DECL:
          state.declared.push_back(instruction.getSymbol());
          if (!state.scopes.empty()) ++state.scopes.back().count;
          break;
        case Instruction::Type::INIT:
          state.initialised.insert(instruction.getSymbol());
          break;
        case Instruction::Type::SCOPE_START:
          state.scopes.push_back({instruction.getScopeId(), state.declared.size(), 0});
          break;
        case Instruction::Type::SCOPE_END: {
          if (state.scopes.empty()) throw std::logic_error("a scope ends while no scope is open");
          const size_t count = std::min(state.scopes.back().count, state.declared.size());
          for (size_t i = state.declared.size() - count; i < state.declared.size(); ++i) {
            check(state.declared[i], state, report);
          }
          state.cutScopes(state.scopes.size() - 1);
          break;
        }
        case Instruction::Type::IMPLICIT_RETURN:
          if (report && mustReturnValue(instruction.getSymbol())) {
            Node* node = nodeOf(instruction.getSymbol());
            log.error(NOT_ALL_PATHS_RETURN, {node != nullptr ? node->getLoc() : SourceLocation::FAKE_LOCATION},
                      {{"fqn", instruction.getSymbol()->fqn}});
          }
          break;
        case Instruction::Type::USE_ALL:
        case Instruction::Type::CALL:
          break;
      }
    }
    if (states.at(id) == state) return false;
    states.at(id) = std::move(state);
    return true;
  };
  runForwardFlow(graph, graph.getFirstBlockId(), step);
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
