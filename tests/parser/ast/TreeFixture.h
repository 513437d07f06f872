#pragma once

// A tree that holds every one of the 83 node kinds with every child slot filled,
// built through the factory, and a visitor that checks and records a walk over it.

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "parser/ast/NodeKinds.h"
#include "parser/ast/SyntaxTreeDelegate.h"
#include "parser/ast/Visitor.h"

namespace zorv::parser::testing {

template <class T, class... A>
std::vector<std::unique_ptr<T>> listOf(A&&... entries) {
  std::vector<std::unique_ptr<T>> result;
  (result.push_back(std::forward<A>(entries)), ...);
  return result;
}

// Every kind appears at least once; see the expected walk in NodeKindsTest.
std::unique_ptr<Program> buildAllKinds(SyntaxTreeDelegateToken& f);

// The walk of a VisitorVisitChildrenByDefault that checks, at every node, that the
// visit operation reached matches the node's kind ID and name, and that the node's
// parent is the node whose children are being walked (a link's target excepted).
class WalkRecorder : public VisitorVisitChildrenByDefault {
 public:
#define ZORV_RECORD_VISIT(K, ID_, ...) \
  void visit(K* node) override {       \
    enter(node, #K, ID_);              \
    visitChildren(node);               \
    leave();                           \
  }
  ZORV_AST_NODE_KINDS(ZORV_RECORD_VISIT)
#undef ZORV_RECORD_VISIT

  // The nodes in visit order: "Identifier" and "IdentifierType" as "id:name" and
  // "type:name", every other node as its class name.
  std::string walk;
  std::set<uint32_t> kindsSeen;
  std::vector<std::string> faults;
  // Nodes met outside any link target.
  std::vector<const Node*> ownNodes;

 private:
  void enter(Node* node, const char* visitedAs, uint32_t id);
  void leave();

  std::vector<Node*> ancestors;
  int insideLink = 0;
};

}  // namespace zorv::parser::testing
