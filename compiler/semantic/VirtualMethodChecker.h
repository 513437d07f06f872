#pragma once

// Judges the methods of classes and interfaces against those of their bases:
// abstract members, overriding, overwriting, virtual methods. Until its rules
// exist it reports nothing.

namespace zorv::parser {
class ClassDeclaration;
class InterfaceDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler {

class GlobalSymbolFinder;
class NodeModifiersManager;
class ITypeUtils;
class ErrorLog;

class VirtualMethodChecker {
 public:
  VirtualMethodChecker(const GlobalSymbolFinder& finder, const NodeModifiersManager& modifiers,
                       const ITypeUtils& typeUtils, ErrorLog* errorLog);

  void checkAbstractMethods(parser::ClassDeclaration* declaration);
  void checkAbstractMethods(parser::InterfaceDeclaration* declaration);

 private:
  [[maybe_unused]] const GlobalSymbolFinder& finder;
  [[maybe_unused]] const NodeModifiersManager& modifiers;
  [[maybe_unused]] const ITypeUtils& typeUtils;
  [[maybe_unused]] ErrorLog* errorLog;
};

}  // namespace zorv::compiler
