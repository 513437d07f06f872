#pragma once

// Generates the bridge methods of classes that implement an interface several
// times with different generic arguments and records them.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class GlobalSymbolFinder;
class IRttiGeneratorHelper;
class ITypeUtils;
class MultiImplInterfaceInfo;

class IMultiImplInterfaceCodeGenerator {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IMultiImplInterfaceCodeGenerator> create(const GlobalSymbolFinder& finder,
                                                                  const ITypeUtils& typeUtils,
                                                                  MultiImplInterfaceInfo* info, AstModifyHelper& helper,
                                                                  IRttiGeneratorHelper& rtti);
  virtual ~IMultiImplInterfaceCodeGenerator() = default;

  virtual void generate(Programs& programs) = 0;
};

}  // namespace zorv::compiler
