#pragma once

// Replaces the null-safe operators by explicit tests against null: a?.b and
// a?.f(x), a[i] on an optional array, a ?? b, a ?= b, stores and updates through
// an optional object or into an optional target, and plain stores into typed
// array elements, which become bounds-checked. The operands that the tests repeat
// were put into temporaries by the split passes; statements made here for
// variable statements are split afterwards by the splitter's full mode.

#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class Expression;
class Program;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class AstTransformUtils;
class BodySummary;
class GlobalSymbolFinder;
class IAstSplitter;
class NodeModifiersManager;

class INullableTransformer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<INullableTransformer> create(const GlobalSymbolFinder& finder, AstModifyHelper& helper,
                                                      const NodeModifiersManager& modifiers,
                                                      const AstTransformUtils& utils, IAstSplitter& splitter);
  virtual ~INullableTransformer() = default;

  // A function that the summary shows to hold no node that `rewrites` accepts is
  // passed by.
  virtual void transform(Programs& programs, const BodySummary& summary) = 0;
  // The same, the programs whose lowering makes no name and leaves nothing to split
  // one per task of the runner (the modifiers, the ones the step was made with, only
  // read meanwhile), the others on this thread after, in program order. Without a
  // runner: the walk above.
  virtual void transform(Programs& programs, const BodySummary& summary, NodeModifiersManager& modifiers,
                         const common::TaskRunner& runTasks) = 0;

  // Whether the step may rewrite the node, or the statement that holds it as its
  // expression or as a declaration's initialiser: false for every node of other kinds
  // than member, binary, assignment and update expressions, and for those that stay.
  static bool rewrites(parser::Expression* node, const AstTransformUtils& utils);
  // Whether the step may rewrite the statement that holds the node (an assignment or
  // update) as its expression or as a declaration's initialiser.
  static bool rewritesAsStatement(parser::Expression* node);
};

}  // namespace zorv::compiler
