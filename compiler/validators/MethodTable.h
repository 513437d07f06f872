#pragma once

// The methods a class or interface has by signature, its own and inherited
// ones, as the virtual-method checker builds them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/InlineVector.h"
#include "common/Name.h"
#include "compiler/types/ZorvType.h"

namespace zorv::symbol_table {
class Symbol;
}  // namespace zorv::symbol_table

namespace zorv::compiler {

// A method's name and parameter list: parameter types in order and the
// position of the variadic parameter. Parameter names, the return type and the
// method's own generic parameters take no part in equality or hashing; the
// return type is carried along.
class MethodSignature {
 public:
  // The signature of a method symbol: paramsType is the method's stored function
  // type, shared rather than rebuilt, or ERROR when that is no function type.
  explicit MethodSignature(symbol_table::Symbol* method);

  uint32_t hashCode() const;
  bool operator==(const MethodSignature& other) const noexcept;

  common::Name name;    // interned: copied as a pointer, hashed once for good
  ZorvType paramsType;  // a function type whose parameter list is the signature's, or ERROR
  ZorvType returnType;
};

// The implementations found for one signature: at most one class method, at
// the front, then interface methods in order of arrival; no symbol twice.
class MethodsInfo {
 public:
  struct ElType {
    symbol_table::Symbol* method;
    ZorvType structType;    // the class or interface through which the method is seen
    bool abstract = false;  // the method has the abstract modifier (implied ones included)
  };

  MethodsInfo() = default;
  MethodsInfo(symbol_table::Symbol* method, ZorvType structType, bool abstract = false);

  // Leaves the method as the record's only one, made in place.
  void reset(symbol_table::Symbol* method, const ZorvType& structType, bool abstract);

  // Adds the other record's methods; a generic struct type (one without
  // generic arguments) is replaced by the given type.
  void mergeMethodsFrom(const MethodsInfo& other, const ZorvType& structType);

  // Most signatures have one implementation: it is kept in place, without allocation.
  common::InlineVector<ElType, 1> methods;
};

// Signatures to their records, iterated in insertion order. A small table is
// searched along its list; a larger one keeps an index of positions in the
// list, so copying a table (a class starts from its base's) copies no
// signature twice and allocates no node per entry.
class MethodTable {
 public:
  // The record of the signature, or null.
  MethodsInfo* find(const MethodSignature& signature);
  // The entry of the signature, created with an empty record when absent; an
  // existing entry keeps its key.
  std::pair<MethodSignature, MethodsInfo>& entry(const MethodSignature& signature);
  // As entry, with whether the entry was created now; the signature is hashed once.
  std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> place(const MethodSignature& signature);
  // As place, moving the signature into the entry when one is created.
  std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> place(MethodSignature&& signature);
  // As place, with the signature's hash already known (hashCode's value).
  std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> place(const MethodSignature& signature, uint32_t hash);
  // The hash of each entry's signature, position by position.
  const std::vector<uint32_t>& entryHashes() const { return hashes; }

  // Makes room for `count` entries in all, so that adding up to that many moves no
  // entry; an index already kept is widened to match, none is made.
  void reserve(size_t count);

  const std::vector<std::pair<MethodSignature, MethodsInfo>>& entries() const { return list; }
  std::vector<std::pair<MethodSignature, MethodsInfo>>& entries() { return list; }

 private:
  // Up to this many entries the list is searched without an index.
  static constexpr size_t LINEAR_LIMIT = 8;

  // The position of the signature's entry in the list, or the list's size.
  size_t positionOf(const MethodSignature& signature, uint32_t hash) const;
  // The slot of the signature in `slots`: the one holding its entry, or the
  // empty one where it would go.
  size_t slotOf(const MethodSignature& signature, uint32_t hash) const;
  // The entry of the signature, made from the forwarded signature when absent.
  template <typename Signature>
  std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> placeForwarded(Signature&& signature, uint32_t hash);
  // Re-indexes the entries in at least `minimum` slots (a power of two, at least 16).
  void grow(size_t minimum);

  std::vector<std::pair<MethodSignature, MethodsInfo>> list;
  std::vector<uint32_t> hashes;  // of the list's signatures, position by position
  // Open addressing with linear probing: 0 is empty, else a list position plus one.
  // Empty while the list is small, else a power of two, at most three quarters full.
  std::vector<uint32_t> slots;
};

}  // namespace zorv::compiler
