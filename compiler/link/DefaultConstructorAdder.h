#pragma once

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

// Gives every class of the class dictionary that declares no constructor an
// empty public one without parameters, in the tree and in the symbol table, so
// that every such class has a constructor for the later phases.
class DefaultConstructorAdder {
 public:
  static void addDefaultConstructors(const std::vector<std::unique_ptr<parser::Program>>& programs);
};

}  // namespace zorv::compiler
