#pragma once

// The record through which the link stage hands the class dictionary to its
// later steps: one dictionary shared by every program of the compilation.

#include <memory>
#include <string>
#include <unordered_map>

#include "parser/ast/Annotations.h"

namespace zorv::parser {
class Program;
}

namespace zorv::symbol_table {
class Class;
}

namespace zorv::compiler::linker_annotation {

// Fully qualified class name -> class symbol.
using ClassSymbolsDict = std::unordered_map<std::string, std::shared_ptr<symbol_table::Class>>;

class ProgramInfo : public parser::AnnotationsHolder::Annotation {
 public:
  static const std::string KEY;  // "program_info-linker"

  std::unique_ptr<Annotation> clone() const override;

  std::shared_ptr<ClassSymbolsDict> classSymbolsDict;
};

// Makes the program's record (created when absent) share the dictionary.
void setClassSymbolsDict(parser::Program* program, const std::shared_ptr<ClassSymbolsDict>& dict);
// The dictionary of the program's record; a program without one throws std::out_of_range.
const ClassSymbolsDict& getClassSymbolsDict(const parser::Program* program);

}  // namespace zorv::compiler::linker_annotation
