#pragma once

// The records the type checker leaves before it types declarations: every type
// annotation typed bottom-up (keyword names as keyword types, other names
// resolved and typed from their symbols, arrays, callbacks and instantiations
// assembled by the type creator, nullable and existent forms around their inner
// type), and the owning class or interface of every constructor, method and
// conversion rule.

#include "support/Compilation.h"

namespace zorv::parser {
class Program;
class Type;
}  // namespace zorv::parser

namespace zorv::testing {

// Records the type of the annotation and of every annotation inside it.
void typeAnnotation(parser::Type* annotation, const compiler::GlobalSymbolFinder& finder);
// Every annotation of the program, then the owners of its members.
void typeAnnotations(parser::Program* program, const compiler::GlobalSymbolFinder& finder);
// Every program of the compilation, the library's included.
void typeAnnotations(const Compilation& compilation);

}  // namespace zorv::testing
