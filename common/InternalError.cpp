#include "common/InternalError.h"

#include <map>
#include <stdexcept>
#include <string>

namespace zorv::common {

namespace {

const std::map<int, std::string> INTERNAL_ERRORS = {
    {1, "Tried to convert identifier to string but received invalid identifier expression."},
    {2, "Tried to parse return type but received invalid function type."},
    {3, "Tried to parse parameter types but received invalid function type."},
    {4, "Tried to convert MemberExpression to string but received invalid expression."},
    {5, "Failed to parse unidentified unary operator."},
    {6, "Expected binary expression or assignment expression (with bitwise operator)."},
    {7, "No matching wrapper object for primitive data type."},
    {8, "Cannot perform topological sort on graph with cycles."},
    {40, "Expected a recorded type on an operand of a transformed expression."},
    {41, "Expected the recorded operand types of an arithmetic binary expression."},
    {42, "Expected a scope on an empty block whose inner scope is asked for."},
    {60, "Expected the main-file holder class, but the compilation has no main program."},
    {61, "Expected the program-wide holder class, but the internal holders are not made yet."},
    {70, "A conversion function was synthesised after the conversion generator finished."},
};

}  // namespace

void internalerror(int code) {
  const std::string& text = INTERNAL_ERRORS.at(code);
  throw std::runtime_error("Internal Error " + std::to_string(code) + ": " + text);
}

void internalError(const std::string& text, CodeLocation where) { throw InternalError(text, where); }

}  // namespace zorv::common
