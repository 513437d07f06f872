// The toolbox's callee and argument checks: whether a callee may be called,
// the callee texts of call diagnostics, and the no-overload reports.

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/types/ZorvType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using parser::CallExpression;
using parser::Expression;
using parser::MemberExpression;
using parser::NewExpression;
using symbol_table::Symbol;
using Kind = ZorvType::Kind;

namespace {

using parser::dyn_cast;

// The location of a no-overload report: the expression's own, else for an
// implicit this(...) / super(...) call the base class in the class header.
template <class T>
parser::SourceLocation noOverloadLocation(T* expression) {
  if (expression->loc) return expression->getLoc();
  if constexpr (std::is_same_v<T, CallExpression>) {
    parser::Node* callee = expression->callee.get();
    if (callee != nullptr &&
        (parser::isa<parser::ThisExpression>(callee) || parser::isa<parser::SuperExpression>(callee))) {
      for (parser::Node* n = expression->parent; n != nullptr; n = n->parent) {
        if (auto* constructor = dyn_cast<parser::ConstructorDeclaration>(n)) {
          return astutils::symbols::getLocationOfClassInheritId(constructor);
        }
      }
    }
  }
  return parser::SourceLocation::FAKE_LOCATION;
}

// A primitive type, a typed array or a callable: an argument checked against
// it keeps the type it was checked with.
bool storesArgumentType(const ZorvType& parameter) {
  return parameter.isPrimitive() || parameter.isNonEmptyTypedArray() || parameter.getKind() == Kind::CALLABLE;
}

}  // namespace

bool TcUtils::expectCallable(CallExpression* call, const ZorvType& calleeType, ErrorLog& log) const {
  if (calleeType.getKind() == Kind::ERROR) return false;
  if (calleeType.isExternal()) return true;
  if (calleeType.getKind() == Kind::CALLABLE) return true;
  if (calleeType.getKind() == Kind::STRUCT && globalSymbolFinder.isSystemFunction(calleeType)) return true;
  Expression* callee = call->callee.get();
  const std::shared_ptr<Symbol> symbol = callee != nullptr ? global_annotation::getSymbolOfDecl(callee) : nullptr;
  if (symbol && nodeModifiersManager.isProperty(symbol.get())) {
    log.error(ErrorCode::AccessorCalled, {call->getLoc()});
    return false;
  }
  if (callee == nullptr) {
    log.error(ErrorCode::CalleeNotCallable, {call->getLoc()});
    return false;
  }
  const std::string text = calleeToString(callee);
  if (parser::isa<parser::Identifier>(callee) ||
      (isa<MemberExpression>(callee) && astutils::expressions::isStringifiableExpression(callee))) {
    log.error(ErrorCode::NotCallable, {callee->getLoc()}, {{"symbol", text}});
  } else {
    log.error(ErrorCode::CalleeNotCallable, {callee->getLoc()});
  }
  return false;
}

std::string TcUtils::calleeToString(Expression* callee) const {
  if (callee == nullptr) return {};
  if (const std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(callee)) {
    return symboledCalleeToString(callee, symbol);
  }
  const ZorvType& type = global_annotation::getZorvType(callee);
  if (type.getKind() == Kind::STRUCT) return type.toString();
  if (isa<MemberExpression>(callee)) {
    return astutils::expressions::isStringifiableExpression(callee)
               ? astutils::expressions::identifierExpressionWithThisSuperToString(callee)
               : std::string();
  }
  if (auto* id = dyn_cast<parser::Identifier>(callee)) return id->name;
  return {};
}

std::string TcUtils::symboledCalleeToString(Expression* callee, const std::shared_ptr<Symbol>& symbol) const {
  const ZorvType& calleeType = global_annotation::getZorvType(callee);
  if (calleeType.getKind() == Kind::STRUCT && globalSymbolFinder.isSystemFunction(calleeType)) {
    return calleeType.toString();
  }
  auto* member = dyn_cast<MemberExpression>(callee);
  if (member == nullptr || member->computed || !member->object) return symbol->fqn;
  const ZorvType::GenericArgListPtr args =
      typeUtils.getTypeGenericArgs(global_annotation::getZorvType(member->object.get()));
  if (!args || args->empty()) return symbol->fqn;
  // A symbol without a declaring node or an enclosing declaration prints as its fqn.
  auto* declaring = static_cast<parser::Node*>(symbol->node);
  if (declaring == nullptr) return symbol->fqn;
  parser::Node* enclosing = declaring->parent;
  while (enclosing != nullptr && !parser::isa<parser::Declaration>(enclosing)) {
    enclosing = enclosing->parent;
  }
  if (enclosing == nullptr) return symbol->fqn;
  std::shared_ptr<Symbol> owner;
  if (auto* c = dyn_cast<parser::ClassDeclaration>(enclosing)) {
    owner = c->symbol;
  } else if (auto* i = dyn_cast<parser::InterfaceDeclaration>(enclosing)) {
    owner = i->symbol;
  }
  if (!owner) return symbol->fqn;
  if (!TypeCreator::createFromSymbol(owner).isGeneric()) return symbol->fqn;
  std::string text = owner->fqn + "<";
  for (size_t i = 0; i < args->size(); ++i) {
    if (i != 0) text += ", ";
    text += (*args)[i].toString();
  }
  return text + ">." + astutils::expressions::getMemberName(symbol->fqn);
}

bool TcUtils::typeCheckArguments(const std::vector<ZorvType>& argTypes, const std::vector<ZorvType>& paramTypes,
                                 CallExpression* call, ErrorLog& log) const {
  return _typeCheckArguments(argTypes, paramTypes, call, log);
}

bool TcUtils::typeCheckArguments(const std::vector<ZorvType>& argTypes, const std::vector<ZorvType>& paramTypes,
                                 NewExpression* expression, ErrorLog& log) const {
  return _typeCheckArguments(argTypes, paramTypes, expression, log);
}

template <class T>
bool TcUtils::_typeCheckArguments(const std::vector<ZorvType>& argTypes, const std::vector<ZorvType>& paramTypes,
                                  T* expression, ErrorLog& log) const {
  if (argTypes.size() != paramTypes.size()) {
    raiseNoOverloadForNumArgsError(argTypes, expression, log);
    return false;
  }
  for (size_t i = 0; i < argTypes.size(); ++i) {
    if (argTypes[i].getKind() == Kind::ERROR || paramTypes[i].getKind() == Kind::ERROR) return false;
    if (!castChecker.isImplicit(argTypes[i], paramTypes[i])) {
      raiseNoOverloadMatchingSignError(argTypes, expression, log);
      return false;
    }
    if (storesArgumentType(paramTypes[i]) && i < expression->arguments.size() && expression->arguments[i]) {
      global_annotation::insertType(expression->arguments[i].get(), argTypes[i]);
    }
  }
  return true;
}

template <class T>
ZorvType TcUtils::raiseNoOverloadForNumArgsError(const std::vector<ZorvType>& argTypes, T* expression,
                                                 ErrorLog& log) const {
  return log.error(ErrorCode::NoOverloadForArgumentCount, {noOverloadLocation(expression)},
                   {{"symbol", calleeToString(expression->callee.get())}, {"args", std::to_string(argTypes.size())}});
}

template <class T>
ZorvType TcUtils::raiseNoOverloadMatchingSignError(const std::vector<ZorvType>& argTypes, T* expression,
                                                   ErrorLog& log) const {
  std::string signature;
  for (const ZorvType& type : argTypes) {
    if (!signature.empty()) signature += ", ";
    signature += type.toString();
  }
  return log.error(ErrorCode::NoOverloadForSignature, {noOverloadLocation(expression)},
                   {{"symbol", calleeToString(expression->callee.get())}, {"signature", signature}});
}

bool TcUtils::typeCheckExternalCall(const std::vector<ZorvType>& argTypes, CallExpression* call, ErrorLog& log) const {
  bool fits = true;
  for (size_t i = 0; i < argTypes.size(); ++i) {
    if (castChecker.isImplicit(argTypes[i], Types::EXTERNAL())) continue;
    const parser::SourceLocation& location = i < call->arguments.size() && call->arguments[i]
                                                 ? call->arguments[i]->getLoc()
                                                 : parser::SourceLocation::FAKE_LOCATION;
    castChecker.raiseWrongImplicitCastErr(argTypes[i], Types::EXTERNAL(), location, log);
    fits = false;
  }
  return fits;
}

}  // namespace zorv::compiler
