/*
 * Moves a syntax subtree into another scope: for a fixed set of node kinds, covering types,
 * declarators and expressions, the walk writes the new scope on the node and then descends. One
 * macro generates the visit methods from the kind list, so list and methods cannot drift apart.
 * Callers get the implementation through the interface's factory, and each update builds its own
 * visitor, so nothing carries over from one call to the next.
 */
#include <utility>

#include "compiler/astedit/IScopeUpdater.h"
#include "parser/ast/Nodes.h"
#include "parser/ast/Visitor.h"

namespace zorv::compiler {

namespace {

// The kinds that take the new scope and pass it on to their children; every
// other kind keeps its scope and stops the walk.
// clang-format off
#define ZORV_RESCOPED_KINDS(V) \
  V(Identifier)                \
  V(IdentifierType)            \
  V(MemberedType)              \
  V(ArrayType)                 \
  V(CallbackType)              \
  V(GenericInstantiationType)  \
  V(StatementModifier)         \
  V(ExpressionModifier)        \
  V(ParameterModifier)         \
  V(VariableDeclarator)        \
  V(VariableDeclaration)       \
  V(VariableStatement)         \
  V(CastExpression)            \
  V(ThisExpression)            \
  V(SuperExpression)           \
  V(ArrayExpression)           \
  V(Property)                  \
  V(ObjectExpression)          \
  V(FunctionExpression)        \
  V(GroupExpression)           \
  V(SequenceExpression)        \
  V(UnaryExpression)           \
  V(BinaryExpression)          \
  V(AssignmentExpression)      \
  V(UpdateExpression)          \
  V(LogicalExpression)         \
  V(ConditionalExpression)     \
  V(NewExpression)             \
  V(CallExpression)            \
  V(MemberExpression)          \
  V(NullLiteral)               \
  V(UndefinedLiteral)          \
  V(RegExpLiteral)             \
  V(StringLiteral)             \
  V(CharLiteral)               \
  V(NumericLiteral)            \
  V(BooleanLiteral)
// clang-format on

class ScopeUpdaterVisitor final : public parser::VisitorAssertByDefault {
 public:
  explicit ScopeUpdaterVisitor(std::weak_ptr<symbol_table::Scope> scope) : scope(std::move(scope)) {}

// The old scope is overwritten without being looked at. Visiting the children then dispatches on
// each child's kind, so whether the walk goes deeper is decided anew at every node.
#define ZORV_RESCOPE(K)                  \
  void visit(parser::K* node) override { \
    node->scope = scope;                 \
    visitChildren(node);                 \
  }
  ZORV_RESCOPED_KINDS(ZORV_RESCOPE)
#undef ZORV_RESCOPE

 private:
  // Weak, like the field it is copied to, so a rescoped tree does not keep its scope alive.
  std::weak_ptr<symbol_table::Scope> scope;
};

#undef ZORV_RESCOPED_KINDS

class ScopeUpdaterImpl final : public IScopeUpdater {
 public:
  void updateScope(parser::Node* root, std::weak_ptr<symbol_table::Scope> scope) override {
    ScopeUpdaterVisitor visitor(std::move(scope));
    // A null root is accepted and leaves nothing to do.
    if (root) root->accept(&visitor);
  }
};

}  // namespace

std::unique_ptr<IScopeUpdater> IScopeUpdater::create() { return std::make_unique<ScopeUpdaterImpl>(); }

}  // namespace zorv::compiler
