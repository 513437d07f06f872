#pragma once

// Turns overloaded constructors into init functions and rewrites their calls.

#include <memory>
#include <vector>

#include "common/Maybe.h"

namespace zorv::parser {
class Program;
}

namespace zorv::compiler {

class AstModifyHelper;
class DceResult;

class IOverloadConstructorsTransformer {
 public:
  using Programs = std::vector<std::unique_ptr<parser::Program>>;

  static std::unique_ptr<IOverloadConstructorsTransformer> create(AstModifyHelper& helper, DceResult* dceResult);
  virtual ~IOverloadConstructorsTransformer() = default;

  virtual void transform(Programs& programs, Maybe<parser::Program*> mainProgram) = 0;
};

}  // namespace zorv::compiler
