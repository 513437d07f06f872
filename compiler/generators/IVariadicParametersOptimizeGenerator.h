#pragma once

// Turns the variadic parameter of a constructor into an array parameter and packs
// the trailing arguments of the constructor's calls into one array literal.
// Variadic parameters of functions and methods are left alone.

#include <memory>

namespace zorv::parser {
class CallExpression;
class ConstructorDeclaration;
class NewExpression;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class WrapperManager;

class IVariadicParametersOptimizeGenerator {
 public:
  // Only the node creator of the helper is kept.
  static std::unique_ptr<IVariadicParametersOptimizeGenerator> create(const GlobalSymbolFinder& finder,
                                                                      const WrapperManager& wrappers,
                                                                      AstModifyHelper& helper);
  virtual ~IVariadicParametersOptimizeGenerator() = default;

  // Before the constructor's parameters and body are visited.
  virtual void transformVariadicFunction(parser::ConstructorDeclaration* constructor) = 0;
  // this(...) or super(...) of a variadic constructor; after callee and arguments are visited.
  virtual void packVariadicCallArgs(parser::CallExpression* call) = 0;
  // After callee and arguments are visited.
  virtual void packVariadicNewArgs(parser::NewExpression* expression) = 0;
};

}  // namespace zorv::compiler
