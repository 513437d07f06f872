#pragma once

// Signatures of declarations compared by their declared parameter types.

#include <cstddef>

namespace zorv::parser {
class ConstructorDeclaration;
class FunctionDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler {

// Equal parameter lists: the same length, and at each position the same
// variadic flag and equal declared types. Names, parameter modifiers and
// return types do not count.
bool eqFunctionSignature(parser::FunctionDeclaration* a, parser::FunctionDeclaration* b);
bool eqFunctionSignature(parser::ConstructorDeclaration* a, parser::ConstructorDeclaration* b);

// A hash of what eqFunctionSignature compares: declarations with equal
// signatures have equal hashes.
size_t signatureHash(parser::FunctionDeclaration* declaration);
size_t signatureHash(parser::ConstructorDeclaration* declaration);

}  // namespace zorv::compiler
