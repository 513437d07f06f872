#pragma once

// The answers of the cast checker's common-type operations, remembered per
// operation and operand types (a pair, or the elements of a list). Operands are told apart by their value
// (equality and hash of ZorvType) and by the parameter names of the function
// types inside them, which equality leaves out but the text of a type shows:
// two operands that match answer with the same type, byte for byte.

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "compiler/types/ZorvType.h"

namespace zorv::compiler {

// Given a == b: whether every function type inside a has the parameter names
// of its counterpart in b.
bool sameParameterNames(const ZorvType& a, const ZorvType& b);

class CommonTypeCache {
 public:
  // A common type and what the operation tells its caller besides.
  struct Answer {
    ZorvType type;
    uint64_t flags = 0;
  };

  CommonTypeCache() = default;
  CommonTypeCache(const CommonTypeCache&) = delete;
  CommonTypeCache& operator=(const CommonTypeCache&) = delete;

  // Answers of more listed alternatives are not remembered: the callers keep
  // other types made from them (arrays of each alternative, single types), so
  // across many distinct operands (the classes of a deep hierarchy) remembering
  // them would hold memory that grows with the square of the hierarchy's depth.
  static constexpr size_t MOST_ALTERNATIVES_KEPT = 64;

  // The answer remembered for the operation on the operands; else make()'s,
  // remembered unless it lists more than MOST_ALTERNATIVES_KEPT alternatives.
  template <class Make>
  Answer answer(uint64_t operation, std::span<const ZorvType> operands, const Make& make);

  void clear() { answers.clear(); }
  size_t size() const { return answers.size(); }

 private:
  struct Key {
    uint64_t operation;
    std::vector<ZorvType> operands;
  };
  // A key to look up without copying the operands.
  struct Probe {
    uint64_t operation;
    std::span<const ZorvType> operands;
  };
  struct Hash {
    using is_transparent = void;
    size_t operator()(const Key& key) const { return of(key.operation, key.operands); }
    size_t operator()(const Probe& probe) const { return of(probe.operation, probe.operands); }
    static size_t of(uint64_t operation, std::span<const ZorvType> operands);
  };
  struct Same {
    using is_transparent = void;
    template <class X, class Y>
    bool operator()(const X& x, const Y& y) const {
      return x.operation == y.operation && sameOperands(x.operands, y.operands);
    }
    static bool sameOperands(std::span<const ZorvType> x, std::span<const ZorvType> y);
  };

  static bool tooLargeToKeep(const ZorvType& type);

  // Looked up only, never iterated.
  std::unordered_map<Key, Answer, Hash, Same> answers;
};

template <class Make>
CommonTypeCache::Answer CommonTypeCache::answer(uint64_t operation, std::span<const ZorvType> operands,
                                                const Make& make) {
  if (const auto found = answers.find(Probe{operation, operands}); found != answers.end()) return found->second;
  // make() may ask for other answers: the map is changed only after it returns.
  Answer made = make();
  if (!tooLargeToKeep(made.type)) {
    answers.emplace(Key{operation, std::vector<ZorvType>(operands.begin(), operands.end())}, made);
  }
  return made;
}

}  // namespace zorv::compiler
