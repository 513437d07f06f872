#include <utility>

#include "compiler/astedit/AstModifyHelper.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/IClosureGenerator.h"
#include "compiler/services/AstUtilsNodeSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using namespace parser;
namespace records = global_annotation;

// A method reference used as a value becomes a function expression that calls the
// method. A receiver other than `this` or `super` is evaluated once, when the
// closure is made, and bound as the parameter of an outer function:
//   (function (r) { return function (p1, ..., pn) { return r.m(p1, ..., pn); }; })(receiver)
class ClosureGeneratorImpl final : public IClosureGenerator {
 public:
  ClosureGeneratorImpl(const NodeModifiersManager& modifiers, AstModifyHelper& helper)
      : modifiers(modifiers), helper(helper), creator(&helper.getNodeCreator()) {}

  // The tests of the tree around the member come first: most members asked about
  // are callees, which need no lookup of their symbol.
  bool isClosureRequired(MemberExpression* member) const override {
    if (member->computed) return false;
    // Called directly, possibly through a generic instantiation: obj.m(x), obj.m<T>(x).
    Node* node = member;
    while (isa<GenericInstantiation>(node->parent)) node = node->parent;
    auto* call = dyn_cast<CallExpression>(node->parent);
    if (call != nullptr && call->callee.get() == node) return false;
    const auto& symbol = records::getSymbolOfDecl(member);
    auto* function = dyn_cast<FunctionDeclaration>(tree_steps::nodeOf(symbol.get()));
    if (function == nullptr || !records::hasStructSymbol(function)) return false;
    const auto all = modifiers.fromSymbol(symbol.get()).modifiers;
    return !all.test(Modifiers::STATIC) && !all.test(Modifiers::PROPERTY);
  }

  void generateClosure(Expression* member, Declaration* thisOwner, std::unique_ptr<Expression>* slot) override {
    auto* access = static_cast<MemberExpression*>(member);
    std::unique_ptr<Expression> receiver = std::move(access->object);
    const bool self = isSelf(receiver.get());
    replaceThisAndSuper(&receiver, thisOwner);
    const auto scope = access->scope.lock();
    Node* parent = access->parent;
    const ZorvType type = records::getZorvType(access);
    const auto method = records::getSymbolOfDecl(access);

    std::unique_ptr<Expression> closure;
    if (self) {
      closure = createCallingFunction(type, method, std::move(receiver), scope);
    } else {
      closure = createBindingCall(type, method, std::move(receiver), scope);
    }
    closure->parent = parent;
    records::insertType(closure.get(), type);
    *slot = std::move(closure);
  }

 private:
  // `this` or `super`, alone or under casts and groups.
  static bool isSelf(Expression* expression) {
    for (;;) {
      if (isa<ThisExpression>(expression) || isa<SuperExpression>(expression)) return true;
      if (auto* cast = dyn_cast<CastExpression>(expression)) {
        expression = cast->expression.get();
      } else if (auto* group = dyn_cast<GroupExpression>(expression)) {
        expression = group->expression.get();
      } else {
        return false;
      }
    }
  }

  // Inside the closure `this` is no longer the enclosing object: the variable that
  // keeps it stands in. Only cast operands, parenthesised expressions, sequence
  // elements, member objects and computed properties are entered.
  void replaceThisAndSuper(std::unique_ptr<Expression>* slot, Declaration* thisOwner) {
    Expression* expression = slot->get();
    if (expression == nullptr) return;
    if (isa<ThisExpression>(expression) || isa<SuperExpression>(expression)) {
      if (thisOwner == nullptr) return;
      std::unique_ptr<Expression> reference = helper.createRefToThisForClosure(thisOwner);
      // super.m as a value still calls the parent's version, on the kept object.
      if (isa<SuperExpression>(expression)) transformation_annotation::markAsStandingForSuper(reference.get());
      creator->setParent(expression->parent, reference.get());
      *slot = std::move(reference);
    } else if (auto* cast = dyn_cast<CastExpression>(expression)) {
      replaceThisAndSuper(&cast->expression, thisOwner);
    } else if (auto* group = dyn_cast<GroupExpression>(expression)) {
      replaceThisAndSuper(&group->expression, thisOwner);
    } else if (auto* sequence = dyn_cast<SequenceExpression>(expression)) {
      for (auto& element : sequence->expressions) replaceThisAndSuper(&element, thisOwner);
    } else if (auto* member = dyn_cast<MemberExpression>(expression)) {
      replaceThisAndSuper(&member->object, thisOwner);
      if (member->computed) replaceThisAndSuper(&member->property, thisOwner);
    }
  }

  // function (p1, ..., pn) { return receiver.method(p1, ..., pn); }
  std::unique_ptr<FunctionExpression> createCallingFunction(const ZorvType& type,
                                                            const std::shared_ptr<symbol_table::Symbol>& method,
                                                            std::unique_ptr<Expression> receiver,
                                                            const std::shared_ptr<symbol_table::Scope>& scope) {
    auto body = [this, &type, &method, &receiver](FunctionExpression* function,
                                                  const AstModifyHelper::WeakScopePtr& weakScope) {
      const auto bodyScope = weakScope.lock();
      std::vector<std::unique_ptr<Expression>> arguments;
      for (const auto& param : function->params) {
        arguments.push_back(creator->createIdentifier(astutils::node_symbols::getSymbolOfNode(param.get()), bodyScope));
      }
      auto call = creator->createMethodCall(std::move(receiver), method, std::move(arguments));
      if (type.hasVariadicParam()) records::markAsVariadicParamPassing(call.get());
      std::vector<std::unique_ptr<Statement>> statements;
      statements.push_back(creator->createReturnStmt(std::move(call), bodyScope, Types::NONE()));
      return creator->createBlockStmt(std::move(statements), bodyScope);
    };
    return helper.createFuncExpr(type, body, scope);
  }

  // (function (r) { return <calling function with r as receiver>; })(receiver)
  std::unique_ptr<Expression> createBindingCall(const ZorvType& type,
                                                const std::shared_ptr<symbol_table::Symbol>& method,
                                                std::unique_ptr<Expression> receiver,
                                                const std::shared_ptr<symbol_table::Scope>& scope) {
    ZorvType receiverType = records::getZorvType(receiver.get());
    if (receiverType.getKind() == ZorvType::Kind::NONE) receiverType = Types::EXTERNAL();
    ZorvType::TypeList params{receiverType};
    const ZorvType outerType = TypeCreator::createFunctionTypeParamsByValue(type, std::move(params), {""}, -1);
    auto body = [this, &type, &method](FunctionExpression* outer, const AstModifyHelper::WeakScopePtr& weakScope) {
      const auto bodyScope = weakScope.lock();
      auto bound =
          creator->createIdentifier(astutils::node_symbols::getSymbolOfNode(outer->params.front().get()), bodyScope);
      auto inner = createCallingFunction(type, method, std::move(bound), bodyScope);
      std::vector<std::unique_ptr<Statement>> statements;
      statements.push_back(creator->createReturnStmt(std::move(inner), bodyScope, Types::NONE()));
      return creator->createBlockStmt(std::move(statements), bodyScope);
    };
    std::vector<std::unique_ptr<Expression>> arguments;
    arguments.push_back(std::move(receiver));
    return creator->createCallExpression(helper.createFuncExpr(outerType, body, scope), std::move(arguments), type);
  }

  const NodeModifiersManager& modifiers;
  AstModifyHelper& helper;
  AstNodeCreator* creator;
};

}  // namespace

std::unique_ptr<IClosureGenerator> IClosureGenerator::create(const GlobalSymbolFinder& /*finder*/,
                                                             const NodeModifiersManager& modifiers,
                                                             const ITypeUtils& /*typeUtils*/, AstModifyHelper& helper) {
  return std::make_unique<ClosureGeneratorImpl>(modifiers, helper);
}

}  // namespace zorv::compiler
