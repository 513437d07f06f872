// Typing of calls and new expressions, overload choice, argument checks and
// generic argument inference.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compiler/casts/IOverloadChooser.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsExpressions.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GenericParamConstraints.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/typecheck/FuncMaybeSendToExternalGetter.h"
#include "compiler/typecheck/IGenericArgsInferencer.h"
#include "compiler/typecheck/TcAnnotations.h"
#include "compiler/typecheck/TcUtils.h"
#include "compiler/typecheck/TypeAnnotationChecker.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Scope.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::CallExpression;
using parser::Expression;
using parser::MemberExpression;
using parser::NewExpression;
using symbol_table::Symbol;
using Kind = ZorvType::Kind;

namespace {

using parser::dyn_cast;

parser::Node* declaringNode(const Symbol* symbol) {
  return symbol != nullptr ? static_cast<parser::Node*>(symbol->node) : nullptr;
}

parser::FunctionDeclaration* functionDeclarationOf(const Symbol* symbol) {
  return dyn_cast<parser::FunctionDeclaration>(declaringNode(symbol));
}

bool hasEntries(const GenericArgsMapPtr& map) { return map && !map->empty(); }

// The parameter types of a signature for that many arguments, read in place or
// built for the count; without a list, none.
struct ParameterTypes {
  ParameterTypes(const ZorvType& signature, size_t count)
      : list(signature.paramTypesFor(static_cast<int>(count), &built)) {}
  const std::vector<ZorvType>& get() const {
    static const std::vector<ZorvType> none;
    return list != nullptr ? *list : none;
  }
  // built is declared before list because members are initialised in declaration order: the call
  // that yields list fills built. The list may also lie inside the signature, which therefore has
  // to outlive this object.
  ZorvType::TypeListPtr built;
  const ZorvType::TypeList* list;
};

}  // namespace

// ---- Arguments and overload choice ----

ArgumentTypes TypeCheckerImpl::getArgumentTypes(std::vector<std::unique_ptr<Expression>>& arguments) {
  ArgumentTypes out;
  out.types.reserve(arguments.size());
  // The result has one entry per argument, with NONE for an empty slot, so indexes match the
  // parameter list. The loop goes on after an ERROR, so the later arguments are typed too and only
  // allValid records the failure.
  for (auto& argument : arguments) {
    if (!argument) {
      out.types.push_back(Types::NONE());
      continue;
    }
    visitNode(argument);
    ZorvType type = std::move(result);
    if (type.getKind() == Kind::ERROR) out.allValid = false;
    out.types.push_back(std::move(type));
  }
  return out;
}

ZorvType TypeCheckerImpl::raiseAmbiguousCallError(Expression* expression,
                                                  const std::vector<std::shared_ptr<Symbol>>& candidates) {
  ErrorLog::Locations locations{expression->getLoc()};
  for (const auto& candidate : candidates) {
    const parser::Node* declaration = declaringNode(candidate.get());
    locations.push_back(declaration != nullptr ? declaration->getLoc() : parser::SourceLocation::FAKE_LOCATION);
  }
  const std::string fqn = candidates.empty() ? std::string() : candidates.front()->fqn;
  return errorLog.error(ErrorCode::AmbiguousCall, locations, {{"fqn", fqn}});
}

// Checks this(...), super(...) and new alike against the constructors of classType. On success the
// answer is the class type, while the callee is marked with the chosen constructor and its type.
template <class T>
ZorvType TypeCheckerImpl::checkConstructorCall(T* expression, const ZorvType& classType) {
  const std::shared_ptr<symbol_table::Struct>& structSymbol = classType.getStructSymbol();
  std::shared_ptr<Symbol> constructor;
  if (structSymbol && structSymbol->kind == Symbol::Kind::CLASS && structSymbol->scope) {
    constructor = structSymbol->scope->lookupLocally("<this>");
  }
  // An interface is refused silently; a class without constructor symbol only
  // occurs in a file that was already refused.
  if (!constructor) {
    // The arguments are still visited, so that their own types and errors are not lost.
    getArgumentTypes(expression->arguments);
    return Types::ERROR();
  }
  ArgumentTypes args = getArgumentTypes(expression->arguments);
  if (!args.allValid) return Types::ERROR();
  // Maps the class's generic parameters to the arguments written for it: for Box<A>, a constructor
  // that takes T is checked as one that takes A.
  const GenericArgsMapPtr map = typeUtils.buildGenericArgsMap(classType);

  std::shared_ptr<Symbol> chosen = constructor;
  if (constructor->kind == Symbol::Kind::OVERLOAD) {
    const IOverloadChooser::Candidates& candidates = constructor->getAllOverloadedFuncs();
    const IOverloadChooser::Result answer = overloadChooser->chooseConstructorOverloads(
        &args.types, candidates, [this, &map](ZorvType* type, Symbol* /*symbol*/) {
          if (hasEntries(map)) *type = substituteByMap(*type, map);
        });
    // No answer, or an answer of several, ends here. An empty answer falls back to the first
    // candidate, so that the argument check below has a concrete signature to test against.
    if (!answer) return Types::ERROR();
    if (answer->size() >= 2) return raiseAmbiguousCallError(expression, *answer);
    if (answer->empty()) {
      if (candidates.empty()) return Types::ERROR();
      chosen = *candidates.begin();
    } else {
      chosen = answer->front();
    }
  }
  auto* declaration = dyn_cast<parser::ConstructorDeclaration>(declaringNode(chosen.get()));
  if (declaration == nullptr) return Types::ERROR();
  ZorvType constructorType = TypeCreator::getTypeOfNode(declaration);
  if (constructorType.getKind() == Kind::ERROR) return Types::ERROR();
  // The type was read afresh from the declaration, so the substitution made for the overload
  // choice has to be repeated.
  if (hasEntries(map)) constructorType = substituteByMap(constructorType, map);

  const ParameterTypes params(constructorType, args.types.size());
  if (!tcUtils->typeCheckArguments(args.types, params.get(), expression, errorLog)) return Types::ERROR();

  if (funcMaybeSendToExternalGetter) {
    for (auto& argument : expression->arguments) funcMaybeSendToExternalGetter->markAllFuncs(argument.get());
  }
  // Set only after the argument check passed, so a refused call does not bind its callee to a
  // constructor.
  if (expression->callee) {
    global_annotation::resetSymbolNodeRefersTo(expression->callee.get(), chosen);
    global_annotation::insertType(expression->callee.get(), constructorType);
  }
  return classType;
}

template ZorvType TypeCheckerImpl::checkConstructorCall(NewExpression*, const ZorvType&);
template ZorvType TypeCheckerImpl::checkConstructorCall(CallExpression*, const ZorvType&);

// Narrows the callee's overload set to one function, points the callee at it and returns the
// function's type.
ZorvType TypeCheckerImpl::checkAsOverloadedCallById(CallExpression* call, std::vector<ZorvType>* argumentTypes) {
  Expression* callee = call->callee.get();
  const std::shared_ptr<Symbol> overloads = global_annotation::getSymbolOfDecl(callee);
  if (!overloads || overloads->kind != Symbol::Kind::OVERLOAD) return Types::ERROR();
  const IOverloadChooser::Candidates& candidates = overloads->getAllOverloadedFuncs();

  auto* instantiation = dyn_cast<parser::GenericInstantiation>(callee);
  Expression* target = instantiation != nullptr ? instantiation->expression.get() : callee;
  GenericArgsMapPtr map;
  if (auto* member = dyn_cast<MemberExpression>(target)) {
    if (member->object)
      map = typeUtils.buildGenericArgsMap(global_annotation::getExistingZorvType(member->object.get()));
  } else if (!candidates.empty()) {
    // A method called by its bare name has no object to read type arguments from, so they come
    // from the current class's inheritance. The first candidate stands for the whole set in
    // deciding whether these are methods.
    parser::FunctionDeclaration* first = functionDeclarationOf(candidates.begin()->get());
    if (first != nullptr && global_annotation::hasStructSymbol(first) && currentStruct) {
      map = typeUtils.buildGenericArgsMapFromInheritance(currentStruct.get());
    }
  }

  // Each candidate type is prepared in two steps: the class's parameters are replaced first, then
  // the function's own, either by the written type arguments or by unmapped parameters that
  // inference fills in later. A candidate without generic parameters needs only the first step.
  const IOverloadChooser::Result answer = overloadChooser->chooseFunctionOverloads(
      argumentTypes, candidates, [this, &map, instantiation](ZorvType* type, Symbol* symbol) {
        if (hasEntries(map)) *type = substituteByMap(*type, map);
        parser::FunctionDeclaration* declaration = functionDeclarationOf(symbol);
        if (declaration == nullptr || !astutils::symbols::hasGenericParams(symbol)) return;
        *type = instantiation != nullptr ? typeUtils.instantiateWithGenericArgNodes(*type, instantiation)
                                         : typeUtils.instantiateWithUnmappedGenericParams(*type, declaration);
      });
  if (!answer) return Types::ERROR();
  if (answer->size() >= 2) return raiseAmbiguousCallError(call, *answer);
  // With nothing fitting, the first candidate's type is returned and the callee keeps its overload
  // symbol; the caller's argument check then runs against that type.
  if (answer->empty()) {
    return candidates.empty() ? Types::ERROR() : TypeCreator::createFromSymbol(*candidates.begin());
  }

  const std::shared_ptr<Symbol>& chosen = answer->front();
  global_annotation::resetSymbolNodeRefersTo(callee, chosen);
  parser::FunctionDeclaration* declaration = functionDeclarationOf(chosen.get());
  ZorvType functionType =
      declaration != nullptr ? TypeCreator::getTypeOfNode(declaration) : TypeCreator::createFromSymbol(chosen);

  if (instantiation != nullptr) {
    Expression* inner = instantiation->expression.get();
    // visitRes substitutes the object's type arguments only where the callee itself is a member
    // expression, so for obj.f<A>(x) that happens here.
    if (auto* member = dyn_cast<MemberExpression>(inner); member != nullptr && !member->computed) {
      if (member->property) global_annotation::resetSymbolNodeRefersTo(member->property.get(), chosen);
      if (member->object) {
        const GenericArgsMapPtr objectMap =
            typeUtils.buildGenericArgsMap(global_annotation::getExistingZorvType(member->object.get()));
        functionType = substituteByMap(functionType, objectMap);
      }
    }
    if (inner != nullptr) {
      global_annotation::resetSymbolNodeRefersTo(inner, chosen);
      global_annotation::insertType(inner, functionType);
    }
    // The generic check had to wait for this choice, and its result replaces the function type.
    if (tc_annotation::isGenericCheckPostponed(instantiation)) {
      functionType = typeAnnotationChecker->validateGenericInstantiation(instantiation);
    }
  } else if (auto* member = dyn_cast<MemberExpression>(callee); member != nullptr && !member->computed) {
    if (member->property) global_annotation::resetSymbolNodeRefersTo(member->property.get(), chosen);
  }
  return functionType;
}

// ---- Calls ----

ZorvType TypeCheckerImpl::visitRes(CallExpression* node) {
  // Every call ends with no optional kind pending.
  struct ClearPendingKind {
    // The destructor clears the kind on each return path. The return value is built before locals
    // are destroyed, so the last return can still read the kind.
    Maybe<ZorvType::OptionalKind>& kind;
    ~ClearPendingKind() { kind.reset(); }
  } const clearPendingKind{pendingCallOptionalKind};
  auto& arguments = node->arguments;
  auto visitedType = [this](std::unique_ptr<Expression>& slot) -> ZorvType {
    if (!slot) return Types::NONE();
    visitNode(slot);
    return ZorvType(std::move(result));
  };

  // Intrinsic calls, told by their marks (one record).
  const auto* marks = node->getAnnotation<annotation::NodeInfo>();
  // The callee is marked external without a visit. The call takes the first written type argument
  // as its type, so f<A>(x) has type A whatever the type of x, unless typing x fails.
  if (marks != nullptr && marks->unsafeCast) {
    auto* instantiation = dyn_cast<parser::GenericInstantiation>(node->callee.get());
    if (instantiation != nullptr) {
      global_annotation::insertType(instantiation, Types::EXTERNAL());
      if (instantiation->expression) global_annotation::insertType(instantiation->expression.get(), Types::EXTERNAL());
    } else if (node->callee) {
      global_annotation::insertType(node->callee.get(), Types::EXTERNAL());
    }
    const ZorvType argumentType = arguments.empty() ? Types::NONE() : visitedType(arguments.back());
    ZorvType written = Types::NONE();
    if (instantiation != nullptr && !instantiation->arguments.empty())
      written = typeOfNode(instantiation->arguments.front());
    return argumentType.getKind() == Kind::ERROR ? Types::ERROR() : written;
  }
  if (marks != nullptr && marks->allowPrivate) {
    if (node->callee) global_annotation::insertType(node->callee.get(), Types::EXTERNAL());
    return arguments.empty() ? Types::NONE() : visitedType(arguments.front());
  }
  // The first argument is recorded as a string without a visit, and the call takes the type of the
  // second; with fewer than two arguments it is NONE.
  if (marks != nullptr && marks->dceFlagCall) {
    if (node->callee) global_annotation::insertType(node->callee.get(), Types::EXTERNAL());
    if (!arguments.empty() && arguments.front())
      global_annotation::insertType(arguments.front().get(), Types::STRING());
    return arguments.size() < 2 ? Types::NONE() : visitedType(arguments[1]);
  }

  // Constructor calls through this(...) and super(...).
  const uint32_t calleeKind = node->callee ? node->callee->kindId : 0;
  // this and super are told apart from other callees before the arguments are typed, because
  // checkThisOrSuperCall types them itself. An external callee falls through to the general path
  // with its arguments still untyped.
  if (calleeKind == parser::ThisExpression::ID || calleeKind == parser::SuperExpression::ID) {
    ZorvType calleeType = visitedType(node->callee);
    if (calleeType.getKind() == Kind::ERROR) return Types::ERROR();
    if (!calleeType.isExternal()) {
      ZorvType outcome = checkThisOrSuperCall(node, calleeType);
      // After a failure the callee loses its symbol and is recorded as ERROR, so later readers do
      // not take it for a valid constructor reference.
      if (outcome.getKind() == Kind::ERROR && node->callee) {
        global_annotation::resetSymbolNodeRefersTo(node->callee.get(), nullptr);
        global_annotation::insertType(node->callee.get(), Types::ERROR());
      }
      return outcome;
    }
  }

  // Every other call: the arguments first, then the callee.
  ArgumentTypes args = getArgumentTypes(arguments);
  if (!node->callee) return Types::ERROR();
  // With a failed argument the overload choice and the argument check are both skipped, but the
  // callee is still visited for its own errors.
  if (!args.allValid) {
    visitNode(node->callee);
    return Types::ERROR();
  }
  node->callee->accept(this);
  ZorvType calleeType = std::move(result);
  Expression* callee = node->callee.get();
  std::shared_ptr<Symbol> symbol = global_annotation::getSymbolOfDecl(callee);
  if (calleeType.getKind() != Kind::ERROR) {
    // The choice points the callee at one function, so callee and symbol are read again.
    if (symbol && symbol->kind == Symbol::Kind::OVERLOAD) {
      calleeType = checkAsOverloadedCallById(node, &args.types);
      callee = node->callee.get();
      symbol = global_annotation::getSymbolOfDecl(callee);
    }
    if (calleeType.getKind() == Kind::AMBIGUOUS_INTEGRAL) calleeType = calleeType.reduceToSingleType();
  }
  if (!tcUtils->expectCallable(node, calleeType, errorLog)) return Types::ERROR();

  if (!calleeType.isExternalOrExternalFunc()) {
    if (auto* member = dyn_cast<MemberExpression>(callee); member != nullptr && !member->computed) {
      // The object's type arguments go into the member's type: on an object of type Box<A>, a
      // method (x: T) is checked as (x: A).
      const ZorvType& objectType =
          member->object ? global_annotation::getExistingZorvType(member->object.get()) : Types::ERROR();
      const GenericArgsMapPtr map = typeUtils.buildGenericArgsMap(objectType);
      if (hasEntries(map)) calleeType = substituteByMap(calleeType, map);
      // A sort that declares no parameter has no comparison function to rely on, so its elements
      // must be comparable themselves; a signature with a parameter skips this test.
      if (calleeType.getKind() == Kind::CALLABLE && calleeType.getFormalParamsNumber() == 0 && symbol &&
          symbol->fqn == "System.Array.sort" && !isSortable(objectType)) {
        const ZorvType::GenericArgListPtr elements = typeUtils.getTypeGenericArgs(objectType);
        const ZorvType element = elements && !elements->empty() ? elements->front().type : Types::VOID();
        return errorLog.error(ErrorCode::SortWithoutComparable, {node->getLoc()}, {{"class", element.toString()}});
      }
    } else if (parser::isa<parser::Identifier>(callee)) {
      // A method called without an object takes its type arguments from the current class: inside
      // a class that extends Base<A>, the T of an inherited method becomes A.
      parser::FunctionDeclaration* method = functionDeclarationOf(symbol.get());
      if (method != nullptr && global_annotation::hasStructSymbol(method) && currentStruct) {
        const GenericArgsMapPtr map = typeUtils.buildGenericArgsMapFromInheritance(currentStruct.get());
        if (hasEntries(map)) calleeType = substituteByMap(calleeType, map);
      }
    }
  }

  // What is still generic belongs to the function itself. Its parameters become unmapped ones
  // before the argument check, since inferGenericArgs returns at once when it finds none.
  if (calleeType.isGeneric()) {
    parser::FunctionDeclaration* function = functionDeclarationOf(symbol.get());
    if (function != nullptr && astutils::symbols::hasGenericParams(symbol.get())) {
      calleeType = typeUtils.instantiateWithUnmappedGenericParams(calleeType, function);
    }
  }

  // signature is what the parameter and return types are read from, while calleeType is what gets
  // recorded. They differ for the system function type, whose first type argument holds the
  // signature.
  ZorvType signature = calleeType;
  if (calleeType.getKind() == Kind::STRUCT && globalSymbolFinder.isSystemFunction(calleeType)) {
    const ZorvType::GenericArgListPtr& functionArgs = calleeType.getGenericArgs();
    signature = functionArgs && !functionArgs->empty() ? functionArgs->front().type : Types::ERROR();
  }
  // In the second branch the temporary ParameterTypes lives until the end of the full expression,
  // so the list it hands out stays valid during the check.
  if (calleeType.isExternal()) {
    tcUtils->typeCheckExternalCall(args.types, node, errorLog);
  } else if (!tcUtils->typeCheckArguments(args.types, ParameterTypes(signature, args.types.size()).get(), node,
                                          errorLog)) {
    return Types::ERROR();
  }
  // Inference rewrites calleeType in place, so signature has to be copied again. For f(x: T): T
  // called with A, the old copy would still return the unmapped T.
  if (calleeType.getKind() == Kind::CALLABLE) {
    genericArgsInferencer->inferGenericArgs(calleeType, node, args.types, errorLog);
    signature = calleeType;
  }
  if (signature.getKind() == Kind::NONE || signature.getKind() == Kind::ERROR) return Types::ERROR();

  if (funcMaybeSendToExternalGetter) {
    for (auto& argument : arguments) funcMaybeSendToExternalGetter->markAllFuncs(argument.get());
  }
  global_annotation::insertType(node->callee.get(), calleeType);
  const ZorvType& returned = signature.getReturnType();
  if (pendingCallOptionalKind) return TypeCreator::createOptional(returned, *pendingCallOptionalKind);
  return returned;
}

ZorvType TypeCheckerImpl::checkThisOrSuperCall(CallExpression* call, ZorvType calleeType) {
  // A generic callee type has to get its type arguments from the place where the call stands; a
  // class without generics goes straight to the constructor check.
  if (calleeType.isGeneric()) {
    // Only a constructor of a class with a recorded owner can call another
    // constructor; elsewhere semantic analysis reports the misplaced call.
    parser::ConstructorDeclaration* constructor = nullptr;
    for (parser::Node* n = call->parent; n != nullptr && constructor == nullptr; n = n->parent) {
      constructor = dyn_cast<parser::ConstructorDeclaration>(n);
    }
    const std::shared_ptr<symbol_table::Struct>* owner =
        constructor != nullptr ? global_annotation::getStructSymbol(constructor) : nullptr;
    if (owner == nullptr || !*owner) {
      getArgumentTypes(call->arguments);
      return Types::ERROR();
    }
    // super takes its arguments from the base as written: in a class that extends Base<A>,
    // super(x) is checked against Base<A>. this is completed from the owner class itself.
    if (parser::isa<parser::SuperExpression>(call->callee)) {
      parser::Type* base =
          astutils::symbols::getOfClassInheritIdNode(dyn_cast<parser::ClassDeclaration>(declaringNode(owner->get())));
      if (base == nullptr) {
        getArgumentTypes(call->arguments);
        return Types::ERROR();
      }
      calleeType = substituteByMap(calleeType, typeUtils.buildGenericArgsMap(global_annotation::getZorvType(base)));
    } else {
      calleeType = typeUtils.substituteGenericParamsOfStruct(calleeType, owner->get());
    }
    if (calleeType.isGeneric()) {
      getArgumentTypes(call->arguments);
      return errorLog.error(ErrorCode::MissingTypeArguments, {call->getLoc()}, {{"symbol", calleeType.toString()}});
    }
  }
  return checkConstructorCall(call, calleeType);
}

// Decides whether the elements of an array can be ordered without a comparison function. An
// element type Foo qualifies when the comparable interface applied to Foo is a base of Foo.
bool TypeCheckerImpl::isSortable(const ZorvType& arrayType) const {
  const ZorvType::GenericArgListPtr elements = typeUtils.getTypeGenericArgs(arrayType);
  const ZorvType element = elements && !elements->empty() ? elements->front().type : Types::VOID();
  if (element.isPrimitiveOrExternal()) return true;
  const std::shared_ptr<symbol_table::Struct> comparable =
      iComparableSymbol ? iComparableSymbol->asStructShared() : nullptr;
  if (!comparable) return false;
  const ZorvType comparableOfElement =
      TypeCreator::createStructWithSingleGenericArg(comparable, element, parser::VarianceKind::NONE);
  if (element.getKind() == Kind::GENERIC_PARAMETER) {
    // A generic parameter is judged by its constraints, and one fitting struct constraint is
    // enough; T bounded by the comparable of T qualifies.
    for (const ZorvType& constraint : genericParameterConstraintTypes(element, globalSymbolFinder)) {
      if (constraint.getKind() != Kind::STRUCT) continue;
      if (constraint == comparableOfElement || comparableOfElement.isBaseOf(constraint)) return true;
    }
    return false;
  }
  return element.getKind() == Kind::STRUCT && comparableOfElement.isBaseOf(element);
}

// ---- New expressions ----

ZorvType TypeCheckerImpl::visitRes(NewExpression* node) {
  ZorvType calleeType = Types::NONE();
  if (node->callee) {
    visitNode(node->callee);
    calleeType = std::move(result);
  }
  Expression* callee = node->callee.get();
  const std::shared_ptr<Symbol> symbol = callee != nullptr ? global_annotation::getSymbolOfDecl(callee) : nullptr;
  if (calleeType.getKind() == Kind::ERROR) {
    getArgumentTypes(node->arguments);
    return Types::ERROR();
  }
  // A class or an interface must have its type arguments written out, as new infers none.
  if (symbol && (symbol->kind == Symbol::Kind::CLASS || symbol->kind == Symbol::Kind::INTERFACE)) {
    if (calleeType.isGeneric()) {
      getArgumentTypes(node->arguments);
      return errorLog.error(ErrorCode::MissingTypeArguments, {node->getLoc()}, {{"symbol", calleeType.toString()}});
    }
    return checkConstructorCall(node, calleeType);
  }
  // The callee is no class or interface here. Arguments are typed in any case, then an external
  // callee gives an external object and anything else is an error.
  getArgumentTypes(node->arguments);
  if (calleeType.isExternalOrExternalFunc()) return Types::EXTERNAL();
  const parser::SourceLocation& at = callee != nullptr ? callee->getLoc() : node->getLoc();
  if (calleeType.getKind() == Kind::CALLABLE) return errorLog.error(ErrorCode::NonExternalFunctionInstantiation, {at});
  // The callee's own text goes into the message when it can be rendered; otherwise a general error
  // is used.
  if (callee != nullptr && astutils::expressions::isStringifiableExpression(callee)) {
    return errorLog.error(ErrorCode::NotInstantiable, {at},
                          {{"symbol", astutils::expressions::identifierExpressionWithThisSuperToString(callee)}});
  }
  return errorLog.error(ErrorCode::NewExpressionCallee, {at});
}

}  // namespace zorv::compiler
