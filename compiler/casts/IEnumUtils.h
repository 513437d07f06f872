#pragma once

// Values of enumerators. While an enum declaration is typed, its enumerators
// are validated (initialiser form and type, range of the underlying type) and
// the declaration's distinct values and, when they are consecutive, their range
// are recorded; then every valid enumerator written without a value gets a
// synthesised literal holding it. Later phases query the records.

#include <cstdint>
#include <memory>
#include <set>

#include "common/Maybe.h"

namespace zorv::parser {
class EnumDeclaration;
class Enumerator;
}  // namespace zorv::parser

namespace zorv::compiler {

class ErrorLog;
class IEnumeratorTyper;
class ITypeUtils;

class IEnumUtils {
 public:
  // Smallest and largest value of a declaration whose values are consecutive.
  struct Range {
    int64_t min;
    int64_t max;
    bool operator==(const Range& other) const = default;
  };

  virtual ~IEnumUtils();

  // Types the enumerators through the typer, reports
  // NonConstantEnumerator, EnumeratorValueType and EnumeratorOutOfRange, stores
  // each enumerator's type and records the declaration's values and range (the
  // first record per declaration is kept). The declaration's underlying-type
  // node must already be typed.
  virtual void validateEnumerators(parser::EnumDeclaration* declaration, ErrorLog& errorLog,
                                   IEnumeratorTyper& typer) = 0;
  // Whether validateEnumerators would report nothing and type every enumerator as the
  // enumeration. Nothing is recorded but what the typer records of the initialisers,
  // which are typed only when each one is a numeric literal under signs.
  virtual bool isFaultless(parser::EnumDeclaration* declaration, IEnumeratorTyper& typer) = 0;
  // Gives every valid enumerator without an initialiser a literal of its value.
  virtual void assignDefaultValues(parser::EnumDeclaration* declaration) = 0;
  // Throws std::out_of_range for a declaration that was never validated.
  virtual const std::set<int64_t>& getValues(const parser::EnumDeclaration* declaration) const = 0;
  virtual Maybe<Range> getRange(const parser::EnumDeclaration* declaration) const = 0;
  // Read from the initialiser; throws std::out_of_range when there is none.
  virtual int64_t getEnumeratorValue(parser::Enumerator* enumerator) const = 0;

  // The type utilities are not kept.
  static std::unique_ptr<IEnumUtils> create(const ITypeUtils& typeUtils);
};

}  // namespace zorv::compiler
