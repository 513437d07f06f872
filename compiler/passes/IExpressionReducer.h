#pragma once

// Folds concatenations of string literals, drops a coercion applied twice in a
// row and simplifies repeated unary plus and logical negation.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;

class IExpressionReducer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IExpressionReducer> create(const GlobalSymbolFinder& finder, AstModifyHelper& helper);
  virtual ~IExpressionReducer() = default;

  virtual void reduce(Programs& programs) = 0;
};

}  // namespace zorv::compiler
