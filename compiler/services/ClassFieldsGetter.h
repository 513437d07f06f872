#pragma once

// The field declarators written directly in a class body.

#include <vector>

namespace zorv::parser {
class ClassDeclaration;
class VariableDeclarator;
}  // namespace zorv::parser

namespace zorv::compiler {

class ClassFieldsGetter {
 public:
  ClassFieldsGetter() = delete;

  // Every declarator of every variable statement of the body, static and
  // instance fields alike, in declaration order; nothing of nested classes,
  // methods, constructors or conversion rules.
  static std::vector<parser::VariableDeclarator*> getFieldsOfClass(parser::ClassDeclaration* declaration);
};

}  // namespace zorv::compiler
