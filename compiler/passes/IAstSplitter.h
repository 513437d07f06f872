#pragma once

// Moves marked expressions into temporaries in the statements before them.
// Does nothing yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class NodeModifiersManager;

class IAstSplitter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IAstSplitter> create(AstModifyHelper& helper, const NodeModifiersManager& modifiers);
  virtual ~IAstSplitter() = default;

  virtual void split(Programs& programs) = 0;
};

}  // namespace zorv::compiler
