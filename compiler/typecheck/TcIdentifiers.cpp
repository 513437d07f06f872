// Typing of identifiers, literals and unary operators, variable and external
// declarations, imports, exports, conversion rules, generic instantiations
// in expressions and casts.

#include <memory>
#include <string>
#include <vector>

#include "common/Guard.h"
#include "common/InternalError.h"
#include "common/StrictLookup.h"
#include "compiler/casts/CastChecker.h"
#include "compiler/casts/ConversionRules.h"
#include "compiler/casts/IOverloadChooser.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "parser/lexer/Scanner.h"

namespace zorv::compiler {

using parser::dyn_cast;
using parser::isa;
using symbol_table::Symbol;

namespace {

// Gives types to names, literals, unary operators, casts and declarations through visitRes
// overloads, one for each kind of node. A visit leaves its type in the shared member `result`,
// which has to be taken before the next visit; statements and other nodes without a value yield
// NONE_RESULT. A fault goes to errorLog and comes back as ERROR, and an ERROR operand is passed on
// without a second report. Types and symbols are also recorded on the nodes through
// global_annotation. The flags inClassBody, inMethod and inNestedFunction and the returnTypes
// stack carry the surrounding context, which the cast rule for "this" reads.
bool isError(const ZorvType& type) { return type.getKind() == ZorvType::Kind::ERROR; }

// A missing child still gets a location, so a report about it can be made without testing for null
// first.
parser::SourceLocation locationOf(const parser::Node* node) {
  return node != nullptr ? node->getLoc() : parser::SourceLocation::FAKE_LOCATION;
}

// "`int', `string'": every type as a backquote, its text and an apostrophe.
std::string quotedTypeList(const std::vector<ZorvType>& types) {
  std::string text;
  for (const ZorvType& type : types) {
    if (!text.empty()) text += ", ";
    text += "`" + type.toString() + "'";
  }
  return text;
}

}  // namespace

// ---- Identifiers ----

ZorvType TypeCheckerImpl::visitRes(parser::Identifier* node) {
  // A name that is not a reference has no value here, so it is neither looked up nor given a
  // symbol.
  if (!node->isReference()) return NONE_RESULT;
  // A symbol the link stage recorded is taken as it is.
  if (const std::shared_ptr<Symbol>& recorded = global_annotation::getSymbolOfDecl(node)) {
    // This path returns early, so the read has to be noted here as well as in the ordinary path
    // below. A null topVariableReads means that nobody is collecting reads.
    if (topVariableReads != nullptr) noteTopVariableRead(*recorded);
    return TypeCreator::createFromSymbol(recorded);
  }
  // Scopes live as long as the compilation: the link is read without a share.
  symbol_table::Scope* scope = node->scope.get();
  // Without a scope there is nothing to search, and the name becomes ERROR with no report from
  // here.
  if (scope == nullptr) return Types::ERROR();
  const std::shared_ptr<Symbol> symbol = scopeLookups.lookup(scope, node->name);
  // The link stage reports the names it cannot resolve.
  if (!symbol || symbol->kind == Symbol::Kind::ERROR) return Types::ERROR();
  // The location and the name are built only when an error is reported.
  const auto fail = [&](ErrorCode code) { return errorLog.error(code, {node->getLoc()}, {{"fqn", symbol->fqn}}); };

  // A property can itself be of kind OVERLOAD, holding its accessors as functions. It has to be
  // told apart from an overloaded function before the next test, which would otherwise refuse it.
  const bool property = nodeModifiersManager.isProperty(symbol.get());
  // A bare name of an overloaded function picks no single function. A callee is let through
  // because the call can choose among the overloads, and an export because it names the whole set.
  if (!isa<parser::ExportStatement>(node->parent) && symbol->kind == Symbol::Kind::OVERLOAD && !property &&
      !astutils::expressions::isCallExprCallee(node)) {
    return fail(ErrorCode::OverloadedFunctionByReference);
  }

  // The symbol the node refers to: the one found, or the accessor held in `chosen`.
  const std::shared_ptr<Symbol>* referred = &symbol;
  // Declared outside the branches because `referred` may point at it until the function returns.
  std::shared_ptr<Symbol> chosen;
  ZorvType type;
  if (!property) {
    if (topVariableReads != nullptr) noteTopVariableRead(*symbol);
    type = TypeCreator::createFromSymbol(symbol);
  } else if (checkingTypeAnnotations) {
    // No accessor is chosen while annotations are validated.
    if (symbol->kind == Symbol::Kind::OVERLOAD) {
      const auto& functions = symbol->getAllOverloadedFuncs();
      // The first function stands for the whole set, so that the node still gets a symbol. `type`
      // keeps its default value on this path, and with an empty set the property itself remains
      // the symbol.
      if (!functions.empty()) referred = &*functions.begin();
    }
  } else {
    const bool written = astutils::expressions::isLeftHandSide(node);
    // A target that is also read needs both accessors. The setter is sought first, so a property
    // with neither is reported as an illegal assignment and not as lacking a getter.
    const bool readToo = written && astutils::expressions::isLeftAndRightHandSide(node);
    std::shared_ptr<Symbol> accessor;
    std::shared_ptr<Symbol> getter;
    bool setterCalled = false;
    if (written) {
      accessor = overloadChooser->getSetter(symbol);
      if (!accessor) return fail(ErrorCode::IllegalAssignment);
      if (readToo) {
        getter = overloadChooser->getGetter(symbol);
        if (!getter) return fail(ErrorCode::NoGetter);
      }
    } else {
      accessor = overloadChooser->getGetter(symbol);
      if (!accessor) {
        // Without a getter, a callee gets a second chance through the setter, while a plain read
        // is reported as NoGetter.
        std::shared_ptr<Symbol> setter =
            astutils::expressions::isCallExprCallee(node) ? overloadChooser->getSetter(symbol) : nullptr;
        if (!setter) return fail(ErrorCode::NoGetter);
        // Calling a property with its value assigns it through the setter.
        chosen = std::move(setter);
        referred = &chosen;
        type = Types::VOID();
        setterCalled = true;
      }
    }
    if (!setterCalled) {
      const ZorvType accessorType = TypeCreator::createFromSymbol(accessor);
      if (isError(accessorType)) return Types::ERROR();
      // As a target the property has the type of the setter's first parameter; as a value it has
      // the getter's return type. A setter without parameters gives ERROR here without a report.
      if (written) {
        const ZorvType::TypeList* parameters = accessorType.declaredParamTypes();
        if (!parameters || parameters->empty()) return Types::ERROR();
        type = parameters->front();
      } else {
        type = accessorType.getReturnType();
      }
      // A target that is both read and written refers to a pair, so that neither accessor is lost.
      // Otherwise `accessor` is moved from and must not be used after this line.
      chosen = readToo ? std::make_shared<symbol_table::GetterAndSetter>(getter, accessor) : std::move(accessor);
      referred = &chosen;
    }
  }

  // Recorded before the checks below, so a node that they turn into ERROR still has its symbol.
  global_annotation::setSymbolNodeRefersTo(node, *referred);
  // Only a generic type can lack its arguments: the call is spared for the others.
  if (type.isGeneric() && !typeAnnotationChecker->validateGenericTypeWithoutInstantiation(node, &type)) {
    return Types::ERROR();
  }
  // Only a name of a type can be misused as a value: the check is left out for the
  // variables and functions that most identifiers name.
  Symbol* named = referred->get();
  if (named != nullptr && typeAnnotationChecker->isType(named, static_cast<parser::Expression*>(node)) &&
      !typeAnnotationChecker->validateExprIsNotAType(node, type)) {
    return Types::ERROR();
  }
  // An overload set has no single type in which generic parameters could be replaced.
  if (type.getKind() == ZorvType::Kind::OVERLOAD) return type;

  // A member inherited from a generic base is seen with the arguments that the
  // current class passes along its inheritance.
  if (currentStruct && astutils::declarations::ifStructMember(referred->get())) {
    // If B extends A<int> and A<T> declares a field of type T, using that field by name inside B
    // finds the owner A and turns T into int. A member that B declares itself keeps its type,
    // which is why the owner must differ from the current class.
    const std::shared_ptr<symbol_table::Struct> owner = astutils::symbols::getStructSymbolOfMember(referred->get());
    if (owner && owner != currentStruct && currentStruct->isChildOf(owner.get())) {
      return typeUtils.substituteGenericParams(
          type, typeUtils.buildGenericArgsMapsFromAncestor(owner.get(), currentStruct.get()));
    }
  }
  return type;
}

// ---- Variable and external declarations ----

ZorvType TypeCheckerImpl::visitRes(parser::VariableDeclarator* node) {
  // A declaration comes through here when its type lacks its arguments. Otherwise it visits the
  // initialisers directly, because it needs the type of each one.
  visitChildren(node);
  return NONE_RESULT;
}

// With a written type, each initialiser is checked against it in the loop. With auto, the loop
// gathers the initialisers' types, and the second half makes sure that they agree before it
// records the deduced type.
ZorvType TypeCheckerImpl::visitRes(parser::VariableDeclaration* node) {
  const ZorvType declared = typeOfNode(node->type);
  if (tcUtils->isImplicitCastCodeRequired(declared)) global_annotation::insertType(node, declared);

  if (declared.isGeneric()) {
    errorLog.error(ErrorCode::MissingTypeArguments, {node->getLoc()}, {{"symbol", declared.toString()}});
    // Suppression starts after the report above, which it would otherwise swallow. The
    // initialisers are still visited, but what they would report is dropped.
    common::Guard suppression(errorLog.startSuppressingAllErrors());
    for (auto& declarator : node->declarators) {
      if (declarator) visitNode(declarator.get());
    }
    return Types::ERROR();
  }

  // The initialisers' types are kept for an auto declaration only.
  const bool automatic = declared.isAuto();
  std::vector<ZorvType> deduced;
  if (automatic) deduced.reserve(node->declarators.size());
  for (auto& declarator : node->declarators) {
    if (!declarator) continue;
    if (!declarator->init) {
      // The placeholder keeps `deduced` in step with the declarators. For `auto a = true, b;` it
      // holds bool and NONE, and the NONE is later reported at b.
      if (automatic) deduced.push_back(Types::NONE());
      continue;
    }
    visitNode(declarator->init);
    // Taken at once, since visiting the next initialiser overwrites the member.
    ZorvType initType = std::move(result);
    if (automatic) deduced.push_back(initType);
    // A failed initialiser needs no conversion report on top. In an auto declaration its ERROR
    // stays in `deduced` and makes the whole declaration an error further down.
    if (isError(initType)) continue;
    parser::Expression* init = declarator->init.get();
    funcMaybeSendToExternalGetter->markAllFuncs(init);
    // A true answer settles this initialiser, so the conversion rule is not asked about it.
    if (tcUtils->skipOnIntegralRangeCheck(declared, init, errorLog)) continue;
    if (!castChecker->isImplicit(initType, declared)) {
      castChecker->raiseWrongImplicitCastErr(initType, declared, locationOf(init), errorLog);
    }
  }
  // A written type stands even when an initialiser did not convert, so the declaration does not
  // become ERROR and cause further reports.
  if (!automatic) return declared;

  // A declarator without an initialiser has added NONE, so the list is empty just when there was
  // no declarator. The return also protects the calls of front() below.
  if (deduced.empty()) {
    errorLog.error(ErrorCode::AutoWithoutInitializer, {node->getLoc()});
    return markDeclarationAsError(node);
  }
  for (const ZorvType& type : deduced) {
    if (isError(type)) return markDeclarationAsError(node);
  }
  // Multi-choice types must settle before they are compared. A quotient of two ints offers double
  // first, so `auto x = a / b` makes x a double.
  for (ZorvType& type : deduced) type = type.reduceToSingleType();
  // A loop variable has no initialiser and would be reported as NONE in the switch below. Leaving
  // here with AUTO keeps its type open and records nothing on the node.
  if (isa<parser::ForInStatement>(node->parent) || isa<parser::ForEachStatement>(node->parent)) return Types::AUTO();

  // The declarators with their deduced types, in order.
  std::vector<parser::VariableDeclarator*> declarators;
  for (auto& declarator : node->declarators) {
    // Null entries are skipped just as when `deduced` was filled, so index i means the same
    // declarator in both lists.
    if (declarator) declarators.push_back(declarator.get());
  }
  for (size_t i = 0; i < deduced.size(); ++i) {
    const ZorvType& type = deduced[i];
    const parser::SourceLocation& at = declarators[i]->getLoc();
    switch (type.getKind()) {
      case ZorvType::Kind::EMPTY_DICT:
        errorLog.error(ErrorCode::AutoFromEmptyContainer, {at});
        return markDeclarationAsError(node);
      case ZorvType::Kind::EMPTY_ARRAY:
        errorLog.error(ErrorCode::AutoFromEmptyArray, {at});
        return markDeclarationAsError(node);
      case ZorvType::Kind::NONE:
        errorLog.error(ErrorCode::AutoWithoutInitializer, {at});
        return markDeclarationAsError(node);
      default:
        break;
    }
    // Comparing with the first type is enough, as equality to it makes the types agree with one
    // another. In `auto a = true, b = "x"` the difference shows at i = 1; the report lists the
    // types of the whole declaration and so points at it rather than at b.
    if (i > 0 && !(type == deduced.front())) {
      errorLog.error(ErrorCode::AutoDeducedTypesDiffer, {node->getLoc()}, {{"types", quotedTypeList(deduced)}});
      return markDeclarationAsError(node);
    }
  }

  ZorvType deducedType = deduced.front();
  // Mixed literals are replaced after the comparison, which has to see the types as deduced. A
  // mixed dictionary becomes a System dictionary with external values if the standard library is
  // in use, and plain external otherwise.
  if (deducedType.getKind() == ZorvType::Kind::MIXED_DICT) {
    deducedType = globalSymbolFinder.isStdLibUsed()
                      ? TypeCreator::createStructWithSingleGenericArg(globalSymbolFinder.getSystemDictionarySymbol(),
                                                                      Types::EXTERNAL(), parser::VarianceKind::NONE)
                      : Types::EXTERNAL();
  } else if (deducedType.getKind() == ZorvType::Kind::MIXED_ARRAY) {
    deducedType = Types::EXTERNAL();
  }
  global_annotation::insertType(node, deducedType);
  // The type node is updated too, so that a reader of either node finds the deduced type in place
  // of auto.
  if (node->type) global_annotation::insertType(node->type.get(), deducedType);
  return deducedType;
}

ZorvType TypeCheckerImpl::visitRes(parser::VariableStatement* node) {
  visitNode(node->declaration.get());
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::ExternalDeclarator* node) {
  if (!node->init) return NONE_RESULT;
  visitNode(node->init);
  const ZorvType initType = std::move(result);
  if (isError(initType)) return Types::ERROR();
  if (castChecker->isImplicit(initType, Types::EXTERNAL())) {
    // Functions are marked once the conversion is accepted; in a refused initialiser they stay
    // unmarked.
    funcMaybeSendToExternalGetter->markAllFuncs(node->init.get());
    return NONE_RESULT;
  }
  return castChecker->raiseWrongImplicitCastErr(initType, Types::EXTERNAL(), locationOf(node->init.get()), errorLog);
}

ZorvType TypeCheckerImpl::visitRes(parser::ExternalStatement* node) {
  // The declarators' results are dropped, so an error in one does not stop the checking of the
  // next.
  for (auto& declarator : node->declarators) {
    if (declarator) visitNode(declarator.get());
  }
  return NONE_RESULT;
}

// ---- Imports, exports and conversion rules ----

ZorvType TypeCheckerImpl::visitRes(parser::ImportStatement* node) {
  visitChildren(node);
  return NONE_RESULT;
}

ZorvType TypeCheckerImpl::visitRes(parser::ExportStatement* node) {
  {
    // The keyword is refused as a whole; nothing inside it is reported.
    common::Guard suppression(errorLog.startSuppressingAllErrors());
    visitNode(node->expression);
  }
  // Written after the visit, so that ERROR replaces whatever type the visit recorded.
  global_annotation::insertType(node, Types::ERROR());
  if (node->expression) global_annotation::insertType(node->expression.get(), Types::ERROR());
  // The report has to come after the block above has closed, or the suppression would swallow it
  // too.
  return errorLog.error(ErrorCode::FreeText, {node->getLoc()}, {{"text", "This keyword is currently unavailable"}});
}

ZorvType TypeCheckerImpl::visitRes(parser::ConversionRule* node) {
  // The guards save both flags before they are changed and restore them on leaving, whichever
  // construct encloses the rule.
  common::VarGuard<bool> classBodyGuard(&inClassBody);
  common::VarGuard<bool> methodGuard(&inMethod);
  inClassBody = false;
  inMethod = true;
  ZorvType returnType = TypeCreator::getReturnTypeOf(node);
  if (const std::shared_ptr<symbol_table::Scope> scope = node->scope.lock()) {
    const std::shared_ptr<Symbol> symbol = scope->lookupLocally(node->getSymTableName());
    // Several rules can share one table name, which then holds an overload set. A missing scope or
    // symbol leaves the node unmarked.
    if (symbol && symbol->kind == Symbol::Kind::OVERLOAD) annotation::markAsOverloaded(node);
  }
  // The type must be on the stack before the body is visited, since a cast inside reads
  // returnTypes.back(). The guard has to live until the end of the function.
  common::Guard returnTypeGuard = pushReturnType(std::move(returnType));
  for (auto& parameter : node->params) {
    if (parameter) visitNode(parameter.get());
  }
  if (node->body) visitNode(node->body.get());
  TypeCreator::getTypeOfNode(node);
  return NONE_RESULT;
}

// ---- Generic instantiations and casts ----

ZorvType TypeCheckerImpl::visitRes(parser::GenericInstantiation* node) {
  return typeAnnotationChecker->validateGenericInstantiation(node);
}

ZorvType TypeCheckerImpl::visitRes(parser::CastExpression* node) {
  const ZorvType target = typeOfNode(node->type);
  const ZorvType source = typeOfExpression(node->expression);
  // Both sides are typed before either is tested, so faults in the type and in the expression are
  // reported together.
  if (isError(target) || isError(source)) return Types::ERROR();

  // Inside a function that returns external, nested in a class's code, casting
  // "this" to external gives the plain JavaScript "this" of that function.
  const ZorvType* writtenTarget = node->type ? global_annotation::getValidZorvType(node->type.get()) : nullptr;
  // The stack is tested for emptiness before back() is read. Parentheses are looked through, so
  // `((this))` counts like `this`.
  if ((inClassBody || inConstructor || inMethod) && inNestedFunction && !returnTypes.empty() &&
      returnTypes.back().isExternal() && writtenTarget != nullptr && writtenTarget->isExternal() && node->expression &&
      isa<parser::ThisExpression>(astutils::expressions::unpackGroupExpressions(node->expression.get()))) {
    // Each layer gets the external type: for `((this))` the outer group, the inner group and then
    // `this`, which is no group and so ends the walk.
    for (parser::Expression* step = node->expression.get(); step != nullptr;) {
      global_annotation::insertType(step, Types::EXTERNAL());
      auto* group = dyn_cast<parser::GroupExpression>(step);
      step = group != nullptr ? group->expression.get() : nullptr;
    }
    return Types::EXTERNAL();
  }

  if (!castChecker->isExplicit(source, target)) {
    return castChecker->raiseWrongExplicitCastErr(source, target, locationOf(node->expression.get()), errorLog);
  }
  // The cast leaves no later context to choose between alternatives, so a multi-choice operand is
  // settled on its first one.
  if (node->expression) global_annotation::insertType(node->expression.get(), source.reduceToSingleType());
  return target;
}

// ---- Unary operators ----

ZorvType TypeCheckerImpl::visitRes(parser::UnaryExpression* node) {
  const ZorvType operand = typeOfExpression(node->argument);
  if (isError(operand)) return Types::ERROR();
  using Op = parser::UnaryExpression::Op;
  // locationOf returns by value; the reference keeps that temporary alive to the end of the
  // function, where the lambda still needs it.
  const parser::SourceLocation& operandLocation = locationOf(node->argument.get());
  const auto notApplicable = [&] {
    return errorLog.error(ErrorCode::OperatorNotApplicable, {operandLocation},
                          {{"operator", parser::to_string(node->op)}, {"type", operand.toString()}});
  };
  switch (node->op) {
    case Op::PLUS:
    case Op::MINUS: {
      if (node->op == Op::MINUS) {
        // A negated literal is typed by its negative value.
        if (auto* literal = dyn_cast<parser::NumericLiteral>(node->argument.get())) {
          // For `-128` the value to be judged is -128, which fits a signed byte, and not 128,
          // which does not. In `-(128)` the argument is a group, so it takes the ordinary path
          // below.
          return tcUtils->getIntegralType(literal, true);
        }
      }
      ZorvType unwrapped = wrapperManager.unwrapIfWrapper(operand);
      // The table is keyed by the text of the type. A listed operand keeps its type, with a
      // wrapper replaced by the type it wraps.
      if (common::strictAt(explicitRules(), std::string("__UNARY__")).count(unwrapped.toString()) != 0) {
        return unwrapped;
      }
      // A string or boolean becomes an int, and the mark on the node tells later stages that a
      // conversion is needed.
      if (unwrapped == Types::STRING() || unwrapped == Types::BOOLEAN()) {
        annotation::markAsRequiringUnaryConversion(node);
        return Types::INT();
      }
      return notApplicable();
    }
    case Op::BIT_NOT: {
      const ZorvType unwrapped = wrapperManager.unwrapIfWrapper(operand);
      if (common::strictAt(explicitRules(), std::string("__UNARY_NOT__")).count(unwrapped.toString()) != 0) {
        // Unlike plus and minus, the result is int whichever listed type the operand has.
        return Types::INT();
      }
      return notApplicable();
    }
    case Op::NOT:
      if (castChecker->isImplicit(operand, Types::BOOLEAN())) return Types::BOOLEAN();
      return castChecker->raiseWrongImplicitCastErr(operand, Types::BOOLEAN(), operandLocation, errorLog);
    case Op::DELETE:
      if (operand.isExternal()) return Types::BOOLEAN();
      return errorLog.error(ErrorCode::DeleteOfNonExternal, {operandLocation});
    case Op::TYPEOF:
      return Types::STRING();
    // Refused whatever the operand is, though an operand that is already ERROR has returned above
    // without this report.
    case Op::TYPEID:
      return errorLog.error(ErrorCode::TypeidNotAllowed, {node->getLoc()});
  }
  // The cases above all return, so this is reached just for an operator value that has no case.
  common::internalError("Internal Error 5: Failed to parse unidentified unary operator.");
}

// ---- Literals and leaf expressions ----

ZorvType TypeCheckerImpl::visitRes(parser::NullLiteral* /*node*/) { return Types::NULL_T(); }
ZorvType TypeCheckerImpl::visitRes(parser::UndefinedLiteral* /*node*/) { return Types::VOID(); }
ZorvType TypeCheckerImpl::visitRes(parser::RegExpLiteral* /*node*/) { return globalSymbolFinder.getSystemRegExpType(); }
ZorvType TypeCheckerImpl::visitRes(parser::StringLiteral* /*node*/) { return Types::STRING(); }

ZorvType TypeCheckerImpl::visitRes(parser::CharLiteral* node) {
  // Tested first because getFirstChar below needs a character to read.
  if (node->value.empty()) return errorLog.error(ErrorCode::EmptyCharLiteral, {node->getLoc()});
  if (parser::Utf8Utils::calcLen(node->value) > 1)
    return errorLog.error(ErrorCode::CharLiteralTooLong, {node->getLoc()});
  const char32_t codePoint = parser::Utf8Utils::getFirstChar(node->value);
  // A char holds one UTF-16 unit.
  if (codePoint >= 0x10000) {
    // 0xFFFF is the last code point accepted. 0x1F600 is a single character but takes two UTF-16
    // units, so it is reported with the value 128512.
    return errorLog.error(ErrorCode::ValueOutOfRange, {node->getLoc()},
                          {{"value", std::to_string(static_cast<uint32_t>(codePoint))}, {"type", "char"}});
  }
  return Types::CHAR();
}

// The operand of a minus is typed here as a positive number first, and then again by the unary
// visitor with the flag set to true.
ZorvType TypeCheckerImpl::visitRes(parser::NumericLiteral* node) { return tcUtils->getIntegralType(node, false); }
ZorvType TypeCheckerImpl::visitRes(parser::BooleanLiteral* /*node*/) { return Types::BOOLEAN(); }
ZorvType TypeCheckerImpl::visitRes(parser::RawExpression* /*node*/) { return NONE_RESULT; }
ZorvType TypeCheckerImpl::visitRes(parser::GlrForkExpression* /*node*/) { return NONE_RESULT; }
ZorvType TypeCheckerImpl::visitRes(parser::IllegalExpression* /*node*/) { return NONE_RESULT; }

}  // namespace zorv::compiler
