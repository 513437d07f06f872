#pragma once

// A lowering harness with a node factory of its own, for tests that change the
// tree between two driver steps in ways that source text cannot.

#include <memory>
#include <stdexcept>
#include <string>

#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/astedit/DceResult.h"
#include "compiler/driver/Compiler.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/GlobalSymbolFinder.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/LoweringHarness.h"

namespace zorv::testing {

class TreeEdit {
 public:
  explicit TreeEdit(const std::string& text)
      : harness(text),
        finder(*harness.compiler().getGlobalSymbolFinder()),
        wrappers(finder),
        modifiers(finder),
        typeUtils(compiler::ITypeUtils::create(finder, wrappers)),
        transformUtils(finder, wrappers, modifiers),
        creator(&finder, wrappers, modifiers, *typeUtils, transformUtils) {}

  compiler::DceResult& dce() { return harness.compiler().getDceResult(); }

  // The first node of the kind and name in the main program, in walk order.
  template <class T>
  T* find(const std::string& name) {
    for (parser::Node* node : allNodes(harness.program())) {
      if (isa<T>(node) && nameOf(node) == name) return static_cast<T*>(node);
    }
    throw std::out_of_range("no node " + name);
  }

  // The constructor of the class with that many parameters.
  parser::ConstructorDeclaration* constructorOf(const std::string& className, size_t params) {
    for (auto& member : find<parser::ClassDeclaration>(className)->body) {
      parser::Statement* statement = compiler::astutils::declarations::getModified(member.get());
      if (parser::isa<parser::ConstructorDeclaration>(statement) &&
          static_cast<parser::ConstructorDeclaration*>(statement)->params.size() == params) {
        return static_cast<parser::ConstructorDeclaration*>(statement);
      }
    }
    throw std::out_of_range("no constructor of " + className);
  }

  LoweringHarness harness;
  compiler::GlobalSymbolFinder& finder;
  compiler::WrapperManager wrappers;
  compiler::NodeModifiersManager modifiers;
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::AstTransformUtils transformUtils;
  compiler::AstNodeCreator creator;
};

// True when the node lies in the subtree of the root.
inline bool isInside(const parser::Node* node, const parser::Node* root) {
  for (; node != nullptr; node = node->parent) {
    if (node == root) return true;
  }
  return false;
}

}  // namespace zorv::testing
