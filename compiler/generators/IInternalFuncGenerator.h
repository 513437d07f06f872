#pragma once

// Generates the bodies of internal standard-library functions.
// Generates nothing yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;

class IInternalFuncGenerator {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IInternalFuncGenerator> create(const GlobalSymbolFinder& finder, AstModifyHelper& helper);
  virtual ~IInternalFuncGenerator() = default;
};

}  // namespace zorv::compiler
