#pragma once

// What validating an enumeration asks of the type checker: typing an
// enumerator's name and initialiser, and the range of an underlying type. The
// type checker hands one in for each declaration it validates.

#include <cstdint>
#include <memory>

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class Identifier;
class Expression;
}  // namespace zorv::parser

namespace zorv::compiler {

class IEnumeratorTyper {
 public:
  virtual ~IEnumeratorTyper() = default;

  // Runs the identifier rule over an enumerator's name.
  virtual void typeName(std::unique_ptr<parser::Identifier>& name) = 0;
  // Types an enumerator's initialiser through the type checker.
  virtual ZorvType typeInitialiser(std::unique_ptr<parser::Expression>& initialiser) = 0;
  // Whether value lies within the range of the integer type underlying, bounds
  // included; throws std::out_of_range for a type without a range.
  virtual bool isValueInRange(int64_t value, const ZorvType& underlying) const = 0;
};

}  // namespace zorv::compiler
