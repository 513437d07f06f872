#pragma once

// The parameters that their own function writes: some assignment or update in
// the function, nested functions included, has the parameter as its target. Such
// a parameter is read like a variable, since evaluating another operand may
// change it. Each function is looked at once, on the first question about it.

#include <unordered_map>
#include <unordered_set>

namespace zorv::parser {
class Node;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

class AssignedParameters {
 public:
  // Whether the symbol, declared by the given node, is a parameter that its function writes.
  bool isAssigned(const symbol_table::Symbol* symbol, parser::Node* declaration);

 private:
  // Looked up by function only; never iterated.
  std::unordered_map<const parser::Node*, std::unordered_set<const symbol_table::Symbol*>> byFunction;
};

}  // namespace zorv::compiler
