// The intrinsic identifiers of the standard library: where each may stand, and
// the marks it leaves for the later phases.

#include "common/ErrorLog.h"
#include "compiler/link/Linker.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/stdlib/StdLib.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

using parser::CallExpression;
using parser::FunctionDeclaration;
using parser::Identifier;
using parser::Node;

// The nearest ancestor that is not an expression.
Node* statementOf(Node* node) {
  Node* current = node->parent;
  while (current != nullptr && parser::isa<parser::Expression>(current)) current = current->parent;
  return current;
}

// The owner of the block that holds the statement.
Node* enclosingDeclarationOf(Node* statement) {
  return statement != nullptr && statement->parent != nullptr ? statement->parent->parent : nullptr;
}

FunctionDeclaration* asFunction(Node* node) {
  return node != nullptr && node->kindId == FunctionDeclaration::ID ? static_cast<FunctionDeclaration*>(node)
                                                                     : nullptr;
}

void markFake(Node* node) {
  if (node != nullptr) annotation::markAsFake(node);
}

// The call of which the identifier is the callee, with the given argument count.
CallExpression* callOf(Identifier* identifier, size_t argumentCount) {
  auto* call = parser::dyn_cast<CallExpression>(identifier->parent);
  if (call == nullptr || call->callee.get() != identifier || call->arguments.size() != argumentCount) return nullptr;
  return call;
}

// The leading decimal digits of a numeric literal's text.
uint32_t leadingNumber(const std::string& text) {
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

void Linker::placementError(Node* at, const std::string& text) {
  errorLog.error(ErrorCode::FreeText, {at != nullptr ? at->getLoc() : parser::SourceLocation::FAKE_LOCATION},
                 {{"text", text}});
}

void Linker::listBody(Node* declaration) {
  if (declaration == nullptr) return;
  parser::BlockStatement* body = nullptr;
  if (declaration->kindId == FunctionDeclaration::ID) {
    body = static_cast<FunctionDeclaration*>(declaration)->body.get();
  } else if (declaration->kindId == parser::ConstructorDeclaration::ID) {
    body = static_cast<parser::ConstructorDeclaration*>(declaration)->body.get();
  }
  if (body != nullptr) blocksWithFakeStatements.push_back(body);
}

void Linker::setUnsafeCastSym(Identifier* identifier) {
  if (!unsafeCastSymbol) unsafeCastSymbol = globalSymbolFinder.getSymbolByFqnOrNull("System.Inner.unsafe_cast");
  if (unsafeCastSymbol) global_annotation::setSymbolNodeRefersTo(identifier, unsafeCastSymbol);
}

bool Linker::setFakeSymbol(Identifier* identifier) {
  const std::string& name = identifier->name;
  auto recordFakeSymbol = [&] { global_annotation::setSymbolNodeRefersTo(identifier, Loader::StdLib::getFakeSymbol(name)); };
  Node* statement = statementOf(identifier);
  Node* declaration = enclosingDeclarationOf(statement);

  if (name == "INTERNAL") {
    recordFakeSymbol();
    markFake(identifier);
    markFake(statement);
    if (auto* function = asFunction(declaration)) annotation::markAsInternal(function);
    listBody(declaration);
    return true;
  }
  if (name == "FORCE_INLINE") {
    recordFakeSymbol();
    markFake(identifier);
    if (statement != nullptr && statement->kindId == parser::VariableDeclarator::ID) {
      auto* declarator = static_cast<parser::VariableDeclarator*>(statement);
      annotation::markAsForceInline(declarator);
      forceInlineDeclarators.push_back(declarator);
      return true;
    }
    markFake(statement);
    if (auto* decl = parser::dyn_cast<parser::Declaration>(declaration)) annotation::markAsForceInline(decl);
    listBody(declaration);
    return true;
  }
  if (name == "DONT_CAUSE_SPLIT" || name == "CONDITIONAL_INLINE" || name == "NO_GENERIC_RTTI_PARAMS") {
    recordFakeSymbol();
    markFake(identifier);
    FunctionDeclaration* function = asFunction(declaration);
    const bool placed = function != nullptr && (name != "DONT_CAUSE_SPLIT" || (statement != nullptr && statement->kindId == parser::ExpressionStatement::ID));
    if (!placed) {
      placementError(name == "DONT_CAUSE_SPLIT" ? identifier : declaration,
                     "'" + name + "' can be used only at the beginning of the function");
      return false;
    }
    markFake(statement);
    if (name == "DONT_CAUSE_SPLIT") {
      annotation::markAsCantCauseSplit(function);
    } else if (name == "CONDITIONAL_INLINE") {
      annotation::markAsCondInline(function);
    } else {
      annotation::markAsNoGenericRttiParams(function);
    }
    listBody(function);
    return true;
  }
  if (name == "SUPPRESS_WARNING") {
    auto* call = parser::dyn_cast<CallExpression>(identifier->parent);
    if (call == nullptr) {
      placementError(identifier, "'SUPPRESS_WARNING' can only be used as a call expression");
      return false;
    }
    if (call->arguments.size() != 1) {
      placementError(identifier, "'SUPPRESS_WARNING' has to have exactly one argument");
      return false;
    }
    auto* literal = parser::dyn_cast<parser::NumericLiteral>(call->arguments.front().get());
    if (literal == nullptr) {
      placementError(identifier, "'SUPPRESS_WARNING' has to be an integer number");
      return false;
    }
    Node* function = identifier->parent;
    while (function != nullptr && function->kindId != FunctionDeclaration::ID) function = function->parent;
    if (function == nullptr) {
      placementError(identifier, "'SUPPRESS_WARNING' can only be used inside functions");
      return false;
    }
    errorLog.suppressWarning(leadingNumber(literal->value), function->getLoc());
    recordFakeSymbol();
    markFake(identifier);
    markFake(call);
    listBody(function);
    return true;
  }
  if (name == "NATIVE") {
    Node* parent = identifier->parent;
    Node* owner = enclosingDeclarationOf(parent);
    recordFakeSymbol();
    markFake(identifier);
    markFake(parent);
    if (auto* decl = parser::dyn_cast<parser::Declaration>(owner)) annotation::markAsForceInline(decl);
    if (auto* function = asFunction(owner)) annotation::markAsNative(function);
    listBody(owner);
    return true;
  }
  if (name == "PURE_SET_CONSTRUCTOR") {
    Node* parent = identifier->parent;
    Node* owner = enclosingDeclarationOf(parent);
    recordFakeSymbol();
    if (owner == nullptr || owner->kindId != parser::ConstructorDeclaration::ID) {
      placementError(owner, "'PURE_SET_CONSTRUCTOR' can be used only at the beginning of the constructor");
      return false;
    }
    markFake(identifier);
    markFake(parent);
    annotation::markedAsPureSetConstr(static_cast<parser::ConstructorDeclaration*>(owner));
    listBody(owner);
    return true;
  }
  if (name == "unsafe_cast") {
    auto* instantiation = parser::dyn_cast<parser::GenericInstantiation>(identifier->parent);
    if (instantiation == nullptr) {
      setUnsafeCastSym(identifier);
      markFake(identifier);
      return true;
    }
    if (instantiation->expression.get() != identifier || instantiation->arguments.size() != 1) return false;
    auto* call = parser::dyn_cast<CallExpression>(instantiation->parent);
    if (call == nullptr || call->callee.get() != instantiation || call->arguments.size() != 1) {
      setUnsafeCastSym(identifier);
      return false;
    }
    markFake(identifier);
    markFake(instantiation);
    markFake(call);
    annotation::markAsUnsafeCast(call);
    setUnsafeCastSym(identifier);
    return true;
  }
  if (name == "allow_private") {
    CallExpression* call = callOf(identifier, 1);
    if (call == nullptr) return false;
    recordFakeSymbol();
    markFake(identifier);
    markFake(call);
    annotation::markAsAllowPrivate(call);
    return true;
  }
  if (name == "dce_flag") {
    CallExpression* call = callOf(identifier, 2);
    if (call == nullptr || call->arguments.front() == nullptr ||
        call->arguments.front()->kindId != parser::StringLiteral::ID) {
      return false;
    }
    recordFakeSymbol();
    markFake(identifier);
    markFake(call);
    annotation::markAsDceFlagCall(call);
    return true;
  }
  return false;
}

}  // namespace zorv::compiler
