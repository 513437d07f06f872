#pragma once

#include <cstdint>
#include <string>

#include "compiler/types/HashCache.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler::type {

// The payload of an ARRAY type: an element type that is never itself an array,
// the number of dimensions and the variance written on the array type.
class Array {
 public:
  // An array element is folded in: (int[], 2) becomes (int, 3), keeping the
  // outer variance.
  Array(ZorvType element, uint32_t depth, parser::VarianceKind variance);
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  // Carries every field over, the cached hash too; the source is left with
  // depth 0 and no cached hash.
  Array(Array&& other) noexcept;
  Array& operator=(Array&& other) noexcept;
  ~Array() = default;

  const ZorvType& getElementType() const { return element; }
  uint32_t getDepth() const { return depth; }
  parser::VarianceKind getVariance() const { return variance; }

  // One dimension less: an array of depth - 1, or the element at depth 1.
  ZorvType getArrayElType() const;

  bool operator==(const Array& other) const;
  // Computed once, then cached; inline, so that a kept hash is read without a call.
  uint32_t hashCode() const {
    return hash.get([this] { return calcHashCode(); });
  }
  uint32_t calcHashCode() const;
  std::string toString() const;

 private:
  ZorvType element;
  uint32_t depth;
  parser::VarianceKind variance;
  HashCache hash;
};

}  // namespace zorv::compiler::type
