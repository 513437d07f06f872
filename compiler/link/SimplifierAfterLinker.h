#pragma once

#include <memory>
#include <vector>

namespace zorv::parser {
class BlockStatement;
class VariableDeclarator;
}  // namespace zorv::parser

namespace zorv::compiler {

// The clean-up after linking: no later phase sees an intrinsic that stood as a
// statement or wrapped an initialiser.
class ISimplifierAfterLinker {
 public:
  static std::unique_ptr<ISimplifierAfterLinker> create();

  virtual ~ISimplifierAfterLinker();
  // "(FORCE_INLINE, e, ...)" becomes "e"; any other initialiser stays as it is.
  virtual void unwrapForceInlineInitializers(const std::vector<parser::VariableDeclarator*>& declarators) = 0;
  // Removes the statements marked fake, keeping the order of the others.
  virtual void removeFakeStatements(const std::vector<parser::BlockStatement*>& blocks) = 0;
};

}  // namespace zorv::compiler
