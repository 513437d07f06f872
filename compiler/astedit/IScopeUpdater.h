#pragma once

// Sets a new scope on the expression-level nodes of a moved or copied subtree.
// Statements, blocks and declarations other than variable declarations keep
// their own scopes and are not entered.

#include <memory>

namespace zorv::parser {
class Node;
}

namespace zorv::symbol_table {
class Scope;
}

namespace zorv::compiler {

class IScopeUpdater {
 public:
  static std::unique_ptr<IScopeUpdater> create();
  virtual ~IScopeUpdater() = default;

  virtual void updateScope(parser::Node* root, std::weak_ptr<symbol_table::Scope> scope) = 0;
};

}  // namespace zorv::compiler
