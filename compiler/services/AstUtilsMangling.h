#pragma once

// The output names of overloaded functions and constructors.

#include <string>

namespace zorv::parser {
class ConstructorDeclaration;
class FunctionDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler::astutils::mangling {

// The output name of an overloaded function: return type, name and parameter
// types as written, e.g. void_f_PB_int_unsigned_int_AR2_PE.
std::string getMangledFunctionName(parser::FunctionDeclaration* function);
// The class name and parameter types, e.g. _Foo_PB_PE.
std::string getMangledFunctionName(parser::ConstructorDeclaration* constructor);

}  // namespace zorv::compiler::astutils::mangling
