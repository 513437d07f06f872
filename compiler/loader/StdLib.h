#pragma once

namespace zorv::parser {
class Named;
}  // namespace zorv::parser

namespace zorv::compiler::Loader {

// The standard library stored in the compiler, and the intrinsic names that library
// code uses without declaring them.
class StdLib {
 public:
  // True when the named node is standard-library code, its name is one of the
  // intrinsic names (letter case counts), and it does not begin a chain of
  // non-computed member accesses or member types.
  static bool isFakeStdLibNode(const parser::Named* named);
};

}  // namespace zorv::compiler::Loader
