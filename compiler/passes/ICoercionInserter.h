#pragma once

// Inserts conversions at calls with generic arguments and of the parameters of
// functions that may receive values from external code. Does nothing yet.

#include <memory>
#include <vector>

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class IConversionGenerator;
class ITypeUtils;

class ICoercionInserter {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<ICoercionInserter> create(const ITypeUtils& typeUtils, AstModifyHelper& helper,
                                                   IConversionGenerator& conversions);
  virtual ~ICoercionInserter() = default;

  virtual void insert(Programs& programs) = 0;
  virtual void insertParamsConversions(Programs& programs) = 0;
};

}  // namespace zorv::compiler
