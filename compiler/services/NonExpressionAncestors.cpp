/*
 * Climbs parent links past expressions, reusing an earlier answer where one is known and recording
 * the result for the expressions newly passed.
 */
#include "compiler/services/NonExpressionAncestors.h"

#include "parser/ast/Nodes.h"

namespace zorv::compiler {

parser::Node* NonExpressionAncestors::of(const parser::Node* node) {
  parser::Node* p = node->parent;
  path.clear();
  while (p != nullptr && parser::isa<parser::Expression>(p)) {
    if (const auto found = known.find(p); found != known.end()) {
      p = found->second;
      break;
    }
    path.push_back(p);
    p = p->parent;
  }
  // A null result is stored too, so a detached expression is not climbed again.
  for (const parser::Node* expression : path) known.emplace(expression, p);
  return p;
}

}  // namespace zorv::compiler
