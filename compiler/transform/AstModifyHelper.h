#pragma once

// The composite tree rewrites that the transformation passes share: one object
// per compilation, owned by the helpers holder. It keeps the program-wide
// services, the symbol dependency graph, the conditional-inline checker and the
// scope updater, and the holder classes that receive compiler-made free members.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/EnumBitSet.h"
#include "common/Maybe.h"

namespace zorv::parser {
class ClassDeclaration;
class Declaration;
class Node;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Scope;
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AstTransformUtils;
class ConditionalInlineChecker;
class GlobalSymbolFinder;
class IScopeUpdater;
class ITypeUtils;
class NodeModifiersManager;
class WrapperManager;

class AstModifyHelper {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  using Graph = DirectedGraph<symbol_table::Symbol*>;

  // Which holder class receives a free internal member.
  enum class HolderType : uint32_t { GLOBAL = 0, MAIN_FILE = 1 };

  enum class MethodCreateOpt : uint32_t {
    FORCE_INLINE = 0,
    STATIC = 1,
    OVERRIDE = 2,
    PROPERTY = 3,
    CANT_CAUSE_SPLIT = 4,
    ADD_FIRST = 5,
  };
  using MethodCreateOpts = common::EnumBitSet<MethodCreateOpt>;

  // A deferred tree edit; empty when default-constructed.
  class QueuedTask {
   public:
    QueuedTask() = default;
    explicit QueuedTask(std::function<void()> action) : action(std::move(action)) {}
    explicit operator bool() const { return static_cast<bool>(action); }
    void operator()() const {
      if (action) action();
    }

   private:
    std::function<void()> action;
  };
  using QueuedTasks = std::vector<QueuedTask>;

  // The services and the graph must outlive the helper.
  AstModifyHelper(GlobalSymbolFinder* finder, const NodeModifiersManager& modifiers, const WrapperManager& wrappers,
                  const ITypeUtils& typeUtils, const AstTransformUtils& transformUtils, Graph* dependencyGraph);
  AstModifyHelper(const AstModifyHelper&) = delete;
  AstModifyHelper& operator=(const AstModifyHelper&) = delete;
  ~AstModifyHelper();

  // Makes the holder classes of compiler-made free functions and variables.
  void createInternalFreeFunctionsContainers(Programs& programs, Maybe<parser::Program*> mainProgram);
  // Runs the tasks in order, then empties the list.
  static void execQueuedTasks(QueuedTasks& tasks);
  // Sets the scope on the expression-level nodes of the subtree.
  void updateScopeRecursively(parser::Node* root, const std::shared_ptr<symbol_table::Scope>& scope);

  const ConditionalInlineChecker& getCondInlineChecker() const { return *condInlineChecker; }
  GlobalSymbolFinder* getGlobalSymbolFinder() const { return gsf; }
  const WrapperManager& getWrapperManager() const { return wrapperManager; }
  const NodeModifiersManager& getModifiersManager() const { return modifiersManager; }
  const ITypeUtils& getTypeUtils() const { return typeUtils; }
  const AstTransformUtils& getTransformUtils() const { return transformUtils; }
  Graph* getDependencyGraph() const { return dependencyGraph; }
  parser::ClassDeclaration* getInternalGlobalHolder() const { return internalGlobalHolder; }
  parser::ClassDeclaration* getInternalMainFileHolder() const { return internalMainFileHolder; }

 private:
  GlobalSymbolFinder* gsf;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& modifiersManager;
  const ITypeUtils& typeUtils;
  const AstTransformUtils& transformUtils;
  Graph* dependencyGraph;
  std::unique_ptr<ConditionalInlineChecker> condInlineChecker;
  std::unique_ptr<IScopeUpdater> scopeUpdater;
  parser::ClassDeclaration* internalGlobalHolder = nullptr;
  parser::ClassDeclaration* internalMainFileHolder = nullptr;
  std::unordered_map<parser::Declaration*, std::shared_ptr<symbol_table::Symbol>> closureThisVars;
};

}  // namespace zorv::compiler
