/*
 * Keeps types in a union-find structure: addCast merges the sets of its two types, and
 * isFullyInlinedDict checks whether a dictionary type has ended up in the set of System.Object.
 * Both strip the variance first, so the variant forms of one dictionary type share a node. A later
 * cast can turn the answer from true to false, so ask only after all casts are added.
 */
#include "compiler/dce/SystemDictionaryInfo.h"

#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/BasicNodes.h"

namespace zorv::compiler {

ZorvType SystemDictionaryInfo::removeVariance(const ZorvType& type) const {
  if (!finder->isSystemDictionary(type)) {
    return type;
  }
  const auto& args = type.getGenericArgs();
  if (args == nullptr || args->empty() || args->front().variance == parser::VarianceKind::NONE) {
    return type;
  }
  return TypeCreator::createStructWithSingleGenericArg(type.getStructSymbol(), args->front().type,
                                                       parser::VarianceKind::NONE);
}

void SystemDictionaryInfo::addCast(const ZorvType& first, const ZorvType& second) {
  const auto firstId = dictionaryCasts.addNodeIfNotExist(removeVariance(first));
  const auto secondId = dictionaryCasts.addNodeIfNotExist(removeVariance(second));
  dictionaryCasts.join(firstId, secondId);
}

bool SystemDictionaryInfo::isFullyInlinedDict(const ZorvType& type) const {
  if (!finder->isStdLibUsed() || !finder->isSystemDictionary(type)) {
    return false;
  }
  // A null id means that the type took part in no recorded cast, so nothing can join the two.
  const auto* typeId = dictionaryCasts.findId(removeVariance(type));
  const auto* objectId = dictionaryCasts.findId(finder->getSystemObjectType());
  return typeId == nullptr || objectId == nullptr || !dictionaryCasts.connected(*typeId, *objectId);
}

}  // namespace zorv::compiler
