#pragma once

// Generates the bodies of internal standard-library functions (the toString of
// System.Object and of System.Exception) and one `length` property method of
// System.Function per callable type.

#include <memory>
#include <vector>

namespace zorv::parser {
class FunctionDeclaration;
class Program;
}  // namespace zorv::parser

namespace zorv::symbol_table {
class Symbol;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class ZorvType;

class IInternalFuncGenerator {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IInternalFuncGenerator> create(const GlobalSymbolFinder& finder, AstModifyHelper& helper);
  virtual ~IInternalFuncGenerator() = default;

  // Fills the body of a function marked internal when it is one of the two
  // toString methods, and clears its mark; any other function is left alone.
  virtual void generateInternalFuncBody(parser::FunctionDeclaration* function) = 0;
  // The member of System.Function that yields the parameter count of the callable
  // type: "_lengthExternal" for an external result, else one generated method per
  // type (equal types share it).
  virtual std::shared_ptr<symbol_table::Symbol> getSystemFunctionLengthForType(const ZorvType& type) = 0;
};

}  // namespace zorv::compiler
