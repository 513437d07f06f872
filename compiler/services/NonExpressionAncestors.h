#pragma once

#include <unordered_map>
#include <vector>

namespace zorv::parser {
class Node;
}

namespace zorv::compiler {

// The nearest ancestor of a node that is no expression: the statement, declarator,
// property or other node whose expression holds it. Every expression passed on the
// way up is remembered with the answer, so a walk from each node of one expression
// costs one step per node in all, however deep the expression (an operator chain is
// as deep as it is long). Valid while the trees keep their shape: a pass that
// reshapes them makes a new one.
class NonExpressionAncestors {
 public:
  // Null when the root is passed.
  parser::Node* of(const parser::Node* node);

 private:
  std::unordered_map<const parser::Node*, parser::Node*> known;  // expression -> answer
  std::vector<const parser::Node*> path;                         // scratch of one walk
};

}  // namespace zorv::compiler
