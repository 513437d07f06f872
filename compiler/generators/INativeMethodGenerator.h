#pragma once

// Writes the body of a library method marked native: a call of the JavaScript
// method of the same name on the wrapped value (instance methods) or on the
// global object named like the class (static methods).

#include <memory>

namespace zorv::parser {
class FunctionDeclaration;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class NodeModifiersManager;

class INativeMethodGenerator {
 public:
  static std::unique_ptr<INativeMethodGenerator> create(const GlobalSymbolFinder& finder,
                                                        const NodeModifiersManager& modifiers, AstModifyHelper& helper);
  virtual ~INativeMethodGenerator() = default;

  // The function carries the native mark. A function the generator cannot handle
  // is left exactly as it was, still native.
  virtual void generateNativeMethodBody(parser::FunctionDeclaration* function) = 0;
};

}  // namespace zorv::compiler
