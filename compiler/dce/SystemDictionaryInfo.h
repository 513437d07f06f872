#pragma once

// The conversions the program makes where a System.Dictionary type is involved.
// A dictionary type may be fully inlined when no chain of conversions joins it
// with System.Object.

#include "compiler/types/TypeContainers.h"

namespace zorv::compiler {

class GlobalSymbolFinder;

class SystemDictionaryInfo {
 public:
  // The finder must outlive the record.
  explicit SystemDictionaryInfo(const GlobalSymbolFinder& finder) : finder(&finder) {}

  // A dictionary type whose argument has a variance, without it; any other type
  // unchanged.
  ZorvType removeVariance(const ZorvType& type) const;
  void addCast(const ZorvType& first, const ZorvType& second);
  bool isFullyInlinedDict(const ZorvType& type) const;
  void clear() { dictionaryCasts.clear(); }

 private:
  const GlobalSymbolFinder* finder;
  UnionFind<ZorvType> dictionaryCasts;
};

}  // namespace zorv::compiler
