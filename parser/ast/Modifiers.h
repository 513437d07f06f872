#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace zorv::parser {

// Declaration modifiers. The numbers are stored in the standard-library archive
// and values below PRIVATE+1 are the access modifiers: never renumber.
enum class Modifiers : uint32_t {
  PUBLIC = 0,
  PROTECTED = 1,
  PRIVATE = 2,
  STATIC = 3,
  FINAL = 4,
  PROPERTY = 5,
  ABSTRACT = 6,
  VIRTUAL = 7,
  OVERRIDE = 8,
  OVERWRITE = 9,
  PROTOTYPE = 10,  // added by the compiler's own passes only; no keyword
};

std::string to_string(Modifiers modifier);
std::ostream& operator<<(std::ostream& os, Modifiers modifier);

}  // namespace zorv::parser
