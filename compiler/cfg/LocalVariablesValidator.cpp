#include "compiler/cfg/LocalVariablesValidator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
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

// The lists of a state, shared between the states of the blocks that hold the
// same one: a block that changes nothing keeps its parent's lists, and a list is
// copied only when it changes while another state still holds it. A long run of
// blocks then costs time and memory linear in its length, not in the length
// times the number of variables.
template <class T>
class SharedList {
 public:
  std::span<const T> view() const { return list ? std::span<const T>(*list) : std::span<const T>(); }
  size_t size() const { return list ? list->size() : 0; }
  bool sameAs(const SharedList& other) const { return list == other.list; }
  bool operator==(const SharedList& other) const {
    return sameAs(other) || std::ranges::equal(view(), other.view());
  }
  // The list to change, held by this state alone.
  std::vector<T>& edit() {
    if (!list) {
      list = std::make_shared<std::vector<T>>();
    } else if (list.use_count() > 1) {
      list = std::make_shared<std::vector<T>>(*list);
    }
    return *list;
  }
  void clear() { list.reset(); }

 private:
  std::shared_ptr<std::vector<T>> list;
};

// What holds at one point of a body: the variables of the open scopes in order
// of declaration, the open scopes, and the definitely initialised variables.
struct LocalState {
  SharedList<Symbol*> declared;
  std::vector<OpenScope> scopes;
  SharedList<Symbol*> initialised;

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
    if (removed > 0) {
      std::vector<Symbol*>& list = declared.edit();
      list.erase(list.end() - static_cast<std::ptrdiff_t>(std::min(removed, list.size())), list.end());
    }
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
  std::vector<LocalState> states(size_t{graph.getLastBlockId()} + 1);
  // The blocks whose states the current step reads for the last time: the first
  // parent's is handed on to the step, the others' are freed after the merge.
  std::vector<bool> readLast(states.size(), false);
  LocalState state;  // the state being computed, then stored

  auto check = [&](Symbol* variable, bool report) {
    if (!report || flow_sets::contains(state.initialised.view(), variable)) return;
    log.error(ErrorCode::VariableNotInitialized,
              {nodeOf(variable) != nullptr ? nodeOf(variable)->getLoc() : SourceLocation::FAKE_LOCATION},
              {{"fqn", variable->fqn}});
  };

  auto step = [&](uint32_t id, std::span<const uint32_t> parents, bool report) {
    const CfgGraph::BlockView block = graph.getBlock(id);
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
            const std::span<Symbol* const> parentDeclared = parent.declared.view();
            const size_t surplus =
                std::min(size_t{parentScopes.back().count - state.scopes.back().count}, parentDeclared.size());
            std::vector<Symbol*>& declared = state.declared.edit();
            declared.insert(declared.end(), parentDeclared.end() - static_cast<std::ptrdiff_t>(surplus),
                            parentDeclared.end());
            state.scopes.back().count = parentScopes.back().count;
          }
        }
        if (!state.initialised.sameAs(parent.initialised)) {
          const std::span<Symbol* const> other = parent.initialised.view();
          const std::span<Symbol* const> mine = state.initialised.view();
          // Edited only when the intersection drops a member.
          if (!std::ranges::includes(other, mine, std::less<Symbol*>())) {
            flow_sets::intersect(state.initialised.edit(), other);
          }
        }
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
          state.declared.edit().push_back(instruction.getSymbol());
          if (!state.scopes.empty()) ++state.scopes.back().count;
          break;
        case Instruction::Type::INIT:
          if (!flow_sets::contains(state.initialised.view(), instruction.getSymbol())) {
            flow_sets::insert(state.initialised.edit(), instruction.getSymbol());
          }
          break;
        case Instruction::Type::SCOPE_START:
          state.scopes.push_back({instruction.getScopeId(), 0});
          break;
        case Instruction::Type::SCOPE_END: {
          if (state.scopes.empty()) throw std::logic_error("a scope ends while no scope is open");
          const std::span<Symbol* const> declared = state.declared.view();
          const size_t count = std::min(size_t{state.scopes.back().count}, declared.size());
          for (size_t i = declared.size() - count; i < declared.size(); ++i) {
            check(declared[i], report);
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
