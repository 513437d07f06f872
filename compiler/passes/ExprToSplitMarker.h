#pragma once

// Marks the root of every expression tree whose later lowering evaluates a
// sub-expression twice or needs statements before it (a null test followed by
// the value, a type test followed by a cast, a getter and a setter call, an
// integer wrap-around, a collection kept in a variable). The expression splitter
// then moves the marked tree's operands into temporaries. Only annotations change.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "common/TaskRunner.h"
#include "compiler/passes/MethodValueSummary.h"

namespace zorv::parser {
class Expression;
class Node;
class Program;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class AstTransformUtils;
class GlobalSymbolFinder;
class IClosureGenerator;
class NodeModifiersManager;

class ExprToSplitMarker {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;
  // The statements of statement lists (of a program, block, switch case, class or
  // module) and the function and constructor declarations that hold a marked
  // tree, however deep: the walk gives each the own mark SPLIT_HOLDER, which this
  // reads. A statement or declaration without it holds none, so the splitter need
  // not enter it.
  class MarkHolders {
   public:
    static bool contains(const parser::Node* node);
  };
  using TaskRunner = common::TaskRunner;

  // The same walk notes in `methodValues` the functions that take an instance
  // method as a value or declare a class.
  static MarkHolders markAndCheck(Programs& programs, const NodeModifiersManager& modifiers,
                                  const GlobalSymbolFinder& finder, const AstTransformUtils& utils,
                                  AstModifyHelper& helper, const IClosureGenerator& closures,
                                  MethodValueSummary& methodValues);

  // The same walk, which first makes the implicit casts explicit: the casts of a
  // node's places go in before the node is marked (see ImplicitCastInserter). Each
  // program is a task of runTasks; while they run, the modifiers' cache takes no
  // new entries, and the results do not depend on how the tasks share the threads.
  // Without a runner one walk takes the programs in order.
  static MarkHolders insertCastsAndMark(Programs& programs, NodeModifiersManager& modifiers,
                                        const GlobalSymbolFinder& finder, const AstTransformUtils& utils,
                                        AstModifyHelper& helper, const IClosureGenerator& closures,
                                        MethodValueSummary& methodValues, const TaskRunner& runTasks);

  // Evaluating the expression twice is as good as evaluating it once.
  static bool isSimple(const parser::Expression* expression, const NodeModifiersManager& modifiers);

  // Evaluating the expression may change a variable, a field or an element: it
  // holds a call (an unsafe cast is none), a new expression, an assignment, an
  // update, a delete or the read of a property. Function bodies are not entered.
  static bool mayChangeState(parser::Expression* expression, const NodeModifiersManager& modifiers);
};

}  // namespace zorv::compiler
