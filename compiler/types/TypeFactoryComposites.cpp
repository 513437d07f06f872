// Types built from other types: arrays, dictionaries, optional and multi-choice
// types, class types with generic arguments, keyword types and function types.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/InternalError.h"
#include "compiler/types/Alternatives.h"
#include "compiler/types/Array.h"
#include "compiler/types/Callable.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/Optional.h"
#include "compiler/types/StructObj.h"
#include "compiler/types/TypeFactory.h"
#include "parser/ast/BasicNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

using Kind = ZorvType::Kind;
using parser::VarianceKind;
using Form = type::Alternatives::Form;

namespace {

// A multi-choice with more alternatives than this makes the containers of its
// alternatives a described multi-choice rather than a listed one.
constexpr size_t LISTED_ALTERNATIVES = 4096;

// Decides whether containers over a multi-choice are kept as one description holding the element
// type, or as a list with one container per alternative. An element that is itself described stays
// described, which avoids expanding it. A listed one is expanded up to 4096 alternatives and
// described from 4097 on. The element must be a multi-choice, because its alternatives are used
// without a null check.
bool describesContainers(const ZorvType& element) {
  const type::Alternatives* alternatives = element.getAlternatives();
  return !alternatives->isListed() || alternatives->listed().size() > LISTED_ALTERNATIVES;
}

}  // namespace

// ---- Arrays and dictionaries ----

ZorvType TypeFactory::createArrayType(const ZorvType& element, uint32_t depth, VarianceKind variance) {
  switch (element.getKind()) {
    case Kind::MIXED_ARRAY:
      return element;
    case Kind::AMBIGUOUS_INTEGRAL: {
      // The description records the element but neither depth nor variance, so only a one-level
      // array without variance can use it. Other arrays are listed whatever the size: depth 2 over
      // 5000 alternatives goes through the loop 5000 times.
      if (depth == 1 && variance == VarianceKind::NONE && describesContainers(element)) {
        return ZorvType::createDescribedMultiChoice(
            std::make_shared<type::Alternatives>(Form::ARRAYS, element, nullptr, false));
      }
      ZorvType::MultiChoiceSet arrays;
      // The recursion applies the single-element rules to each alternative. Two external-like
      // alternatives both become EXTERNAL, which the set holds once.
      for (const auto& alternative : element.splitMultiChoiceTypes()) {
        arrays.insert_back(createArrayType(alternative, depth, variance));
      }
      return ZorvType::createAmbiguousIntegral(std::move(arrays));
    }
    default:
      break;
  }
  // Stands after the switch so that a multi-choice is split first and each alternative is tested
  // by itself.
  if (element.isExternalLike()) return Types::EXTERNAL();
  // One level deeper, whatever depth was asked for.
  if (element.getKind() == Kind::EMPTY_ARRAY) return ZorvType::createEmptyArray(element.countArrayDepth() + 1);
  return ZorvType(std::make_shared<type::Array>(element, depth, variance));
}

ZorvType TypeFactory::createEmptyArray(uint32_t depth) { return ZorvType::createEmptyArray(depth); }

ZorvType TypeFactory::createDict(const ZorvType& value, const StructPtr& dictionary) {
  // Without the library there is no dictionary class to build on.
  if (!dictionary) return Types::ERROR();
  const auto dictOf = [&](const ZorvType& element) {
    return createStructWithSingleGenericArg(dictionary, element, VarianceKind::NONE);
  };
  // The nested form used for a MIXED_DICT value, where the inner dictionary's values are EXTERNAL.
  const auto dictOfDictOfExternal = [&] { return dictOf(dictOf(Types::EXTERNAL())); };

  switch (value.getKind()) {
    case Kind::AMBIGUOUS_INTEGRAL: {
      // With no depth or variance to carry, the element alone decides here. The dictionary class
      // goes into the description as its container class.
      if (describesContainers(value)) {
        return ZorvType::createDescribedMultiChoice(
            std::make_shared<type::Alternatives>(Form::DICTIONARIES, value, dictionary, false));
      }
      ZorvType::MultiChoiceSet dicts;
      for (const auto& alternative : value.splitMultiChoiceTypes()) {
        // A mixed dictionary adds two alternatives where others add one. For {MIXED_DICT, T} with
        // an ordinary T, the result lists the dictionary of dictionaries of EXTERNAL, then
        // MIXED_DICT, then the dictionary of T.
        if (alternative.getKind() == Kind::MIXED_DICT) {
          dicts.insert_back(dictOfDictOfExternal());
          dicts.insert_back(Types::MIXED_DICT());
        } else if (alternative.isExternalLike()) {
          // As one of several alternatives, an external-like type is replaced by EXTERNAL before
          // it is wrapped, unlike in the default case below.
          dicts.insert_back(dictOf(Types::EXTERNAL()));
        } else {
          dicts.insert_back(dictOf(alternative));
        }
      }
      return ZorvType::createAmbiguousIntegral(std::move(dicts));
    }
    case Kind::MIXED_DICT:
      return ZorvType::createAmbiguousIntegral(ZorvType::MultiChoiceSet{dictOfDictOfExternal(), Types::MIXED_DICT()});
    case Kind::EMPTY_DICT:
      // The depth grows instead of a class type being built: createEmptyDict gives depth 1, so a
      // dictionary over it has depth 2.
      return ZorvType::createEmptyDict(value.getEmptyDictDepth() + 1);
    default:
      // A plain external-like value stays the argument.
      return dictOf(value);
  }
}

ZorvType TypeFactory::createEmptyDict() { return ZorvType::createEmptyDict(1); }

// ---- Optional and multi-choice types ----

ZorvType TypeFactory::createOptional(ZorvType type, ZorvType::OptionalKind kind) {
  if (type.isExternal()) return type;
  if (type.getKind() == Kind::OPTIONAL) {
    // An optional is rebuilt over its base type with both kinds combined, so no second Optional
    // layer is added around the first.
    return ZorvType(std::make_shared<type::Optional>(type.getOptionalBaseType(),
                                                     type::Optional::combineKinds(type.getOptionalKind(), kind)));
  }
  return ZorvType(std::make_shared<type::Optional>(std::move(type), kind));
}

// Unlike createOptional, both leave external callables unwrapped.
ZorvType TypeFactory::createNullable(ZorvType type) {
  // Testing first returns an already nullable type as it is, without building another Optional for
  // it.
  if (type.isNullable() || type.isExternalOrExternalFunc()) return type;
  return createOptional(std::move(type), ZorvType::OptionalKind::NULLABLE);
}

ZorvType TypeFactory::createExistent(ZorvType type) {
  // A nullable type that is not yet existent passes this test, and createOptional then combines
  // the two kinds.
  if (type.isExistent() || type.isExternalOrExternalFunc()) return type;
  return createOptional(std::move(type), ZorvType::OptionalKind::EXISTENT);
}

ZorvType TypeFactory::createMultiChoice(ZorvType::MultiChoiceSet&& alternatives) {
  return ZorvType::createAmbiguousIntegral(std::move(alternatives));
}

ZorvType TypeFactory::addToMultiChoice(const ZorvType& m, const ZorvType& t) {
  // A type already present keeps its place; it is not moved to the end.
  if (m.hasTypeAsMultiChoice(t)) return m;
  // A described set of containers appends its mixed kind as a flag.
  if (const type::Alternatives* described = m.getAlternatives(); described != nullptr && !described->isListed()) {
    const Form form = described->getForm();
    if ((form == Form::ARRAYS && t.getKind() == Kind::MIXED_ARRAY) ||
        (form == Form::DICTIONARIES && t.getKind() == Kind::MIXED_DICT)) {
      // The final true is the mixed flag, which createArrayType and createDict leave false. Form,
      // inner type and container class carry over, so the set gains an alternative without being
      // expanded.
      return ZorvType::createDescribedMultiChoice(
          std::make_shared<type::Alternatives>(form, described->getInner(), described->getContainerClass(), true));
    }
  }
  ZorvType::MultiChoiceSet alternatives;
  if (m.getKind() == Kind::AMBIGUOUS_INTEGRAL) {
    // A described set that gets this far is split into a full list, since its description has a
    // flag for the mixed kind but no room for another type.
    alternatives = m.splitMultiChoiceTypes();
  } else {
    alternatives.insert_back(m);
  }
  alternatives.insert_back(t);
  return ZorvType::createAmbiguousIntegral(std::move(alternatives));
}

ZorvType TypeFactory::addToMultiChoiceAsFirst(const ZorvType& m, const ZorvType& t) {
  ZorvType::MultiChoiceSet alternatives;
  if (m.getKind() == Kind::AMBIGUOUS_INTEGRAL) {
    alternatives = m.splitMultiChoiceTypes();
    // Erasing first lets t reach the front even when m already holds it: {A, B, C} with B becomes
    // {B, A, C}.
    alternatives.erase(t);
  } else {
    alternatives.insert_back(m);
  }
  alternatives.insert_front(t);
  return ZorvType::createAmbiguousIntegral(std::move(alternatives));
}

// ---- Class types with arguments, keyword types ----

ZorvType TypeFactory::createStruct(const StructPtr& symbol, const GenericArgList& args) {
  // Copies the arguments into a new shared list, while the overloads taking a pointer pass the
  // caller's list on without copying.
  return createStruct(symbol, std::make_shared<const GenericArgList>(args));
}

ZorvType TypeFactory::createStruct(const StructPtr& symbol, GenericArgListPtr args) {
  return ZorvType(Kind::STRUCT, std::make_shared<type::StructObj>(symbol, std::move(args)));
}

ZorvType TypeFactory::createStruct(const ZorvType& type, const GenericArgList& args) {
  // Only the symbol is taken from the type. Arguments it already has are replaced, not merged: a
  // type with argument X given Y ends with Y alone.
  return createStruct(type.getStructSymbol(), args);
}

ZorvType TypeFactory::createStruct(const ZorvType& type, GenericArgListPtr args) {
  return createStruct(type.getStructSymbol(), std::move(args));
}

ZorvType TypeFactory::createStructWithSingleGenericArg(const StructPtr& symbol, const ZorvType& arg,
                                                       VarianceKind variance) {
  return createStruct(symbol, std::make_shared<const GenericArgList>(GenericArgList{GenericArgType(arg, variance)}));
}

ZorvType TypeFactory::createSimpleBuiltIn(type::Base::Kind kind) { return ZorvType(type::Base(kind)); }

// ---- Function types ----

namespace {

ZorvType buildCallable(type::Callable::Builder& builder) { return ZorvType(builder.build()); }

}  // namespace

ZorvType TypeFactory::createFunctionType(const ZorvType& returnType, TypeListPtr params,
                                         const std::vector<std::string>& names, int variadicIndex) {
  // Only the return type is tested; an ERROR among the parameters stays in the list.
  if (returnType.getKind() == Kind::ERROR) return Types::ERROR();
  type::Callable::Builder builder;
  builder.setReturnType(returnType)
      .setParamTypes(std::move(params))
      .setParamNames(names)
      .setVariadicParamIndx(variadicIndex);
  return buildCallable(builder);
}

ZorvType TypeFactory::createGenericFunctionType(const ZorvType& returnType, TypeListPtr params,
                                                const std::vector<std::string>& names, int variadicIndex,
                                                TypeListPtr genericParams) {
  // Not yet given arguments: an empty argument-list pointer.
  return createInstantiatedGenericFunctionType(returnType, std::move(params), names, variadicIndex,
                                               std::move(genericParams), nullptr);
}

ZorvType TypeFactory::createInstantiatedGenericFunctionType(const ZorvType& returnType, TypeListPtr params,
                                                            const std::vector<std::string>& names, int variadicIndex,
                                                            TypeListPtr genericParams, GenericArgListPtr genericArgs) {
  // Covers createGenericFunctionType as well, which ends in this method.
  if (returnType.getKind() == Kind::ERROR) return Types::ERROR();
  type::Callable::Builder builder;
  builder.setReturnType(returnType)
      .setParamTypes(std::move(params))
      .setParamNames(names)
      .setVariadicParamIndx(variadicIndex)
      .setGenericParams(std::move(genericParams))
      .setGenericArgs(std::move(genericArgs));
  return buildCallable(builder);
}

ZorvType TypeFactory::createFunctionTypeParamsByValue(const ZorvType& returnType, TypeList&& params,
                                                      const std::vector<std::string>& names, int variadicIndex) {
  return createFunctionType(returnType, std::make_shared<const TypeList>(std::move(params)), names, variadicIndex);
}

ZorvType TypeFactory::createFunctionTypeWithDifferentParams(const ZorvType& f, TypeListPtr params,
                                                            std::vector<std::string> names) {
  // Three parameters without names get three empty strings. A name list that is not empty is
  // passed on as given, and null params skip the fill.
  if (names.empty() && params) names.assign(params->size(), std::string());
  type::Callable::Builder builder;
  // The variadic index and the generic lists are left at the builder's defaults, so nothing of f
  // but its return type is carried over.
  builder.setReturnType(f.getReturnType()).setParamTypes(std::move(params)).setParamNames(std::move(names));
  return buildCallable(builder);
}

namespace {

// The declared parameters and their names, the names padded to one per parameter.
void copyParams(const ZorvType& f, ZorvType::TypeList* params, std::vector<std::string>* names) {
  // A null list leaves params empty, and the resize below then drops the names too.
  if (const auto& declared = f.getParamTypes(-1)) *params = *declared;
  *names = f.getParamNames();
  // Callers insert and erase at the same position in both lists, so the lengths must match. Three
  // parameters with one name get two empty names; surplus names are cut.
  names->resize(params->size());
}

}  // namespace

ZorvType TypeFactory::createFunctionTypeWithExtraParam(const ZorvType& f, const ZorvType& extra,
                                                       const std::string& name, uint32_t position) {
  TypeList params;
  std::vector<std::string> names;
  copyParams(f, &params, &names);
  // A position equal to the count is accepted and appends. The test must come before the inserts,
  // because an iterator past the end is undefined behaviour.
  if (position > params.size()) {
    common::internalError("createFunctionTypeWithExtraParam: position past the parameter list");
  }
  params.insert(params.begin() + position, extra);
  names.insert(names.begin() + position, name);
  int variadicIndex = f.getVariadicParamIndx();
  // The index follows the variadic parameter when it shifts. With the variadic parameter at 2,
  // inserting at 2 moves it to 3, while inserting at 3 leaves it at 2. An index of -1, meaning
  // none, stays.
  if (variadicIndex != -1 && variadicIndex >= static_cast<int64_t>(position)) ++variadicIndex;

  // Going through createFunctionType gives ERROR for an ERROR return type, and the result has no
  // generic parameters or arguments from f.
  return createFunctionType(f.getReturnType(), std::make_shared<const TypeList>(std::move(params)), names,
                            variadicIndex);
}

ZorvType TypeFactory::createFunctionTypeWithExtraParam(const ZorvType& f, const ZorvType& extra, uint32_t position) {
  return createFunctionTypeWithExtraParam(f, extra, std::string(), position);
}

ZorvType TypeFactory::createFunctionTypeByRemovingParam(const ZorvType& f, uint32_t position) {
  TypeList params;
  std::vector<std::string> names;
  copyParams(f, &params, &names);
  // Stricter than the insertion test: a position equal to the count names no parameter to erase,
  // so a function without parameters rejects every position.
  if (position >= params.size()) {
    common::internalError("createFunctionTypeByRemovingParam: position past the parameter list");
  }
  params.erase(params.begin() + position);
  names.erase(names.begin() + position);
  int variadicIndex = f.getVariadicParamIndx();
  // The cast keeps the comparison signed. Compared with the bare uint32_t, -1 would convert to
  // 4294967295.
  if (variadicIndex == static_cast<int64_t>(position)) {
    variadicIndex = -1;  // the variadic parameter itself is gone
  } else if (variadicIndex != -1 && variadicIndex > static_cast<int64_t>(position)) {
    // A variadic parameter behind the removed one moves down: at 3, removing position 1 makes it
    // 2. Removing a later parameter leaves the index alone.
    --variadicIndex;
  }

  return createFunctionType(f.getReturnType(), std::make_shared<const TypeList>(std::move(params)), names,
                            variadicIndex);
}

}  // namespace zorv::compiler
