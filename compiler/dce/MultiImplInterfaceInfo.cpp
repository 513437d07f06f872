#include "compiler/dce/MultiImplInterfaceInfo.h"

#include <vector>

#include "compiler/services/GlobalAnnotations.h"
#include "parser/ast/DeclarationNodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

MultiImplInterfaceInfo::MultiImplInterfaceInfo(const GlobalSymbolFinder& /*finder*/) {}

bool MultiImplInterfaceInfo::isMultiImplInterfaceMethod(const parser::FunctionDeclaration* method) const {
  // Iterative over the override chains so that a long chain cannot exhaust the
  // stack; a method reached twice is searched once.
  std::vector<const parser::FunctionDeclaration*> pending{method};
  std::unordered_set<const parser::FunctionDeclaration*> seen{method};
  while (!pending.empty()) {
    const parser::FunctionDeclaration* current = pending.back();
    pending.pop_back();
    if (forkMethods.contains(current) || !global_annotation::hasStructSymbol(current)) {
      continue;
    }
    const auto* owner = global_annotation::getStructSymbol(current);
    if (owner != nullptr && *owner != nullptr) {
      auto* declaration = parser::dyn_cast<parser::InterfaceDeclaration>((*owner)->node);
      if (declaration != nullptr && multiImplInterfaces.contains(declaration)) {
        return true;
      }
    }
    const auto& overridden = global_annotation::getParentOverrideMethods(current);
    // Pushed in reverse so that the recorded order is searched first.
    for (auto it = overridden.rbegin(); it != overridden.rend(); ++it) {
      const auto* parent = *it ? parser::dyn_cast<parser::FunctionDeclaration>((*it)->node) : nullptr;
      if (parent != nullptr && seen.insert(parent).second) {
        pending.push_back(parent);
      }
    }
  }
  return false;
}

}  // namespace zorv::compiler
