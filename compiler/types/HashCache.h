#pragma once

// The hash of an immutable type object, computed on first use and kept. Type objects
// are shared by the threads that check programs at once (through declaration records
// and the shared constants), so the value and its flag live in one atomic word: a
// thread sees either no hash or the whole one, and two threads that compute it store
// the same value. Relaxed order suffices, as nothing else is published through it.

#include <atomic>
#include <cstdint>

namespace zorv::compiler::type {

class HashCache {
 public:
  HashCache() = default;
  HashCache(const HashCache& other) : word(other.word.load(std::memory_order_relaxed)) {}
  HashCache& operator=(const HashCache& other) {
    word.store(other.word.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
  }

  // The kept hash, or compute() kept.
  template <class Compute>
  uint32_t get(const Compute& compute) const {
    const uint64_t kept = word.load(std::memory_order_relaxed);
    if ((kept & KEPT) != 0) return static_cast<uint32_t>(kept);
    const uint32_t hash = compute();
    word.store(KEPT | hash, std::memory_order_relaxed);
    return hash;
  }
  // Both hashes are kept and differ: the objects cannot be equal.
  bool differs(const HashCache& other) const {
    const uint64_t mine = word.load(std::memory_order_relaxed);
    const uint64_t theirs = other.word.load(std::memory_order_relaxed);
    return (mine & theirs & KEPT) != 0 && mine != theirs;
  }
  // The kept hash moves to this one; the other keeps none.
  void takeFrom(HashCache& other) {
    word.store(other.word.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
  }

 private:
  static constexpr uint64_t KEPT = uint64_t{1} << 32;
  mutable std::atomic<uint64_t> word{0};
};

}  // namespace zorv::compiler::type
