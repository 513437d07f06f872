#include "compiler/types/ZorvType.h"

#include <utility>

namespace zorv::compiler {

ZorvType::ZorvType(Kind kind) : kind(kind) {}

ZorvType::ZorvType(ZorvType&& other) noexcept
    : word(std::exchange(other.word, 0)),
      payload(std::move(other.payload)),
      kind(std::exchange(other.kind, Kind::NONE)) {}

ZorvType& ZorvType::operator=(ZorvType&& other) noexcept {
  if (this != &other) {
    word = std::exchange(other.word, 0);
    payload = std::move(other.payload);
    kind = std::exchange(other.kind, Kind::NONE);
  }
  return *this;
}

bool ZorvType::operator==(const ZorvType& other) const {
  return kind == other.kind && word == other.word && payload == other.payload;
}

uint32_t ZorvType::hashCode() const {
  // Kinds without content hash by kind alone; the word distinguishes the rest.
  uint32_t h = static_cast<uint32_t>(kind);
  h ^= word + 0x9e3779b9u + (h << 6) + (h >> 2);
  return h;
}

const ZorvType& Types::ERROR() {
  static const ZorvType value(ZorvType::Kind::ERROR);
  return value;
}

}  // namespace zorv::compiler
