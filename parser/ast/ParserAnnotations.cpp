/*
 * Stores and retrieves the records that are attached to a program or parameter as annotations. The
 * save functions create a program's RelocateInfo on demand, while the getters and clearers work
 * only on an existing one, so they may be called in any order.
 */
#include "parser/ast/ParserAnnotations.h"

#include "parser/ast/Nodes.h"

namespace zorv::parser::annotation {

const std::string NodeToCheckForConflict::KEY = "nodes-to-check-for-conflict";
const std::string RelocateInfo::KEY = "relocate-info-parser";
const std::string ParamInfo::KEY = "param-info-parser";

NodeToCheckForConflict::NodeToCheckForConflict(std::vector<Identifier*>&& list) { identifiers.assign(std::move(list)); }

NodeToCheckForConflict::NodeToCheckForConflict(std::vector<Identifier*>&& list, Distinct) {
  identifiers.assignDistinct(std::move(list));
}

std::unique_ptr<AnnotationsHolder::Annotation> NodeToCheckForConflict::clone() const {
  return std::make_unique<NodeToCheckForConflict>(*this);
}

// The class and fork lists hold plain pointers, so a cloned record still refers to the nodes of
// the original tree.
std::unique_ptr<AnnotationsHolder::Annotation> RelocateInfo::clone() const {
  return std::make_unique<RelocateInfo>(*this);
}

std::unique_ptr<AnnotationsHolder::Annotation> ParamInfo::clone() const { return std::make_unique<ParamInfo>(*this); }

namespace {

// Readers pass create as false and must handle null; that way a mere query leaves no empty record
// behind.
RelocateInfo* relocateInfoOf(Program* program, bool create) {
  auto* record = program->getAnnotation<RelocateInfo>();
  if (!record && create) record = program->makeAnnotation<RelocateInfo>();
  return record;
}

}  // namespace

void saveClassesToLookupInheritance(Program* program, std::vector<Declaration*>&& classes) {
  program->setAnnotationFieldTo(&RelocateInfo::classesToLookupInheritance, std::move(classes));
  // Leaves the caller's list empty whatever state the move left it in.
  classes.clear();
}

// After a clear the record remains, so the result is then an empty list, not null. The pointer
// leads into the record and is valid only while that exists.
std::vector<Declaration*>* getClassesToLookupInheritance(Program* program) {
  auto* record = relocateInfoOf(program, false);
  return record ? &record->classesToLookupInheritance : nullptr;
}

void clearClassesToLookupInheritance(Program* program) {
  if (auto* record = relocateInfoOf(program, false)) record->classesToLookupInheritance.clear();
}

void saveNodesToRelocate(Program* program, std::vector<Identifier*>&& identifiers, std::vector<IdentifierType*>&& types,
                         bool distinct) {
  auto* record = relocateInfoOf(program, true);
  // The promise covers both lists; if either may repeat a node, distinct must be false.
  if (distinct) {
    record->identifiersToRelocate.assignDistinct(std::move(identifiers));
    record->identifierTypesToRelocate.assignDistinct(std::move(types));
    return;
  }
  record->identifiersToRelocate.assign(std::move(identifiers));
  record->identifierTypesToRelocate.assign(std::move(types));
}

// Empties the two node sets only; the class list and the forks of the record stay.
void clearNodesToRelocate(Program* program) {
  if (auto* record = relocateInfoOf(program, false)) {
    record->identifiersToRelocate.clear();
    record->identifierTypesToRelocate.clear();
  }
}

// A parameter without a ParamInfo record counts as an ordinary one.
bool isArgumentsObject(const FormalParameter* parameter) {
  auto* record = parameter->getAnnotation<ParamInfo>();
  return record && record->argumentsObject;
}

}  // namespace zorv::parser::annotation
