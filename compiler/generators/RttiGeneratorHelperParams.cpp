/*
 * Passes type information for generic parameters at run time: declarations get extra parameters,
 * and calls get matching arguments in front. The two sides agree by convention, as both go from
 * the last generic parameter to the first and handle a function's own parameters before those of
 * its class. Parameters are recorded for each declaration, where createTypeInfoParamRef looks them
 * up. Constructors also store the information in fields, including those addInterfaceFlags left in
 * ctorTypeInfoAssignments, so that step has to run earlier.
 */
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/InternalError.h"
#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/generators/RttiGeneratorHelperImpl.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/FunctionAnnotations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/NodeAnnotations.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/TransformationAnnotations.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using parser::Expression;
using ExprPtr = IRttiGeneratorHelper::ExprPtr;
using Modifiers = parser::Modifiers;

namespace {

// NONE stands for a missing record, so tests of the kind need no pointer check.
const ZorvType& recordedType(Expression* expression) {
  const ZorvType* type = global_annotation::getValidZorvType(expression);
  return type != nullptr ? *type : Types::NONE();
}

// The class or interface a method, constructor or conversion rule belongs to.
std::shared_ptr<symbol_table::Struct> structOf(const parser::Declaration* declaration) {
  // Null when the declaration has no class symbol recorded, so callers test the owner before they
  // use it.
  const auto* symbol = global_annotation::getStructSymbol(declaration);
  return symbol != nullptr ? *symbol : nullptr;
}

// The search starts with node itself and climbs the parent links, so nodes put into the tree need
// their parent set. A null start gives a null result.
parser::ConstructorDeclaration* enclosingConstructor(parser::Node* node) {
  for (parser::Node* walk = node; walk != nullptr; walk = walk->parent) {
    if (parser::isa<parser::ConstructorDeclaration>(walk)) return static_cast<parser::ConstructorDeclaration*>(walk);
  }
  return nullptr;
}

// The function type with `count` more parameters of external type, without names,
// in front: made at once what as many insertions at the first position make.
ZorvType withLeadingTypeInfoParams(const ZorvType& function, size_t count) {
  // With count 2, a function (a: A, b: B) with variadic index 1 becomes (external, external, A,
  // B), with the names empty, empty, a, b and variadic index 3. A negative index is kept as it is.
  ZorvType::TypeList params(count, Types::EXTERNAL());
  if (const auto& declared = function.getParamTypes(-1))
    params.insert(params.end(), declared->begin(), declared->end());
  std::vector<std::string> names(count);
  const std::vector<std::string>& own = function.getParamNames();
  names.insert(names.end(), own.begin(), own.end());
  // Names and types match by position, so a type recorded without names is padded with empty ones
  // up to the number of parameters.
  names.resize(params.size());
  int variadicIndex = function.getVariadicParamIndx();
  if (variadicIndex >= 0) variadicIndex += static_cast<int>(count);
  return TypeCreator::createFunctionTypeParamsByValue(function.getReturnType(), std::move(params), names,
                                                      variadicIndex);
}

// Each call puts its argument in front, so to get A, B before the existing arguments a caller
// inserts B first and then A.
void insertFirst(std::vector<ExprPtr>& arguments, ExprPtr argument, parser::Node* parent) {
  argument->parent = parent;
  arguments.insert(arguments.begin(), std::move(argument));
}

}  // namespace

// ---- Parameters ----

void GenericRttiHelperImpl::addTypeInfoParams(parser::FunctionDeclaration* function, const GenericParams& params) {
  // Goes from last to first, as the loops that insert the arguments do. Turning round one side
  // alone would pair arguments with the wrong parameters.
  for (size_t k = params.size(); k-- > 0;) {
    parser::GenericParameter* param = params[k].get();
    const SymbolPtr symbol = helper.addUniqNameParamTo(function, Types::EXTERNAL());
    // The record on the generic parameter keeps the first symbol it gets, while the record for the
    // function is set on each pass. With two static methods in C<T>, T keeps the symbol of the
    // first one processed, and each method still finds its own.
    if (!transformation_annotation::getGenericParamRttiSym(param)) {
      transformation_annotation::setGenericParamRttiSym(param, symbol);
    }
    transformation_annotation::setFormalParamSymOfGenericTypeInfo(function, param, symbol);
  }
}

void GenericRttiHelperImpl::addTypeInfoParamsToFunction(parser::FunctionDeclaration* function) {
  if (function == nullptr || !function->body) return;
  // The function's own parameters are handled before those of its class, and addTypeInfoArgsToCall
  // makes its insertions in the same order.
  if (function->genericParams && !function->genericParams->empty())
    addTypeInfoParams(function, *function->genericParams);
  // Only static methods also take the parameters of their class. The same three conditions stand
  // in addTypeInfoArgsToStaticMethodCall and must change together with these, or calls and
  // declarations no longer agree on the number of arguments.
  if (!modifiers.fromNode(function).modifiers.test(Modifiers::STATIC) ||
      !global_annotation::hasStructSymbol(function) || annotation::isMarkedAsNoGenericRttiParams(function)) {
    return;
  }
  const auto owner = structOf(function);
  if (const GenericParams* params = owner ? astutils::symbols::getGenericParameterNodesBlock(owner.get()) : nullptr) {
    addTypeInfoParams(function, *params);
  }
}

void GenericRttiHelperImpl::addTypeInfoParamsToConstructor(parser::ConstructorDeclaration* constructor) {
  if (constructor == nullptr || !constructor->body) return;
  const auto owner = structOf(constructor);
  const GenericParams* params = owner ? astutils::symbols::getGenericParameterNodesBlock(owner.get()) : nullptr;
  if (params == nullptr || params->empty()) return;
  parser::Structure* classDecl = astutils::symbols::getStructNode(owner.get());
  // For C<T>, the constructor gains a parameter p, the class gets a field for T, and p is assigned
  // to that field. Recording p for T is what lets the second loop find it.
  for (size_t k = params->size(); k-- > 0;) {
    parser::GenericParameter* param = params->at(k).get();
    const SymbolPtr symbol = helper.addUniqNameParamTo(constructor, Types::EXTERNAL());
    const SymbolPtr field = helper.createGenericTypeInfoField(classDecl, param);
    helper.addParamToSymAssignment(field, symbol, constructor);
    transformation_annotation::setFormalParamSymOfGenericTypeInfo(constructor, param, symbol);
  }
  // The entries come from addInterfaceFlags. If it has not run for this class, nothing is found
  // here and the constructor sets no interface fields.
  const auto found = ctorTypeInfoAssignments.find(static_cast<symbol_table::Class*>(owner.get()));
  if (found == ctorTypeInfoAssignments.end()) return;
  for (const auto& [interfaceField, type] : found->second) {
    // If C<T> implements J<T>, the entry pairs J's field with T. The class gets a second field
    // named like J's, and the constructor assigns it the same p that goes into C's own field, so a
    // test through J reads the information for T.
    const SymbolPtr copy =
        creator.createField(Types::EXTERNAL(), classDecl, {AstNodeCreator::FieldOpt::PLACEHOLDER_INIT});
    if (auto* declarator = parser::dyn_cast<parser::VariableDeclarator>(copy->node)) {
      annotation::markAsTargetedByDce(declarator);
      global_annotation::setNameSameAs(declarator, interfaceField);
    }
    parser::GenericParameter* param = genericParamNodeOf(type);
    const SymbolPtr source = transformation_annotation::getFormalParamSymOfGenericTypeInfo(constructor, param);
    if (source) helper.addParamToSymAssignment(copy, source, constructor);
  }
}

ExprPtr GenericRttiHelperImpl::createTypeInfoParamRef(parser::Declaration* declaration, const ZorvType& type,
                                                      const ScopePtr& scope) {
  // A null result means that this declaration holds no information for the type: it has no generic
  // parameter node, there is no declaration, or no parameter was recorded for the pair. Callers
  // have to test for it.
  parser::GenericParameter* param = genericParamNodeOf(type);
  if (param == nullptr || declaration == nullptr) return nullptr;
  const SymbolPtr symbol = transformation_annotation::getFormalParamSymOfGenericTypeInfo(declaration, param);
  if (!symbol) return nullptr;
  return creator.createIdentifier(symbol, scope);
}

// ---- Arguments ----

void GenericRttiHelperImpl::addTypeInfoArgs(parser::Expression* node, parser::Expression* callee,
                                            std::vector<ExprPtr>& arguments, const ZorvType::GenericArgList& args,
                                            parser::Declaration* declaration) {
  // Copied, since insertType at the end replaces the record it is read from.
  const ZorvType calleeType = recordedType(callee);
  const ScopePtr scope = node->scope.lock();
  // A callable callee gets a parameter for each argument beyond its parameters.
  const bool callable = calleeType.getKind() == ZorvType::Kind::CALLABLE;
  size_t formal = calleeType.getFormalParamsNumber();
  size_t added = 0;
  // Backwards, because each argument goes in front: for the type arguments <A, T> and a call f(x),
  // the list grows from x to T, x and then to A, T, x.
  for (size_t k = args.size(); k-- > 0;) {
    const ZorvType& argument = args[k].type;
    // A generic parameter stands for a different type on each use, so its information comes
    // through declaration, the enclosing generic code. Other types refer to their own object.
    ExprPtr info = argument.getKind() == ZorvType::Kind::GENERIC_PARAMETER
                       ? createTypeInfoExpr(argument, scope, declaration)
                       : createRttiObjectRef(argument, scope);
    insertFirst(arguments, std::move(info), node);
    // The comparison uses the argument list after the insertion. With one parameter, one written
    // argument and two type arguments, 1 < 2 and then 2 < 3 hold, so added ends at 2.
    if (callable && formal < arguments.size()) {
      ++formal;
      ++added;
    }
  }
  global_annotation::insertType(callee, added == 0 ? calleeType : withLeadingTypeInfoParams(calleeType, added));
}

void GenericRttiHelperImpl::addTypeInfoArgsToNew(parser::NewExpression* newExpr, parser::Declaration* declaration) {
  if (newExpr == nullptr || !newExpr->callee) return;
  SymbolPtr constructor = global_annotation::getSymbolOfDecl(newExpr->callee.get());
  // When type arguments are written out, the callee is an instantiation node, and the symbol may
  // be recorded on the expression inside it.
  if (!constructor && parser::isa<parser::GenericInstantiation>(newExpr->callee)) {
    constructor = global_annotation::getSymbolOfDecl(
        static_cast<parser::GenericInstantiation*>(newExpr->callee.get())->expression.get());
  }
  auto* node = constructor ? parser::dyn_cast<parser::Node>(constructor->node) : nullptr;
  // Type-information parameters are added to constructor declarations, so a symbol with some other
  // node gets no arguments here.
  if (node == nullptr || !parser::isa<parser::ConstructorDeclaration>(node)) return;
  const auto owner = structOf(static_cast<parser::ConstructorDeclaration*>(node));
  if (!owner || !astutils::symbols::hasGenericParams(owner.get())) return;
  // Read from the type of the whole new expression and not from its callee, so it does not matter
  // whether the arguments were written there.
  const auto& args = recordedType(newExpr).getGenericArgs();
  if (!args) return;
  addTypeInfoArgs(newExpr, newExpr->callee.get(), newExpr->arguments, *args, declaration);
}

// Handles this(...) and super(...). It returns false before anything has been changed, so the
// caller can go on with its general handling; true means that the call is finished.
bool GenericRttiHelperImpl::addTypeInfoArgsToCtorCall(parser::CallExpression* call) {
  const bool isSuper = parser::isa<parser::SuperExpression>(call->callee);
  if (!isSuper && !parser::isa<parser::ThisExpression>(call->callee)) return false;
  parser::ConstructorDeclaration* constructor = enclosingConstructor(call->parent);
  const auto owner = constructor != nullptr ? structOf(constructor) : nullptr;
  if (!owner || owner->kind != symbol_table::Symbol::Kind::CLASS) return false;
  const ScopePtr scope = call->scope.lock();

  std::vector<ZorvType> passed;  // the generic-parameter types of the called constructor's class, mapped
  if (isSuper) {
    std::shared_ptr<symbol_table::Struct> base;
    if (const SymbolPtr called = global_annotation::getSymbolOfDecl(call->callee.get())) {
      if (auto* calledNode = parser::dyn_cast<parser::Node>(called->node)) {
        if (parser::isa<parser::ConstructorDeclaration>(calledNode))
          base = structOf(static_cast<parser::Declaration*>(calledNode));
      }
    }
    // The called constructor decides the base class if its symbol is known; otherwise the base
    // recorded for the owner is used.
    if (!base && owner->hasBaseClass) base = owner->getBaseClassShared();
    if (!base || !astutils::symbols::hasGenericParams(base.get())) return false;
    // Expresses the base's parameters in the owner's terms. For D<T> extending B<T, A>, passed
    // becomes T, A, and super(x) turns into super(information for T, object of A, x).
    const auto maps = typeUtils.buildGenericArgsMapsFromAncestor(base.get(), owner.get());
    if (maps.empty() || !maps.front()) common::internalError("unordered_map::at: key not found");
    for (const ZorvType& param : astutils::symbols::getGenericParametersAsTypes(base.get())) {
      const auto found = maps.front()->find(param);
      if (found == maps.front()->end()) common::internalError("unordered_map::at: key not found");
      passed.push_back(found->second.type);
    }
  } else {
    if (!astutils::symbols::hasGenericParams(owner.get())) return false;
    // A this(...) call stays within the class, so its parameters stand for themselves: in C<T>,
    // this(x) hands on the information for T in front of x.
    passed = astutils::symbols::getGenericParametersAsTypes(owner.get());
  }

  const ZorvType calleeType = recordedType(call->callee.get());
  for (size_t k = passed.size(); k-- > 0;) {
    const ZorvType& argument = passed[k];
    // The enclosing constructor is the declaration here, so a generic parameter is resolved in its
    // context.
    ExprPtr info = argument.getKind() == ZorvType::Kind::GENERIC_PARAMETER
                       ? createTypeInfoExpr(argument, scope, constructor)
                       : createRttiObjectRef(argument, scope);
    insertFirst(call->arguments, std::move(info), call);
  }
  // The loop added one argument for each passed type, so the size of passed is also the number of
  // parameters to add, without the counting that addTypeInfoArgs does.
  const bool widened = calleeType.getKind() == ZorvType::Kind::CALLABLE && !passed.empty();
  global_annotation::insertType(call->callee.get(),
                                widened ? withLeadingTypeInfoParams(calleeType, passed.size()) : calleeType);
  return true;
}

void GenericRttiHelperImpl::addTypeInfoArgsToStaticMethodCall(parser::CallExpression* call,
                                                              parser::FunctionDeclaration* function,
                                                              parser::Declaration* declaration) {
  if (!modifiers.fromNode(function).modifiers.test(Modifiers::STATIC) ||
      !global_annotation::hasStructSymbol(function) || annotation::isMarkedAsNoGenericRttiParams(function)) {
    return;
  }
  const auto owner = structOf(function);
  if (!owner || !astutils::symbols::hasGenericParams(owner.get())) return;
  Expression* callee = call->callee.get();
  // Unwrapped only to find out where the class comes from; the arguments below are still added
  // with the full callee of the call, whose type is the one to update.
  if (parser::isa<parser::GenericInstantiation>(callee)) {
    callee = static_cast<parser::GenericInstantiation*>(callee)->expression.get();
  }
  // If no case below finds a class type with generic arguments, the call is left as it is.
  ZorvType structType;
  if (parser::isa<parser::MemberExpression>(callee)) {
    // In C<A>.f(), the object of the member expression is C<A>, and its type supplies A for the
    // class's parameter.
    structType = recordedType(static_cast<parser::MemberExpression*>(callee)->object.get());
  } else if (parser::isa<parser::Identifier>(callee)) {
    auto* id = static_cast<parser::Identifier*>(callee);
    // An identifier may carry the object type of a member expression. It is asked first, because
    // the caller's class need not be the class of the called method.
    if (transformation_annotation::hasOriginalMemExprObjectType(id)) {
      structType = transformation_annotation::getOriginalMemExprObjectType(id);
    } else if (declaration != nullptr) {
      // An unqualified call inside the class: its own parameters in the caller's context.
      if (const auto callerStruct = structOf(declaration)) structType = typeUtils.getThisType(callerStruct);
    }
  }
  if (!structType.hasGenericArgs() || !structType.getGenericArgs()) return;
  // structType is a local copy, so the argument list stays valid while the callee's recorded type
  // is replaced.
  addTypeInfoArgs(call, call->callee.get(), call->arguments, *structType.getGenericArgs(), declaration);
}

void GenericRttiHelperImpl::addTypeInfoArgsToCall(parser::CallExpression* call, parser::Declaration* declaration) {
  if (call == nullptr || !call->callee) return;
  // Only this(...) and super(...) call a constructor; the test is made here, so
  // that other calls do not enter the constructor case.
  if ((parser::isa<parser::SuperExpression>(call->callee) || parser::isa<parser::ThisExpression>(call->callee)) &&
      addTypeInfoArgsToCtorCall(call)) {
    return;
  }
  // Read in place: most calls pass no type information, and only those copy the type.
  const ZorvType& recorded = recordedType(call->callee.get());
  if (recorded.getKind() != ZorvType::Kind::CALLABLE) return;
  if (recorded.hasGenericArgs() && recorded.getGenericArgs()) {
    // A copy: the callee's record is replaced below.
    const ZorvType calleeType = recorded;
    // The callee's new type drops the arguments: inferred ones are kept on the call,
    // as written ones are in the callee.
    if (!parser::isa<parser::GenericInstantiation>(call->callee)) {
      annotation::setInferredGenericArgs(call, calleeType.getGenericArgs());
    }
    const ZorvType::GenericArgList args = *calleeType.getGenericArgs();
    addTypeInfoArgs(call, call->callee.get(), call->arguments, args, declaration);
  }
  Expression* callee = call->callee.get();
  const symbol_table::Symbol* called = global_annotation::getSymbolOfDecl(callee).get();
  if (called == nullptr && parser::isa<parser::GenericInstantiation>(callee)) {
    called =
        global_annotation::getSymbolOfDecl(static_cast<parser::GenericInstantiation*>(callee)->expression.get()).get();
  }
  auto* node = called != nullptr ? parser::dyn_cast<parser::Node>(called->node) : nullptr;
  // This step works on the type already widened for the function's own arguments. For a static
  // f<R>(x) in C<T>, called as C<A>.f<B>(x), the arguments go from x to B, x and then to A, B, x,
  // and the parameter count goes from 1 to 2 to 3.
  if (parser::isa<parser::FunctionDeclaration>(node)) {
    addTypeInfoArgsToStaticMethodCall(call, static_cast<parser::FunctionDeclaration*>(node), declaration);
  }
}

}  // namespace zorv::compiler
