#pragma once

// Turns a method reference used as a value into a function expression that
// calls the method. Requires no closure yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Declaration;
class Expression;
class MemberExpression;
class Program;
}  // namespace zorv::parser

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class ITypeUtils;
class NodeModifiersManager;

class IClosureGenerator {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IClosureGenerator> create(const GlobalSymbolFinder& finder,
                                                   const NodeModifiersManager& modifiers, const ITypeUtils& typeUtils,
                                                   AstModifyHelper& helper);
  virtual ~IClosureGenerator() = default;

  virtual bool isClosureRequired(parser::MemberExpression* member) const = 0;
  virtual void generateClosure(parser::Expression* member, parser::Declaration* thisOwner,
                               std::unique_ptr<parser::Expression>* slot) = 0;
};

}  // namespace zorv::compiler
