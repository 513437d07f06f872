#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "compiler/types/HashCache.h"
#include "compiler/types/ZorvType.h"

namespace zorv::compiler::type {

// The payload of a STRUCT type: a class or interface, with generic arguments
// when it was given some (a present empty list differs from an absent one).
class StructObj : public StructHead {
 public:
  using GenericArgListPtr = ZorvType::GenericArgListPtr;

  // A null symbol throws std::invalid_argument.
  explicit StructObj(std::shared_ptr<symbol_table::Struct> symbol);
  StructObj(std::shared_ptr<symbol_table::Struct> symbol, GenericArgListPtr genericArgs);

  const std::string& getFqn() const;

  // This class or interface is an ancestor of the other's.
  bool isBaseOf(const StructObj& other) const;
  // No arguments, and the declaration has generic parameters.
  bool isGeneric() const;

  // The same symbol object and equal argument lists (absent only equals absent).
  bool operator==(const StructObj& other) const;
  // Computed once, then cached (nested generic arguments make it deep); inline, so
  // that a kept hash is read without a call.
  uint32_t hashCode() const {
    return hash.get([this] { return calcHashCode(); });
  }
  // The name, then the arguments in angle brackets when a list is present.
  std::string toString() const;

 private:
  uint32_t calcHashCode() const;

  HashCache hash;
};

}  // namespace zorv::compiler::type
