#include "compiler/validators/MethodTable.h"

#include <functional>

#include "common/TypeNames.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "compiler/typesyntax/TypeCreator.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

MethodSignature::MethodSignature(symbol_table::Symbol* method) : paramsType(Types::ERROR()), returnType(Types::NONE()) {
  const auto* declaration = parser::dyn_cast<parser::FunctionDeclaration>(tree_steps::nodeOf(method));
  if (declaration == nullptr) return;
  if (declaration->id) name = declaration->id->name;
  const ZorvType& type = global_annotation::getExistingZorvType(declaration);
  if (type.getKind() != ZorvType::Kind::CALLABLE) return;
  paramsType = TypeCreator::createFunctionType(Types::VOID(), type.getParamTypes(-1), type.getParamNames(),
                                               type.getVariadicParamIndx());
  returnType = type.getReturnType();
}

uint32_t MethodSignature::hashCode() const {
  unsigned int seed = 31;
  common::hashCombine(&seed, static_cast<unsigned int>(std::hash<std::string>{}(name)));
  common::hashCombine(&seed, paramsType.hashCode());
  return seed;
}

bool MethodSignature::operator==(const MethodSignature& other) const noexcept {
  return name == other.name && paramsType == other.paramsType;
}

MethodsInfo::MethodsInfo(symbol_table::Symbol* method, ZorvType structType) {
  methods.push_back({method, std::move(structType)});
}

void MethodsInfo::mergeMethodsFrom(const MethodsInfo& other, const ZorvType& structType) {
  for (const ElType& element : other.methods) {
    bool present = false;
    for (ElType& own : methods) {
      if (own.method != element.method) continue;
      if (own.structType.isGeneric()) own.structType = structType;
      present = true;
      break;
    }
    if (present) continue;
    ElType copy{element.method, element.structType.isGeneric() ? structType : element.structType};
    if (astutils::declarations::isInterfaceMethod(element.method)) {
      methods.push_back(std::move(copy));
    } else if (methods.empty() || astutils::declarations::isInterfaceMethod(methods.front().method)) {
      methods.insert(methods.begin(), std::move(copy));
    }
  }
}

MethodsInfo* MethodTable::find(const MethodSignature& signature) {
  auto found = index.find(signature);
  return found == index.end() ? nullptr : &list[found->second].second;
}

std::pair<MethodSignature, MethodsInfo>& MethodTable::entry(const MethodSignature& signature) {
  return *place(signature).first;
}

std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> MethodTable::place(const MethodSignature& signature) {
  auto [found, added] = index.try_emplace(signature, list.size());
  if (added) list.emplace_back(signature, MethodsInfo());
  return {&list[found->second], added};
}

}  // namespace zorv::compiler
