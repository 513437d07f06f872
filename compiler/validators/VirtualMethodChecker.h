#pragma once

// Judges the methods of classes and interfaces against those of their bases:
// abstract members, overriding, overwriting, virtual methods. Valid overrides
// are recorded on both methods.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "common/TaskRunner.h"

namespace zorv::parser {
class ClassDeclaration;
class Declaration;
class InterfaceDeclaration;
}  // namespace zorv::parser

namespace zorv::compiler {

class CompilationServices;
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

  using TaskRunner = common::TaskRunner;
  // Checks the declarations (classes and interfaces) and every base they reach before
  // any is checked above, in waves: a declaration once its bases are checked, those of
  // one wave on the threads of runTasks, each thread with a checker over services of
  // its own made from services. What the check of a declaration logs waits until
  // checkAbstractMethods first reaches it, so the log is the same as if the
  // declarations were checked there. When inheritance has a cycle nothing is checked
  // ahead: what a cycle's tables hold depends on where the check enters it.
  void checkAhead(const std::vector<parser::Declaration*>& declarations, const CompilationServices& services,
                  const TaskRunner& runTasks);

  class PImpl;

 private:
  std::unique_ptr<PImpl> impl;
};

}  // namespace zorv::compiler
