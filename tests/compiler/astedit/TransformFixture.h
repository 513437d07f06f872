#pragma once

// One user file "main" linked with the library and type-checked by the driver's
// front end, with the services that the transformation helpers are made from.

#include <stdexcept>
#include <string>
#include <vector>

#include "compiler/astedit/AstTransformUtils.h"
#include "compiler/services/NodeModifiers.h"
#include "compiler/services/WrapperManager.h"
#include "parser/ast/Nodes.h"
#include "support/Compilation.h"
#include "support/FrontEnd.h"

namespace zorv::testing {

class TransformFixture {
 public:
  explicit TransformFixture(const std::string& text)
      : front({{"main", text}}, true, false, true),
        wrappers(front.finder()),
        modifiers(front.finder()),
        utils(front.finder(), wrappers, modifiers) {}

  parser::Program* program() { return front.program("main"); }

  // The nodes of kind T of the user file in walk order, only those of the name when given.
  template <class T>
  std::vector<T*> nodes(const std::string& name = "") {
    return nodesOf<T>(program(), name);
  }
  template <class T>
  T* node(const std::string& name = "") {
    return firstNodeOf<T>(program(), name);
  }

  FrontEnd front;
  compiler::WrapperManager wrappers;
  compiler::NodeModifiersManager modifiers;
  compiler::AstTransformUtils utils;
};

}  // namespace zorv::testing
