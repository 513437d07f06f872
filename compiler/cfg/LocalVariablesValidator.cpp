#include "compiler/cfg/LocalVariablesValidator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/InternalError.h"
#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphFromAstGen.h"
#include "compiler/cfg/ForwardFlow.h"
#include "compiler/cfg/SymbolTreap.h"
#include "compiler/cfg/ValidatorSupport.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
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

LocalVariablesValidator::LocalVariablesValidator(const GlobalSymbolFinder& finder, ErrorLog& log,
                                                 const IFileTypes& fileTypes, ITypeUtils&, const IEnumUtils& enumUtils,
                                                 const NodeModifiersManager& modifiers)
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
  if (node == nullptr || isa<ConstructorDeclaration>(node)) return false;
  if (isa<ConversionRule>(node)) return true;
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
