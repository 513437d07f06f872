#pragma once

// Hands every place that needs run-time type information (signatures, `new`,
// calls, `instanceof`, `toString` on generic values) to the generator.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class GlobalSymbolFinder;
class IRttiGeneratorHelper;

class IRttiInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IRttiInserter> create(const GlobalSymbolFinder& finder, IRttiGeneratorHelper& rtti);
  virtual ~IRttiInserter() = default;

  virtual void insert(Programs& programs) = 0;
};

}  // namespace zorv::compiler
