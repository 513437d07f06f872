/*
 * Stores annotation records on AST nodes, at most one for each kind. A process-wide table turns a
 * key string into a small number, which is a bit position in the holder's mask; records lie in the
 * order of their bits, so a record's index is the count of set bits below its own. A single record
 * hangs directly on the holder, two or more on an array whose capacity is worked out from the
 * count. Every change must therefore keep mask, order and capacity in step. A holder may also
 * carry one held value, copied and destroyed through registered operations unless it is shared.
 */
#include "parser/ast/Annotations.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "common/InternalError.h"

namespace zorv::parser {

namespace {

#if ZORV_RECORD_POOL

// giveBack() must be told the size the block was taken with, even though the variant without a
// pool ignores it.
void* takeBlock(size_t size) { return takePooledBlock(size); }
void giveBack(void* memory, size_t size) noexcept { givePooledBlockBack(memory, size); }

#else

void* takeBlock(size_t size) { return ::operator new(size); }
void giveBack(void* memory, size_t) noexcept { ::operator delete(memory); }

#endif

// Records an array of the given count holds: two at least, then powers of two. An
// array never holds fewer, so an array whose count equals this number is full.
uint32_t capacityFor(uint32_t count) {
  uint32_t capacity = 2;
  while (capacity < count) capacity *= 2;
  return capacity;
}

// The bits must not be zero, for which __builtin_ctz is undefined; 0b10100 gives 2.
uint32_t lowestKind(uint32_t bits) { return static_cast<uint32_t>(__builtin_ctz(bits)); }

using Array = AnnotationsHolder::Annotation*;

Array* newArray(uint32_t capacity) { return static_cast<Array*>(takeBlock(capacity * sizeof(Array))); }
void deleteArray(Array* array, uint32_t capacity) { giveBack(array, capacity * sizeof(Array)); }

// The numbers of the keys: the fixed kinds first, then the others as they are seen.
struct KeyIds {
  std::mutex guard;
  std::unordered_map<std::string, uint32_t> ids;
  bool fixedTaken[AnnotationsHolder::FIXED_KINDS] = {};
  uint32_t nextId = AnnotationsHolder::FIXED_KINDS;
};

KeyIds& keyIds() {
  // Constructed on the first call, so keys can be registered while the statics of other source
  // files are still being initialised.
  static KeyIds instance;
  return instance;
}

}  // namespace

// An unseen key gets the next number for good, even when the caller only looks it up or removes
// it. Numbers stop at MAX_KINDS because each one is used as a bit position in a 32-bit mask.
uint32_t AnnotationsHolder::keyId(const std::string& key) {
  KeyIds& table = keyIds();
  const std::lock_guard<std::mutex> lock(table.guard);
  const auto found = table.ids.find(key);
  if (found != table.ids.end()) return found->second;
  if (table.nextId == MAX_KINDS) common::internalError("Internal Error: too many AST annotation kinds.");
  return table.ids.emplace(key, table.nextId++).first->second;
}

std::string AnnotationsHolder::fixedKey(std::string key, uint32_t kind) {
  KeyIds& table = keyIds();
  const std::lock_guard<std::mutex> lock(table.guard);
  // A key that keyId() has already numbered cannot be fixed any more, since records may be stored
  // under the earlier number.
  if (kind >= FIXED_KINDS || table.fixedTaken[kind] || table.ids.count(key) != 0) {
    common::internalError("Internal Error: AST annotation kind " + key + " cannot be fixed.");
  }
  table.fixedTaken[kind] = true;
  table.ids.emplace(key, kind);
  return key;
}

std::atomic<const AnnotationsHolder::HeldOps*> AnnotationsHolder::heldOps{nullptr};

void AnnotationsHolder::useHeldClass(const HeldOps* ops) {
  const HeldOps* expected = nullptr;
  // The first call installs its table and later calls with the same pointer pass; on failure the
  // exchange writes the installed pointer to expected, which the second test compares.
  if (!heldOps.compare_exchange_strong(expected, ops, std::memory_order_relaxed) && expected != ops) {
    common::internalError("Internal Error: AST nodes hold values of two classes.");
  }
}

std::atomic<uintptr_t> AnnotationsHolder::sharedBegin{0};
std::atomic<uintptr_t> AnnotationsHolder::sharedBytes{0};

void AnnotationsHolder::shareBytes(const void* begin, const void* end) {
  // A size other than zero marks the range as set, so an empty range would leave the way open for
  // another call.
  if (sharedBytes.load(std::memory_order_relaxed) != 0) {
    common::internalError("Internal Error: AST nodes share values twice.");
  }
  sharedBegin.store(reinterpret_cast<uintptr_t>(begin), std::memory_order_relaxed);
  sharedBytes.store(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(begin), std::memory_order_relaxed);
}

void* AnnotationsHolder::copyHeld(const void* value) {
  // A copy shares what the source shares.
  if (isShared(value)) return const_cast<void*>(value);
  return copyOwnedHeld(value);
}

// useHeldClass() must have run before, as ops is used without a check. If the copy throws, the
// block goes back to where it came from and this holder is left unchanged.
void* AnnotationsHolder::copyOwnedHeld(const void* value) {
  const HeldOps* ops = heldOps.load(std::memory_order_relaxed);
  void* block = takeBlock(ops->size);
  try {
    ops->copy(block, value);
  } catch (...) {
    giveBack(block, ops->size);
    throw;
  }
  return block;
}

void AnnotationsHolder::releaseHeld(void* value) noexcept {
  // A shared value belongs to no holder, so it is neither destroyed nor given back.
  if (isShared(value)) return;
  const HeldOps* ops = heldOps.load(std::memory_order_relaxed);
  ops->destroy(value);
  giveBack(value, ops->size);
}

uint32_t AnnotationsHolder::newClassId() {
  static std::atomic<uint32_t> last{FIXED_KINDS};
  return ++last;
}

// Expects a source with at least one record and a target with none. When a clone or an allocation
// throws, the target's held value is dropped, the clones made so far are deleted, and the mask
// stays as it was.
void AnnotationsHolder::cloneRecordsOf(const AnnotationsHolder& other) {
  const uint32_t mask = other.links.mask;
  if ((mask & (mask - 1)) == 0) {
    try {
      links.store.single = other.links.store.single->clone().release();
    } catch (...) {
      dropHeldValue();
      throw;
    }
    // A record whose clone is null is not counted, so the mask stays empty with it.
    if (links.store.single != nullptr) links.mask = mask;
    return;
  }
  // The clones go straight into an array of the source's size: a record that gives
  // no clone leaves its kind out, and the rare copy left with fewer records is
  // stored as a holder of that count stores them.
  const uint32_t count = countBits(mask);
  const uint32_t capacity = capacityFor(count);
  Array* many;
  try {
    many = newArray(capacity);
  } catch (...) {
    dropHeldValue();
    throw;
  }
  uint32_t kept = 0;
  uint32_t keptMask = 0;
  uint32_t rest = mask;
  try {
    // Each round clears the lowest bit of rest while i steps through the array, which keeps the
    // two aligned. With mask 0b10110 and no clone for kind 2, kept ends at 2 and keptMask at
    // 0b10010.
    for (uint32_t i = 0; rest != 0; ++i, rest &= rest - 1) {
      Annotation* clone = other.links.store.many[i]->clone().release();
      if (clone == nullptr) continue;
      many[kept++] = clone;
      keptMask |= rest & (~rest + 1);
    }
  } catch (...) {
    for (uint32_t i = 0; i < kept; ++i) delete many[i];
    deleteArray(many, capacity);
    dropHeldValue();
    throw;
  }
  if (kept == 1) {
    links.store.single = many[0];
    deleteArray(many, capacity);
  } else if (kept == 0) {
    deleteArray(many, capacity);
  } else if (capacityFor(kept) == capacity) {
    links.store.many = many;
  } else {
    // Later code works the block's size out from the count, so the array has to shrink with it: 3
    // records cut to 2 move from capacity 4 to 2.
    Array* fewer;
    try {
      fewer = newArray(capacityFor(kept));
    } catch (...) {
      for (uint32_t i = 0; i < kept; ++i) delete many[i];
      deleteArray(many, capacity);
      dropHeldValue();
      throw;
    }
    std::memcpy(fewer, many, kept * sizeof(Array));
    deleteArray(many, capacity);
    links.store.many = fewer;
  }
  links.mask = keptMask;
}

// Merges instead of replacing: kinds that the source lacks, or that give no clone, keep their
// record here, and so does the held value when the source has none.
AnnotationsHolder& AnnotationsHolder::operator=(const AnnotationsHolder& other) {
  if (this == &other) return *this;
  uint32_t rest = other.links.mask;
  for (uint32_t i = 0; rest != 0; ++i, rest &= rest - 1) {
    std::unique_ptr<Annotation> clone = other.at(i)->clone();
    if (clone != nullptr) put(lowestKind(rest), std::move(clone), MoveStrategy::OVERWRITE);
  }
  if (other.links.held != nullptr) {
    // Copied before the old value is dropped, so that a throwing copy leaves the old one in place.
    void* copy = copyHeld(other.links.held);
    dropHeldValue();
    links.held = copy;
  }
  return *this;
}

AnnotationsHolder& AnnotationsHolder::operator=(AnnotationsHolder&& other) noexcept {
  if (this == &other) return *this;
  clear();
  links = other.links;
  // Emptying the source leaves this holder the sole owner of the records and the array.
  other.links = {};
  return *this;
}

void AnnotationsHolder::clear() noexcept {
  const uint32_t count = countBits(links.mask);
  if (count == 1) {
    delete links.store.single;
  } else if (count > 1) {
    Annotation** many = links.store.many;
    // Places may be null after moveAllAnnotationsTo(), and deleting null does nothing.
    for (uint32_t i = 0; i < count; ++i) delete many[i];
    deleteArray(many, capacityFor(count));
  }
  links.store = {};
  links.mask = 0;
  dropHeldValue();
}

// The index is a place in the array, not a kind, and is ignored when at most one record is held.
// The mask stays as it is, and the caller takes over the returned record.
AnnotationsHolder::Annotation* AnnotationsHolder::exchangeAt(uint32_t index, Annotation* record) {
  Annotation* previous;
  if ((links.mask & (links.mask - 1)) == 0) {
    previous = links.store.single;
    links.store.single = record;
  } else {
    previous = links.store.many[index];
    links.store.many[index] = record;
  }
  return previous;
}

// The holder must have a record already, and none of this kind. Allocation comes before any
// change, so if it throws the holder is intact and the caller still owns the record.
void AnnotationsHolder::addToSome(uint32_t key, Annotation* record) {
  const uint32_t mask = links.mask;
  const uint32_t bit = uint32_t{1} << key;
  const uint32_t count = countBits(mask);
  if (count == 1) {
    Array* many = newArray(capacityFor(2));
    // A mask with one bit compares like its kind: adding kind 2 (4) beside kind 5 (32) puts the
    // new record first.
    const bool below = bit < mask;
    many[below ? 0 : 1] = record;
    many[below ? 1 : 0] = links.store.single;
    links.store.many = many;
  } else {
    // Counts the kinds below the new one: mask 0b10010 and kind 2 give index 1, between kinds 1
    // and 4.
    const uint32_t index = countBits(mask & (bit - 1));
    Annotation** many = links.store.many;
    // With 2 records the array is full and grows to 4, the copies leaving a gap at index; with 3
    // there is room and the tail shifts by one.
    if (count == capacityFor(count)) {
      Annotation** grown = newArray(capacityFor(count + 1));
      std::memcpy(grown, many, index * sizeof(Annotation*));
      std::memcpy(grown + index + 1, many + index, (count - index) * sizeof(Annotation*));
      deleteArray(many, count);
      links.store.many = grown;
      many = grown;
    } else {
      std::memmove(many + index + 1, many + index, (count - index) * sizeof(Annotation*));
    }
    many[index] = record;
  }
  links.mask = mask | bit;
}

void AnnotationsHolder::alreadyInserted() {
  common::internalError("Internal Error: AST annotation was already inserted.");
}

void AnnotationsHolder::put(uint32_t key, std::unique_ptr<Annotation>&& record, MoveStrategy strategy) {
  if (find(key) == nullptr) {
    // Ownership is released only after add() returns, so a throwing allocation does not leak the
    // record.
    add(key, record.get());
    record.release();
  } else if (strategy == MoveStrategy::OVERWRITE) {
    // If the kind is taken and the strategy is not OVERWRITE, the record stays with the caller's
    // pointer.
    const uint32_t bit = uint32_t{1} << key;
    delete exchangeAt(countBits(links.mask & (bit - 1)), record.release());
  }
}

void AnnotationsHolder::insertAnnotation(const std::string& key, std::unique_ptr<Annotation>&& record) {
  const uint32_t id = keyId(key);
  if (find(id) != nullptr) common::internalError("Internal Error: AST annotation was already inserted.");
  // Only the key is known here, not the record's class.
  record->classId = UNKNOWN_CLASS;
  add(id, record.get());
  record.release();
}

void AnnotationsHolder::rmAnnotation(const std::string& key) {
  const uint32_t id = keyId(key);
  Annotation* record = find(id);
  if (record == nullptr) return;
  const uint32_t mask = links.mask;
  const uint32_t bit = uint32_t{1} << id;
  const uint32_t count = countBits(mask);
  Annotation** many = links.store.many;
  if (count == 1) {
    links.store.single = nullptr;
  } else if (count == 2) {
    // Two records fall back to one, which has to hang directly on the holder again.
    Annotation* other = many[many[0] == record ? 1 : 0];
    deleteArray(many, capacityFor(2));
    links.store.single = other;
  } else {
    const uint32_t index = countBits(mask & (bit - 1));
    // Going from 4 to 3 keeps capacity 4 and closes the gap in place; going from 5 to 4 halves it
    // from 8 and needs a new array.
    if (capacityFor(count - 1) == capacityFor(count)) {
      std::memmove(many + index, many + index + 1, (count - index - 1) * sizeof(Annotation*));
    } else {
      // The array keeps the capacity its count gives, which the pool's block size follows.
      Array* fewer = newArray(capacityFor(count - 1));
      std::memcpy(fewer, many, index * sizeof(Annotation*));
      std::memcpy(fewer + index, many + index + 1, (count - index - 1) * sizeof(Annotation*));
      deleteArray(many, capacityFor(count));
      links.store.many = fewer;
    }
  }
  links.mask = mask & ~bit;
  // Deleted last, when the holder no longer refers to the record.
  delete record;
}

void AnnotationsHolder::moveAllAnnotationsTo(AnnotationsHolder* target, MoveStrategy strategy) {
  if (target == this) return;
  uint32_t rest = links.mask;
  for (uint32_t i = 0; rest != 0; ++i, rest &= rest - 1) {
    // The place gives its record up first, so that this holder never owns a record
    // the target holds too.
    std::unique_ptr<Annotation> record(exchangeAt(i, nullptr));
    // A record the target declines is still owned by the local pointer and is deleted at the end
    // of the round.
    target->put(lowestKind(rest), std::move(record), strategy);
  }
  if (links.held != nullptr) {
    if (target->links.held == nullptr || strategy == MoveStrategy::OVERWRITE) {
      target->dropHeldValue();
      target->links.held = links.held;
    } else {
      releaseHeld(links.held);
    }
    // Ownership has passed on or ended, so clear() must not release the value again.
    links.held = nullptr;
  }
  // The mask still has its bits, which clear() needs to find the array's size and free it.
  clear();
}

AnnotationsHolder::Annotation* AnnotationsHolder::getAnnotation(const std::string& key) const {
  return find(keyId(key));
}

}  // namespace zorv::parser
