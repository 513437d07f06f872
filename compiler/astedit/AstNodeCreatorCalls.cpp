// Calls made with all their nodes at once. In a file of their own: in the factory's
// main file, their inlined node makers leave the other makers fewer inlined calls.

#include <memory>
#include <utility>
#include <vector>

#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using namespace parser;

// Builds `callee<target>(argument)` from the inside out: the identifier first, then the generic
// instantiation around it, then the call. Each finished node is moved into its parent, so the
// nodes are annotated before that move. The scope is read from the argument while it is still held
// here, and a null argument gives a null scope. Identifier and instantiation share one held callee
// type, while the call gets a type of its own.
std::unique_ptr<CallExpression> AstNodeCreator::createInstantiatedCall(const common::Name& callee,
                                                                       const ZorvType& calleeType,
                                                                       const ZorvType& target,
                                                                       std::unique_ptr<Expression> argument) {
  symbol_table::Scope* s = argument != nullptr ? argument->scope.get() : nullptr;
  const global_annotation::TypeForNewNodes heldCallee(calleeType);
  auto id = makeIdentifier(callee, true, s, heldCallee);
  annotation::markAsFake(id.get());
  std::vector<std::unique_ptr<Type>> typeArguments;
  typeArguments.push_back(makeFakeTypeAnnotation(global_annotation::TypeForNewNodes(target), s));
  auto instantiation = SyntaxTreeDelegate::createGenericInstantiation(std::move(id), std::move(typeArguments));
  instantiation->scope = ScopeLink(s);
  heldCallee.giveTo(instantiation.get());
  annotation::markAsFake(instantiation.get());
  std::vector<std::unique_ptr<Expression>> arguments;
  arguments.push_back(std::move(argument));
  auto call = SyntaxTreeDelegate::createCallExpression(std::move(instantiation), std::move(arguments));
  call->scope = ScopeLink(s);
  // A target of kind NONE leaves the call's type to the callee. With a target of INT the call is
  // INT whatever the callee is; with NONE, a callable that returns BOOLEAN gives BOOLEAN, and a
  // callee type that is not callable is used as it stands.
  const ZorvType& callType = target.getKind() != ZorvType::Kind::NONE           ? target
                             : calleeType.getKind() == ZorvType::Kind::CALLABLE ? calleeType.getReturnType()
                                                                                : calleeType;
  global_annotation::TypeForNewNodes(callType).giveTo(call.get());
  annotation::markAsFake(call.get());
  return call;
}

}  // namespace zorv::compiler
