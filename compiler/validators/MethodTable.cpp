/*
 * Decides when two methods count as the same by name and parameters, and keeps records of
 * implementations under that key. A signature is hashed at most once per lookup or insertion, and
 * the hash is stored beside its entry, so widening the index hashes nothing again. Lookups go
 * through positionOf, insertions through placeForwarded, which keeps the entry list, the hash list
 * and the slot index in step. The entries themselves stay in insertion order whatever the index
 * does.
 */
#include "compiler/validators/MethodTable.h"

#include <algorithm>
#include <functional>

#include "common/TypeNames.h"
#include "compiler/services/AstUtilsDeclarations.h"
#include "compiler/services/GlobalAnnotations.h"
#include "compiler/types/TreeSteps.h"
#include "parser/ast/Nodes.h"
#include "symbol_table/Symbol.h"

namespace zorv::compiler {

namespace {

// Equal parameter lists and variadic positions; types that are no function
// types compare whole.
bool sameParameters(const ZorvType& a, const ZorvType& b) {
  if (a.getKind() != ZorvType::Kind::CALLABLE || b.getKind() != ZorvType::Kind::CALLABLE) return a == b;
  if (a.getVariadicParamIndx() != b.getVariadicParamIndx()) return false;
  const ZorvType::TypeList* first = a.declaredParamTypes();
  const ZorvType::TypeList* second = b.declaredParamTypes();
  if (first == second) return true;
  const size_t size = first ? first->size() : 0;
  if (size != (second ? second->size() : 0)) return false;
  // An absent list and an empty one are equal here; testing the size first keeps a null pointer
  // from being dereferenced.
  return size == 0 || *first == *second;
}

}  // namespace

MethodSignature::MethodSignature(symbol_table::Symbol* method) : paramsType(Types::ERROR()), returnType(Types::NONE()) {
  const auto* declaration = parser::dyn_cast<parser::FunctionDeclaration>(tree_steps::nodeOf(method));
  if (declaration == nullptr) return;
  // The name is set before the type is examined, so a declaration without a function type still
  // has its name next to the ERROR type.
  if (declaration->id) name = declaration->id->name;
  const ZorvType& type = global_annotation::getExistingZorvType(declaration);
  if (type.getKind() != ZorvType::Kind::CALLABLE) return;
  paramsType = type;
  returnType = type.getReturnType();
}

// Covers just what operator== compares, since equal signatures must hash alike. The return type is
// left out, and an absent parameter list hashes as size 0, the same as an empty one.
uint32_t MethodSignature::hashCode() const {
  unsigned int seed = 31;
  common::hashCombine(&seed, static_cast<unsigned int>(name.hash()));
  if (paramsType.getKind() != ZorvType::Kind::CALLABLE) {
    common::hashCombine(&seed, paramsType.hashCode());
    return seed;
  }
  const ZorvType::TypeList* params = paramsType.declaredParamTypes();
  common::hashCombine(&seed, static_cast<unsigned int>(params ? params->size() : 0));
  if (params) {
    for (const ZorvType& param : *params) common::hashCombine(&seed, param.hashCode());
  }
  common::hashCombine(&seed, static_cast<unsigned int>(paramsType.getVariadicParamIndx()));
  return seed;
}

bool MethodSignature::operator==(const MethodSignature& other) const noexcept {
  return name == other.name && sameParameters(paramsType, other.paramsType);
}

MethodsInfo::MethodsInfo(symbol_table::Symbol* method, ZorvType structType, bool abstract) {
  methods.push_back({method, std::move(structType), abstract});
}

void MethodsInfo::reset(symbol_table::Symbol* method, const ZorvType& structType, bool abstract) {
  methods.clear();
  methods.push_back({method, structType, abstract});
}

// A second class method is dropped, so the one already in front wins. With own methods [I1] and
// other methods [C, I2], where C is a class method, C goes in front and I2 to the end, giving [C,
// I1, I2]; had the record begun with a class method, C would have been skipped.
void MethodsInfo::mergeMethodsFrom(const MethodsInfo& other, const ZorvType& structType) {
  for (const ElType& element : other.methods) {
    bool present = false;
    for (ElType& own : methods) {
      if (own.method != element.method) continue;
      if (own.structType.isGeneric()) own.structType = structType;
      present = true;
      break;
    }
    if (present) continue;
    ElType copy{element.method, element.structType.isGeneric() ? structType : element.structType, element.abstract};
    if (astutils::declarations::isInterfaceMethod(element.method)) {
      methods.push_back(std::move(copy));
    } else if (methods.empty() || astutils::declarations::isInterfaceMethod(methods.front().method)) {
      methods.insert(methods.begin(), std::move(copy));
    }
  }
}

// Needs a non-empty index. The mask can replace a modulo because the size is a power of two: with
// 16 slots, hash 35 starts at slot 3, and probing wraps from 15 to 0. The loop ends because some
// slots stay empty.
size_t MethodTable::slotOf(const MethodSignature& signature, uint32_t hash) const {
  const size_t mask = slots.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t held = slots[slot];
    if (held == 0) return slot;
    if (hashes[held - 1] == hash && list[held - 1].first == signature) return slot;
  }
}

size_t MethodTable::positionOf(const MethodSignature& signature, uint32_t hash) const {
  if (slots.empty()) {
    for (size_t position = 0; position < list.size(); ++position) {
      if (hashes[position] == hash && list[position].first == signature) return position;
    }
    return list.size();
  }
  const uint32_t held = slots[slotOf(signature, hash)];
  return held == 0 ? list.size() : held - 1;
}

void MethodTable::grow(size_t minimum) {
  size_t size = 16;
  while (size < minimum) size *= 2;
  std::vector<uint32_t> wider(size, 0);
  const size_t mask = wider.size() - 1;
  for (size_t position = 0; position < list.size(); ++position) {
    size_t slot = hashes[position] & mask;
    while (wider[slot] != 0) slot = (slot + 1) & mask;
    wider[slot] = static_cast<uint32_t>(position + 1);
  }
  slots.swap(wider);
}

void MethodTable::reserve(size_t count) {
  list.reserve(count);
  hashes.reserve(count);
  // With 16 slots, 12 entries just fit (48 against 48); asking for 13 gives 52 against 48 and
  // calls grow(18), which makes 32 slots.
  if (!slots.empty() && count * 4 > slots.size() * 3) grow(count * 4 / 3 + 1);
}

MethodsInfo* MethodTable::find(const MethodSignature& signature) {
  const size_t position = positionOf(signature, signature.hashCode());
  return position == list.size() ? nullptr : &list[position].second;
}

std::pair<MethodSignature, MethodsInfo>& MethodTable::entry(const MethodSignature& signature) {
  return *place(signature).first;
}

template <typename Signature>
std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> MethodTable::placeForwarded(Signature&& signature,
                                                                                      uint32_t hash) {
  const size_t position = positionOf(signature, hash);
  if (position != list.size()) return {&list[position], false};
  list.emplace_back(std::forward<Signature>(signature), MethodsInfo());
  hashes.push_back(hash);
  // The ninth entry makes the first index: 36 exceeds 0, and grow(13) yields 16 slots. The
  // thirteenth passes three quarters and doubles it to 32.
  if (!slots.empty() || list.size() > LINEAR_LIMIT) {
    if (list.size() * 4 > slots.size() * 3) {
      // Indexes every entry, the new one included.
      grow(std::max<size_t>(slots.size() * 2, list.size() * 4 / 3 + 1));
    } else {
      // The signature may have moved into the entry: its key is looked up.
      slots[slotOf(list.back().first, hash)] = static_cast<uint32_t>(list.size());
    }
  }
  // The pointer holds until a later insertion makes the list reallocate.
  return {&list.back(), true};
}

std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> MethodTable::place(const MethodSignature& signature) {
  return placeForwarded(signature, signature.hashCode());
}

std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> MethodTable::place(MethodSignature&& signature) {
  const uint32_t hash = signature.hashCode();
  return placeForwarded(std::move(signature), hash);
}

// A hash other than hashCode's would make an entry that find misses, since hashes are compared
// before signatures.
std::pair<std::pair<MethodSignature, MethodsInfo>*, bool> MethodTable::place(const MethodSignature& signature,
                                                                             uint32_t hash) {
  return placeForwarded(signature, hash);
}

}  // namespace zorv::compiler
