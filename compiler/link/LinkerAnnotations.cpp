/*
 * Keeps the class dictionary as an annotation on a program. The setter stores a shared pointer in
 * the program's record and the getter hands out a reference into it, so the setter has to run
 * first with a non-null dictionary.
 */
#include "compiler/link/LinkerAnnotations.h"

#include <stdexcept>

#include "common/InternalError.h"
#include "parser/ast/Nodes.h"

namespace zorv::compiler::linker_annotation {

const std::string ProgramInfo::KEY = "program_info-linker";

std::unique_ptr<parser::AnnotationsHolder::Annotation> ProgramInfo::clone() const {
  auto copy = std::make_unique<ProgramInfo>();
  // Copies only the pointer, so a cloned record shares the map.
  copy->classSymbolsDict = classSymbolsDict;
  return copy;
}

void setClassSymbolsDict(parser::Program* program, const std::shared_ptr<ClassSymbolsDict>& dict) {
  auto* record = program->getAnnotation<ProgramInfo>();
  if (record == nullptr) record = program->makeAnnotation<ProgramInfo>();
  record->classSymbolsDict = dict;
}

const ClassSymbolsDict& getClassSymbolsDict(const parser::Program* program) {
  const auto* record = program->getAnnotation<ProgramInfo>();
  if (record == nullptr || !record->classSymbolsDict) {
    common::internalError("program without class dictionary");
  }
  return *record->classSymbolsDict;
}

}  // namespace zorv::compiler::linker_annotation
