#include "parser/ast/Annotations.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace zorv::parser {

namespace {

// Records an array of the given count holds: two at least, then powers of two. An
// array never holds fewer, so an array whose count equals this number is full.
uint32_t capacityFor(uint32_t count) {
  uint32_t capacity = 2;
  while (capacity < count) capacity *= 2;
  return capacity;
}

uint32_t lowestKind(uint64_t bits) { return static_cast<uint32_t>(__builtin_ctzll(bits)); }

}  // namespace

uint32_t AnnotationsHolder::keyId(const std::string& key) {
  static std::mutex guard;
  static std::unordered_map<std::string, uint32_t> ids;
  const std::lock_guard<std::mutex> lock(guard);
  const auto found = ids.find(key);
  if (found != ids.end()) return found->second;
  if (ids.size() == MAX_KINDS) throw std::runtime_error("Internal Error: too many AST annotation kinds.");
  return ids.emplace(key, static_cast<uint32_t>(ids.size())).first->second;
}

uint32_t AnnotationsHolder::newClassId() {
  static std::atomic<uint32_t> last{UNKNOWN_CLASS};
  return ++last;
}

AnnotationsHolder::AnnotationsHolder(const AnnotationsHolder& other) {
  const uint32_t count = countBits(other.mask);
  if (count == 0) return;
  if (count == 1) {
    store.single = other.store.single->clone().release();
    mask = other.mask;
    return;
  }
  store.many = new Annotation*[capacityFor(count)]();
  mask = other.mask;
  try {
    for (uint32_t i = 0; i < count; ++i) store.many[i] = other.store.many[i]->clone().release();
  } catch (...) {
    clear();
    throw;
  }
}

AnnotationsHolder& AnnotationsHolder::operator=(const AnnotationsHolder& other) {
  if (this == &other) return *this;
  uint64_t rest = other.mask;
  for (uint32_t i = 0; rest != 0; ++i, rest &= rest - 1) {
    put(lowestKind(rest), other.at(i)->clone(), MoveStrategy::OVERWRITE);
  }
  return *this;
}

AnnotationsHolder& AnnotationsHolder::operator=(AnnotationsHolder&& other) noexcept {
  if (this == &other) return *this;
  clear();
  store = other.store;
  mask = other.mask;
  other.store = {};
  other.mask = 0;
  return *this;
}

void AnnotationsHolder::clear() noexcept {
  const uint32_t count = countBits(mask);
  if (count == 1) {
    delete store.single;
  } else if (count > 1) {
    for (uint32_t i = 0; i < count; ++i) delete store.many[i];
    delete[] store.many;
  }
  store = {};
  mask = 0;
}

AnnotationsHolder::Annotation*& AnnotationsHolder::placeOf(uint32_t key) {
  const uint64_t bit = uint64_t{1} << key;
  if (mask == bit) return store.single;
  return store.many[countBits(mask & (bit - 1))];
}

void AnnotationsHolder::add(uint32_t key, Annotation* record) {
  const uint64_t bit = uint64_t{1} << key;
  const uint32_t count = countBits(mask);
  if (count == 0) {
    store.single = record;
  } else if (count == 1) {
    auto** many = new Annotation*[capacityFor(2)];
    const bool below = bit < mask;
    many[below ? 0 : 1] = record;
    many[below ? 1 : 0] = store.single;
    store.many = many;
  } else {
    const uint32_t index = countBits(mask & (bit - 1));
    Annotation** many = store.many;
    if (count == capacityFor(count)) {
      many = new Annotation*[capacityFor(count + 1)];
      std::memcpy(many, store.many, index * sizeof(Annotation*));
      std::memcpy(many + index + 1, store.many + index, (count - index) * sizeof(Annotation*));
      delete[] store.many;
      store.many = many;
    } else {
      std::memmove(many + index + 1, many + index, (count - index) * sizeof(Annotation*));
    }
    many[index] = record;
  }
  mask |= bit;
}

void AnnotationsHolder::insert(uint32_t key, std::unique_ptr<Annotation>&& record) {
  if (find(key) != nullptr) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
  add(key, record.get());
  record.release();
}

void AnnotationsHolder::put(uint32_t key, std::unique_ptr<Annotation>&& record, MoveStrategy strategy) {
  if (find(key) == nullptr) {
    add(key, record.get());
    record.release();
  } else if (strategy == MoveStrategy::OVERWRITE) {
    Annotation*& place = placeOf(key);
    delete place;
    place = record.release();
  }
}

void AnnotationsHolder::insertAnnotation(const std::string& key, std::unique_ptr<Annotation>&& record) {
  const uint32_t id = keyId(key);
  if (find(id) != nullptr) throw std::runtime_error("Internal Error: AST annotation was already inserted.");
  record->classId = UNKNOWN_CLASS;
  add(id, record.get());
  record.release();
}

void AnnotationsHolder::rmAnnotation(const std::string& key) {
  const uint32_t id = keyId(key);
  Annotation* record = find(id);
  if (record == nullptr) return;
  const uint64_t bit = uint64_t{1} << id;
  const uint32_t count = countBits(mask);
  if (count == 1) {
    store.single = nullptr;
  } else if (count == 2) {
    Annotation* other = store.many[store.many[0] == record ? 1 : 0];
    delete[] store.many;
    store.single = other;
  } else {
    const uint32_t index = countBits(mask & (bit - 1));
    std::memmove(store.many + index, store.many + index + 1, (count - index - 1) * sizeof(Annotation*));
  }
  mask &= ~bit;
  delete record;
}

void AnnotationsHolder::moveAllAnnotationsTo(AnnotationsHolder* target, MoveStrategy strategy) {
  if (target == this) return;
  uint64_t rest = mask;
  for (uint32_t i = 0; rest != 0; ++i, rest &= rest - 1) {
    // The place gives its record up first, so that this holder never owns a record
    // the target holds too.
    Annotation*& place = (mask & (mask - 1)) == 0 ? store.single : store.many[i];
    std::unique_ptr<Annotation> record(place);
    place = nullptr;
    target->put(lowestKind(rest), std::move(record), strategy);
  }
  clear();
}

AnnotationsHolder::Annotation* AnnotationsHolder::getAnnotation(const std::string& key) const {
  return find(keyId(key));
}

}  // namespace zorv::parser
