#include "compiler/cfg/LocalVariablesValidator.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "compiler/cfg/CfgGraph.h"
#include "compiler/cfg/CfgGraphFromAstGen.h"
#include "compiler/cfg/ForwardFlow.h"
#include "compiler/cfg/ValidatorSupport.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/link/FileTypes.h"
#include "compiler/services/AstUtils.h"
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

// What holds at one point of a body: the variables of the open scopes in order
// of declaration, the open scopes, and the definitely initialised variables.
struct LocalState {
  std::vector<Symbol*> declared;
  std::vector<OpenScope> scopes;
  flow_sets::Set initialised;

  // Closes the scopes from index `keep` on and forgets their variables.
  void cutScopes(size_t keep) {
    if (keep >= scopes.size()) return;
    size_t removed = 0;
    for (size_t i = keep; i < scopes.size(); ++i) removed += scopes[i].count;
    declared.erase(declared.end() - static_cast<std::ptrdiff_t>(std::min(removed, declared.size())), declared.end());
    scopes.erase(scopes.begin() + static_cast<std::ptrdiff_t>(keep), scopes.end());
  }
};

// A state read in place from the per-block store.
struct StateView {
  std::span<Symbol* const> declared;
  std::span<const OpenScope> scopes;
  std::span<Symbol* const> initialised;
};

// The state of every block. The lists of all blocks lie in two shared pools; a
// changed state no longer than the block's previous one overwrites it, a longer
// one is appended. Most states are computed once and never change, so the pools
// stay close to the size of the final states.
class StateStore {
 public:
  explicit StateStore(size_t blocks) : entries(blocks) {}

  StateView view(uint32_t block) const {
    const Entry& entry = entries[block];
    Symbol* const* symbols = symbolPool.data() + entry.symbolsAt;
    return {{symbols, entry.declared},
            {scopePool.data() + entry.scopesAt, entry.scopes},
            {symbols + entry.declared, entry.initialised}};
  }

  // Stores the state as the block's; returns whether it differs from the stored one.
  bool update(uint32_t block, const LocalState& state) {
    const StateView old = view(block);
    if (std::ranges::equal(old.declared, state.declared) && std::ranges::equal(old.scopes, state.scopes) &&
        std::ranges::equal(old.initialised, state.initialised)) {
      return false;
    }
    Entry& entry = entries[block];
    const size_t symbols = state.declared.size() + state.initialised.size();
    if (symbols > size_t{entry.declared} + entry.initialised) entry.symbolsAt = append(symbolPool, symbolsUsed, symbols);
    std::copy(state.initialised.begin(), state.initialised.end(),
              std::copy(state.declared.begin(), state.declared.end(), symbolPool.begin() + entry.symbolsAt));
    if (state.scopes.size() > entry.scopes) entry.scopesAt = append(scopePool, scopesUsed, state.scopes.size());
    std::copy(state.scopes.begin(), state.scopes.end(), scopePool.begin() + entry.scopesAt);
    entry.declared = static_cast<uint32_t>(state.declared.size());
    entry.initialised = static_cast<uint32_t>(state.initialised.size());
    entry.scopes = static_cast<uint32_t>(state.scopes.size());
    return true;
  }

 private:
  struct Entry {
    uint32_t symbolsAt = 0;  // the declared variables, then the initialised ones
    uint32_t scopesAt = 0;
    uint32_t declared = 0;
    uint32_t initialised = 0;
    uint32_t scopes = 0;
  };

  // Room for `count` more items at the end of the used part of the pool, whose
  // start is returned; the pool grows by doubling, ahead of its use.
  template <class T>
  static uint32_t append(std::vector<T>& pool, size_t& used, size_t count) {
    const size_t at = used;
    used += count;
    if (used > UINT32_MAX) throw std::length_error("too many local variables in one body");
    if (used > pool.size()) pool.resize(std::max(used, 2 * pool.size()));
    return static_cast<uint32_t>(at);
  }

  std::vector<Entry> entries;
  std::vector<Symbol*> symbolPool;
  std::vector<OpenScope> scopePool;
  size_t symbolsUsed = 0;  // the items of the pools in use
  size_t scopesUsed = 0;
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
  StateStore states(size_t{graph.getLastBlockId()} + 1);
  LocalState state;  // the state being computed, its buffers kept from block to block
  // The block whose stored state `state` still holds: the one stepped last. A
  // block whose first parent it is starts from the buffer as it stands.
  constexpr uint32_t NO_BLOCK = 0xFFFFFFFFu;
  uint32_t inBuffer = NO_BLOCK;

  auto check = [&](Symbol* variable, bool report) {
    if (!report || flow_sets::contains(state.initialised, variable)) return;
    log.error(ErrorCode::VariableNotInitialized,
              {nodeOf(variable) != nullptr ? nodeOf(variable)->getLoc() : SourceLocation::FAKE_LOCATION},
              {{"fqn", variable->fqn}});
  };

  auto step = [&](uint32_t id, std::span<const uint32_t> parents, bool report) {
    const CfgGraph::BlockView block = graph.getBlock(id);
    if (parents.empty()) {
      state.declared.clear();
      state.scopes.clear();
      state.initialised.clear();
    } else {
      // The buffer may hold the first parent's state already.
      if (parents.front() != inBuffer) {
        const StateView first = states.view(parents.front());
        state.declared.assign(first.declared.begin(), first.declared.end());
        state.scopes.assign(first.scopes.begin(), first.scopes.end());
        state.initialised.assign(first.initialised.begin(), first.initialised.end());
      }
      for (size_t i = 1; i < parents.size(); ++i) {
        const StateView parent = states.view(parents[i]);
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
            const size_t surplus = std::min(size_t{parent.scopes.back().count - state.scopes.back().count},
                                            parent.declared.size());
            state.declared.insert(state.declared.end(), parent.declared.end() - static_cast<std::ptrdiff_t>(surplus),
                                  parent.declared.end());
            state.scopes.back().count = parent.scopes.back().count;
          }
        }
        flow_sets::intersect(state.initialised, parent.initialised);
      }
    }
    for (const Instruction& instruction : block.getInstructions()) {
      switch (instruction.getType()) {
        case Instruction::Type::USE:
          check(instruction.getSymbol(), report);
          break;
        case Instruction::Type::DECL:
          state.declared.push_back(instruction.getSymbol());
          if (!state.scopes.empty()) ++state.scopes.back().count;
          break;
        case Instruction::Type::INIT:
          flow_sets::insert(state.initialised, instruction.getSymbol());
          break;
        case Instruction::Type::SCOPE_START:
          state.scopes.push_back({instruction.getScopeId(), 0});
          break;
        case Instruction::Type::SCOPE_END: {
          if (state.scopes.empty()) throw std::logic_error("a scope ends while no scope is open");
          const size_t count = std::min(size_t{state.scopes.back().count}, state.declared.size());
          for (size_t i = state.declared.size() - count; i < state.declared.size(); ++i) {
            check(state.declared[i], report);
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
    const bool changed = states.update(id, state);
    inBuffer = id;
    return changed;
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
