/*
 * Arrays are stored flat, as one element type with a dimension count and a variance, so equality,
 * hashing and printing need only these three fields.
 */
#include "compiler/types/Array.h"

#include <utility>

#include "common/StringUtils.h"
#include "common/TypeNames.h"
#include "compiler/types/GenericArgType.h"
#include "compiler/types/TypeHash.h"
#include "parser/ast/BasicNodes.h"

namespace zorv::compiler::type {

Array::Array(ZorvType element, uint32_t depth, parser::VarianceKind variance)
    : element(std::move(element)), depth(depth), variance(variance) {
  // Keep the element a non-array: the inner dimensions join this node and the
  // inner variance is dropped.
  if (this->element.isNonEmptyTypedArray()) {
    // Both reads of the element come before it is replaced. With int[][] as the element and a
    // depth of 1, the depth becomes 1 + 2 = 3 and the element int.
    this->depth += this->element.countArrayDepth();
    ZorvType innermost = this->element.getMultiArrayElementType();
    this->element = std::move(innermost);
  }
}

Array::Array(Array&& other) noexcept
    : element(std::move(other.element)), depth(std::exchange(other.depth, 0)), variance(other.variance) {
  hash.takeFrom(other.hash);
}

Array& Array::operator=(Array&& other) noexcept {
  if (this != &other) {
    element = std::move(other.element);
    depth = std::exchange(other.depth, 0);
    variance = other.variance;
    hash.takeFrom(other.hash);
  }
  return *this;
}

ZorvType Array::getArrayElType() const {
  // An int array of depth 3 gives a new payload of depth 2 with the same variance; at depth 1 the
  // bare element comes back without it.
  if (depth <= 1) return element;
  return ZorvType(std::make_shared<Array>(element, depth - 1, variance));
}

bool Array::operator==(const Array& other) const {
  if (this == &other) return true;
  // calcHashCode must mix no field that is left out of this comparison, or equal arrays could be
  // rejected here.
  if (hash.differs(other.hash)) return false;
  return depth == other.depth && variance == other.variance && element == other.element;
}

uint32_t Array::calcHashCode() const {
  uint32_t seed = HASH_SEED;
  common::hashCombine(&seed, element.hashCode());
  common::hashCombine(&seed, depth);
  common::hashCombine(&seed, static_cast<uint32_t>(variance));
  return hashOfKindAndPayload(static_cast<uint32_t>(ZorvType::Kind::ARRAY), seed);
}

std::string Array::toString() const {
  return varianceWord(variance) + element.toString() + common::multiply("[]", depth);
}

}  // namespace zorv::compiler::type
