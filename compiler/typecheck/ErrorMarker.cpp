/*
 * Stamps ERROR over a subtree with an AST visitor whose visit methods are all generated from the
 * node kind list, each forwarding to one template that records the type and then descends.
 */
#include "compiler/typecheck/ErrorMarker.h"

#include <type_traits>

#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

class ErrorMarker::_Visitor : public parser::Visitor {
 public:
#define ZORV_ERROR_MARKER_VISIT(K, ...) \
  void visit(parser::K* node) override { mark(node); }
  ZORV_AST_NODE_KINDS(ZORV_ERROR_MARKER_VISIT)
#undef ZORV_ERROR_MARKER_VISIT

 private:
  // A program is neither marked nor entered; every other node is marked before
  // its children.
  template <class N>
  void mark(N* node) {
    if constexpr (!std::is_same_v<N, parser::Program>) {
      global_annotation::insertType(node, Types::ERROR());
      visitChildren(node);
    }
  }
};

ErrorMarker::ErrorMarker() : visitor(std::make_unique<_Visitor>()) {}

// Defaulted here, where _Visitor is complete: unique_ptr cannot delete a type that is only
// forward-declared.
ErrorMarker::~ErrorMarker() = default;

void ErrorMarker::markAsErrorRecursively(parser::Node* node) {
  // A null node is ignored, so callers may pass an absent child.
  if (node != nullptr) node->accept(visitor.get());
}

}  // namespace zorv::compiler
