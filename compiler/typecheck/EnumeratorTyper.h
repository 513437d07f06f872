#pragma once

// The type checker's side of enumeration validation: names and initialisers are
// typed through the checker, ranges read from its typing utilities. Holds
// references only; both must outlive it.

#include <cstdint>
#include <memory>

#include "compiler/casts/IEnumeratorTyper.h"
#include "compiler/typecheck/ITypeChecker.h"
#include "compiler/typecheck/TcUtils.h"

namespace zorv::compiler {

class EnumeratorTyper final : public IEnumeratorTyper {
 public:
  EnumeratorTyper(ITypeChecker& typeChecker, const TcUtils& tcUtils) : typeChecker(typeChecker), tcUtils(tcUtils) {}

  void typeName(std::unique_ptr<parser::Identifier>& name) override { typeChecker.typeOfIdentifier(name); }
  ZorvType typeInitialiser(std::unique_ptr<parser::Expression>& initialiser) override {
    return typeChecker.typeOfExpression(initialiser);
  }
  bool isValueInRange(int64_t value, const ZorvType& underlying) const override {
    return tcUtils.isValueInRangeForType(value, underlying);
  }

 private:
  ITypeChecker& typeChecker;
  const TcUtils& tcUtils;
};

}  // namespace zorv::compiler
