#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/OrderedPointerSet.h"
#include "parser/ast/Annotations.h"

namespace zorv::parser {

class Declaration;
class FormalParameter;
class Identifier;
class IdentifierType;
class Node;
class Program;

// The records that the symbol-table builder leaves on a program for the link stage.
// The node sets iterate in insertion order so that everything derived from them is
// reproducible.
namespace annotation {

// The declaring identifiers of a program that the link stage checks for conflicts
// with names of other files.
class NodeToCheckForConflict : public AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "nodes-to-check-for-conflict"

  NodeToCheckForConflict() = default;
  // Takes every entry (duplicates collapse); the list is left empty.
  explicit NodeToCheckForConflict(std::vector<Identifier*>&& identifiers);
  // The same for a list that holds no identifier twice, as the symbol-table builder's
  // walk, which visits each node once, gives it (see OrderedPointerSet::assignDistinct).
  struct Distinct {};
  NodeToCheckForConflict(std::vector<Identifier*>&& identifiers, Distinct);
  std::unique_ptr<Annotation> clone() const override;

  common::OrderedPointerSet<Identifier*> identifiers;
};

// What the link stage resolves across files.
class RelocateInfo : public AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "relocate-info-parser"

  std::unique_ptr<Annotation> clone() const override;

  // Classes and interfaces whose inheritance is looked up, in the builder's order.
  std::vector<Declaration*> classesToLookupInheritance;
  // Name references and type names that were not resolved inside the file.
  common::OrderedPointerSet<Identifier*> identifiersToRelocate;
  common::OrderedPointerSet<IdentifierType*> identifierTypesToRelocate;
  // Every forked reading (GlrForkStatement, GlrForkExpression) of the program, in walk
  // order, when forksListed: the fork resolver then passes by the statements that
  // hold none.
  std::vector<Node*> forks;
  bool forksListed = false;
};

// Marks the automatically provided arguments object among the parameters.
class ParamInfo : public AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "param-info-parser"

  std::unique_ptr<Annotation> clone() const override;

  bool argumentsObject = false;
};

// Replaces the class list of the program's RelocateInfo, creating the record if needed.
void saveClassesToLookupInheritance(Program* program, std::vector<Declaration*>&& classes);
// The class list, or null when the program has no RelocateInfo.
std::vector<Declaration*>* getClassesToLookupInheritance(Program* program);
void clearClassesToLookupInheritance(Program* program);
// Replaces both node sets of the program's RelocateInfo, creating the record if
// needed; both lists are left empty. `distinct` promises that neither list holds a
// node twice (see OrderedPointerSet::assignDistinct).
void saveNodesToRelocate(Program* program, std::vector<Identifier*>&& identifiers, std::vector<IdentifierType*>&& types,
                         bool distinct = false);
void clearNodesToRelocate(Program* program);
bool isArgumentsObject(const FormalParameter* parameter);

}  // namespace annotation
}  // namespace zorv::parser
