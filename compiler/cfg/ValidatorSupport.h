#pragma once

// What the initialisation validators share: the symbol of a declaration node,
// the object use that `this`/`super` stands for, and the choice of call kinds
// for validators that follow virtual calls into every override.

#include <vector>

#include "compiler/cfg/CfgGraphFromAstGen.h"

namespace zorv::parser {
class Expression;
class Node;
}  // namespace zorv::parser

namespace zorv::compiler {

class NodeModifiersManager;

namespace cfg_support {

// The symbol of a declaration node; null for other nodes and null.
symbol_table::Symbol* symbolOfNode(parser::Node* node);

// The class or interface that a `this` or `super` expression makes escape as an
// object; null when it is typed external or names no structure.
symbol_table::Symbol* escapingStructure(parser::Expression* thisOrSuper);

// Calls of virtual functions become virtual jumps to each overriding method.
class VirtualCallChooser : public CfgGraphFromAstGen::IActionChooser {
 public:
  explicit VirtualCallChooser(const NodeModifiersManager& modifiers) : modifiers(modifiers) {}

  CfgGraph::Builder::CallType chooseCallType(symbol_table::Symbol* function) const override;
  std::vector<symbol_table::Symbol*> getVirtualJumpTargets(symbol_table::Symbol* function) const override;

 protected:
  const NodeModifiersManager& modifiers;
};

}  // namespace cfg_support
}  // namespace zorv::compiler
