#pragma once

// Moves the operands of marked expression trees into temporaries declared by
// statements before the statement that holds the tree, in evaluation order, so
// that later lowerings may repeat an operand without evaluating it twice. The
// right operands of && || and ??, the branches of ?:, the right side of ?= and
// the arguments of a call on a ?. access keep their conditional evaluation: their
// statements go into if statements. Expressions that no statement may precede (a
// field initialiser, the arguments of a leading this(...) or super(...) call) are
// first wrapped into an immediately called function.
//
// The statement operations split every expression of the given statements
// ("full mode"), marked or not.

#include <memory>
#include <vector>

#include "common/LinkedHashSet.h"
#include "common/TaskRunner.h"

namespace zorv::parser {
class Node;
class Program;
class Statement;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class NodeModifiersManager;

class IAstSplitter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IAstSplitter> create(AstModifyHelper& helper, const NodeModifiersManager& modifiers);
  virtual ~IAstSplitter() = default;

  // Splits the marked trees of every program. A statement of a list or a function
  // or constructor declaration without the own mark SPLIT_HOLDER (given by the
  // split marker) holds no marked tree and is not entered.
  virtual void split(Programs& programs) = 0;
  // The same, each program a task of runTasks. The modifiers' cache must take no
  // new entries meanwhile (NodeModifiersManager::ReadOnlyScope). The temporaries get
  // the placeholder names that the split of the programs one after the other gives.
  // Without a runner: the split above.
  virtual void split(Programs& programs, const common::TaskRunner& runTasks) = 0;
  // The statement must stand in the list of a program, block, switch case, class
  // or module; the statements made for it go right before it.
  virtual void splitStatements(parser::Statement* statement) = 0;
  // Each statement as by splitStatements, in the set's insertion order.
  virtual void splitStatementList(const common::LinkedHashSet<parser::Statement*>& statements) = 0;
};

}  // namespace zorv::compiler
