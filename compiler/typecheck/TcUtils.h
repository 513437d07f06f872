#pragma once

// The type checker's shared typing operations. Holds only references to the
// program-wide services and to the type checker's cast checker, all of which
// must outlive it; its operations keep no state between calls.

#include <cstdint>

namespace zorv::compiler {

class ZorvType;
class GlobalSymbolFinder;
class WrapperManager;
class NodeModifiersManager;
class ITypeUtils;
class CastChecker;

class TcUtils {
 public:
  TcUtils(const GlobalSymbolFinder& globalSymbolFinder, const WrapperManager& wrapperManager,
          const NodeModifiersManager& nodeModifiersManager, const ITypeUtils& typeUtils,
          const CastChecker& castChecker);
  TcUtils(const TcUtils&) = delete;
  TcUtils& operator=(const TcUtils&) = delete;

  // Whether value lies within the range of signed byte, byte, short, unsigned
  // short, int or unsigned int, bounds included. Throws std::out_of_range for
  // any other type, which has no range here.
  bool isValueInRangeForType(long long value, const ZorvType& type) const;

 private:
  const GlobalSymbolFinder& globalSymbolFinder;
  const WrapperManager& wrapperManager;
  const NodeModifiersManager& nodeModifiersManager;
  const ITypeUtils& typeUtils;
  const CastChecker& castChecker;
};

}  // namespace zorv::compiler
