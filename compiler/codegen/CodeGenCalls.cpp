// Calls and "new". A call is written in one of six forms chosen from the flags
// that the lowering passes left on it and from its callee's symbol: as its last
// argument, as the value of an inlined body, as a constructor's ".call" on the
// current object, as a statically bound method's ".call"/".apply", as an
// ".apply" that passes the arguments on, or as itself.

#include "compiler/codegen/CodeGenImpl.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/ZorvType.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using namespace parser;

namespace {

const ZorvType& storedTypeOf(Node* node) {
  const ZorvType* type = node != nullptr ? global_annotation::getValidZorvType(node) : nullptr;
  return type != nullptr ? *type : Types::NONE();
}

// The returned value of the inlined function expression that the call calls.
Expression* inlinedValueOf(CallExpression* call) {
  if (!call->callee || !isa<FunctionExpression>(call->callee)) return nullptr;
  auto* function = static_cast<FunctionExpression*>(call->callee.get());
  if (!function->body || function->body->body.empty()) return nullptr;
  Statement* last = function->body->body.back().get();
  if (last == nullptr || !isa<ReturnStatement>(last)) return nullptr;
  return static_cast<ReturnStatement*>(last)->argument.get();
}

// A call of the parent's version of a method: through super, or through an
// access named "super".
bool callsParentVersion(Expression* callee) {
  if (callee == nullptr || !isa<MemberExpression>(callee)) return false;
  auto* member = static_cast<MemberExpression*>(callee);
  if (member->object &&
      (isa<SuperExpression>(member->object) || transformation_annotation::isStandingForSuper(member->object.get()))) {
    return true;
  }
  return !member->computed && member->property && isa<Identifier>(member->property) &&
         static_cast<Identifier*>(member->property.get())->name == "super";
}

}  // namespace

void CodeGenImpl::visit(CallExpression* node) {
  // The call's flags, read once from its record in place.
  const auto* flags = node->getAnnotation<global_annotation::ExpressionInfo>();
  if (flags != nullptr && flags->transparentCall) {
    if (!node->arguments.empty()) visitNode(node->arguments.back());
    return;
  }
  if (flags != nullptr && flags->auxFullInlineFuncCall) {
    visitNode(inlinedValueOf(node));
    return;
  }
  if (nodeListener != nullptr) [[unlikely]] {
    writeCall<true>(node, flags);
  } else {
    writeCall<false>(node, flags);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeCall(CallExpression* node, const global_annotation::ExpressionInfo* flags) {
  const bool variadicPassing = flags != nullptr && flags->variadicParamPassing;

  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  Expression* callee = node->callee.get();
  const ZorvType& calleeType = storedTypeOf(callee);
  const auto writeMoreArguments = [&] {
    if (node->arguments.empty()) return;
    out << ",";
    generateCallArguments(calleeType, node->arguments, CallArgOpts{CallArgOpt::NO_PARENTHESES});
  };
  // ".apply" takes the arguments as one array. The last argument of a call that
  // passes them on is already the array of the variadic parameter; the arguments
  // before it lead that array.
  const auto writeAppliedArguments = [&] {
    auto& arguments = node->arguments;
    if (arguments.size() < 2) {
      writeMoreArguments();
      return;
    }
    ExprOrderGuard order = setExprOrderWrappingEqual(ExprOrder::Op::COMMA, true);
    out << ",[";
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
      if (i > 0) out << ",";
      visitNode(arguments[i]);
    }
    out << "].concat(";
    visitNode(arguments.back());
    out << ")";
  };
  // The node's own record: it outlives the visit.
  const std::shared_ptr<symbol_table::Symbol>& symbol =
      callee ? global_annotation::getSymbolOfDecl(callee) : global_annotation::detail::noSymbol;

  // this(...) or super(...) in a constructor.
  if (callee != nullptr && (isa<ThisExpression>(callee) || isa<SuperExpression>(callee))) {
    for (auto& argument : node->arguments) {
      if (argument && isa<CallExpression>(argument) && global_annotation::isAuxFullInlineFuncCall(argument.get())) {
        generateAuxInlinedBody(argument.get());
      }
    }
    NodeBracket<LISTENING> again = bracketNode<LISTENING>(node);
    Node* constructor = symbol ? static_cast<Node*>(symbol->node) : nullptr;
    if (isa<ConstructorDeclaration>(constructor)) {
      out << idGenerator.getAbiFqn(static_cast<ConstructorDeclaration*>(constructor));
    }
    out << ".call(" << THIS_NAME;
    writeMoreArguments();
    out << ")";
    return;
  }

  // A method that needs no dynamic dispatch: its function, called on the receiver.
  Expression* target = callee;
  if (isa<GenericInstantiation>(target)) {
    target = static_cast<GenericInstantiation*>(target)->expression.get();
  }
  if (symbol && isa<FunctionDeclaration>(symbol->node) && astutils::declarations::ifNonStaticStructMethod(symbol) &&
      (!astutils::declarations::wasMethodOverridden(symbol.get()) || callsParentVersion(target))) {
    auto* member = isa<MemberExpression>(target) ? static_cast<MemberExpression*>(target) : nullptr;
    const ZorvType& receiverType =
        member != nullptr && member->object ? storedTypeOf(member->object.get()) : ZorvType();
    out << idGenerator.getAbiFqn(static_cast<FunctionDeclaration*>(static_cast<Node*>(symbol->node)), receiverType);
    const bool applied = variadicPassing;
    if (applied) {
      out << ".apply(";
    } else {
      out << ".call(";
    }
    {
      ExprOrderGuard order = setExprOrderWrappingEqual(ExprOrder::Op::COMMA, true);
      if (member != nullptr) {
        visitNode(member->object);
      } else {
        out << THIS_NAME;
      }
    }
    if (applied) {
      writeAppliedArguments();
    } else {
      writeMoreArguments();
    }
    out << ")";
    return;
  }

  // The arguments are handed on as they are to a variadic parameter.
  if (variadicPassing && callee != nullptr && isa<MemberExpression>(callee)) {
    visitNode(node->callee);
    out << ".apply(";
    {
      ExprOrderGuard order = setExprOrderWrappingEqual(ExprOrder::Op::COMMA, true);
      visitNode(static_cast<MemberExpression*>(callee)->object);
    }
    writeAppliedArguments();
    out << ")";
    return;
  }

  ParenGuard parens = wrapByGroupExprIf(exprOrder > ExprOrder::Op::MEMBER ||
                                        (exprOrder == ExprOrder::Op::MEMBER && exprOrderWrapEqual));
  {
    ExprOrderGuard order = setExprOrder(ExprOrder::Op::MEMBER);
    common::VarGuard<bool> dotted(&dottedObjectFlag);
    dottedObjectFlag = false;
    visitNode(node->callee);
  }
  generateCallArguments(calleeType, node->arguments, CallArgOpts{});
}

void CodeGenImpl::visit(NewExpression* node) {
  if (nodeListener != nullptr) [[unlikely]] {
    writeNew<true>(node);
  } else {
    writeNew<false>(node);
  }
}

template <bool LISTENING>
void CodeGenImpl::writeNew(NewExpression* node) {
  NodeBracket<LISTENING> bracket = bracketNode<LISTENING>(node);
  ParenGuard parens = wrapByGroupExprIf(exprOrder > ExprOrder::Op::MEMBER ||
                                        (exprOrder == ExprOrder::Op::MEMBER && exprOrderWrapEqual));
  out << "new ";
  {
    ExprOrderGuard order = setExprOrder(ExprOrder::Op::MEMBER);
    common::VarGuard<bool> dotted(&dottedObjectFlag);
    dottedObjectFlag = false;
    visitNode(node->callee);
  }
  generateCallArguments(storedTypeOf(node->callee.get()), node->arguments, CallArgOpts{});
}

}  // namespace zorv::compiler
