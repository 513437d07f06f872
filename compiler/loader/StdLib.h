#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zorv::parser {
class Named;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler::Loader {

// The standard library stored in the compiler, and the intrinsic names that library
// code uses without declaring them.
class StdLib {
 public:
  // The library's programs read afresh from the stored archive, in stored order, with
  // parent links and symbol tables and without source locations. Nothing is shared
  // with the programs of an earlier call.
  static std::vector<std::unique_ptr<parser::Program>> getBuiltInAsts();

  // True when the named node is standard-library code, its name is one of the
  // intrinsic names (letter case counts), and it does not begin a chain of
  // non-computed member accesses or member types.
  static bool isFakeStdLibNode(const parser::Named* named);

  // The external symbol of an intrinsic name, made on the first request and the same
  // for the rest of the process. Any other name throws std::invalid_argument.
  static std::shared_ptr<symbol_table::Symbol> getFakeSymbol(const std::string& name);
};

}  // namespace zorv::compiler::Loader
