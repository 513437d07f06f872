#pragma once

// One compiled program with modules, classes, a generic class, a static method and
// a constructor, and a node factory over its services, for the factory tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "compiler/astedit/AstNodeCreator.h"
#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "compiler/typesyntax/ITypeUtils.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"

namespace zorv::testing {

class NodeFactoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  NodeFactoryTest();
  ~NodeFactoryTest() override;

  // The symbol of the first declaration of that name.
  static std::shared_ptr<symbol_table::Symbol> symbol(const std::string& name);
  static std::shared_ptr<symbol_table::Scope> fileScope();

  static Compilation* program;
  compiler::WrapperManager wrappers;
  compiler::NodeModifiersManager modifiers;
  std::unique_ptr<compiler::ITypeUtils> typeUtils;
  compiler::AstTransformUtils transformUtils;
  compiler::AstNodeCreator creator;
  std::shared_ptr<symbol_table::Scope> scope;  // a fresh named scope below the file scope
};

// Checks what every node made by the factory must have: no location, no range,
// a live scope, and a parent link from every child that the walk reaches.
void expectFactoryMade(parser::Node* root);

}  // namespace zorv::testing
