#pragma once

// Two pieces of JavaScript that depend only on types: the default value of a type,
// and the prologue with which a function that has a variadic parameter takes its
// parameters from `arguments`.

#include <functional>
#include <string>
#include <vector>

namespace zorv::compiler {

class ZorvType;
class IdGenerator;
class ICodeGen;
class OutputBuffer;

class Converter {
 public:
  // Keeps neither argument.
  Converter(IdGenerator& idGenerator, ICodeGen& codeGen);

  void insertDefaultValue(const ZorvType& type, OutputBuffer& out) const;
  std::string getDefaultValue(const ZorvType& type) const;
  // nameWriters[i] writes parameter i's name, names[i] is its output name; offset is
  // the number of leading entries of `arguments` that are no parameters.
  void genExtractionParamsForVariadicParmFunc(const std::vector<std::function<void()>>& nameWriters,
                                              const std::vector<std::string>& names, const ZorvType& functionType,
                                              unsigned offset, OutputBuffer& out) const;
};

}  // namespace zorv::compiler
