// The expression side of the type-annotation checker: generic instantiations
// written in expressions, generic names used without type arguments, and type
// names standing where a value is expected.

#include <memory>
#include <string>

#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "compiler/typecheck/TcAnnotations.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::Expression;
using parser::isa;
using symbol_table::Symbol;

// Checks type names and generic arguments that appear inside expressions. An instantiation is
// typed from its parts, checked for kind, genericity and argument count, then built into a struct
// or function type that is recorded on the node together with its symbol. An overloaded callee
// takes two runs: the first marks the node and records the overload, the second finds the mark and
// reads the recorded types instead of typing the parts again. The remaining checks work on types
// and symbols recorded earlier and on the node's parent, so typing and parent links must come
// first.
ZorvType TypeAnnotationChecker::validateGenericInstantiation(parser::GenericInstantiation* node) {
  const bool postponed = tc_annotation::isGenericCheckPostponed(node);
  ZorvType baseType;
  if (postponed) {
    tc_annotation::removePostponedGenericCheckMark(node);
    baseType = global_annotation::getExistingZorvType(node->expression.get());
  } else {
    baseType = typeChecker.typeOfExpression(node->expression);
  }
  // Typing may have replaced the instantiated expression in its slot.
  Expression* instantiated = node->expression.get();
  const std::shared_ptr<Symbol> symbol =
      instantiated != nullptr ? global_annotation::getSymbolOfDecl(instantiated) : nullptr;

  // A variance word is reported but does not stop the check; the arguments below are stored with
  // NONE, so it has no effect on the resulting type.
  if (node->hasVariances()) errorLog.error(ErrorCode::SeveralVariances, {node->getLoc()});

  auto arguments = std::make_shared<ZorvType::GenericArgList>();
  arguments->reserve(node->arguments.size());
  bool argumentFailed = false;
  // The loop goes on after a bad argument so that each one gets its own diagnostic, and a failed
  // base type is looked at only afterwards, so its arguments are still checked.
  for (std::unique_ptr<parser::Type>& argument : node->arguments) {
    ZorvType type =
        postponed ? global_annotation::getExistingZorvType(argument.get()) : typeChecker.typeOfNode(argument);
    // The order matters: an argument that is already ERROR skips the existent check and so gets no
    // second message.
    if (type.getKind() == ZorvType::Kind::ERROR || !validateGenericArgument<Expression>(argument.get(), instantiated)) {
      argumentFailed = true;
    }
    arguments->emplace_back(std::move(type), parser::VarianceKind::NONE);
  }
  if (argumentFailed || baseType.getKind() == ZorvType::Kind::ERROR) return Types::ERROR();

  // Only a direct callee can wait for overload resolution. An overload in another position falls
  // through to the kind check below and is reported as TypeExpected.
  if (baseType.getKind() == ZorvType::Kind::OVERLOAD && astutils::expressions::isCallExprCallee(node)) {
    // The call chooses the function first and then has the check run again.
    tc_annotation::markAsPostponedGenericCheck(node);
    global_annotation::setSymbolNodeRefersTo(static_cast<Expression*>(node), symbol);
    global_annotation::insertType(node, baseType);
    return baseType;
  }
  const ZorvType::Kind kind = baseType.getKind();
  // An empty expression slot is typed as NONE and ends here too, which is why the location can
  // fall back to the instantiation node.
  if (kind != ZorvType::Kind::CALLABLE && kind != ZorvType::Kind::STRUCT) {
    const parser::SourceLocation& location = instantiated != nullptr ? instantiated->getLoc() : node->getLoc();
    return errorLog.error(ErrorCode::TypeExpected, {location}, {{"name", baseType.toString()}});
  }
  if (!baseType.isGeneric())
    return errorLog.error(ErrorCode::TypeNotGeneric, {node->getLoc()}, {{"symbol", baseType.toString()}});
  // A name of generic type that declares no parameter list itself (a variable
  // of a generic function type) cannot be instantiated.
  const auto* parameters = astutils::symbols::getGenericParameterNodesBlock(symbol.get());
  if (parameters == nullptr)
    return errorLog.error(ErrorCode::TypeNotGeneric, {node->getLoc()}, {{"symbol", baseType.toString()}});
  // The counts must match exactly: two declared parameters and one written argument give expect 2,
  // received 1.
  if (parameters->size() != arguments->size()) {
    return errorLog.error(ErrorCode::GenericArgumentCount, {node->getLoc()},
                          {{"fqn", baseType.toString()},
                           {"expect", std::to_string(parameters->size())},
                           {"received", std::to_string(arguments->size())}});
  }
  ZorvType instantiatedType;
  if (kind == ZorvType::Kind::STRUCT) {
    instantiatedType = TypeCreator::createStruct(baseType, ZorvType::GenericArgListPtr(arguments));
    // Position is checked for structs only, since an instantiated function is a value and may
    // stand where values do. The early return leaves the symbol and struct type unrecorded here.
    if (!isTypeAllowed(node)) {
      raiseNonTypeExpectedError(node, instantiatedType);
      return Types::ERROR();
    }
  } else {
    instantiatedType = TypeCreator::instantiateGenericFunction(baseType, arguments, typeUtils);
  }
  // Resets rather than sets, because the postponed first run has already put a symbol on this
  // node.
  global_annotation::resetSymbolNodeRefersTo(static_cast<Expression*>(node), symbol);
  global_annotation::insertType(node, instantiatedType);
  return instantiatedType;
}

template <>
bool TypeAnnotationChecker::validateGenericArgument<Expression>(parser::Type* argument, Expression* generic) const {
  // Reads the recorded type, so the argument must have been typed before this call, as the loop in
  // validateGenericInstantiation does.
  const ZorvType& type = global_annotation::getExistingZorvType(argument);
  if (!type.isExistent()) return true;
  // The unsafe-cast intrinsic converts to any type, existent ones included.
  const auto* name = dyn_cast<parser::Identifier>(generic);
  if (name != nullptr && name->name == "unsafe_cast") return true;
  std::string genericFqn;
  if (generic != nullptr) {
    const std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(generic);
    // The symbol's qualified name is preferred; without a symbol the text of the expression's
    // recorded type stands in for it.
    genericFqn = symbol ? symbol->fqn : global_annotation::getExistingZorvType(generic).toString();
  }
  errorLog.error(ErrorCode::ExistentGenericArgument, {argument->getLoc()},
                 {{"type", type.toString()}, {"genericFqn", genericFqn}});
  return false;
}

// The type is both input and output: it is rewritten only for a directly called generic function.
// A node that is neither an identifier nor a member access returns false without a diagnostic, so
// false alone does not mean that something was logged.
bool TypeAnnotationChecker::validateGenericTypeWithoutInstantiation(Expression* node, ZorvType* type) {
  if (!isa<parser::Identifier>(node) && !isa<parser::MemberExpression>(node)) return false;
  // In Box<int> the name Box passes here, because validateGenericInstantiation checks its
  // arguments.
  if (!type->isGeneric() || isGenericInstantiated(node)) return true;
  const std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(node);
  auto* function = dyn_cast<parser::FunctionDeclaration>(tree_steps::nodeOf(symbol.get()));
  // With a generic function id, the call id(5) passes here, while id used as a plain value is
  // reported below. A generic class name gets no such exception, since its declaration is not a
  // function.
  if (function != nullptr && astutils::expressions::isCallExprCallee(node)) {
    // The call infers the function's own generic parameters from its arguments.
    *type = typeUtils.instantiateWithUnmappedGenericParams(*type, function);
    return true;
  }
  errorLog.error(ErrorCode::MissingTypeArguments, {node->getLoc()}, {{"symbol", type->toString()}});
  return false;
}

// Compares the slot as well as the parent, so an expression that was replaced in the instantiation
// no longer counts.
bool TypeAnnotationChecker::isGenericInstantiated(Expression* node) const {
  const auto* instantiation = dyn_cast<parser::GenericInstantiation>(node->parent);
  return instantiation != nullptr && instantiation->expression.get() == node;
}

// Looks only at the symbol's kind, so a variable whose type is a class is not a type. The symbol
// must not be null; validateExprIsNotAType tests that first.
bool TypeAnnotationChecker::isType(Symbol* symbol, Expression* /*node*/) const {
  switch (symbol->kind) {
    case Symbol::Kind::MODULE:
    case Symbol::Kind::CLASS:
    case Symbol::Kind::INTERFACE:
    case Symbol::Kind::ENUM:
    case Symbol::Kind::GENERIC_PARAM:
      return true;
    default:
      return false;
  }
}

// Decides from the direct parent alone, and for several parents also from the slot the node fills.
// A node without a parent is refused.
bool TypeAnnotationChecker::isTypeAllowed(Expression* node) const {
  parser::Node* parent = node->parent;
  if (parent == nullptr) return false;
  switch (parent->kindId) {
    case parser::ImportStatement::ID:
    case parser::ExportStatement::ID:
    // The inner name is always accepted, because validateGenericInstantiation then tests the whole
    // instantiation of a struct against its own parent.
    case parser::GenericInstantiation::ID:
      return true;
    // Only the right side names a type: in x instanceof Foo, Foo is accepted, but in Foo
    // instanceof x it is not.
    case parser::BinaryExpression::ID: {
      const auto* binary = static_cast<parser::BinaryExpression*>(parent);
      return binary->op == parser::BinaryExpression::Op::INSTANCEOF && binary->right.get() == node;
    }
    case parser::NewExpression::ID:
      return static_cast<parser::NewExpression*>(parent)->callee.get() == node;
    // The mark on the call decides, whichever of its children the node is.
    case parser::CallExpression::ID:
      return annotation::isMarkAsAllowPrivate(static_cast<parser::CallExpression*>(parent));
    // Foo.bar accepts Foo as the object, while Foo[bar] and a[Foo] do not accept it.
    case parser::MemberExpression::ID: {
      const auto* member = static_cast<parser::MemberExpression*>(parent);
      return !member->computed && member->object.get() == node;
    }
    default:
      return false;
  }
}

// The symbol decides whether there is an error; the type only chooses and fills the message. A
// variable of type Foo therefore passes, though its type is the same struct.
bool TypeAnnotationChecker::validateExprIsNotAType(Expression* node, const ZorvType& type) {
  const std::shared_ptr<Symbol>& symbol = global_annotation::getSymbolOfDecl(node);
  // Without a recorded symbol nothing names a type here.
  if (!symbol || !isType(symbol.get(), node)) return true;
  if (isTypeAllowed(node)) return true;
  raiseNonTypeExpectedError(node, type);
  return false;
}

// Chooses by the kind of the type, not of the symbol, so it also serves
// validateGenericInstantiation, whose struct types reach the default case.
void TypeAnnotationChecker::raiseNonTypeExpectedError(Expression* node, const ZorvType& type) {
  switch (type.getKind()) {
    case ZorvType::Kind::MODULE: {
      const std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(node);
      errorLog.error(ErrorCode::ModuleUsedAsValue, {node->getLoc()},
                     {{"symbol", symbol ? symbol->fqn : type.toString()}});
      break;
    }
    case ZorvType::Kind::ENUM:
      errorLog.error(ErrorCode::EnumTypeUsedAsValue, {node->getLoc()}, {{"enumType", type.toString()}});
      break;
    default:
      errorLog.error(ErrorCode::TypeUsedAsValue, {node->getLoc()}, {{"symbol", type.toString()}});
      break;
  }
}

}  // namespace zorv::compiler
