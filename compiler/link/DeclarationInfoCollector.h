#pragma once

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

// Records on every constructor, method and conversion rule the class or
// interface that declares it. Only programs, modules, modifiers, classes and
// interfaces are walked; declarations inside function bodies or expressions are
// not reached, and functions outside any class or interface get no record.
class DeclarationInfoCollector {
 public:
  static void collect(const std::vector<std::unique_ptr<parser::Program>>& programs);
};

}  // namespace zorv::compiler
