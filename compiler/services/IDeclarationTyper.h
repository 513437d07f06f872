#pragma once

// The declared types of the functions the symbol finder compares by signature.
// Declarations are typed from the syntax tree above the finder; whoever builds
// the finder hands one in.

#include "compiler/types/ZorvType.h"

namespace zorv::parser {
class ConstructorDeclaration;
class ConversionRule;
class FunctionDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler {

class IDeclarationTyper {
 public:
  virtual ~IDeclarationTyper() = default;

  // The declaration's type, computed and recorded on it when missing.
  virtual ZorvType typeOf(parser::FunctionDeclaration* function) const = 0;
  virtual ZorvType typeOf(parser::ConstructorDeclaration* constructor) const = 0;
  virtual ZorvType typeOf(parser::ConversionRule* rule) const = 0;
};

}  // namespace zorv::compiler
