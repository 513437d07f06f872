#pragma once

// Merges the typed catch clauses of a try statement into one catch clause that
// tests the caught value against each clause's type in source order and throws
// it again when no clause takes it.

#include <memory>

namespace zorv::parser {
class TryStatement;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class IRttiGeneratorHelper;
class WrapperManager;

class ITryCatchTransformer {
 public:
  // The wrapper manager and the type information helper are not kept.
  static std::unique_ptr<ITryCatchTransformer> create(const GlobalSymbolFinder& finder, const WrapperManager& wrappers,
                                                      AstModifyHelper& helper, IRttiGeneratorHelper& rtti);
  virtual ~ITryCatchTransformer() = default;

  // After the statement's block, catch clauses and finaliser are visited.
  virtual void transform(parser::TryStatement* statement) = 0;
};

}  // namespace zorv::compiler
