#include <vector>

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"
#include "parser/serial/IAstSerializer.h"

namespace zorv::parser {

namespace {

// Walks each tree with a stack of the nodes being walked and gives every node the
// top of the stack as parent.
class AstPostDeserializeImpl : public IAstPostDeserialize, private Visitor {
 public:
  void process(std::vector<std::unique_ptr<Program>>& programs) override {
    for (auto& program : programs) {
      parents.clear();
      parents.push_back(nullptr);
      if (program) visit(program.get());
    }
  }

 private:
#define ZORV_RESTORE_PARENT(K, ...) \
  void visit(K* node) override { restore(node); }
  ZORV_AST_NODE_KINDS(ZORV_RESTORE_PARENT)
#undef ZORV_RESTORE_PARENT

  template <class K>
  void restore(K* node) {
    node->parent = parents.back();
    parents.push_back(node);
    visitChildren(node);
    parents.pop_back();
  }

  // visitChildren of a callback type skips the parameter names, which need their
  // parent too.
  void restore(CallbackType* node) {
    node->parent = parents.back();
    parents.push_back(node);
    if (node->returnType) node->returnType->accept(this);
    for (auto& param : node->cbParams)
      if (param) param->accept(this);
    for (auto& name : node->cbParamNames)
      if (name) visit(name.get());
    parents.pop_back();
  }

  std::vector<Node*> parents;
};

}  // namespace

IAstPostDeserialize::~IAstPostDeserialize() = default;

std::unique_ptr<IAstPostDeserialize> IAstPostDeserialize::create() {
  return std::make_unique<AstPostDeserializeImpl>();
}

}  // namespace zorv::parser
