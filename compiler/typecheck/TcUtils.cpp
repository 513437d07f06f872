/*
 * Tells whether an integer value fits a given integer type, by looking up the type's inclusive
 * bounds in a table shared by all instances.
 */
#include "compiler/typecheck/TcUtils.h"

#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "common/StrictLookup.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

namespace {

using Bounds = std::pair<long long, long long>;

const std::unordered_map<ZorvType, Bounds>& integerRanges() {
  // Built on the first call, once even when several threads ask together, and only read
  // afterwards. The bounds are long long because 4294967295 does not fit a 32-bit int.
  static const std::unordered_map<ZorvType, Bounds> ranges{
      {Types::SIGNED_BYTE(), {-128, 127}},
      {Types::BYTE(), {0, 255}},
      {Types::SHORT(), {-32768, 32767}},
      {Types::UNSIGNED_SHORT(), {0, 65535}},
      {Types::INT(), {-2147483648LL, 2147483647LL}},
      {Types::UNSIGNED_INT(), {0, 4294967295LL}},
  };
  return ranges;
}

}  // namespace

TcUtils::TcUtils(const GlobalSymbolFinder& globalSymbolFinder, const WrapperManager& wrapperManager,
                 const NodeModifiersManager& nodeModifiersManager, const ITypeUtils& typeUtils,
                 const CastChecker& castChecker)
    : globalSymbolFinder(globalSymbolFinder),
      wrapperManager(wrapperManager),
      nodeModifiersManager(nodeModifiersManager),
      typeUtils(typeUtils),
      castChecker(castChecker) {}

TcUtils::~TcUtils() = default;

bool TcUtils::isValueInRangeForType(long long value, const ZorvType& type) const {
  // Only the six types of the table have bounds, so the type must be one of them.
  const Bounds& bounds = common::strictAt(integerRanges(), type);
  // Both ends count: for BYTE, 0 and 255 pass while -1 and 256 fail.
  return bounds.first <= value && value <= bounds.second;
}

}  // namespace zorv::compiler
