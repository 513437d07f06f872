#include "parser/ast/SourceLocation.h"

#include <ostream>

namespace zorv::parser {

const SourceLocation SourceLocation::FAKE_LOCATION{{FAKE, FAKE}, {FAKE, FAKE}, nullptr, true};

std::ostream& operator<<(std::ostream& os, Position position) {
  return os << position.line << ':' << position.column;
}

bool SourceLocation::operator==(const SourceLocation& other) const {
  return start == other.start && end == other.end && path == other.path;
}

std::ostream& operator<<(std::ostream& os, const SourceLocation& location) {
  if (location.isFake()) return os << "FAKE_LOCATION";
  if (location.path) os << *location.path << ':';
  return os << location.start;
}

}  // namespace zorv::parser
