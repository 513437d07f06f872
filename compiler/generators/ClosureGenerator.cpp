#include "compiler/generators/IClosureGenerator.h"

#include "parser/ast/Nodes.h"

namespace zorv::compiler {

namespace {

class ClosureGeneratorImpl final : public IClosureGenerator {
 public:
  bool isClosureRequired(parser::MemberExpression* /*member*/) const override { return false; }
  void generateClosure(parser::Expression* /*member*/, parser::Declaration* /*thisOwner*/,
                       std::unique_ptr<parser::Expression>* /*slot*/) override {}
};

}  // namespace

std::unique_ptr<IClosureGenerator> IClosureGenerator::create(const GlobalSymbolFinder& /*finder*/,
                                                             const NodeModifiersManager& /*modifiers*/,
                                                             const ITypeUtils& /*typeUtils*/,
                                                             AstModifyHelper& /*helper*/) {
  return std::make_unique<ClosureGeneratorImpl>();
}

}  // namespace zorv::compiler
