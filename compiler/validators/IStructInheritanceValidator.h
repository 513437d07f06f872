#pragma once

// Checks the base lists of classes and interfaces, and at the end of the
// analysis the cycles of inheritance and of static dependency through it.

#include <memory>

#include "compiler/semantic/ISemanticAnalysis.h"

namespace zorv::parser {
class Structure;
}  // namespace zorv::parser

namespace zorv::compiler {

class ErrorLog;
class NodeModifiersManager;
class ITypeUtils;

class IStructInheritanceValidator {
 public:
  static std::unique_ptr<IStructInheritanceValidator> create(ErrorLog& errorLog, const NodeModifiersManager& modifiers,
                                                             const ITypeUtils& typeUtils);
  virtual ~IStructInheritanceValidator() = default;

  virtual void validateInheritance(parser::Structure* declaration) = 0;
  // False when an inheritance cycle was reported.
  virtual bool validateCyclicInheritance() = 0;
  // Adds base-to-derived edges of module classes; false when one closed a cycle.
  // knownAcyclic: the graph is known to have no cycle before them.
  virtual bool validateCyclicStaticDependencies(DependencyGraph* dependencyGraph, bool knownAcyclic) = 0;
};

}  // namespace zorv::compiler
