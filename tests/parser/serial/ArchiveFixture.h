#pragma once

// Trees for the archive tests and a printer that shows every stored field of a tree,
// written independently of the archive code so that a field the archive drops or
// misplaces shows up as a difference.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "parser/ast/SyntaxTreeDelegate.h"

namespace zorv::parser::testing {

template <class T, class... A>
std::vector<std::unique_ptr<T>> listOf(A&&... entries) {
  std::vector<std::unique_ptr<T>> result;
  (result.push_back(std::forward<A>(entries)), ...);
  return result;
}

// A program holding every node kind except FunctionDeclarationLink, every child slot
// filled, and flags, numbers and enumerations away from their defaults. Parents are
// linked as the parser's factory links them.
std::unique_ptr<Program> buildArchiveTree();

// One line per node in pre-order, indented by depth: the class, its stored scalar
// fields, absent children as "-", and for lists their length. The callback parameter
// names and the external generic constraints are included.
std::string printTree(const Program* program);

// The kind IDs met by printTree.
std::set<uint32_t> kindsOf(const Program* program);

// Faults of the parent links: every node's parent must be the node that holds it,
// a Program's parent null. External generic constraints are not checked (no pass
// links them).
std::vector<std::string> parentFaults(Program* program);

}  // namespace zorv::parser::testing
