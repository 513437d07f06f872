#pragma once

// Judges the methods of classes and interfaces against those of their bases:
// abstract members, overriding, overwriting, virtual methods. Valid overrides
// are recorded on both methods.

#include <memory>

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
  VirtualMethodChecker(const VirtualMethodChecker&) = delete;
  VirtualMethodChecker& operator=(const VirtualMethodChecker&) = delete;
  ~VirtualMethodChecker();

  // Each declaration is checked once, its bases first.
  void checkAbstractMethods(parser::ClassDeclaration* declaration);
  void checkAbstractMethods(parser::InterfaceDeclaration* declaration);

  class PImpl;

 private:
  std::unique_ptr<PImpl> impl;
};

}  // namespace zorv::compiler
