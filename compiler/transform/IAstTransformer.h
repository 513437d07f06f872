#pragma once

// The driver of the tree transformations: the passes before dead-code
// elimination, those after it, and the helpers that every pass shares.

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "common/DirectedGraph.h"
#include "common/Maybe.h"
#include "common/TaskRunner.h"

namespace zorv::parser {
class Program;
}

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class AstModifyHelper;
class AstTransformUtils;
class CompilationServices;
class Dce;
class DceResult;
class GlobalSymbolFinder;
class ITypeUtils;
class MultiImplInterfaceInfo;
class NodeModifiersManager;
class WrapperManager;

// Owns the transformation queries and the modify helper of a compilation; the
// helper, which refers to the queries, is destroyed first.
class AstTransformerHelpersHolder {
 public:
  AstTransformerHelpersHolder(GlobalSymbolFinder* finder, const NodeModifiersManager& modifiers,
                              const WrapperManager& wrappers, const ITypeUtils& typeUtils,
                              DirectedGraph<symbol_table::Symbol*>* dependencyGraph);
  AstTransformerHelpersHolder(const AstTransformerHelpersHolder&) = delete;
  AstTransformerHelpersHolder& operator=(const AstTransformerHelpersHolder&) = delete;
  ~AstTransformerHelpersHolder();

  AstTransformUtils* getTransformUtils() const { return transformUtils.get(); }
  AstModifyHelper* getModifyHelper() const { return modifyHelper.get(); }

 private:
  std::unique_ptr<AstTransformUtils> transformUtils;
  std::unique_ptr<AstModifyHelper> modifyHelper;
};

class IAstTransformer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // Called with the name of each driver step just before it runs (steps of both
  // operations, in order), so that a test can see that each one is reached.
  using StepListener = std::function<void(std::string_view step)>;
  // Empty: the tasks run in order on the calling thread.
  using TaskRunner = common::TaskRunner;

  // Nothing runs; the holder and its helpers are made. All arguments must outlive
  // the transformer; the graph is handed to the modify helper only. The listener,
  // when not empty, hears the steps of this transformer. The steps that take each
  // program on its own run the programs as tasks of runTasks. `debugLayout`, read
  // when the passes run, tells whether the output writes a place for every statement
  // of a holder, used or not; without it every place is kept.
  static std::unique_ptr<IAstTransformer> create(const CompilationServices& services,
                                                 DirectedGraph<symbol_table::Symbol*>* dependencyGraph, Dce& dce,
                                                 StepListener stepListener = {}, TaskRunner runTasks = {},
                                                 const bool* debugLayout = nullptr);
  virtual ~IAstTransformer() = default;

  // The passes before dead-code elimination, in their fixed order; the list grows
  // by the program of the internal holder class. Never returns null.
  virtual std::unique_ptr<MultiImplInterfaceInfo> transform(Programs* programs) = 0;
  // The passes after the first dead-code elimination.
  virtual void transformAfterDce(Programs* programs, DceResult* dceResult) = 0;
  // Hands the helpers over; null on every later call.
  virtual std::unique_ptr<AstTransformerHelpersHolder> takeHelpersHolder() = 0;
};

// The hook for a transformation of the final trees just before code generation.
// It changes nothing.
class IJavaScriptAstTransformer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  // The arguments are not kept.
  static std::unique_ptr<IJavaScriptAstTransformer> create(const NodeModifiersManager& modifiers,
                                                           const AstTransformerHelpersHolder& helpers,
                                                           DceResult* dceResult);
  virtual ~IJavaScriptAstTransformer() = default;

  virtual void transform(Programs* programs, Maybe<parser::Program*> mainProgram) = 0;
};

}  // namespace zorv::compiler
