/*
 * Gathers the outermost function expressions inside an expression tree. The collector makes a new
 * visitor for each call, which walks through the operand-carrying expressions and appends to one
 * vector, so the collector itself holds no state and can be reused.
 */
#include "compiler/services/FunctionExpressionsCollector.h"

#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

using namespace zorv::parser;

namespace {

// Private inheritance leaves run as the sole entry point. Use an instance for one walk only, since
// run moves its result out.
class CollectorVisitor : private VisitorAssertByDefault {
 public:
  // Walks the node and returns what it found.
  std::vector<FunctionExpression*> run(Node* node) {
    node->accept(this);
    return std::move(found);
  }

 private:
  using VisitorAssertByDefault::visit;

  // The function's body is not entered, so functions nested in it are not reported: if function A
  // contains function B, only A is collected. A caller that wants B has to search the body of A
  // itself.
  void visit(FunctionExpression* node) override { found.push_back(node); }

  void visit(ArrayExpression* node) override { visitChildren(node); }
  void visit(Property* node) override { visitChildren(node); }
  void visit(ObjectExpression* node) override { visitChildren(node); }
  void visit(GroupExpression* node) override { visitChildren(node); }
  void visit(SequenceExpression* node) override { visitChildren(node); }
  void visit(UnaryExpression* node) override { visitChildren(node); }
  void visit(BinaryExpression* node) override { visitChildren(node); }
  void visit(AssignmentExpression* node) override { visitChildren(node); }
  void visit(UpdateExpression* node) override { visitChildren(node); }
  void visit(LogicalExpression* node) override { visitChildren(node); }
  void visit(ConditionalExpression* node) override { visitChildren(node); }
  void visit(NewExpression* node) override { visitChildren(node); }
  void visit(CallExpression* node) override { visitChildren(node); }
  void visit(MemberExpression* node) override { visitChildren(node); }

  // Only the expression: type arguments and target types hold no functions.
  void visit(GenericInstantiation* node) override { visitNode(node->expression); }
  void visit(CastExpression* node) override { visitNode(node->expression); }

  std::vector<FunctionExpression*> found;
};

class FunctionExpressionsCollectorImpl : public IFunctionExpressionsCollector {
 public:
  std::vector<FunctionExpression*> collect(Node* node) const override {
    // Null gives an empty list here, because run dereferences the node at once.
    if (node == nullptr) return {};
    return CollectorVisitor().run(node);
  }
};

}  // namespace

std::unique_ptr<IFunctionExpressionsCollector> IFunctionExpressionsCollector::create() {
  return std::make_unique<FunctionExpressionsCollectorImpl>();
}

}  // namespace zorv::compiler
