// Typing of the expressions whose type comes from their context or their
// parts: this, super, array and dictionary literals, function expressions,
// properties, groups and sequences.

#include <vector>

#include "compiler/casts/CastChecker.h"
#include "compiler/casts/CommonTypeCache.h"
#include "compiler/diagnostics/ErrorLog.h"
#include "compiler/services/AstUtilsSymbols.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/typecheck/TypeCheckerImpl.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

using CommonTypeOpt = CastChecker::CommonTypeOpt;
using CommonTypeOptOut = CastChecker::CommonTypeOptOut;

// Both kinds mean that the list gave no usable element type. Array and dictionary literals test
// for a failed element first, so what reaches this check is a list without a common type.
bool isErrorOrNone(const ZorvType& type) {
  return type.getKind() == ZorvType::Kind::ERROR || type.getKind() == ZorvType::Kind::NONE;
}

}  // namespace

ZorvType TypeCheckerImpl::visitRes(parser::ThisExpression* node) {
  const ZorvType& expected = returnTypes.empty() ? Types::NONE() : returnTypes.back();
  // Inside a function whose return type is already ERROR, the expression becomes ERROR too, with
  // no report from here.
  if (expected.getKind() == ZorvType::Kind::ERROR) return Types::ERROR();
  // One of the three flags is enough: entering a method or constructor clears inClassBody and sets
  // inMethod or inConstructor instead, while a field initialiser is still directly in the class
  // body.
  if ((inClassBody || inConstructor || inMethod) && currentStruct) {
    global_annotation::setSymbolNodeRefersTo(node, currentStruct);
    if (!astutils::symbols::hasGenericParams(currentStruct.get())) return currentStructType;
    // A cache of one entry, keyed by the struct symbol. Several uses of this inside one generic
    // class call getThisType once; the first use in another generic class replaces the entry. Type
    // and owner must change together, or a class would get the type of another.
    if (genericThisOwner != currentStruct) {
      genericThisType = typeUtils.getThisType(currentStruct);
      genericThisOwner = currentStruct;
    }
    return genericThisType;
  }
  // An external function may use the JavaScript meaning of this.
  if (expected.isExternal()) return Types::EXTERNAL();
  return errorLog.error(ErrorCode::ThisOutsideClass, {node->getLoc()});
}

ZorvType TypeCheckerImpl::visitRes(parser::SuperExpression* node) {
  const ZorvType& expected = returnTypes.empty() ? Types::NONE() : returnTypes.back();
  if (expected.getKind() == ZorvType::Kind::ERROR) return Types::ERROR();
  // The context test is the one used for this, but there is no fallback for external functions:
  // outside a class, super is an error whatever the return type.
  if (!(inClassBody || inConstructor || inMethod) || !currentStruct) {
    return errorLog.error(ErrorCode::SuperOutsideSubclass, {node->getLoc()});
  }
  // The cast gives null when the current struct is an interface, so super there ends in the same
  // error as in a class without a base.
  auto* declaration = parser::dyn_cast<parser::ClassDeclaration>(tree_steps::nodeOf(currentStruct.get()));
  if (!currentStruct->hasBaseClass || declaration == nullptr) {
    return errorLog.error(ErrorCode::SuperWithoutBase, {node->getLoc()}, {{"symbol", currentStruct->fqn}});
  }
  ZorvType superType = typeUtils.getSuperType(declaration);
  // The expression refers to the class it stands in, not to its base.
  if (superType.getKind() != ZorvType::Kind::ERROR) global_annotation::setSymbolNodeRefersTo(node, currentStruct);
  return superType;
}

ZorvType TypeCheckerImpl::visitRes(parser::ArrayExpression* node) {
  std::vector<ZorvType> types;
  const size_t count = node->elements.size();
  // The count is fixed before the loop, so elements added while visiting are not typed here, and
  // the second test ends the loop if the list shrinks. Indexing again on each turn stays valid
  // when the vector reallocates, where an iterator would not.
  for (size_t i = 0; i < count && i < node->elements.size(); ++i) {
    if (node->elements[i]) {
      visitNode(node->elements[i]);
      // The visit leaves its type in the shared member result, which the next visit overwrites, so
      // it is copied out at once.
      types.push_back(result);
    } else {
      // An elision holds undefined.
      types.push_back(Types::EXTERNAL());
    }
  }
  // An array of elisions alone does not end here, since an elision adds an entry to the list.
  if (types.empty()) return TypeCreator::createEmptyArray(1);

  CastChecker::CommonTypeOptOuts out;
  const ZorvType common = castChecker->getCommonTypeOfList(types, {CommonTypeOpt::NO_EXISTENT}, &out);
  if (out.test(CommonTypeOptOut::ERROR_ELEMENT)) return Types::ERROR();
  if (isErrorOrNone(common)) return errorLog.error(ErrorCode::ArrayLiteralWithoutType, {node->getLoc()});
  // An external element type folds into the plain MIXED_ARRAY instead of becoming an array type
  // built around it.
  if (common.getKind() == ZorvType::Kind::MIXED_ARRAY || common.isExternalOrExternalFunc()) {
    return ZorvType(ZorvType::Kind::MIXED_ARRAY);
  }
  // The literal adds one level to its elements: in [[], []] both elements are empty arrays of
  // depth 1, so the whole is an empty array of depth 2.
  if (common.getKind() == ZorvType::Kind::EMPTY_ARRAY)
    return TypeCreator::createEmptyArray(common.countArrayDepth() + 1);
  return arrayLiteralType(common, out.test(CommonTypeOptOut::ALL_TO_EXTERNAL));
}

ZorvType TypeCheckerImpl::arrayLiteralType(const ZorvType& common, bool toExternal) {
  for (const ArrayLiteralTypeEntry& entry : arrayLiteralTypes) {
    // Equal types may still differ in their parameter names, which the array keeps.
    if (entry.toExternal == toExternal && entry.common == common && sameParameterNames(entry.common, common)) {
      return entry.array;
    }
  }
  ZorvType array = TypeCreator::createArrayType(common, 1, parser::VarianceKind::NONE);
  // Elements that all convert to external also fit an external[] reading.
  if (toExternal && !array.hasMixedArrayAsMultiChoice()) {
    array = TypeCreator::addToMultiChoice(array, ZorvType(ZorvType::Kind::MIXED_ARRAY));
  }
  // The first 16 entries are appended. After that, new ones overwrite the slots in turn, with the
  // index going from 15 back to 0, so the linear search above stays short.
  constexpr size_t CAPACITY = 16;
  if (arrayLiteralTypes.size() < CAPACITY) {
    arrayLiteralTypes.push_back({common, toExternal, array});
  } else {
    arrayLiteralTypes[nextArrayLiteralSlot] = {common, toExternal, array};
    nextArrayLiteralSlot = (nextArrayLiteralSlot + 1) % CAPACITY;
  }
  return array;
}

// The key is visited for its own checks, and only the value gives the type. Object literals do not
// come through here; they visit key and value themselves.
ZorvType TypeCheckerImpl::visitRes(parser::Property* node) {
  visitNode(node->key);
  if (!node->value) return Types::NONE();
  visitNode(node->value);
  return result;
}

ZorvType TypeCheckerImpl::visitRes(parser::ObjectExpression* node) {
  std::vector<ZorvType> values;
  const size_t count = node->properties.size();
  for (size_t i = 0; i < count && i < node->properties.size(); ++i) {
    parser::Property* property = node->properties[i].get();
    if (property == nullptr) continue;
    visitNode(property->key);
    if (property->value) {
      visitNode(property->value);
      values.push_back(result);
    } else {
      // A property without a value still takes part in the common type, as NONE.
      values.push_back(Types::NONE());
    }
  }
  const bool stdLib = globalSymbolFinder.isStdLibUsed();
  if (values.empty()) return stdLib ? TypeCreator::createEmptyDict() : ZorvType(ZorvType::Kind::MIXED_DICT);

  CastChecker::CommonTypeOptOuts out;
  const ZorvType common = castChecker->getCommonTypeOfList(values, {CommonTypeOpt::NO_EXISTENT}, &out);
  if (out.test(CommonTypeOptOut::ERROR_ELEMENT)) return Types::ERROR();
  // A common type that is itself MIXED_DICT skips both tests, so with the standard library the
  // literal becomes a dictionary with such values.
  if (common.getKind() != ZorvType::Kind::MIXED_DICT) {
    if (common.isExternalLike()) return ZorvType(ZorvType::Kind::MIXED_DICT);
    if (isErrorOrNone(common)) return errorLog.error(ErrorCode::DictionaryLiteralWithoutType, {node->getLoc()});
  }
  const bool allToExternal = out.test(CommonTypeOptOut::ALL_TO_EXTERNAL);
  // Without the standard library the only type for a literal is MIXED_DICT, which fits only if all
  // values convert to external.
  if (!stdLib) {
    if (allToExternal) return ZorvType(ZorvType::Kind::MIXED_DICT);
    return errorLog.error(ErrorCode::DictionaryLiteralWithoutType, {node->getLoc()});
  }
  ZorvType dictionary = TypeCreator::createDict(common, globalSymbolFinder);
  if (allToExternal && dictionary.getKind() != ZorvType::Kind::EMPTY_DICT) {
    dictionary = TypeCreator::addToMultiChoice(dictionary, ZorvType(ZorvType::Kind::MIXED_DICT));
  }
  return dictionary;
}

ZorvType TypeCheckerImpl::visitRes(parser::FunctionExpression* node) {
  const common::Guard restoreContext = enterFunctionExpressionContext();
  ZorvType returnType = Types::NONE();
  if (node->returnType) {
    node->returnType->accept(this);
    returnType = result;
  }
  checkVariadicParameters(node);
  for (const std::unique_ptr<parser::Parameter>& parameter : node->params) {
    if (parameter) parameter->accept(this);
  }
  if (node->id) visitNode(node->id.get());
  // Pushed after the parameters, so whatever they contain is checked against the enclosing return
  // type and only the body against this one. At the end the guards run in reverse order: the
  // return type is popped, then the context flags are restored.
  const common::Guard popReturnType = pushReturnType(std::move(returnType));
  if (node->body) visitNode(node->body.get());
  return TypeCreator::getTypeOfNode(node);
}

ZorvType TypeCheckerImpl::visitRes(parser::GroupExpression* node) {
  if (!node->expression) return Types::NONE();
  visitNode(node->expression);
  return result;
}

ZorvType TypeCheckerImpl::visitRes(parser::SequenceExpression* node) {
  if (node->expressions.empty()) return Types::ERROR();
  ZorvType last = Types::NONE();
  const size_t count = node->expressions.size();
  for (size_t i = 0; i < count && i < node->expressions.size(); ++i) {
    if (node->expressions[i]) {
      visitNode(node->expressions[i]);
      // All expressions are visited, but only the last one counts: (a, b) has the type of b, and a
      // null last entry gives NONE even after typed ones.
      last = result;
    } else {
      last = Types::NONE();
    }
  }
  return last;
}

}  // namespace zorv::compiler
